#pragma once

#include <QDateTime>
#include <QString>

namespace tavu {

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

QString GetHostPCName();
QString GetHostIP();

} // namespace tavu
