// The entries of libNoxtel.so.

#include "common/moduleentry.h"
#include "libs/examscores/externalcj_window.h"
#include "libs/examscores/noxtel_api.h"
#include "libs/examscores/sumscore.h"

#include <QPointer>
#include <memory>

using namespace tavu;

namespace {
// The one import window of the process.
QPointer<QWidget> gExternalCJ;
} // namespace

// guardEntry wraps the work with a failure prefix. The host and user are adopted before the
// open-window check, so a second call still adopts them and then returns null, leaving the open
// window as it is.
TAVU_MODULE_ENTRY QWidget* Load_ExternalCJ(QApplication* /*app*/, HostScreen* host, const char* userCode,
                                           const char* /*functionName*/, const char* scoreField,
                                           const char* courseName, const char* ksno, db::Connection* conn,
                                           const char* settingsFile) {
    return guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        adoptHost(host, userCode);
        if (gExternalCJ) return nullptr; // already open: left as it is
        // A null connection is reported through ErrMsg.
        if (!conn) ErrMsg(QStringLiteral("传入的adoConn是NIL"));
        auto w = std::make_unique<examscores::TfmKs_ExternalCJ>(conn, entryText(userCode),
                                                                entryText(scoreField), entryText(courseName),
                                                                entryText(ksno), entryText(settingsFile));
        w->setObjectName(QStringLiteral("fmKs_ExternalCJ"));
        // The layout and staged rows are loaded before the window is shown.
        w->loadSettings();
        QWidget* shown = showChildWindow(host, std::move(w));
        // As a QPointer, this becomes null once the window is destroyed, so a later call can open
        // a new one.
        gExternalCJ = shown;
        return shown;
    });
}

// Any exception gives false; doRank is passed on as a bool.
TAVU_MODULE_ENTRY bool myCountSumScore(const char* ksno, int reserved, int mode, unsigned char doRank,
                                       db::Connection* conn) noexcept {
    try {
        return examscores::myCountSumScore(entryText(ksno), reserved, mode, doRank != 0, conn);
    } catch (...) {
        return false;
    }
}

TAVU_MODULE_ENTRY void myGetKSNO(QString* ksno, int theYear, const char* theJiDu, const char* classNo,
                                 const char* examTypeNo, db::Connection* conn) noexcept {
    // A null output pointer returns without doing anything; any exception stores "NotFound", the
    // same text as when no sheet is found.
    if (!ksno) return;
    try {
        *ksno = examscores::myGetKSNO(theYear, entryText(theJiDu), entryText(classNo), entryText(examTypeNo),
                                      conn);
    } catch (...) {
        *ksno = QStringLiteral("NotFound");
    }
}
