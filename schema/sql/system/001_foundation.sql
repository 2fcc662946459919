-- Common system database: the list of account sets and the user and data logs.

create table bs_AccInfo (
    SortIndex integer,
    AccCode {CODE(10)} not null primary key,
    AccName {TEXT(50)},
    DBName {TEXT(50)},
    CreateDate {DATETIME},
    IsDisplay integer default 1,
    Remark {TEXT(200)}
);

create table sy_UserLog (
    LogID {IDENTITY},
    UserID {CODE(15)},
    RealName {TEXT(15)},
    HostName {TEXT(50)},
    HostIP {TEXT(30)},
    AccCode {CODE(10)},
    MouldNO {CODE(50)},
    MouldName {TEXT(50)},
    LoginTime {DATETIME},
    LogOutTime {DATETIME},
    PrgVer {TEXT(15)},
    PrgType {TEXT(10)}
);
create index ix_sy_UserLog_Login on sy_UserLog (LoginTime);
create index ix_sy_UserLog_User on sy_UserLog (UserID, MouldNO);

create table sy_DataLog (
    RecNO {IDENTITY},
    UserID {CODE(15)},
    RealName {TEXT(15)},
    AccCode {CODE(10)},
    MouldNO {CODE(50)},
    MouldName {TEXT(50)},
    OPCode {CODE(10)},
    OPTime {DATETIME},
    DataKeyCode {CODE(50)},
    Remark {TEXT(200)}
);
create index ix_sy_DataLog_Time on sy_DataLog (OPTime);
create index ix_sy_DataLog_User on sy_DataLog (UserID, MouldNO);
