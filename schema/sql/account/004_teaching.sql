-- Teaching base data: teachers, the course catalogue, exam types with their share of the overall
-- mark, and the table that turns a whole-number score into a grade point.
-- Types: {CODE(n)} case-insensitive code or key text, {TEXT(n)} text, {DATETIME}, {FLOAT}.

create table bs_Teacher (
    TeacherNO {CODE(10)} not null primary key,
    DepartNO {CODE(3)},
    TeacherName {TEXT(20)},
    Sex {TEXT(2)},
    BirthDay {DATETIME},
    WorkType {TEXT(10)},
    MobileNO {TEXT(15)},
    TelNO {TEXT(15)},
    EMail {TEXT(20)},
    Address {TEXT(50)},
    ZipCode {TEXT(6)},
    WebPassWord {TEXT(15)},
    AtPOS integer default 1,
    Remark {TEXT(255)}
);
create index ix_bs_Teacher_Depart on bs_Teacher (DepartNO, TeacherNO);

create table bs_Course (
    CourseNO {CODE(5)} not null primary key,
    CourseName {TEXT(20)},
    DepartNO {CODE(3)},
    DefKCKSType {TEXT(1)},
    CourseTypeID {TEXT(1)},
    XueFen {FLOAT},
    CourseTimes integer,
    Remark {TEXT(50)},
    IsSelected integer default 0
);
create index ix_bs_Course_Depart on bs_Course (DepartNO, CourseNO);

create table bs_ExamType (
    ExamTypeNO {CODE(5)} not null primary key,
    ExamName {TEXT(20)},
    IsDefForBYCJ integer default 0,
    ScorePercent integer default 0,
    SortIndex integer default 0,
    Checked integer default 0
);

create table bs_ScoreJiDian (
    Score {FLOAT} not null primary key,
    JiDian {FLOAT}
);
