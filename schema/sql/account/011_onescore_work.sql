-- Row buffers of single-course entry: the print rows of one sheet's course and its statistics.
-- The window fills them in memory only; nothing is ever written to them.

create table ks_PrintOneScore (
    KSNO {TEXT(15)} not null,
    StudentNO {TEXT(15)} not null,
    StudentName {TEXT(15)},
    Score numeric(18,2),
    MingCi numeric(18,2),
    IsPrintID {CODE(1)},
    primary key (KSNO, StudentNO)
);

create table ks_CJ_TJ_OneScore (
    ItemName {TEXT(50)},
    Num {FLOAT},
    PercentNum {FLOAT}
);
