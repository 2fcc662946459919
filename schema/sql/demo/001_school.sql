-- Demonstration data set of the demonstration database: a small vocational school with four
-- departments (three with majors), their majors and classes. Later steps add more.

insert into sy_SystemSet (IsVerifyFlag, SchoolName, SchoolName_S) values (0, '青禾职业技术学校', '青禾职校');

insert into bs_Depart (DepartNO, DepartName, HasMajor, Remark) values ('001', '信息技术系', 1, null);
insert into bs_Depart (DepartNO, DepartName, HasMajor, Remark) values ('002', '机电工程系', 1, null);
insert into bs_Depart (DepartNO, DepartName, HasMajor, Remark) values ('003', '经济管理系', 1, null);
insert into bs_Depart (DepartNO, DepartName, HasMajor, Remark) values ('004', '基础部', 0, '文化课与公共课');

insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears, Remark) values ('00101', '计算机应用', '001', 3, null);
insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears, Remark) values ('00102', '电子商务', '001', 3, null);
insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears, Remark) values ('00201', '数控技术', '002', 3, null);
insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears, Remark) values ('00202', '汽车运用与维修', '002', 3, null);
insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears, Remark) values ('00301', '会计', '003', 3, null);
insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears, Remark) values ('00302', '市场营销', '003', 2, null);

insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('001', '00101', '2022001010101', '22级计算机应用1班', '2022-09-01 00:00:00', 2022, 3, '中专', '王建国', 'F', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('001', '00101', '2023001010101', '23级计算机应用1班', '2023-09-01 00:00:00', 2023, 3, '中专', '李晓梅', 'F', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('001', '00101', '2023001010102', '23级计算机应用2班', '2023-09-01 00:00:00', 2023, 3, '中专', '张伟', 'F', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('001', '00102', '2024001010201', '24级电子商务1班', '2024-09-01 00:00:00', 2024, 3, '中专', '陈静', 'T', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('002', '00201', '2023002020101', '23级数控技术1班', '2023-09-01 00:00:00', 2023, 3, '中专', '刘志强', 'F', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('002', '00202', '2024002020201', '24级汽修1班', '2024-09-01 00:00:00', 2024, 3, '中专', '赵海涛', 'T', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('003', '00301', '2023003030101', '23级会计1班', '2023-09-01 00:00:00', 2023, 3, '中专', '孙丽华', 'F', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('003', '00302', '2024003030201', '24级市场营销1班', '2024-09-01 00:00:00', 2024, 2, '中专', '周敏', 'T', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, IsGraduated, ManNum) values ('004', null, '2024004000001', '24级综合高中1班', '2024-09-01 00:00:00', 2024, 3, '高中', '吴春燕', 'T', 0, 0);
insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, XueLi, MasterName, NewCLassID, OutDate, IsGraduated, ManNum) values ('001', '00101', '2021001010101', '21级计算机应用1班', '2021-09-01 00:00:00', 2021, 3, '中专', '王建国', 'F', '2024-07-01 00:00:00', 1, 0);
