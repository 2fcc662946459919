/*
 * Passes a status change to the approval library, with the window's name, the student, the date
 * and the mode; the user code and the real name go unused.
 */
#include "modules/status/approval_call.h"

#include "common/msg.h"
#include "libs/approval/fendrix_api.h"

namespace tavu::vardosi {

bool callApproval(db::Connection& conn, const QString& userCode, const QString& windowName,
                  const QString& studentNo, const QString& opDate, int mode, const QString& realName) {
    Q_UNUSED(userCode);
    Q_UNUSED(realName);
    const approval::Outcome r = approval::applyStatusChange(conn, {windowName, studentNo, opDate, mode});
    // A refusal that carries no message is not shown, and only the returned flag reports it.
    if (!r.ok && !r.message.isEmpty()) ErrMsg(r.message);
    return r.ok;
}

} // namespace tavu::vardosi
