-- Student status: one document table per kind of status change (a document stays unapproved,
-- CheckID 'F' or NULL, until the approval library applies it to the student), awards and
-- punishments, class graduations and the status history of every student. The documents are
-- addressed by StudentNO; each table carries a numbered RowID so that one row can be told apart.
-- Types: {CODE(n)} case-insensitive code or key text, {TEXT(n)} text, {DATETIME}, {IDENTITY}.

create table xj_TurnSchIn (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    TheReason {TEXT(255)},
    OPID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    LoginUserID {CODE(15)},
    SystemDate {DATETIME},
    HostName {TEXT(50)},
    BirthDay {DATETIME},
    League {TEXT(30)},
    Nation {TEXT(30)},
    ZipCode {TEXT(6)},
    Address {TEXT(50)},
    ParentName {TEXT(15)},
    OldSchoolName {TEXT(50)},
    XJUnusual {TEXT(50)}
);
create index ix_xj_TurnSchIn_Student on xj_TurnSchIn (StudentNO);
create index ix_xj_TurnSchIn_Class on xj_TurnSchIn (ClassNO);

create table xj_TurnSchOut (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    TheReason {TEXT(255)},
    OPID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    LoginUserID {CODE(15)},
    SystemDate {DATETIME},
    HostName {TEXT(50)},
    NewSchoolName {TEXT(50)},
    IsHideOldInfo integer
);
create index ix_xj_TurnSchOut_Student on xj_TurnSchOut (StudentNO);
create index ix_xj_TurnSchOut_Class on xj_TurnSchOut (ClassNO);

create table xj_TurnClass (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    TheReason {TEXT(255)},
    OPID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    LoginUserID {CODE(15)},
    SystemDate {DATETIME},
    HostName {TEXT(50)},
    NewDepartNO {CODE(3)},
    NewClassNO {CODE(15)}
);
create index ix_xj_TurnClass_Student on xj_TurnClass (StudentNO);
create index ix_xj_TurnClass_Class on xj_TurnClass (ClassNO);

create table xj_BorrIn (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    TheReason {TEXT(255)},
    OPID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    LoginUserID {CODE(15)},
    SystemDate {DATETIME},
    HostName {TEXT(50)},
    BirthDay {DATETIME},
    League {TEXT(30)},
    Nation {TEXT(30)},
    ZipCode {TEXT(6)},
    Address {TEXT(50)},
    ParentName {TEXT(15)},
    OldSchoolName {TEXT(50)},
    SN_NO integer,
    ReturnID {CODE(1)},
    ReturnDate {DATETIME}
);
create index ix_xj_BorrIn_Student on xj_BorrIn (StudentNO);
create index ix_xj_BorrIn_Class on xj_BorrIn (ClassNO);

create table xj_BorrOut (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    TheReason {TEXT(255)},
    OPID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    LoginUserID {CODE(15)},
    SystemDate {DATETIME},
    HostName {TEXT(50)},
    NewSchoolName {TEXT(50)},
    ReturnID {CODE(1)},
    ReturnDate {DATETIME}
);
create index ix_xj_BorrOut_Student on xj_BorrOut (StudentNO);
create index ix_xj_BorrOut_Class on xj_BorrOut (ClassNO);

create table xj_FailGrade (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    TheReason {TEXT(255)},
    OPID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    LoginUserID {CODE(15)},
    SystemDate {DATETIME},
    HostName {TEXT(50)},
    NewDepartNO {CODE(3)},
    NewClassNO {CODE(15)},
    SN_NO integer,
    NewSN_NO integer
);
create index ix_xj_FailGrade_Student on xj_FailGrade (StudentNO);
create index ix_xj_FailGrade_Class on xj_FailGrade (ClassNO);

create table xj_DropOut (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    TheReason {TEXT(255)},
    OPID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    LoginUserID {CODE(15)},
    SystemDate {DATETIME},
    HostName {TEXT(50)},
    JiGuan {TEXT(20)},
    OutTypeName {TEXT(10)},
    ReturnID {CODE(1)},
    NewDepartNO {CODE(15)},
    NewClassNO {CODE(15)},
    FactReturnDate {DATETIME},
    ReturnOPMan {TEXT(50)}
);
create index ix_xj_DropOut_Student on xj_DropOut (StudentNO);
create index ix_xj_DropOut_Class on xj_DropOut (ClassNO);

create table xj_Suspend (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    TheReason {TEXT(50)},
    OPID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    LoginUserID {CODE(15)},
    SystemDate {DATETIME},
    HostName {TEXT(50)},
    JiGuan {TEXT(20)},
    NewDepartNO {CODE(15)},
    NewClassNO {CODE(15)},
    PlanStartDate {DATETIME},
    PlanStopDate {DATETIME},
    FactReturnDate {DATETIME},
    ReturnID {CODE(1)},
    ReturnOPMan {TEXT(15)}
);
create index ix_xj_Suspend_Student on xj_Suspend (StudentNO);
create index ix_xj_Suspend_Class on xj_Suspend (ClassNO);

create table xj_Award_Punish (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Award_Punish_ID {CODE(1)},
    TheLevel {TEXT(50)},
    TheReason {TEXT(255)},
    TheOrderUnit {TEXT(200)},
    OrderDate {DATETIME},
    ShowItInStdDangAnID {CODE(1)},
    OPMan {TEXT(15)},
    OPDate {DATETIME}
);
create index ix_xj_Award_Punish_Student on xj_Award_Punish (StudentNO);
create index ix_xj_Award_Punish_Class on xj_Award_Punish (ClassNO);

create table xj_Graduate (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    ClassName {TEXT(50)},
    MasterName {TEXT(15)},
    ManNum integer,
    GraduateManNum integer,
    InDate {DATETIME},
    GraduateDate {DATETIME},
    OPID {CODE(1)},
    OPDate {DATETIME},
    OPMan {TEXT(15)},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)}
);
create index ix_xj_Graduate_Class on xj_Graduate (ClassNO);

create table xj_Unusal (
    RowID {IDENTITY},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    TheDate {DATETIME},
    ItemName {TEXT(20)},
    TheReason {TEXT(255)},
    Remark {TEXT(100)},
    Lisence {TEXT(100)}
);
create index ix_xj_Unusal_Student on xj_Unusal (StudentNO);
create index ix_xj_Unusal_Class on xj_Unusal (ClassNO);
