-- Level exam results: one row per student with the English level exams (CET3, CET4, CET6), the
-- computer level exams (JSJ2, JSJ3, JSJ4) and the computer skills exam. DepartNO and ClassNO are
-- copied from the student when his class's results are saved.

create table ks_CET_JSJ (
    StudentNO {CODE(15)} not null primary key,
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    CET3 numeric(18,2),
    CET4 numeric(18,2),
    CET6 numeric(18,2),
    JSJ2 numeric(18,2),
    JSJ3 numeric(18,2),
    JSJ4 numeric(18,2),
    JSJ_JiNeng {FLOAT},
    IsSelected integer
);

create index ix_ks_CET_JSJ_ClassNO on ks_CET_JSJ (ClassNO);
