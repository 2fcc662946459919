/*
 * Holds the description of each of the four import kinds and the lookups over them: from a kind to
 * its description, from a module function code to a kind, and from a caption the user chose to the
 * staging field it fills. Each description is built once, in a function-local static, and handed
 * out by reference, so callers may keep the reference. Vocabulary entries are "Field***Caption"
 * strings, split at the first "***". fieldOfCaption sends the birthday caption to the text field
 * CBirthDay before it searches the vocabulary, so a sheet's birthday never goes straight into
 * BirthDay.
 */
#include "modules/exchange/import/importkinds.h"

namespace tavu::lumbrix {

namespace {

// Students, function code 11. Empty department, class, student number, name, sex or birthday text
// is refused; the required check uses CBirthDay, the birthday text, not BirthDay. The department
// and class codes must name rows of bs_Depart and bs_Class. The existing-rows query lists staged
// students whose StudentNO bs_Student already holds.
const ImportKindInfo& students() {
    static const ImportKindInfo info{
        ImportKind::Students,
        11,
        "bsMod_Student",
        "bs_Student",
        "学生基本信息导入#1",
        "学生信息导入.xls",
        "科系代码,班级代码,学号,姓名,性别",
        "学生信息导入",
        "学生数据修改",
        {"DepartNO***科系代码", "ClassNO***班级代码", "SN_NO***编号",          "StudentNO***学号",
         "StudentName***姓名",  "Sex***性别",         "BirthDay***出生日期",   "BodyID***身份证号",
         "Nation***民族",       "League***政治面貌",  "JiGuan***籍贯",         "RoomNO***宿舍代码",
         "BedNO***床位号",      "Address***家庭地址", "ParentName***家长姓名", "TelNO***固定电话",
         "MobileNO***移动电话", "ZipCode***邮编",     "EMail***电子邮件",      "FromSchool***来源学校"},
        "StudentNO",
        "学号",
        "[学号]",
        "　姓名：",
        "StudentName",
        {{"DepartNO", "无系/学部代码."},
         {"ClassNO", "     无班级代码."},
         {"StudentNO", "     无学号."},
         {"StudentName", "     无姓名."},
         {"Sex", "     无性别."},
         {"CBirthDay", "     无出生日期."}},
        "StudentName",
        " Select ClassNO,StudentNO,StudentName from  bsmod_Student  Where StudentNO in (  select StudentNO "
        "from  bs_Student ) order by ClassNO,StudentNO ",
        {{"DepartNO", "bs_Depart", "DepartNO"}, {"ClassNO", "bs_Class", "ClassNO"}}};
    return info;
}

// Teachers, function code 22. Only the department code must name a row elsewhere. The
// existing-rows query matches on TeacherNO.
const ImportKindInfo& teachers() {
    static const ImportKindInfo info{
        ImportKind::Teachers,
        22,
        "bsMod_Teacher",
        "bs_Teacher",
        "教师基本信息导入#1",
        "教师信息.xls",
        "科系代码,教师代码,姓名",
        "教师信息导入",
        "教师数据修改",
        {"DepartNO***科系代码", "TeacherNO***教师代码", "TeacherName***教师姓名", "Sex***性别",
         "BirthDay***出生日期", "WorkType***工作性质", "TelNO***固定电话", "MobileNO***移动电话",
         "EMail***电子邮箱", "Address***住址", "ZipCode***邮编", "Remark***备注"},
        "TeacherNO",
        "教师代码",
        "[教师代码]",
        "　姓名：",
        "TeacherName",
        {{"DepartNO", "无系/学部代码."},
         {"TeacherNO", "     无教师代码."},
         {"TeacherName", "     无姓名."},
         {"Sex", "     无性别."},
         {"CBirthDay", "     无出生日期."}},
        "TeacherName",
        " Select DepartNO,TeacherNO,TeacherName from  bsmod_Teacher  Where TeacherNO in (  select TeacherNO "
        "from  bs_Teacher ) order by TeacherNO ",
        {{"DepartNO", "bs_Depart", "DepartNO"}}};
    return info;
}

// Rooms, function code 33. The room code is both the key and the detail field. The existing-rows
// query returns every staged column of rooms already in bs_Room, and only the building code must
// name a row elsewhere.
const ImportKindInfo& rooms() {
    static const ImportKindInfo info{
        ImportKind::Rooms,
        33,
        "bsMod_Room",
        "bs_Room",
        "宿舍基本信息导入",
        "宿舍信息导入.xls",
        "楼宇代码,宿舍代码,房间性别",
        "宿舍基本信息导入",
        "宿舍基本信息",
        {"RoomBuildNO***楼宇代码", "RoomNO***宿舍代码(必须唯一)", "RoomName***宿舍名称", "RoomSex***房间性别",
         "BedNum***床位数", "RoomManagerName***寝室长", "TelNO***电话号码",
         "BookedByClassesList***预留班级代码列表", "LastElecNum***上次用电读数", "ThisElecNum***本次用电读数",
         "Remark***备注"},
        "RoomNO",
        "房间代码",
        "[房间代码]",
        "　房间代码：",
        "RoomNO",
        {{"RoomBuildNO", "     无[楼宇代码]."},
         {"RoomNO", "     无[房间代码]."},
         {"RoomSex", "     无[性别]."}},
        "RoomBuildNO",
        " Select *   from  bsmod_Room  Where RoomNO in (  select RoomNO from  bs_Room ) order by RoomNO ",
        {{"RoomBuildNO", "bs_RoomBuild", "RoomBuildNO"}}};
    return info;
}

// Residents, function code 44, staged in bsMod_RoomMan, the table the resident auto-fill works on.
// Each staged room code and student number must name a row of bs_Room or bs_Student.
const ImportKindInfo& residents() {
    static const ImportKindInfo info{
        ImportKind::Residents,
        44,
        "bsMod_RoomMan",
        "rm_RoomMan",
        "宿舍入住人员信息导入",
        "宿舍入住人员信息导入.xls",
        "学号,宿舍代码",
        "宿舍入住人员信息导入",
        "宿舍入住人员信息",
        {"ClassNO***班级代码", "StudentNO***学号", "StudentName***姓名", "RoomNO***宿舍代码",
         "BedNO***床位号"},
        "StudentNO",
        "学号",
        "宿舍入住人员--[学号]",
        "　学号：",
        "StudentNO",
        {{"ClassNO", "     无班级代码."},
         {"StudentNO", "     无学号."},
         {"StudentName", "     无姓名."},
         {"RoomNO", "     无宿舍代码."}},
        "StudentName",
        " Select *   from  bsmod_RoomMan  Where StudentNO in (  select StudentNO from  rm_RoomMan ) order by "
        "RoomNO ",
        {{"RoomNO", "bs_Room", "RoomNO"}, {"StudentNO", "bs_Student", "StudentNO"}}};
    return info;
}

} // namespace

// Residents has no case body of its own: it breaks out of the switch and reaches the final return.
// So does any value outside the enum, which means every path returns a valid reference.
const ImportKindInfo& kindInfo(ImportKind kind) {
    switch (kind) {
    case ImportKind::Students:
        return students();
    case ImportKind::Teachers:
        return teachers();
    case ImportKind::Rooms:
        return rooms();
    case ImportKind::Residents:
        break;
    }
    return residents();
}

// Linear search over the four kinds by function code. For example, 33 gives Rooms and true, while
// 12 gives false and leaves *kind untouched. kind may be null when only the test is wanted.
bool kindOfCode(int code, ImportKind* kind) {
    for (ImportKind k :
         {ImportKind::Students, ImportKind::Teachers, ImportKind::Rooms, ImportKind::Residents}) {
        if (kindInfo(k).code == code) {
            if (kind) *kind = k;
            return true;
        }
    }
    return false;
}

// An entry without "***" is all field: "RoomNO" gives "RoomNO", and "RoomNO***宿舍代码(必须唯一)" also
// gives "RoomNO".
QString vocabularyField(const QString& entry) {
    const int at = entry.indexOf(QStringLiteral("***"));
    return at < 0 ? entry : entry.left(at);
}

// The caption starts after the three-character separator. An entry without one has an empty
// caption, which setUpKind leaves out of the list of available fields.
QString vocabularyCaption(const QString& entry) {
    const int at = entry.indexOf(QStringLiteral("***"));
    return at < 0 ? QString() : entry.mid(at + 3);
}

QString fieldOfCaption(const ImportKindInfo& info, const QString& caption) {
    // The caption is trimmed and tested before the vocabulary is searched. Without this, the
    // vocabulary entry "BirthDay***出生日期", which has the same caption, would send the text to
    // BirthDay.
    if (caption.trimmed() == QStringLiteral("出生日期")) return QStringLiteral("CBirthDay");
    for (const QString& e : info.vocabulary)
        if (vocabularyCaption(e).compare(caption, Qt::CaseInsensitive) == 0) return vocabularyField(e);
    return {};
}

} // namespace tavu::lumbrix
