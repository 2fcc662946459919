/*
 * Holds the rules and database writes behind the system windows: how rights cells read, which user
 * codes are accepted, the checks and extra writes hooked into the user maintenance, copying rights
 * from one user to another, updating the module list from a file, building log filters, and
 * reading and writing the log options. Failures surface in two forms: step turns a DbError into a
 * StepError with a leading message, while saveStep throws a new DbError whose text carries that
 * message. The user code of a row is always taken through rowCode, trimmed.
 */
#include "modules/system/sysrules.h"

#include "common/core/maintenance.h"
#include "common/globals.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/password.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTime>

namespace tavu::sys {

using db::Command;
using db::Connection;
using db::DbError;

namespace {

const QString kNL = QStringLiteral("\n");

// NULL or invalid input becomes a null of string type, so the bound parameter stays NULL yet
// typed; anything else is bound as its text.
QVariant textOrNull(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QVariant(QMetaType(QMetaType::QString));
    return v.toString();
}

// Text is trimmed and read as an integer: " 12 " gives 12, while "abc" or "1.5" gives a null of
// integer type, the same as NULL input.
QVariant intOrNull(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QVariant(QMetaType(QMetaType::Int));
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? QVariant(i) : QVariant(QMetaType(QMetaType::Int));
}

// Runs one step of a unit of work; a database error becomes the step's message and the reason. The
// caller's db::Transaction rolls back what the unit did.
template <class Fn> void step(const QString& message, Fn&& fn) {
    try {
        fn();
    } catch (const DbError& e) {
        throw StepError{message + kNL + e.text()};
    }
}

// The same inside a save of the core: the message travels as the database error's text.
template <class Fn> void saveStep(const QString& message, Fn&& fn) {
    try {
        fn();
    } catch (const DbError& e) {
        throw DbError(message + kNL + e.text());
    }
}

// Gives an empty code when the data set has no UserID column or the row is out of range;
// userCodeProblem then reports it as an empty code.
QString rowCode(const db::DataSet& ds, int row) {
    const int col = ds.fieldIndex(QStringLiteral("UserID"));
    if (col < 0 || row < 0 || row >= ds.rowCount()) return {};
    return ds.value(row, col).toString().trimmed();
}

} // namespace

// The administrator sees a check mark in every cell. Otherwise null, invalid or blank gives empty
// text, a number equal to 1 ("1", "1.0") a check mark, a number equal to 0 empty text, and any
// other text such as "2" shows as it is.
QString rightCellText(const QVariant& stored, bool admin) {
    if (admin) return QStringLiteral("√");
    if (!stored.isValid() || stored.isNull()) return {};
    const QString t = stored.toString().trimmed();
    if (t.isEmpty()) return {};
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && d == 1) return QStringLiteral("√");
    if (ok && d == 0) return {};
    return t;
}

// Expects the code already trimmed; an empty result means the code is accepted.
QString userCodeProblem(const QString& trimmedCode) {
    if (trimmedCode.isEmpty()) return QStringLiteral("用户登录代码不可为空！");
    if (!isSafeFileNamePart(trimmedCode))
        return QStringLiteral("用户代码中不能含有“/”、“\\”、“..”或控制字符！");
    return {};
}

// Only integer text counts: null, invalid or unreadable input gives 0, " 1 " gives 1 and "1.0"
// gives 0.
int rightValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? i : 0;
}

// Any positive count of matching UserID rows in sy_Users means the user exists.
bool userExists(Connection& conn, const QString& userId) {
    return conn.scalar(QStringLiteral("Select count(*)  as SumRec from sy_Users where UserID=:UserID"),
                       {{QStringLiteral("UserID"), userId}})
               .toInt() > 0;
}

// Fills the hooks of the user maintenance: a required check and a duplicate check on the code, the
// extra writes of password, rights and grants after the user row, a guard against deleting the
// administrator, and the cascade that removes a deleted user's rights and grants.
void applyUserRules(core::Maintenance& m, UserRightsRows rows) {
    m.duplicateKeyCaption = QStringLiteral("用户代码");
    // The third argument is ignored: the code is checked the same way on insert and on edit.
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const QString problem = userCodeProblem(rowCode(ds, row));
        if (!problem.isEmpty()) return core::refuse(problem, row, QStringLiteral("UserID"));
        return {};
    };
    // Only a new row is checked against the database, and only when the data set has a connection;
    // an edited row's code is not checked here.
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        if (inserting && ds.connection() && userExists(*ds.connection(), rowCode(ds, row)))
            return core::refuse(QStringLiteral("当前用户代码已经存在！"), row, QStringLiteral("UserID"));
        return {};
    };
    // extraWrites keeps a reference to this data set, so the data set must outlive every save that
    // runs the hook.
    const db::DataSet& users = m.dataSet();
    m.extraWrites = [&users, rows = std::move(rows)](Connection& conn) {
        // The code is that of the data set's current record, not of a passed row; with no code
        // nothing further is written.
        const QString code = rowCode(users, users.recNo());
        if (code.isEmpty()) return;
        const QVariantMap who{{QStringLiteral("UserID"), code}};
        saveStep(QStringLiteral("保存用户信息时出错！原因:"), [&] {
            // rows.newPassword is optional. A typed password is hashed and stored; without one
            // only a NULL password is replaced by the hash of the empty text, so an existing
            // password stays.
            const std::optional<QString> typed = rows.newPassword ? rows.newPassword() : std::nullopt;
            if (typed)
                conn.exec(
                    QStringLiteral("Update sy_Users set Password=:Password where UserID=:UserID"),
                    {{QStringLiteral("UserID"), code}, {QStringLiteral("Password"), hashPassword(*typed)}});
            else
                conn.exec(QStringLiteral("Update sy_Users set Password=:Password where UserID=:UserID and "
                                         "Password is null"),
                          {{QStringLiteral("UserID"), code},
                           {QStringLiteral("Password"), hashPassword(QString())}});
        });
        // Rights are replaced whole: the user's module rights are deleted here and the nonzero
        // ones written back in the next step.
        saveStep(QStringLiteral("保存失败！原因："), [&] {
            conn.exec(QStringLiteral("Delete from sy_UsersFlaglist where userID=:UserID"), who);
        });
        saveStep(QStringLiteral("保存权限失败！原因："), [&] {
            Command ins(conn,
                        QStringLiteral("Insert into sy_UsersFlagList(UserID,PrgModName_EN,CanNew,CanEdit,"
                                       "CanDelete,CanSeek, CanPrint,CanExport,CanCheck) "
                                       " values (:UserID,:PrgModName_EN,:CanNew,:CanEdit,:CanDelete,"
                                       ":CanSeek, :CanPrint,:CanExport,:CanCheck)"));
            // A module is written only when its seven values sum above zero: rights
            // {0,1,0,0,0,0,0} sum to 1 and are stored, all zeros are skipped. The module code is
            // trimmed and upper-cased; with no rights callback nothing is inserted.
            for (const ModuleRight& r : rows.rights ? rows.rights() : QVector<ModuleRight>{}) {
                int sum = 0;
                for (int v : r.rights)
                    sum += v;
                if (sum <= 0) continue;
                ins.bind(QStringLiteral("UserID"), code);
                ins.bind(QStringLiteral("PrgModName_EN"), r.module.trimmed().toUpper());
                // Values bind by kRightColumns index, so ModuleRight.rights must keep the same
                // order as that table.
                for (int i = 0; i < 7; ++i)
                    ins.bind(kRightColumns[i], r.rights[size_t(i)]);
                ins.exec();
            }
        });
        saveStep(QStringLiteral("保存科系访问权信息失败！原因："), [&] {
            conn.exec(QStringLiteral("Delete from sy_UsersFlagInDepart where UserID=:UserID"), who);
        });
        saveStep(QStringLiteral("保存科系访问权限失败！原因："), [&] {
            Command ins(conn, QStringLiteral("Insert into sy_UsersFlagInDepart(UserID,DepartNO, CanAccess) "
                                             " values (:UserID,:DepartNO,:CanAccess )"));
            for (const DepartGrant& g : rows.grants ? rows.grants() : QVector<DepartGrant>{}) {
                // Only a positive canAccess is stored; the department code is trimmed but keeps
                // its case.
                if (g.canAccess <= 0) continue;
                ins.bind(QStringLiteral("UserID"), code);
                ins.bind(QStringLiteral("DepartNO"), g.departNo.trimmed());
                ins.bind(QStringLiteral("CanAccess"), g.canAccess);
                ins.exec();
            }
        });
    };
    // The administrator's row can never be deleted.
    m.deleteGuard = [](const db::DataSet& ds, int row) -> core::Refusal {
        if (isAdminUser(rowCode(ds, row)))
            return core::refuse(QStringLiteral("此用户是系统管理员!不能删除!"), row);
        return {};
    };
    // Removes the deleted user's module rights and department grants; a DbError raised here is
    // passed on unwrapped.
    m.cascade = [](Connection& conn, const db::DataSet& ds, int row) {
        const QVariantMap who{{QStringLiteral("UserID"), rowCode(ds, row)}};
        conn.exec(QStringLiteral("Delete from sy_UsersFlagList  where UserID=:UserID"), who);
        conn.exec(QStringLiteral("Delete from sy_UsersFlagInDepart where UserID=:UserID"), who);
    };
}

// Replaces the target's rights and grants with the source's inside one transaction; a throw from
// any step leaves tx uncommitted. An administrator source copies every module with all seven
// rights and every department with access 1, instead of its stored rows.
void copyRights(Connection& conn, const QString& fromUser, const QString& toUser) {
    const QString from = fromUser.trimmed();
    const QString to = toUser.trimmed();
    // Codes are compared trimmed and without case, so "U01" and " u01" count as the same user and
    // nothing is touched.
    if (from.compare(to, Qt::CaseInsensitive) == 0)
        throw StepError{QStringLiteral("目标用户不能与来源用户相同!")};
    const bool fromAdmin = isAdminUser(from);
    const QVariantMap target{{QStringLiteral("UserID"), to}};
    db::Transaction tx(conn);

    // The target's rows are deleted first, so the copies replace them rather than add to them.
    step(QStringLiteral("权限复制出错!原因如下[#1]:"),
         [&] { conn.exec(QStringLiteral("Delete from sy_UsersFlagList where  UserID=:UserID"), target); });
    step(QStringLiteral("模块权限复制出错!原因如下[#2]:"), [&] {
        QVector<ModuleRight> rows;
        if (fromAdmin) {
            Command q(conn, QStringLiteral("Select PrgModName_EN from sy_PrgMod"));
            q.exec();
            while (q.next()) {
                ModuleRight r;
                r.module = q.value(0).toString();
                r.rights.fill(1);
                rows.append(r);
            }
        } else {
            Command q(conn,
                      QStringLiteral("Select PrgModName_EN,CanNew,CanEdit,CanDelete,CanSeek,CanPrint,"
                                     "CanExport,CanCheck from sy_UsersFlagList Where UserID=:FromUserID"));
            q.bind(QStringLiteral("FromUserID"), from);
            q.exec();
            while (q.next()) {
                ModuleRight r;
                r.module = q.value(0).toString();
                for (int i = 0; i < 7; ++i)
                    r.rights[size_t(i)] = rightValue(q.value(i + 1));
                rows.append(r);
            }
        }
        Command ins(conn, QStringLiteral("insert into sy_UsersFlagList(PrgModName_EN,UserID,CanNew,CanEdit,"
                                         "CanDelete,CanSeek,CanPrint,CanExport,CanCheck) values "
                                         "(:PrgModName_EN,:NewUserID,:CanNew,:CanEdit,:CanDelete,:CanSeek,"
                                         ":CanPrint,:CanExport,:CanCheck)"));
        // Every row read is copied, including one whose rights are all zero, unlike the user save,
        // which skips those.
        for (const ModuleRight& r : rows) {
            ins.bind(QStringLiteral("PrgModName_EN"), r.module.trimmed().toUpper());
            ins.bind(QStringLiteral("NewUserID"), to);
            for (int i = 0; i < 7; ++i)
                ins.bind(kRightColumns[i], r.rights[size_t(i)]);
            ins.exec();
        }
    });
    step(QStringLiteral("权限复制出错!原因如下[#1]:"), [&] {
        conn.exec(QStringLiteral("Delete from sy_UsersFlagInDepart where  UserID=:UserID"), target);
    });
    step(QStringLiteral("科系权限复制出错!原因如下[#2]:"), [&] {
        QVector<DepartGrant> rows;
        if (fromAdmin) {
            Command q(conn, QStringLiteral("Select DepartNO from bs_Depart"));
            q.exec();
            while (q.next())
                rows.append({q.value(0).toString(), 1});
        } else {
            Command q(conn, QStringLiteral("Select DepartNO,CanAccess from sy_UsersFlagInDepart "
                                           "Where UserID=:FromUserID"));
            q.bind(QStringLiteral("FromUserID"), from);
            q.exec();
            while (q.next())
                rows.append({q.value(0).toString(), rightValue(q.value(1))});
        }
        Command ins(conn, QStringLiteral("insert into sy_UsersFlagInDepart(UserID,DepartNO,CanAccess ) "
                                         "values (:NewUserID,:DepartNO,:CanAccess)"));
        // Grants are copied as read, zero included; the department code is trimmed.
        for (const DepartGrant& g : rows) {
            ins.bind(QStringLiteral("NewUserID"), to);
            ins.bind(QStringLiteral("DepartNO"), g.departNo.trimmed());
            ins.bind(QStringLiteral("CanAccess"), g.canAccess);
            ins.exec();
        }
    });
    // The commit goes through step too, so a failed commit reports like any other step.
    step(QStringLiteral("权限复制出错!原因如下[#1]:"), [&] { tx.commit(); });
}

// --- module-list update ----------------------------------------------------------------------------

QString moduleUpdateFile(const QString& programFolder) {
    // NewPrgMod.mdb is looked for before NewPrgMod.dat, names matched without case; the first
    // existing file wins, and empty text means neither was found.
    for (const QString& name : {QStringLiteral("NewPrgMod.mdb"), QStringLiteral("NewPrgMod.dat")}) {
        const QString path = findFileNoCase(programFolder, name);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

// Whatever its extension, the file is opened read-only as SQLite. Codes are trimmed; the other
// fields are kept by sy_PrgMod column name with typed NULLs, ready to bind as the insert's
// parameters. The file's connection ends with this scope.
QVector<NewModuleRow> readModuleUpdateFile(const QString& path) {
    try {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = path;
        spec.options = QStringLiteral("QSQLITE_OPEN_READONLY");
        std::unique_ptr<Connection> file = Connection::open(spec);
        Command q(*file, QStringLiteral("Select NewPrgModName_EN, OldPrgModName_EN, PrgModName_CN, FlagCode, "
                                        "ColItemNO, RowItemNO, IsHide, SoftType from NewPrgMod "));
        q.exec();
        QVector<NewModuleRow> rows;
        while (q.next()) {
            NewModuleRow r;
            r.newCode = q.value(0).toString().trimmed();
            r.oldCode = q.value(1).toString().trimmed();
            r.values.insert(QStringLiteral("PrgModName_CN"), textOrNull(q.value(2)));
            r.values.insert(QStringLiteral("FlagCode"), textOrNull(q.value(3)));
            r.values.insert(QStringLiteral("ColItemNO"), intOrNull(q.value(4)));
            r.values.insert(QStringLiteral("RowItemNO"), intOrNull(q.value(5)));
            r.values.insert(QStringLiteral("IsHide"), intOrNull(q.value(6)));
            r.values.insert(QStringLiteral("SoftType"), textOrNull(q.value(7)));
            rows.append(r);
        }
        return rows;
    } catch (const DbError& e) {
        // Open and read failures alike become one StepError naming the path.
        throw StepError{QStringLiteral("无法读取模块更新文件“%1”！原因：").arg(path) + kNL + e.text()};
    }
}

// Works row by row without a transaction and never stops on a database error: each failure becomes
// a report line. First the old code is renamed to the new one in sy_PrgMod and, upper-cased, in
// sy_UsersFlagList; then the new code is inserted unless sy_PrgMod already has it. Example: old A,
// new B with A present renames A to B, finds B and inserts nothing; with A absent the rename
// touches no row and B is inserted.
QStringList applyModuleUpdate(Connection& conn, const QVector<NewModuleRow>& rows,
                              const std::function<void(int)>& progress) {
    QStringList report;
    int done = 0;
    for (const NewModuleRow& r : rows) {
        try {
            // An empty new code fails both parts of the row, so it is reported twice.
            if (r.newCode.isEmpty()) throw DbError(QStringLiteral("新模块代码为空。"));
            conn.exec(QStringLiteral("UPdate sy_PrgMod set PrgModName_EN=:PrgModName_EN where "
                                     "PrgModName_EN=:OldPrgModName_EN "),
                      {{QStringLiteral("PrgModName_EN"), r.newCode},
                       {QStringLiteral("OldPrgModName_EN"), r.oldCode}});
            conn.exec(QStringLiteral("UPdate sy_UsersFlagList set PrgModName_EN=:PrgModName_EN where "
                                     "PrgModName_EN=:OldPrgModName_EN "),
                      {{QStringLiteral("PrgModName_EN"), r.newCode.toUpper()},
                       {QStringLiteral("OldPrgModName_EN"), r.oldCode}});
            // Reported as success even when no row had the old code.
            report << QStringLiteral("成功：更新原来的旧模块代码成功。旧模块代码:") + r.oldCode;
        } catch (const DbError& e) {
            report << QStringLiteral("更新原来的旧模块代码时出错。旧模块代码:") + r.oldCode + kNL +
                          QStringLiteral("原因：") + kNL + e.text();
        }
        try {
            if (r.newCode.isEmpty()) throw DbError(QStringLiteral("新模块代码为空。"));
            const int found = conn.scalar(QStringLiteral("Select count(*) from sy_PrgMod Where  "
                                                         "PrgModName_EN=:PrgModName_EN "),
                                          {{QStringLiteral("PrgModName_EN"), r.newCode}})
                                  .toInt();
            if (found == 0) {
                QVariantMap p = r.values;
                p.insert(QStringLiteral("PrgModName_EN"), r.newCode);
                conn.exec(QStringLiteral("insert into sy_PrgMod (PrgModName_EN, PrgModName_CN, FlagCode, "
                                         "ColItemNO, RowItemNO, IsHide, SoftType) values (:PrgModName_EN, "
                                         ":PrgModName_CN, :FlagCode, :ColItemNO, :RowItemNO, :IsHide, "
                                         ":SoftType)"),
                          p);
                report << QStringLiteral("成功：新增新模块代码成功。新模块代码:") + r.newCode;
            }
        } catch (const DbError& e) {
            report << QStringLiteral("向现有系统增加新模块时出错。新模块代码:") + r.newCode + kNL +
                          QStringLiteral("原因：") + kNL + e.text();
        }
        // progress receives the count of rows handled so far, 1 after the first.
        ++done;
        if (progress) progress(done);
    }
    // A blank line, a rule and a closing line end the report.
    report << QString() << QStringLiteral("-----------------------") << QStringLiteral("更新完毕！");
    return report;
}

// --- log viewer ------------------------------------------------------------------------------------

namespace {

// No dates, no clause. Otherwise the range is half-open, from midnight of the first day to
// midnight after the last, so every time on the last day matches; for days (d, d) the clause
// covers the whole of d.
void addDays(LogFilter& f, const LogQuery& q, const QString& column) {
    if (!q.days) return;
    f.where += QStringLiteral(" And ") + column + QStringLiteral(">=:DateFrom and ") + column +
               QStringLiteral(" < :DateTo");
    f.params.insert(QStringLiteral("DateFrom"), QDateTime(q.days->first, QTime(0, 0)));
    f.params.insert(QStringLiteral("DateTo"), QDateTime(q.days->second.addDays(1), QTime(0, 0)));
}

void addEquals(LogFilter& f, const std::optional<QString>& v, const QString& column) {
    if (!v) return;
    // The column name doubles as the parameter name, as in " And HostIP=:HostIP"; the bound value
    // is trimmed.
    f.where += QStringLiteral(" And ") + column + QStringLiteral("=:") + column;
    f.params.insert(column, v->trimmed());
}

} // namespace

// Clauses come in the order user, host name, host IP, login time, module, each only when set.
LogFilter userLogFilter(const LogQuery& q) {
    LogFilter f;
    addEquals(f, q.userId, QStringLiteral("UserID"));
    addEquals(f, q.hostName, QStringLiteral("HostName"));
    addEquals(f, q.hostIP, QStringLiteral("HostIP"));
    addDays(f, q, QStringLiteral("LoginTime"));
    addEquals(f, q.mouldNo, QStringLiteral("MouldNO"));
    return f;
}

// Host name and host IP are ignored for the data log; dates filter OPTime.
LogFilter dataLogFilter(const LogQuery& q) {
    LogFilter f;
    addEquals(f, q.userId, QStringLiteral("UserID"));
    addDays(f, q, QStringLiteral("OPTime"));
    addEquals(f, q.mouldNo, QStringLiteral("MouldNO"));
    return f;
}

// --- settings --------------------------------------------------------------------------------------

void readLogOption(Connection& conn, const QString& paraName, LogOption& opt) {
    // With no row the option becomes 4 and opt.days keeps what the caller put there. ParaValue1
    // "1" or "2" sets only the option; "3" reads ParaValue2 as the record count, 10000 when
    // unreadable; "4" reads it as days, 60 when unreadable; any other value leaves opt unchanged.
    Command q(conn, QStringLiteral("Select ParaValue1, ParaValue2 from sy_CommConfig Where  "
                                   "ParaCode=:ParaCode and ParaName=:ParaName"));
    q.bind(QStringLiteral("ParaCode"), QStringLiteral("LogConfig"));
    q.bind(QStringLiteral("ParaName"), paraName);
    q.exec();
    if (!q.next()) {
        opt.option = 4;
        return;
    }
    const QString v1 = q.value(0).toString().trimmed();
    bool ok = false;
    const int number = q.value(1).toString().trimmed().toInt(&ok);
    if (v1 == QLatin1String("1") || v1 == QLatin1String("2")) {
        opt.option = v1.toInt();
    } else if (v1 == QLatin1String("3")) {
        opt.option = 3;
        opt.records = ok ? number : 10000;
    } else if (v1 == QLatin1String("4")) {
        opt.option = 4;
        opt.days = ok ? number : 60;
    }
}

// Every LogConfig row is deleted, then the user log option and the data log option are inserted
// under their names; ParaValue2 holds the record count for option 3, the days for option 4, and
// empty text otherwise.
void writeLogOptions(Connection& conn, const LogOption& userLog, const LogOption& dataLog) {
    conn.exec(QStringLiteral("Delete from sy_CommConfig Where ParaCode=:ParaCode "),
              {{QStringLiteral("ParaCode"), QStringLiteral("LogConfig")}});
    const auto insert = [&](const QString& name, const LogOption& o) {
        QString v2;
        if (o.option == 3) v2 = QString::number(o.records);
        if (o.option == 4) v2 = QString::number(o.days);
        conn.exec(QStringLiteral("Insert into sy_CommConfig(ParaCode, ParaName, ParaValue1,ParaValue2)  "
                                 "Values ( :ParaCode, :ParaName, :ParaValue1,:ParaValue2 ) "),
                  {{QStringLiteral("ParaCode"), QStringLiteral("LogConfig")},
                   {QStringLiteral("ParaName"), name},
                   {QStringLiteral("ParaValue1"), QString::number(o.option)},
                   {QStringLiteral("ParaValue2"), v2}});
    };
    insert(kUserLogOption, userLog);
    insert(kDataLogOption, dataLog);
}

} // namespace tavu::sys
