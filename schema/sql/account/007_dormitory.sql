-- Dormitories: buildings, rooms (each room also keeps the student numbers of its beds in NO1..NO20),
-- the residents of the beds (one row per occupied bed), the layout of the free-bed analysis, the
-- work table of the room-by-room residents window, and the settings kept in the database.
-- Room codes are unique school-wide. A resident's bed is recorded in three places that no
-- constraint links: rm_RoomMan, the room fields of bs_Student and the bed columns of bs_Room.

create table bs_RoomBuild (
    RoomBuildNO {CODE(10)} not null primary key,
    RoomBuildName {TEXT(30)},
    ManagerName {TEXT(15)},
    TelNO {TEXT(15)},
    MobileNO {TEXT(15)},
    Remark {TEXT(50)}
);

create table bs_Room (
    RoomBuildNO {CODE(10)},
    RoomNO {CODE(10)} not null primary key,
    RoomName {TEXT(30)},
    RoomSex {TEXT(2)},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    BedNum integer,
    HadManNumNow integer,
    NowManNum integer,
    TelNO {TEXT(15)},
    RoomManagerName {TEXT(15)},
    BookedByClassesList {TEXT(255)},
    NO1 {CODE(10)},
    NO2 {CODE(10)},
    NO3 {CODE(10)},
    NO4 {CODE(10)},
    NO5 {CODE(10)},
    NO6 {CODE(10)},
    NO7 {CODE(10)},
    NO8 {CODE(10)},
    NO9 {CODE(10)},
    NO10 {CODE(10)},
    NO11 {CODE(10)},
    NO12 {CODE(10)},
    NO13 {CODE(10)},
    NO14 {CODE(10)},
    NO15 {CODE(10)},
    NO16 {CODE(10)},
    NO17 {CODE(10)},
    NO18 {CODE(10)},
    NO19 {CODE(10)},
    NO20 {CODE(10)},
    LastElecNum {FLOAT},
    ThisElecNum {FLOAT},
    FactElecNum {FLOAT},
    Remark {TEXT(50)}
);
create index ix_bs_Room_Build on bs_Room (RoomBuildNO, RoomNO);

create table rm_RoomMan (
    RoomBuildNO {CODE(10)},
    RoomNO {CODE(10)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    BedNO smallint,
    ClassNO {CODE(15)},
    EditFlag {TEXT(1)}
);
create index ix_rm_RoomMan_Student on rm_RoomMan (StudentNO);
create index ix_rm_RoomMan_Room on rm_RoomMan (RoomBuildNO, RoomNO);

create table rm_FreeBed (
    RoomBuildNO {CODE(10)},
    RoomNO {CODE(10)},
    BedNum integer,
    FreeBedNum integer,
    FreeBedList {TEXT(100)},
    BookedByClassesList {TEXT(255)}
);

create table rm_TempRoomMan (
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    ClassNO {CODE(15)}
);

create table sy_IniConfig (
    AccNO {TEXT(10)},
    IniFile {CODE(20)} not null,
    TheSection {CODE(50)} not null,
    TheIdent {CODE(50)} not null,
    TheValue {TEXT(50)},
    Remark {TEXT(200)},
    primary key (IniFile, TheSection, TheIdent)
);
