-- Graduation scores: every course score of a class's sheets of one exam type within a span of
-- terms, with the course's pass mark, the make-up score (when above 0) and the course type letter
-- copied from the sheet's course note. Rebuilt per class; a student's rows go with the student.

create table ks_BiYeCJ (
    KSNO {TEXT(15)} not null,
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)} not null,
    TheYear integer,
    TheTerm integer,
    ExamTypeNO {CODE(5)},
    CourseNO {CODE(5)} not null,
    FirstScore numeric(18,2),
    PassedScore numeric(18,2),
    BKScore {FLOAT},
    CourseTypeID {CODE(1)},
    primary key (KSNO, StudentNO, CourseNO)
);
create index ix_ks_BiYeCJ_Student on ks_BiYeCJ (StudentNO);
create index ix_ks_BiYeCJ_Class on ks_BiYeCJ (ClassNO, TheYear, TheTerm);
