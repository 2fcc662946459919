/*
 * Checks a login against the user table and reports the outcome as a TmyAccountInfo, and tells
 * whether any network interface is usable. myWendrakInfo first checks the code without the
 * database, then reads one row, checks the enabled flag, and last checks the password through
 * verifyPassword. Each refusal fills only ErrCode and ErrText through refused(). Database errors
 * and other standard exceptions become the no-database code rather than leaving the function.
 */
#include "platform/usercheck/usercheck.h"

#include "platform/connection/connlib.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/password.h"

#include <QNetworkInterface>

namespace tavu {

namespace {

// Builds a failed result; every other field keeps the value a default-constructed TmyAccountInfo
// has.
TmyAccountInfo refused(int code, const QString& text) {
    TmyAccountInfo info;
    info.ErrCode = code;
    info.ErrText = text;
    return info;
}

} // namespace

TmyAccountInfo myWendrakInfo(const QString& connStr, const QString& userCode, const QString& password) {
    const QString code = userCode.trimmed();
    if (code.isEmpty()) return refused(kUserCheckNoUser, QStringLiteral("用户代码不能为空！"));
    // Checked before any connection is opened, so a refused code never reaches the database.
    if (!isSafeFileNamePart(code))
        return refused(kUserCheckRefused, QStringLiteral("用户代码中不能含有“/”、“\\”、“..”或控制字符！"));
    try {
        std::unique_ptr<db::Connection> conn = openConnStr(connStr);
        db::Command q(*conn, QStringLiteral("select UserID, RealName, Password, IsEnabled from sy_Users "
                                            "where UserID = :UserID"));
        // Bound as a parameter rather than pasted into the SQL text.
        q.bind(QStringLiteral("UserID"), code);
        q.exec();
        if (!q.next()) return refused(kUserCheckNoUser, QStringLiteral("用户代码 [%1] 不存在！").arg(code));
        // The stored code, not the typed one, is returned and used for the admin check, so the
        // letter case kept in the table wins.
        const QString storedCode = q.value(0).toString().trimmed();
        const QString realName = q.value(1).toString().trimmed();
        const QString stored = q.value(2).toString();
        const QVariant enabled = q.value(3);
        // For users other than admin, a NULL flag counts as disabled, and so does any value but 1.
        if (!isAdminUser(storedCode) && (enabled.isNull() || enabled.toInt() != 1))
            return refused(kUserCheckRefused,
                           QStringLiteral("用户 [%1] 已被停用，不能登录！").arg(storedCode));
        // Comes after the enabled check, so a disabled user gets the disabled message whatever
        // password was given.
        if (!verifyPassword(password, stored))
            return refused(kUserCheckBadPassword, QStringLiteral("口令错误！"));
        TmyAccountInfo info;
        info.UserCode = storedCode;
        info.RealName = realName;
        info.IsOK = 1;
        return info;
    } catch (const db::DbError& e) {
        return refused(kUserCheckNoDatabase, QStringLiteral("无法读取用户信息：") + e.text());
    } catch (const std::exception& e) {
        return refused(kUserCheckNoDatabase,
                       QStringLiteral("无法读取用户信息：") + QString::fromLocal8Bit(e.what()));
    }
}

int CanAccessNet() {
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : all) {
        const auto f = i.flags();
        if (!f.testFlag(QNetworkInterface::IsUp) || !f.testFlag(QNetworkInterface::IsRunning) ||
            f.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // Only interface flags and address lists are read; no connection is tried, and the first
        // usable interface returns 0 at once.
        if (!i.addressEntries().isEmpty()) return 0;
    }
    return 1;
}

} // namespace tavu
