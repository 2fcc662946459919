// The C entries of libFendrix.so.

#include "common/moduleentry.h"
#include "libs/approval/fendrix_api.h"

#include <memory>

using namespace tavu;

namespace {

// A null pointer becomes the empty text, as for every wide text this entry takes; otherwise the
// text is read up to its terminating null.
QString wideText(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

TAVU_FENDRIX_API bool DllFendrix(const char16_t* /*userCode*/, const char16_t* windowName,
                                 const char* studentNo, const char* opDate, std::int32_t mode,
                                 const char* /*checkMan*/, db::Connection* conn) noexcept {
    try {
        if (!conn) {
            ErrMsg(QStringLiteral("传入的adoConn是NIL"));
            return false;
        }
        // The narrow texts go through entryText and the mode is passed on unchanged;
        // applyStatusChange does all the work, so this entry only turns its outcome into a box and
        // a bool.
        const approval::Outcome r =
            approval::applyStatusChange(*conn, approval::Request{wideText(windowName), entryText(studentNo),
                                                                 entryText(opDate), int(mode)});
        // An empty message means the window name named no kind: the call shows nothing but still
        // returns false.
        if (!r.ok && !r.message.isEmpty()) ErrMsg(r.message);
        return r.ok;
    } catch (...) {
        // Any exception, also one thrown by an error box, ends as false so none crosses the C
        // boundary.
        return false;
    }
}

TAVU_FENDRIX_API void ExitDLL(std::int32_t /*flag*/) noexcept {}

TAVU_FENDRIX_API void FendrixUseHost(HostScreen* host) noexcept {
    try {
        // A host prompter is adopted only when it is not already the one in use, so a second call
        // does not wrap it again.
        if (host && host->prompter && &host->prompter() != &prompter())
            setPrompter(std::make_shared<detail::HostPrompter>(host->prompter));
    } catch (...) {
    }
}
