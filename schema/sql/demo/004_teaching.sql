-- Demonstration data: the teachers of the demonstration school, its course catalogue (public
-- courses under department "000", which users see where that department is granted to them) and
-- the usual exam types.

insert into bs_Depart (DepartNO, DepartName, HasMajor, Remark)
    select '000', '公共课程', 0, '全校公共课程'
    where not exists (select 1 from bs_Depart where DepartNO = '000');

insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0101', '001', '王建国', '男', '1978-03-12 00:00:00', '专职', '13905710101', '0571-86610101', 'wangjg@qhzx.edu.cn', '青禾市文教路18号', '310012', 1, '计算机应用专业负责人');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0102', '001', '李晓梅', '女', '1985-07-21 00:00:00', '专职', '13905710102', null, 'lixm@qhzx.edu.cn', '青禾市学院路6号', '310012', 1, null);
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0103', '001', '张伟', '男', '1988-11-02 00:00:00', '专职', '13905710103', null, 'zhangw@qhzx.edu.cn', '青禾市古荡新村3幢', '310013', 1, null);
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0104', '001', '陈静', '女', '1990-05-16 00:00:00', '专职', '13905710104', null, 'chenj@qhzx.edu.cn', '青禾市翠苑二区12幢', '310013', 1, null);
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0105', '001', '黄丽娟', '女', '1983-09-30 00:00:00', '兼职', '13905710105', null, null, '青禾市天目山路90号', '310013', 1, '网络公司工程师');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0201', '002', '刘志强', '男', '1975-01-08 00:00:00', '专职', '13905710201', '0571-86610201', 'liuzq@qhzx.edu.cn', '青禾市机场路22号', '310021', 1, '数控实训中心主任');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0202', '002', '赵海涛', '男', '1982-04-27 00:00:00', '专职', '13905710202', null, 'zhaoht@qhzx.edu.cn', '青禾市石桥路5号', '310021', 1, null);
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0203', '002', '高志刚', '男', '1979-12-19 00:00:00', '专职', '13905710203', null, null, '青禾市东新路48号', '310022', 1, null);
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0204', '002', '宋秀英', '女', '1987-06-03 00:00:00', '其它', '13905710204', null, null, '青禾市东新路50号', '310022', 0, '外出进修');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0301', '003', '孙丽华', '女', '1980-02-14 00:00:00', '专职', '13905710301', '0571-86610301', 'sunlh@qhzx.edu.cn', '青禾市凤起路101号', '310003', 1, '会计专业负责人');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0302', '003', '周敏', '女', '1986-10-11 00:00:00', '专职', '13905710302', null, 'zhoum@qhzx.edu.cn', '青禾市庆春路77号', '310003', 1, null);
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0303', '003', '董海燕', '女', '1984-08-25 00:00:00', '兼职', '13905710303', null, null, '青禾市延安路200号', '310006', 1, '会计师事务所会计师');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0401', '004', '吴春燕', '女', '1981-03-09 00:00:00', '专职', '13905710401', null, 'wucy@qhzx.edu.cn', '青禾市文一路66号', '310012', 1, '语文教研组长');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0402', '004', '郑国华', '男', '1977-07-17 00:00:00', '专职', '13905710402', null, 'zhenggh@qhzx.edu.cn', '青禾市文二路31号', '310012', 1, '数学教研组长');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0403', '004', '何雪', '女', '1991-01-23 00:00:00', '专职', '13905710403', null, 'hex@qhzx.edu.cn', '青禾市文三路8号', '310012', 1, '英语');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0404', '004', '马俊', '男', '1989-09-05 00:00:00', '专职', '13905710404', null, null, '青禾市体育场路3号', '310004', 1, '体育');
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0501', '005', '林芳', '女', '1986-04-12 00:00:00', '专职', '13905710501', null, 'linf@qhzx.edu.cn', '青禾市湖滨路9号', '310006', 1, null);
insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, Sex, BirthDay, WorkType, MobileNO, TelNO, EMail, Address, ZipCode, AtPOS, Remark) values ('T0601', '006', '杨帆', '男', '1984-12-01 00:00:00', '专职', '13905710601', null, 'yangf@qhzx.edu.cn', '青禾市南山路15号', '310002', 1, null);

insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('00001', '语文', '000', null, 'A', 4, 144, '公共基础课', 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('00002', '数学', '000', null, 'A', 4, 144, '公共基础课', 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('00003', '英语', '000', null, 'A', 4, 144, '公共基础课', 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('00004', '体育与健康', '000', null, 'A', 2, 72, '公共基础课', 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('00005', '思想政治', '000', null, 'A', 2, 72, '公共基础课', 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('00006', '信息技术', '000', null, 'A', 2, 72, '公共基础课', 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('01001', '计算机组装与维护', '001', null, 'B', 3, 72, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('01002', '程序设计基础', '001', null, 'B', 4, 108, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('01003', '数据库应用', '001', null, 'B', 3, 72, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('01004', '网页设计与制作', '001', null, 'C', 3, 72, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('01005', '电子商务基础', '001', null, 'B', 2, 54, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('02001', '机械制图', '002', null, 'B', 4, 108, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('02002', '数控编程', '002', null, 'B', 4, 108, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('02003', '汽车构造', '002', null, 'B', 3, 72, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('02004', '钳工实训', '002', null, 'D', 2, 60, '实训', 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('03001', '基础会计', '003', null, 'B', 4, 108, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('03002', '财经法规', '003', null, 'B', 2, 54, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('03003', '市场营销基础', '003', null, 'B', 3, 72, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('05001', '导游基础知识', '005', null, 'B', 3, 72, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('06001', '素描', '006', null, 'B', 3, 72, null, 0);
insert into bs_Course (CourseNO, CourseName, DepartNO, DefKCKSType, CourseTypeID, XueFen, CourseTimes, Remark, IsSelected) values ('06002', '平面构成', '006', null, 'B', 2, 54, null, 0);

insert into bs_ExamType (ExamTypeNO, ExamName, IsDefForBYCJ, ScorePercent, SortIndex, Checked) values ('01', '平时成绩', 0, 20, 1, 0);
insert into bs_ExamType (ExamTypeNO, ExamName, IsDefForBYCJ, ScorePercent, SortIndex, Checked) values ('02', '期中考试', 0, 30, 2, 0);
insert into bs_ExamType (ExamTypeNO, ExamName, IsDefForBYCJ, ScorePercent, SortIndex, Checked) values ('03', '期末考试', 1, 50, 3, 0);
insert into bs_ExamType (ExamTypeNO, ExamName, IsDefForBYCJ, ScorePercent, SortIndex, Checked) values ('04', '补考', 0, 0, 4, 0);
