#include "common/log.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "platform/settings/ini.h"
#include "common/msg.h"
#include "platform/settings/paths.h"
#include "platform/connection/connlib.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>
#include <functional>

namespace tavu {

namespace {

// The log connection text of this deliverable, shared by every log object.
QString& logConnStr() {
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
    InitUserPaths();
    c.realName =
        ReadIniStr(gMyConfigFile, QStringLiteral("CurrUserInfo"), QStringLiteral("CurrUserRealName"), {});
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
    c.timeOut = ok ? t : 10;
    return c;
}

// Whole seconds, so the stamp read back compares equal on every database.
QDateTime nowSeconds() {
    QDateTime t = QDateTime::currentDateTime();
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
        auto conn = openLog(timeOut);
        db::Command c(*conn, sql);
        c.setTimeout(timeOut);
        bind(c);
        c.exec();
    } catch (const std::exception& e) {
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        reportLogError(showErr, head, d ? d->text() : QString::fromLocal8Bit(e.what()));
    }
}

// What both logs start from: the log settings and the logged-in user.
template <class Log> void startLog(Log& log) {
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
    return QSysInfo::machineHostName().left(15);
}

QString GetHostIP() {
    const QHostInfo info = QHostInfo::fromName(QSysInfo::machineHostName());
    if (info.error() != QHostInfo::NoError) return {};
    QString ip;
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) ip = a.toString();
    }
    return ip;
}

TUserLog::TUserLog() {
    startLog(*this);
    HostName = GetHostPCName().left(50);
    HostIP = GetHostIP();
    LoginTime = nowSeconds();
    LogOutTime = LoginTime;
    PrgVer = GetPrgVersion(programFile(QStringLiteral("Ver.Ini"))).left(10);
    PrgType = QStringLiteral("App");
}

void TUserLog::LogIn() {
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
    // The row written by LogIn, found by every field as it was written.
    const QString sql = QStringLiteral(
        "update sy_UserLog set LogOutTime = :LogOutTime where UserID = :UserID and RealName = :RealName and "
        "HostIP = :HostIP and HostName = :HostName and AccCode = :AccCode and MouldNO = :MouldNO and "
        "MouldName = :MouldName and LoginTime = :LoginTime");
    runLogStatement(LogTimeOut, ShowLogErrMSG, QStringLiteral("模块注销日志错误！原因："), sql,
                    [this](db::Command& c) {
                        LogOutTime = nowSeconds();
                        bindLoginRow(c, *this).bind(QStringLiteral("LogOutTime"), LogOutTime);
                    });
}

TDataLog::TDataLog() {
    startLog(*this);
    OPTime = nowSeconds();
}

void TDataLog::Write() {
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

} // namespace tavu
