-- Staging tables of the spreadsheet import: a sheet is read into the kind's table, looked at,
-- corrected and checked there, then written into bs_Student, bs_Teacher, bs_Room or rm_RoomMan.
-- RowID keeps the order of the sheet and lets the grid find an edited row. CBirthDay keeps the
-- birthday as the sheet wrote it; BirthDay receives the converted date when the rows are written.

create table bsMod_Student (
    RowID {IDENTITY},
    SN_NO integer,
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    Sex {TEXT(2)},
    CBirthDay {TEXT(50)},
    BirthDay {DATETIME},
    JiGuan {TEXT(20)},
    BodyID {CODE(18)},
    Address {TEXT(50)},
    ParentName {TEXT(15)},
    TelNO {TEXT(15)},
    MobileNO {TEXT(15)},
    ZipCode {TEXT(6)},
    FromSchool {TEXT(50)},
    PhotoFileName {TEXT(50)},
    EMail {TEXT(50)},
    Nation {TEXT(20)},
    League {TEXT(30)},
    RoomNO {CODE(10)},
    BedNO smallint
);

create table bsMod_Teacher (
    RowID {IDENTITY},
    DepartNO {CODE(3)},
    TeacherNO {CODE(10)},
    TeacherName {TEXT(20)},
    Sex {TEXT(2)},
    CBirthDay {TEXT(50)},
    BirthDay {DATETIME},
    WorkType {TEXT(10)},
    TelNO {TEXT(15)},
    MobileNO {TEXT(15)},
    EMail {TEXT(50)},
    Address {TEXT(50)},
    ZipCode {TEXT(6)},
    AtPOS integer,
    WebPassWord {TEXT(15)},
    Remark {TEXT(255)}
);

create table bsMod_Room (
    RowID {IDENTITY},
    RoomBuildNO {CODE(10)},
    RoomNO {CODE(10)},
    RoomName {TEXT(30)},
    RoomSex {TEXT(2)},
    BookedByClassesList {TEXT(255)},
    RoomManagerName {TEXT(15)},
    TelNO {TEXT(15)},
    BedNum integer,
    LastElecNum {FLOAT},
    ThisElecNum {FLOAT},
    Remark {TEXT(50)}
);

create table bsMod_RoomMan (
    RowID {IDENTITY},
    RoomBuildNO {CODE(10)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    RoomNO {CODE(10)},
    BedNO smallint
);
