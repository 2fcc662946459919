/*
 * Writes log-in and log-out rows to sy_UserLog and data rows to sy_DataLog on the log database
 * named by the system connection in DBConFig.Ini, and trims both tables by retention options read
 * per account. Each log object reads its settings and the user's identity once when built
 * (startLog); every write opens its own connection through runLogStatement, which shows failures
 * only when ShowLogErrMSG is "1" and never lets them escape. ApplyLogRetention sets process-wide
 * switches that UserLogWritten and DataLogWritten read. LogOut finds LogIn's row by the same bound
 * fields, so those must not change between the two calls.
 */
#include "common/log.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "platform/connection/connlib.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>
#include <functional>

namespace tavu {

namespace {

// The log connection text of this deliverable, shared by every log object.
QString& logConnStr() {
    // Set by each readCommon call and read by openLog and reportLogError, so the last log object
    // built decides where every later log statement goes.
    static QString s;
    return s;
}

// Bound texts are never null: an empty field is stored as the empty text, so LogOut finds the row.
QString nn(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

struct CommonFields {
    QString configFile, showErr, realName, accCode;
    int timeOut = 10;
};

CommonFields readCommon() {
    CommonFields c;
    // Sets gMyConfigFile, so the name and account code below come from the current user's file.
    InitUserPaths();
    c.realName =
        ReadIniStr(gMyConfigFile, QStringLiteral("CurrUserInfo"), QStringLiteral("CurrUserRealName"), {});
    // A missing account code is logged as "***".
    c.accCode = ReadIniStr(gMyConfigFile, QStringLiteral("CurrUserInfo"), QStringLiteral("CurrAccCode"),
                           QStringLiteral("***"));
    c.configFile = programFile(QStringLiteral("DBConFig.Ini"));
    logConnStr() = getConnStr(kDbSystem, c.configFile).ConnStr;
    c.showErr = ReadIniStr(c.configFile, QStringLiteral("SQLServer"), QStringLiteral("ShowLogErrMSG"),
                           QStringLiteral("0"));
    bool ok = false;
    const int t = ReadIniStr(c.configFile, QStringLiteral("SQLServer"), QStringLiteral("LogTimeOut"),
                             QStringLiteral("10"))
                      .trimmed()
                      .toInt(&ok);
    // A LogTimeOut that is not a number falls back to 10 seconds; 0 or less is kept, and openLog
    // then leaves the connection's own time-out.
    c.timeOut = ok ? t : 10;
    return c;
}

// Whole seconds, so the stamp read back compares equal on every database.
QDateTime nowSeconds() {
    QDateTime t = QDateTime::currentDateTime();
    // Milliseconds are dropped, e.g. 08:30:15.734 becomes 08:30:15.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

// The log database, reached within the log's time-out. Throws DbError.
std::unique_ptr<db::Connection> openLog(int timeOut) {
    db::ConnectionSpec spec = specFromConnStr(logConnStr());
    if (timeOut > 0) spec.connectTimeoutSeconds = timeOut;
    return db::Connection::open(spec);
}

void reportLogError(const QString& showErr, const QString& head, const QString& reason) {
    // Only "1" shows errors; any other value keeps log failures silent.
    if (showErr != QLatin1String("1")) return;
    // The connection text never holds a password (the connection library keeps none in it).
    ErrMsg(head + QLatin1Char('\n') + reason + QLatin1Char('\n') + QStringLiteral("连接字符串为：") +
           QLatin1Char('\n') + logConnStr());
}

// Runs one statement on the log database within the log's time-out; bind gives the statement its
// values. A failure is reported after head (when the settings ask for it) and goes no further.
void runLogStatement(int timeOut, const QString& showErr, const QString& head, const QString& sql,
                     const std::function<void(db::Command&)>& bind) {
    try {
        // A new connection for each statement, released when conn leaves the try block.
        auto conn = openLog(timeOut);
        db::Command c(*conn, sql);
        c.setTimeout(timeOut);
        bind(c);
        c.exec();
    } catch (const std::exception& e) {
        // A DbError gives its own text; any other exception its what() in the local encoding.
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        reportLogError(showErr, head, d ? d->text() : QString::fromLocal8Bit(e.what()));
    }
}

// What both logs start from: the log settings and the logged-in user.
template <class Log> void startLog(Log& log) {
    // readCommon also refreshes the shared log connection text.
    const CommonFields c = readCommon();
    log.LogTimeOut = c.timeOut;
    log.LogConfigFile = c.configFile;
    log.ShowLogErrMSG = c.showErr;
    log.RealName = c.realName;
    log.AccCode = c.accCode;
    log.UserID = gUserID;
}

// The fields by which the log-in row is written and later found again.
db::Command& bindLoginRow(db::Command& c, const TUserLog& log) {
    // These eight fields are LogIn's values and LogOut's where clause alike, so both statements
    // bind them through here.
    return c.bind(QStringLiteral("UserID"), nn(log.UserID))
        .bind(QStringLiteral("RealName"), nn(log.RealName))
        .bind(QStringLiteral("HostIP"), nn(log.HostIP))
        .bind(QStringLiteral("HostName"), nn(log.HostName))
        .bind(QStringLiteral("AccCode"), nn(log.AccCode))
        .bind(QStringLiteral("MouldNO"), nn(log.MouldNO))
        .bind(QStringLiteral("MouldName"), nn(log.MouldName))
        .bind(QStringLiteral("LoginTime"), log.LoginTime);
}

} // namespace

QString GetHostPCName() {
    // The host name is cut to 15 characters.
    return QSysInfo::machineHostName().left(15);
}

QString GetHostIP() {
    // A blocking lookup of this machine's own name; any lookup error gives an empty address.
    const QHostInfo info = QHostInfo::fromName(QSysInfo::machineHostName());
    if (info.error() != QHostInfo::NoError) return {};
    QString ip;
    for (const QHostAddress& a : info.addresses()) {
        // Each IPv4 address overwrites the one before, so the last listed is kept; with none the
        // address is empty.
        if (a.protocol() == QAbstractSocket::IPv4Protocol) ip = a.toString();
    }
    return ip;
}

TUserLog::TUserLog() {
    startLog(*this);
    HostName = GetHostPCName().left(50);
    HostIP = GetHostIP();
    LoginTime = nowSeconds();
    // LogOutTime equals LoginTime until LogOut stamps it.
    LogOutTime = LoginTime;
    // The version text, or the missing-file message, is cut to 10 characters.
    PrgVer = GetPrgVersion(programFile(QStringLiteral("Ver.Ini"))).left(10);
    PrgType = QStringLiteral("App");
}

void TUserLog::LogIn() {
    // When retention option 1 has switched the user log off, no row is written.
    if (!UserLogWritten()) return;
    const QString sql = QStringLiteral(
        "insert into sy_UserLog(UserID, RealName, HostIP, HostName, AccCode, MouldNO, MouldName, LoginTime, "
        "PrgVer, PrgType) values (:UserID, :RealName, :HostIP, :HostName, :AccCode, :MouldNO, :MouldName, "
        ":LoginTime, :PrgVer, :PrgType)");
    runLogStatement(LogTimeOut, ShowLogErrMSG, QStringLiteral("模块登录日志错误！原因："), sql,
                    [this](db::Command& c) {
                        bindLoginRow(c, *this)
                            .bind(QStringLiteral("PrgVer"), nn(PrgVer))
                            .bind(QStringLiteral("PrgType"), nn(PrgType));
                    });
}

void TUserLog::LogOut() {
    if (!UserLogWritten()) return;
    // The row written by LogIn, found by every field as it was written.
    const QString sql = QStringLiteral(
        "update sy_UserLog set LogOutTime = :LogOutTime where UserID = :UserID and RealName = :RealName and "
        "HostIP = :HostIP and HostName = :HostName and AccCode = :AccCode and MouldNO = :MouldNO and "
        "MouldName = :MouldName and LoginTime = :LoginTime");
    runLogStatement(LogTimeOut, ShowLogErrMSG, QStringLiteral("模块注销日志错误！原因："), sql,
                    [this](db::Command& c) {
                        // LogOutTime is stamped only once the connection is open and the command
                        // built; when opening fails it keeps its earlier value.
                        LogOutTime = nowSeconds();
                        bindLoginRow(c, *this).bind(QStringLiteral("LogOutTime"), LogOutTime);
                    });
}

TDataLog::TDataLog() {
    startLog(*this);
    // OPTime is when the object is built, not when Write runs.
    OPTime = nowSeconds();
}

void TDataLog::Write() {
    // Nothing is written while option 1 has switched the data log off.
    if (!DataLogWritten()) return;
    const QString sql = QStringLiteral(
        "insert into sy_DataLog(UserID, RealName, AccCode, MouldNO, MouldName, OPCode, OPTime, DataKeyCode, "
        "Remark) values (:UserID, :RealName, :AccCode, :MouldNO, :MouldName, :OPCode, :OPTime, :DataKeyCode, "
        ":Remark)");
    runLogStatement(LogTimeOut, ShowLogErrMSG, QStringLiteral("数据日志记录错误！原因："), sql,
                    [this](db::Command& c) {
                        c.bind(QStringLiteral("UserID"), nn(UserID))
                            .bind(QStringLiteral("RealName"), nn(RealName))
                            .bind(QStringLiteral("AccCode"), nn(AccCode))
                            .bind(QStringLiteral("MouldNO"), nn(MouldNO))
                            .bind(QStringLiteral("MouldName"), nn(MouldName))
                            .bind(QStringLiteral("OPCode"), nn(OPCode))
                            .bind(QStringLiteral("OPTime"), OPTime)
                            .bind(QStringLiteral("DataKeyCode"), nn(DataKeyCode))
                            .bind(QStringLiteral("Remark"), nn(Remark));
                    });
}

// ---------------------------------------------------------------- retention

namespace {

// The switches live on the one application object of the process, so the program and every module
// library (each with its own copy of this code) see the same ones.
const char* const kUserLogOff = "tavuUserLogOff";
const char* const kDataLogOff = "tavuDataLogOff";

bool switchedOff(const char* name) {
    // Without an application object no switch reads as set, so both logs are written.
    return QCoreApplication::instance() && QCoreApplication::instance()->property(name).toBool();
}

void setSwitchedOff(const char* name, bool off) {
    // Without an application object the switch is not stored.
    if (QCoreApplication::instance()) QCoreApplication::instance()->setProperty(name, off);
}

// Reads one LogConfig row; no row, or an option other than 1 to 4, leaves Stored false, which
// neither switches the log off nor trims it.
LogRetention readOne(db::Connection& account, const QString& paraName) {
    LogRetention r;
    db::Command q(account, QStringLiteral("select ParaValue1, ParaValue2 from sy_CommConfig where ParaCode = "
                                          ":ParaCode and ParaName = :ParaName"));
    q.bind(QStringLiteral("ParaCode"), QStringLiteral("LogConfig"))
        .bind(QStringLiteral("ParaName"), paraName);
    q.exec();
    if (!q.next()) return r;
    const QString option = q.value(0).toString().trimmed();
    bool ok = false;
    const int number = q.value(1).toString().trimmed().toInt(&ok);
    if (option == QLatin1String("1") || option == QLatin1String("2")) {
        r.Stored = true;
        r.Option = option.toInt();
    } else if (option == QLatin1String("3")) {
        r.Stored = true;
        r.Option = 3;
        // Option 3 keeps a count of rows; a missing or non-positive count becomes 10000.
        r.Number = ok && number > 0 ? number : 10000; // what the settings window shows for it
    } else if (option == QLatin1String("4")) {
        r.Stored = true;
        r.Option = 4;
        // Option 4 keeps a number of days; a number outside 1 to 1000 becomes 60.
        r.Number = ok && number >= 1 && number <= 1000 ? number : 60;
    }
    return r;
}

// Trims one log table of the rows of this account set as its option says.
void trimLog(db::Connection& logDb, const LogRetention& r, const QString& table, const QString& key,
             const QString& timeColumn, const QStringList& accCodes, const QDate& today) {
    // Option 2 keeps everything, and an empty code list trims nothing.
    if (!r.Stored || r.Option == 2 || accCodes.isEmpty()) return;
    QStringList marks, innerMarks;
    QVariantMap params;
    // Each code gets two named marks because option 3 uses the list twice, in the outer delete and
    // in the subquery; codes A and B give :acc0, :acc1 and :inner0, :inner1.
    for (int i = 0; i < accCodes.size(); ++i) {
        marks << QStringLiteral(":acc%1").arg(i);
        innerMarks << QStringLiteral(":inner%1").arg(i);
        params.insert(QStringLiteral("acc%1").arg(i), accCodes[i]);
        params.insert(QStringLiteral("inner%1").arg(i), accCodes[i]);
    }
    const QString mine = QStringLiteral("AccCode in (%1)").arg(marks.join(QStringLiteral(", ")));
    QString sql;
    switch (r.Option) {
    case 1:
        sql = QStringLiteral("delete from %1 where %2").arg(table, mine);
        break;
    // Option 3 deletes these accounts' rows whose key is not among the :keep highest keys of the
    // same accounts.
    case 3:
        sql = QStringLiteral("delete from %1 where %2 and %3 not in (select %3 from %1 where AccCode in (%4) "
                             "order by %3 desc limit :keep)")
                  .arg(table, mine, key, innerMarks.join(QStringLiteral(", ")));
        params.insert(QStringLiteral("keep"), r.Number);
        break;
    case 4:
        sql = QStringLiteral("delete from %1 where %2 and %3 < :cut").arg(table, mine, timeColumn);
        // Option 4 cuts at midnight Number days before today; with 60 it deletes rows stamped
        // before the start of the day 60 days back.
        params.insert(QStringLiteral("cut"), QDateTime(today.addDays(-r.Number), QTime(0, 0)));
        break;
    default:
        return;
    }
    db::Command c(logDb, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        c.bind(it.key(), it.value());
    c.exec();
}

} // namespace

LogRetentionSettings ReadLogRetention(db::Connection& account) {
    LogRetentionSettings s;
    s.UserLog = readOne(account, QStringLiteral("UserLogSaveOption"));
    s.DataLog = readOne(account, QStringLiteral("DataLogSaveOption"));
    return s;
}

void ApplyLogRetention(db::Connection& account, const QStringList& accCodes, const QDate& today) {
    const QString configFile = programFile(QStringLiteral("DBConFig.Ini"));
    const QString showErr = ReadIniStr(configFile, QStringLiteral("SQLServer"),
                                       QStringLiteral("ShowLogErrMSG"), QStringLiteral("0"));
    LogRetentionSettings s;
    try {
        // A failed read leaves both settings unstored, so both switches turn back on and nothing
        // is trimmed.
        s = ReadLogRetention(account);
    } catch (const std::exception& e) {
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        if (showErr == QLatin1String("1"))
            ErrMsg(QStringLiteral("读取日志保存设置失败！原因：") + QLatin1Char('\n') +
                   (d ? d->text() : QString::fromLocal8Bit(e.what())));
    }
    // Option 1 means no log: the switch stops further writes, and trimLog deletes the accounts'
    // existing rows.
    setSwitchedOff(kUserLogOff, s.UserLog.Stored && s.UserLog.Option == 1);
    setSwitchedOff(kDataLogOff, s.DataLog.Stored && s.DataLog.Option == 1);
    const auto trims = [](const LogRetention& r) { return r.Stored && r.Option != 2; };
    if (!trims(s.UserLog) && !trims(s.DataLog)) return;
    QStringList codes;
    // Codes are trimmed, blank ones dropped and duplicates removed before they become statement
    // marks.
    for (const QString& c : accCodes)
        if (!c.trimmed().isEmpty() && !codes.contains(c.trimmed())) codes << c.trimmed();
    try {
        const TmyDBInfo info = getConnStr(kDbSystem, configFile);
        // An empty connection text is raised as a DbError carrying the connection library's
        // reason, so it is reported like a database failure.
        if (info.ConnStr.isEmpty()) throw db::DbError(info.ErrText);
        // This connection is opened without the log time-out that openLog applies.
        auto logDb = openConnStr(info.ConnStr);
        trimLog(*logDb, s.UserLog, QStringLiteral("sy_UserLog"), QStringLiteral("LogID"),
                QStringLiteral("LoginTime"), codes, today);
        trimLog(*logDb, s.DataLog, QStringLiteral("sy_DataLog"), QStringLiteral("RecNO"),
                QStringLiteral("OPTime"), codes, today);
    } catch (const std::exception& e) {
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        if (showErr == QLatin1String("1"))
            ErrMsg(QStringLiteral("清理系统日志失败！原因：") + QLatin1Char('\n') +
                   (d ? d->text() : QString::fromLocal8Bit(e.what())));
    }
}

bool UserLogWritten() {
    // No switch is set until ApplyLogRetention runs, so both logs are written until then.
    return !switchedOff(kUserLogOff);
}

bool DataLogWritten() {
    return !switchedOff(kDataLogOff);
}

} // namespace tavu
