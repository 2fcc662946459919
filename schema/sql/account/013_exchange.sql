-- Department exchange: the tables a department keeps and exchanges with the school (read by the
-- exchange window, never written by the program), and the stamp columns each of them carries: when
-- and by whom a row was sent (ExportID "T" once sent) and received.

create table sy_Tables (
    TableName_EN {CODE(50)} not null primary key,
    TableName_CN {TEXT(100)},
    TheType integer,
    SortIndex integer
);

insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_Major', '专业信息', 1, 1);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_Class', '班级信息', 1, 2);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_Student', '学生信息', 1, 3);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_Teacher', '教师信息', 1, 4);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_Course', '课程信息', 1, 5);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_ClassCourse', '班级课程设置', 1, 6);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_Nation', '民族', 1, 7);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_RoomBuild', '宿舍楼宇信息', 2, 1);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('bs_Room', '宿舍信息', 2, 2);
insert into sy_Tables (TableName_EN, TableName_CN, TheType, SortIndex) values ('rm_RoomMan', '宿舍入住人员信息', 2, 3);

alter table bs_Major add column ExportID {TEXT(1)};
alter table bs_Major add column ExportDate {DATETIME};
alter table bs_Major add column ExportUserID {TEXT(15)};
alter table bs_Major add column ImportID {TEXT(1)};
alter table bs_Major add column ImportDate {DATETIME};
alter table bs_Major add column ImportUserID {TEXT(15)};
alter table bs_Class add column ExportID {TEXT(1)};
alter table bs_Class add column ExportDate {DATETIME};
alter table bs_Class add column ExportUserID {TEXT(15)};
alter table bs_Class add column ImportID {TEXT(1)};
alter table bs_Class add column ImportDate {DATETIME};
alter table bs_Class add column ImportUserID {TEXT(15)};
alter table bs_Student add column ExportID {TEXT(1)};
alter table bs_Student add column ExportDate {DATETIME};
alter table bs_Student add column ExportUserID {TEXT(15)};
alter table bs_Student add column ImportID {TEXT(1)};
alter table bs_Student add column ImportDate {DATETIME};
alter table bs_Student add column ImportUserID {TEXT(15)};
alter table bs_Teacher add column ExportID {TEXT(1)};
alter table bs_Teacher add column ExportDate {DATETIME};
alter table bs_Teacher add column ExportUserID {TEXT(15)};
alter table bs_Teacher add column ImportID {TEXT(1)};
alter table bs_Teacher add column ImportDate {DATETIME};
alter table bs_Teacher add column ImportUserID {TEXT(15)};
alter table bs_Course add column ExportID {TEXT(1)};
alter table bs_Course add column ExportDate {DATETIME};
alter table bs_Course add column ExportUserID {TEXT(15)};
alter table bs_Course add column ImportID {TEXT(1)};
alter table bs_Course add column ImportDate {DATETIME};
alter table bs_Course add column ImportUserID {TEXT(15)};
alter table bs_ClassCourse add column ExportID {TEXT(1)};
alter table bs_ClassCourse add column ExportDate {DATETIME};
alter table bs_ClassCourse add column ExportUserID {TEXT(15)};
alter table bs_ClassCourse add column ImportID {TEXT(1)};
alter table bs_ClassCourse add column ImportDate {DATETIME};
alter table bs_ClassCourse add column ImportUserID {TEXT(15)};
alter table bs_Nation add column ExportID {TEXT(1)};
alter table bs_Nation add column ExportDate {DATETIME};
alter table bs_Nation add column ExportUserID {TEXT(15)};
alter table bs_Nation add column ImportID {TEXT(1)};
alter table bs_Nation add column ImportDate {DATETIME};
alter table bs_Nation add column ImportUserID {TEXT(15)};
alter table bs_RoomBuild add column ExportID {TEXT(1)};
alter table bs_RoomBuild add column ExportDate {DATETIME};
alter table bs_RoomBuild add column ExportUserID {TEXT(15)};
alter table bs_RoomBuild add column ImportID {TEXT(1)};
alter table bs_RoomBuild add column ImportDate {DATETIME};
alter table bs_RoomBuild add column ImportUserID {TEXT(15)};
alter table bs_Room add column ExportID {TEXT(1)};
alter table bs_Room add column ExportDate {DATETIME};
alter table bs_Room add column ExportUserID {TEXT(15)};
alter table bs_Room add column ImportID {TEXT(1)};
alter table bs_Room add column ImportDate {DATETIME};
alter table bs_Room add column ImportUserID {TEXT(15)};
alter table rm_RoomMan add column ExportID {TEXT(1)};
alter table rm_RoomMan add column ExportDate {DATETIME};
alter table rm_RoomMan add column ExportUserID {TEXT(15)};
alter table rm_RoomMan add column ImportID {TEXT(1)};
alter table rm_RoomMan add column ImportDate {DATETIME};
alter table rm_RoomMan add column ImportUserID {TEXT(15)};
