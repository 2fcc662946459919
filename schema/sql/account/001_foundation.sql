-- Account database (standard, history and demonstration database): users and rights, settings,
-- departments, majors, classes and the document-number counters.
-- Types: {CODE(n)} case-insensitive code or key text, {TEXT(n)} text, {DATETIME}, {IDENTITY},
-- {MEMO}, {FLOAT}, {BLOB}, {MONEY} (exact fen). Statements end with ";" at the end of a line.

create table sy_Users (
    UserID {CODE(15)} not null primary key,
    RealName {TEXT(15)},
    Password {TEXT(200)},
    FlagList {TEXT(50)},
    IsEnabled integer,
    NoLimitForDepart {CODE(1)}
);

create table sy_PrgMod (
    PrgModName_EN {CODE(50)} not null primary key,
    PrgModName_CN {TEXT(50)},
    FlagCode {CODE(10)},
    ColItemNO integer,
    RowItemNO integer,
    IsHide integer default 0,
    SoftType {CODE(10)}
);
create index ix_sy_PrgMod_Order on sy_PrgMod (ColItemNO, RowItemNO);

create table sy_UsersFlagList (
    UserID {CODE(15)} not null,
    PrgModName_EN {CODE(50)} not null,
    CanNew integer default 0,
    CanEdit integer default 0,
    CanDelete integer default 0,
    CanBrowse integer default 0,
    CanSeek integer default 0,
    CanPrint integer default 0,
    CanExport integer default 0,
    CanCheck integer default 0,
    primary key (UserID, PrgModName_EN)
);
create index ix_sy_UsersFlagList_Mod on sy_UsersFlagList (PrgModName_EN);

create table sy_UsersFlagInDepart (
    UserID {CODE(15)} not null,
    DepartNO {CODE(3)} not null,
    CanAccess integer default 0,
    primary key (UserID, DepartNO)
);

create table sy_SystemSet (
    SetID {IDENTITY},
    IsVerifyFlag integer default 0,
    SchoolName {TEXT(50)},
    SchoolName_S {TEXT(50)}
);

create table sy_CommConfig (
    ParaCode {CODE(50)} not null,
    ParaName {CODE(50)} not null,
    ParaValue1 {TEXT(200)},
    ParaValue2 {TEXT(200)},
    primary key (ParaCode, ParaName)
);

create table bs_Depart (
    DepartNO {CODE(3)} not null primary key,
    DepartName {TEXT(50)},
    HasMajor integer default 0,
    Remark {TEXT(50)}
);

create table bs_Major (
    MajorNO {CODE(7)} not null primary key,
    MajorName {TEXT(30)},
    DepartNO {CODE(3)},
    StudyYears integer,
    Remark {TEXT(50)}
);
create index ix_bs_Major_Depart on bs_Major (DepartNO, MajorNO);

create table bs_Class (
    DepartNO {CODE(3)},
    MajorNO {CODE(7)},
    ClassNO {CODE(15)} not null primary key,
    ClassName {TEXT(20)},
    InDate {DATETIME},
    InYear integer,
    StudyYears integer,
    XueLi {TEXT(20)},
    MasterName {TEXT(20)},
    NewCLassID {CODE(1)},
    OutDate {DATETIME},
    IsGraduated integer default 0,
    IsSelected integer default 0,
    IsNewClass integer default 0,
    ManNum integer default 0,
    SumZaiCeMan smallint default 0,
    SumSuppendMan smallint default 0,
    SumDropOutMan smallint default 0,
    SumTurnSchOutMan smallint default 0,
    SumBorrOutMan smallint default 0
);
create index ix_bs_Class_Depart on bs_Class (DepartNO, ClassNO);
create index ix_bs_Class_Major on bs_Class (MajorNO);
create index ix_bs_Class_InYear on bs_Class (InYear);

create table bs_TableNo (
    TableName {CODE(50)} not null primary key,
    ChangeDate {DATETIME},
    NowNo integer default 1,
    MaxLength integer default 4
);
