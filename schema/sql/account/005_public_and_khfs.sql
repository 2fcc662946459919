-- Rows a new account database needs besides the code lists: the department "000" under which the
-- public courses every department may use are kept, and the assessment modes of the courses
-- (KHFS_ID "T" exam course, "F" assessed course), maintained in the code-list window. Rows that a
-- database already has are left as they are.

insert into bs_Depart (DepartNO, DepartName, HasMajor, Remark)
    select '000', '公共课程', 0, '全校公共课程'
    where not exists (select 1 from bs_Depart where DepartNO = '000');

insert into bs_OtherCode (TypeID, Code, Name)
    select 'KHFS', 'T', '考试'
    where not exists (select 1 from bs_OtherCode where TypeID = 'KHFS' and Code = 'T');
insert into bs_OtherCode (TypeID, Code, Name)
    select 'KHFS', 'F', '考查'
    where not exists (select 1 from bs_OtherCode where TypeID = 'KHFS' and Code = 'F');
