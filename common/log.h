#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tavu {

namespace db {
class Connection;
}

// The user log: one sy_UserLog row in the common system database when a window opens (LogIn),
// its log-out time stamped when the window closes (LogOut). Windows create it only in the server
// installation (GetDBType() == 64). Failures never interrupt the user's work; they are shown only
// when "DBConFig.Ini" [SQLServer] ShowLogErrMSG is "1", and never with a password.
class TUserLog {
public:
    TUserLog();
    int LogTimeOut = 10;
    QString LogConfigFile;
    QString ShowLogErrMSG;
    QString UserID, RealName, HostName, HostIP, AccCode, MouldNO, MouldName, PrgVer, PrgType;
    QDateTime LoginTime, LogOutTime;

    void LogIn();
    void LogOut();
};

// The data log: one sy_DataLog row per recorded operation.
class TDataLog {
public:
    TDataLog();
    int LogTimeOut = 10;
    QString LogConfigFile;
    QString ShowLogErrMSG;
    QString OPCode, UserID, RealName, AccCode, MouldNO, MouldName, DataKeyCode, Remark;
    QDateTime OPTime;

    void Write();
};

// Retention of the two logs, kept in the account database (sy_CommConfig, ParaCode "LogConfig",
// ParaName "UserLogSaveOption" / "DataLogSaveOption"): 1 "不保存日志", 2 keep everything, 3 keep the
// newest Number rows, 4 keep the rows of the last Number days. Stored = false when no row is kept:
// then nothing is trimmed.
struct LogRetention {
    bool Stored = false;
    int Option = 2;
    int Number = 0;
};
struct LogRetentionSettings {
    LogRetention UserLog, DataLog;
};
LogRetentionSettings ReadLogRetention(db::Connection& account);

// Applied at login: the stored options of this account set trim sy_UserLog and sy_DataLog of the
// common system database (only rows whose AccCode is one of accCodes, the names this account set's
// rows are written under), and "不保存日志" stops the writing of that log for the rest of the
// session in every part of the program. Failures never stop the login; they are shown only when
// "DBConFig.Ini" [SQLServer] ShowLogErrMSG is "1". today is the day the "days" option counts from.
void ApplyLogRetention(db::Connection& account, const QStringList& accCodes,
                       const QDate& today = QDate::currentDate());
// False after the login found "不保存日志" for that log.
bool UserLogWritten();
bool DataLogWritten();

QString GetHostPCName();
QString GetHostIP();

} // namespace tavu
