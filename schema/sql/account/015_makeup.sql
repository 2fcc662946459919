-- Make-up lists: one entry per score sheet, course and student who must sit a make-up exam, with
-- the make-up score typed later and whether it reached the pass mark. ks_TempBukaoList is the work
-- table of the list's rebuild (the rebuild keeps its work rows in memory; the table stays for
-- exchange and older tools).

create table ks_BuKaoList (
    KSNO {TEXT(15)} not null,
    CourseNO {CODE(5)} not null,
    StudentNO {CODE(15)} not null,
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    TheYear integer,
    TheTerm integer,
    ExamTypeNO {CODE(5)},
    FirstScore numeric(18,2),
    BKScore1 numeric(18,2),
    BKScore2 numeric(18,2),
    SelectScore numeric(18,2),
    PassedScore numeric(18,2),
    BKScore numeric(18,2),
    BKPassedID {TEXT(1)},
    IsEditID {TEXT(1)},
    primary key (KSNO, CourseNO, StudentNO)
);
create index ix_ks_BuKaoList_Student on ks_BuKaoList (StudentNO);
create index ix_ks_BuKaoList_Class on ks_BuKaoList (ClassNO, CourseNO);

create table ks_TempBukaoList (
    RowID {IDENTITY},
    KSNO {TEXT(15)},
    StudentNO {CODE(15)},
    CourseNO {CODE(5)},
    ExamTypeNO {CODE(5)},
    TheYear integer,
    TheTerm integer,
    FirstScore numeric(18,2),
    PassedScore numeric(18,2)
);
create index ix_ks_TempBukaoList_Sheet on ks_TempBukaoList (KSNO, CourseNO);
create index ix_ks_TempBukaoList_Student on ks_TempBukaoList (StudentNO);
