-- The student table (one row per student, keyed by the student number that every per-student
-- table repeats) and the nationality list read with it.
-- Types: {CODE(n)} case-insensitive code or key text, {TEXT(n)} text, {DATETIME}, {FLOAT}.

create table bs_Nation (
    NationNO {CODE(2)} not null primary key,
    NationName {TEXT(20)}
);

create table bs_Student (
    StudentNO {CODE(15)} not null primary key,
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    SN_NO integer,
    StudentName {TEXT(15)},
    OldName {TEXT(15)},
    Sex {TEXT(2)},
    BirthDay {DATETIME},
    BodyID {CODE(18)},
    NationNO {CODE(2)},
    Nation {TEXT(20)},
    LeagueNO {CODE(2)},
    League {TEXT(30)},
    JiGuan {TEXT(20)},
    HuKou {TEXT(1)},
    BodyStatus {TEXT(10)},
    AiHao {TEXT(30)},
    PhotoFileName {TEXT(50)},
    Address {TEXT(50)},
    ZipCode {TEXT(6)},
    TelNO {TEXT(15)},
    MobileNO {TEXT(15)},
    PersonalTelNO {TEXT(15)},
    EMail {TEXT(50)},
    ParentName {TEXT(15)},
    FromSchool {TEXT(50)},
    InSumScore numeric(18,2),
    LodgeCode {CODE(1)},
    RoomNO {CODE(10)},
    BedNO smallint,
    RoomTelNO {TEXT(15)},
    IsTurnSchoolOut integer,
    IsSuspend integer,
    IsDropOut integer,
    IsBorrowSTDOut integer,
    IsBorrowSTDIn integer,
    NotInSCH {TEXT(1)},
    XJUnusual {TEXT(50)},
    IsHide integer,
    Prise {TEXT(200)},
    Punish {TEXT(200)},
    WebPassWord {TEXT(15)},
    Remark {TEXT(255)},
    POS1 {TEXT(50)},
    POS1FromDate {DATETIME},
    POS1EndDate {DATETIME},
    POS2 {TEXT(50)},
    POS2FromDate {DATETIME},
    POS2EndDate {DATETIME},
    POS3 {TEXT(50)},
    POS3FromDate {DATETIME},
    POS3EndDate {DATETIME},
    ComputerType {TEXT(20)},
    ComputerNO {TEXT(20)},
    CPCTrainDate_Dep {DATETIME},
    CPCTrainScore_Dep numeric(18,0),
    CPCTrainDate_Sch {DATETIME},
    CPCTrainScore_Sch numeric(18,0),
    JoinCPCDate {DATETIME},
    TurnSureCPCDate {DATETIME},
    JobDirection {TEXT(100)},
    JobLinkAddress {TEXT(100)},
    AverageIncome numeric(18,0),
    PinKunLevel {TEXT(50)},
    FamilyRemark {TEXT(250)},
    StudyFeeStateY1 {TEXT(50)},
    StudyFeeStateY2 {TEXT(50)},
    StudyFeeStateY3 {TEXT(50)},
    StudyFeeStateY4 {TEXT(50)},
    StudyFeeStateY5 {TEXT(50)},
    StudyFeeStateY6 {TEXT(50)},
    HelpFeeY11 numeric(18,0),
    HelpFeeY12 numeric(18,0),
    HelpFeeY21 numeric(18,0),
    HelpFeeY22 numeric(18,0),
    HelpFeeY31 numeric(18,0),
    HelpFeeY32 numeric(18,0),
    HelpFeeY41 numeric(18,0),
    HelpFeeY42 numeric(18,0),
    HelpFeeY51 numeric(18,0),
    HelpFeeY52 numeric(18,0),
    HelpFeeY61 numeric(18,0),
    HelpFeeY62 numeric(18,0),
    HelpStudyFee11 numeric(18,0),
    HelpStudyFee12 numeric(18,0),
    HelpStudyFee21 numeric(18,0),
    HelpStudyFee22 numeric(18,0),
    HelpStudyFee31 numeric(18,0),
    HelpStudyFee32 numeric(18,0),
    HelpStudyFee41 numeric(18,0),
    HelpStudyFee42 numeric(18,0),
    HelpStudyFee51 numeric(18,0),
    HelpStudyFee52 numeric(18,0),
    HelpStudyFee61 numeric(18,0),
    HelpStudyFee62 numeric(18,0),
    User_Varchar_1 {TEXT(250)},
    User_Varchar_2 {TEXT(250)},
    User_Varchar_3 {TEXT(250)},
    User_Varchar_4 {TEXT(250)},
    User_Varchar_5 {TEXT(250)},
    User_Varchar_6 {TEXT(250)},
    User_Varchar_7 {TEXT(250)},
    User_Varchar_8 {TEXT(250)},
    User_Varchar_9 {TEXT(250)},
    User_Varchar_10 {TEXT(250)},
    User_Varchar_11 {TEXT(250)},
    User_Varchar_12 {TEXT(250)},
    User_Varchar_13 {TEXT(250)},
    User_Varchar_14 {TEXT(250)},
    User_Varchar_15 {TEXT(250)},
    User_Int_1 integer,
    User_Int_2 integer,
    User_Int_3 integer,
    User_Int_4 integer,
    User_Int_5 integer,
    User_Float_1 {FLOAT},
    User_Float_2 {FLOAT},
    User_Float_3 {FLOAT},
    User_Float_4 {FLOAT},
    User_Float_5 {FLOAT},
    User_Float_6 {FLOAT},
    User_Float_7 {FLOAT},
    User_Float_8 {FLOAT},
    User_Float_9 {FLOAT},
    User_Float_10 {FLOAT},
    User_Date_1 {DATETIME},
    User_Date_2 {DATETIME},
    User_Date_3 {DATETIME},
    User_Date_4 {DATETIME},
    User_Date_5 {DATETIME},
    User_Date_6 {DATETIME},
    User_Date_7 {DATETIME},
    User_Date_8 {DATETIME},
    User_Date_9 {DATETIME},
    User_Date_10 {DATETIME}
);
create index ix_bs_Student_Class on bs_Student (ClassNO, SN_NO);
create index ix_bs_Student_Depart on bs_Student (DepartNO, ClassNO, SN_NO, StudentNO);
create index ix_bs_Student_Name on bs_Student (StudentName);

insert into bs_Nation (NationNO, NationName) values ('01', '汉族');
insert into bs_Nation (NationNO, NationName) values ('02', '蒙古族');
insert into bs_Nation (NationNO, NationName) values ('03', '回族');
insert into bs_Nation (NationNO, NationName) values ('04', '藏族');
insert into bs_Nation (NationNO, NationName) values ('05', '维吾尔族');
insert into bs_Nation (NationNO, NationName) values ('06', '苗族');
insert into bs_Nation (NationNO, NationName) values ('07', '彝族');
insert into bs_Nation (NationNO, NationName) values ('08', '壮族');
insert into bs_Nation (NationNO, NationName) values ('09', '布依族');
insert into bs_Nation (NationNO, NationName) values ('10', '朝鲜族');
insert into bs_Nation (NationNO, NationName) values ('11', '满族');
insert into bs_Nation (NationNO, NationName) values ('12', '侗族');
insert into bs_Nation (NationNO, NationName) values ('13', '瑶族');
insert into bs_Nation (NationNO, NationName) values ('14', '白族');
insert into bs_Nation (NationNO, NationName) values ('15', '土家族');
insert into bs_Nation (NationNO, NationName) values ('16', '哈尼族');
insert into bs_Nation (NationNO, NationName) values ('17', '哈萨克族');
insert into bs_Nation (NationNO, NationName) values ('18', '傣族');
insert into bs_Nation (NationNO, NationName) values ('19', '黎族');
insert into bs_Nation (NationNO, NationName) values ('20', '傈僳族');
insert into bs_Nation (NationNO, NationName) values ('21', '佤族');
insert into bs_Nation (NationNO, NationName) values ('22', '畲族');
insert into bs_Nation (NationNO, NationName) values ('23', '高山族');
insert into bs_Nation (NationNO, NationName) values ('24', '拉祜族');
insert into bs_Nation (NationNO, NationName) values ('25', '水族');
insert into bs_Nation (NationNO, NationName) values ('26', '东乡族');
insert into bs_Nation (NationNO, NationName) values ('27', '纳西族');
insert into bs_Nation (NationNO, NationName) values ('28', '景颇族');
insert into bs_Nation (NationNO, NationName) values ('29', '柯尔克孜族');
insert into bs_Nation (NationNO, NationName) values ('30', '土族');
insert into bs_Nation (NationNO, NationName) values ('31', '达斡尔族');
insert into bs_Nation (NationNO, NationName) values ('32', '仫佬族');
insert into bs_Nation (NationNO, NationName) values ('33', '羌族');
insert into bs_Nation (NationNO, NationName) values ('34', '布朗族');
insert into bs_Nation (NationNO, NationName) values ('35', '撒拉族');
insert into bs_Nation (NationNO, NationName) values ('36', '毛南族');
insert into bs_Nation (NationNO, NationName) values ('37', '仡佬族');
insert into bs_Nation (NationNO, NationName) values ('38', '锡伯族');
insert into bs_Nation (NationNO, NationName) values ('39', '阿昌族');
insert into bs_Nation (NationNO, NationName) values ('40', '普米族');
insert into bs_Nation (NationNO, NationName) values ('41', '塔吉克族');
insert into bs_Nation (NationNO, NationName) values ('42', '怒族');
insert into bs_Nation (NationNO, NationName) values ('43', '乌孜别克族');
insert into bs_Nation (NationNO, NationName) values ('44', '俄罗斯族');
insert into bs_Nation (NationNO, NationName) values ('45', '鄂温克族');
insert into bs_Nation (NationNO, NationName) values ('46', '德昂族');
insert into bs_Nation (NationNO, NationName) values ('47', '保安族');
insert into bs_Nation (NationNO, NationName) values ('48', '裕固族');
insert into bs_Nation (NationNO, NationName) values ('49', '京族');
insert into bs_Nation (NationNO, NationName) values ('50', '塔塔尔族');
insert into bs_Nation (NationNO, NationName) values ('51', '独龙族');
insert into bs_Nation (NationNO, NationName) values ('52', '鄂伦春族');
insert into bs_Nation (NationNO, NationName) values ('53', '赫哲族');
insert into bs_Nation (NationNO, NationName) values ('54', '门巴族');
insert into bs_Nation (NationNO, NationName) values ('55', '珞巴族');
insert into bs_Nation (NationNO, NationName) values ('56', '基诺族');
insert into bs_Nation (NationNO, NationName) values ('97', '其他');
insert into bs_Nation (NationNO, NationName) values ('98', '外国血统中国籍人士');
