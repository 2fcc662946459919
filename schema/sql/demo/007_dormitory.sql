-- Dormitories of the demonstration school: a boys' and a girls' building with six beds a room, and
-- an older building whose rooms still carry the sexes "T" and "F" and four beds. The residents are
-- placed by the step's code (students of the current classes of department 001).

insert into bs_RoomBuild (RoomBuildNO, RoomBuildName, ManagerName, TelNO, MobileNO, Remark) values ('1', '一号楼(男生)', '孙宏亮', '0571-86001100', '13905710011', '');
insert into bs_RoomBuild (RoomBuildNO, RoomBuildName, ManagerName, TelNO, MobileNO, Remark) values ('2', '二号楼(女生)', '周秀梅', '0571-86001200', '13905710012', '');
insert into bs_RoomBuild (RoomBuildNO, RoomBuildName, ManagerName, TelNO, MobileNO, Remark) values ('3', '三号楼', '钱建国', '0571-86001300', '13905710013', '老楼，四人间');

insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1101', '一楼101', '男', '001', 6, '86001101', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1102', '一楼102', '男', '001', 6, '86001102', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1103', '一楼103', '男', '001', 6, '86001103', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1104', '一楼104', '男', '001', 6, '86001104', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1105', '一楼105', '男', '001', 6, '86001105', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1106', '一楼106', '男', '001', 6, '86001106', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1201', '二楼201', '男', '002', 6, '86001201', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1202', '二楼202', '男', '002', 6, '86001202', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('1', '1203', '二楼203', '男', null, 8, '86001203', '八人间');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('2', '2101', '一楼101', '女', '001', 6, '86002101', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('2', '2102', '一楼102', '女', '001', 6, '86002102', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('2', '2103', '一楼103', '女', '001', 6, '86002103', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('2', '2104', '一楼104', '女', '001', 6, '86002104', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('2', '2105', '一楼105', '女', '001', 6, '86002105', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('2', '2106', '一楼106', '女', '001', 6, '86002106', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('2', '2201', '二楼201', '女', '003', 6, '86002201', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('2', '2202', '二楼202', '女', '003', 6, '86002202', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('3', '3101', '101', 'T', null, 4, '86003101', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('3', '3102', '102', 'T', null, 4, '86003102', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('3', '3103', '103', 'F', null, 4, '86003103', '');
insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, DepartNO, BedNum, TelNO, Remark) values ('3', '3104', '104', 'F', null, 4, '86003104', '维修中');
