#include "common/guardedapp.h"

#include "common/filedialogdates.h"
#include "common/msg.h"
#include "platform/db/dberror.h"

#include <exception>

namespace tavu {

namespace {

QString failureText(const QString& reason) {
    return QStringLiteral("操作未能完成！原因：") + QLatin1Char('\n') +
           (reason.trimmed().isEmpty() ? QStringLiteral("未知错误") : reason);
}

} // namespace

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    installFileDialogDates(this);
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    return deliver([&] { return QApplication::notify(receiver, event); });
}

bool TGuardedApplication::deliver(const std::function<bool()>& delivery) {
    QString reason;
    try {
        return delivery();
    } catch (const db::AbortPost&) {
        return false; // refused on purpose; the check has told the user why
    } catch (const db::DbError& e) {
        reason = e.text();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason.clear();
    }
    // Showing the message runs its own event loop, which is guarded in turn.
    try {
        ErrMsg(failureText(reason));
    } catch (...) {
    }
    return false;
}

} // namespace tavu
