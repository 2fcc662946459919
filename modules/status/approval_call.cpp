#include "modules/status/approval_call.h"

#include "common/msg.h"

namespace tavu::vardosi {

bool callApproval(db::Connection& conn, const QString& userCode, const QString& windowName,
                  const QString& studentNo, const QString& opDate, int mode, const QString& realName) {
    Q_UNUSED(conn);
    Q_UNUSED(userCode);
    Q_UNUSED(windowName);
    Q_UNUSED(studentNo);
    Q_UNUSED(opDate);
    Q_UNUSED(mode);
    Q_UNUSED(realName);
    return false;
}

} // namespace tavu::vardosi
