-- A database made for the education-bureau edition keeps the class course plans and the score
-- notes by ClassNO_L and by season (TheJiDu "春" or "秋") instead of term. The plan table is new and
-- empty here, so it is made again with the season in its key.
drop index ix_ks_CJNote_Class;
alter table ks_CJNote rename column ClassNO to ClassNO_L;
alter table ks_CJNote drop column TheTerm;
create index ix_ks_CJNote_Class on ks_CJNote (ClassNO_L, TheYear, TheJiDu, ExamTypeNO, CourseNO);

drop index ix_bs_ClassCourse_Depart;
drop index ix_bs_ClassCourse_Course;
drop index ix_bs_ClassCourse_Teacher;
drop table bs_ClassCourse;
create table bs_ClassCourse (
    DepartNO {CODE(3)},
    ClassNO_L {CODE(15)} not null,
    TheYear integer not null,
    TheJiDu {CODE(2)} not null,
    CourseNO {CODE(5)} not null,
    TeacherNO {CODE(10)},
    CourseTimes integer,
    XueFen {FLOAT},
    CourseTypeID {CODE(1)},
    KHFS_ID {CODE(1)},
    IsSelected integer default 0,
    primary key (ClassNO_L, TheYear, TheJiDu, CourseNO)
);
create index ix_bs_ClassCourse_Depart on bs_ClassCourse (DepartNO, ClassNO_L, TheYear, TheJiDu);
create index ix_bs_ClassCourse_Course on bs_ClassCourse (CourseNO);
create index ix_bs_ClassCourse_Teacher on bs_ClassCourse (TeacherNO);
