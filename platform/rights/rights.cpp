/*
 * Works out one user's rights on one module window. Admin is granted everything before any
 * database access. Any other user goes through two lookups: the user must be enabled, and then the
 * first rights row for the window gives the seven flags. Every early exit returns the record as
 * first set up with NoRight 1, and a database error resets the record and keeps its text.
 */
#include "platform/rights/rights.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

namespace tavu {

namespace {

// A null value or a value of zero or below counts as no right.
int32_t flag(const QVariant& v) {
    return !v.isNull() && v.toInt() > 0 ? 1 : 0;
}

} // namespace

TmyUserFlag myGetThisUserFlag(const QString& userCode, const QString& windowKey, const QString& rightsCode,
                              int mode, db::Connection* conn) {
    Q_UNUSED(mode);
    TmyUserFlag f;
    f.FlagCode = rightsCode;
    f.FormName = windowKey;
    // The record starts as "no right", so every early return below denies access.
    f.NoRight = 1;

    // Admin is settled before the connection is checked, so admin has every right even without a
    // connection.
    if (isAdminUser(userCode)) {
        f.CanNew = f.CanEdit = f.CanDelete = f.CanSeek = f.CanPrint = f.CanExport = f.CanCheck = 1;
        f.NoRight = 0;
        return f;
    }
    const QString user = userCode.trimmed();
    const QString key = windowKey.trimmed();
    if (!conn || user.isEmpty() || key.isEmpty()) return f;
    try {
        db::Command u(*conn, QStringLiteral("select IsEnabled from sy_Users where UserID = :UserID"));
        u.bind(QStringLiteral("UserID"), user).exec();
        // Only IsEnabled exactly 1 passes; a missing user, a null or any other value denies.
        if (!u.next() || u.value(0).isNull() || u.value(0).toInt() != 1) return f;

        db::Command r(
            *conn, QStringLiteral("select CanNew, CanEdit, CanDelete, CanSeek, CanPrint, CanExport, CanCheck "
                                  "from sy_UsersFlagList where UserID = :UserID and PrgModName_EN = :Key"));
        r.bind(QStringLiteral("UserID"), user).bind(QStringLiteral("Key"), key).exec();
        // Only the first matching row is read.
        if (!r.next()) return f;
        f.CanNew = flag(r.value(0));
        f.CanEdit = flag(r.value(1));
        f.CanDelete = flag(r.value(2));
        f.CanSeek = flag(r.value(3));
        f.CanPrint = flag(r.value(4));
        f.CanExport = flag(r.value(5));
        f.CanCheck = flag(r.value(6));
        const bool any =
            f.CanNew || f.CanEdit || f.CanDelete || f.CanSeek || f.CanPrint || f.CanExport || f.CanCheck;
        f.NoRight = any ? 0 : 1;
    } catch (const db::DbError& e) {
        // The record is reset so any flags filled before the failure are dropped.
        f = TmyUserFlag{};
        f.FlagCode = rightsCode;
        f.FormName = windowKey;
        f.NoRight = 1;
        f.ExtraInfo = e.text();
    }
    return f;
}

} // namespace tavu
