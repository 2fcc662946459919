/*
 * Holds the fixed table of the eight approvable status-change kinds and finds a kind by function
 * code. Each row carries everything that makes one kind's window different: names, table, rights
 * key, required columns with their message, feature bits, and the list statement. xjKindOfCode is
 * used by openKindWindow, and xjKinds exposes the whole table with its length.
 */
#include "modules/status/xjkinds.h"

namespace tavu::vardosi {

namespace {

// The column lists are split on commas by XJKind::requiredFields. kFive adds the new department
// and class for kinds with NewClass.
constexpr const char* kThree = "DepartNO,ClassNO,StudentNO";
constexpr const char* kFive = "DepartNO,ClassNO,StudentNO,NewDepartNO,NewClassNO";
constexpr const char* kThreeText = "科系代码、班级代码、学号不可为空！";
constexpr const char* kThreeDeptText = "系/学部代码、班级代码、学号不可为空！";
constexpr const char* kFiveText = "系/学部代码、班级代码、学号和新系/学部代码、新班级代码不可为空！";

// Rows are in code order. Code 206 has no row, so xjKindOfCode(206) returns null and its opener
// returns null.
const XJKind kKinds[] = {
    {201, "fmxj_TurnSchIn", "外校转入本校", "xj_TurnSchIn", "fmxj_TurnSchIn", kThree, kThreeText,
     TypedStudent, "", "  select * from xj_TurnSchIn   where 1=1    and DepartNO in "},
    {202, "fmxj_TurnSchOut", "本校转出", "xj_TurnSchOut", "fmxj_TurnSchOut", kThree, kThreeText, NewSchool,
     "", "  select * from xj_TurnSchOut   where 1=1    and DepartNO in "},
    {203, "fmxj_TurnClass", "转科系/转班", "xj_TurnClass", "fmxj_TurnClass", kFive, kFiveText, NewClass,
     "edtXJClassNO_L_New", "  select * from xj_TurnClass   where 1=1    and DepartNO in "},
    {204, "fmxj_BorrIn", "外校学生来本校借读", "xj_BorrIn", "fmxj_BorrIn", kThree, kThreeText, TypedStudent,
     "", "  select * from xj_BorrIn   where 1=1    and DepartNO in "},
    {205, "fmxj_BorrOut", "本校学生到外校借读", "xj_BorrOut", "fmxj_BorrOut", kThree, kThreeDeptText,
     NewSchool, "", "  select * from  xj_BorrOut   where 1=1    and DepartNO in "},
    {207, "fmXj_FailGrade", "学生留级", "xj_FailGrade", "fmxj_FailGrade", kFive, kFiveText, NewClass,
     "edtXJClassNO_New", "  select * from  xj_FailGrade   where 1=1    and DepartNO in "},
    {208, "fmXj_DropOut", "退学/开除/流失/伤亡", "xj_DropOut", "fmxj_DropOut", kThree, kThreeText,
     OutType | CopyJiGuan | RecordCard, "", "  select * from  xj_DropOut   where 1=1    and DepartNO in "},
    {209, "fmXj_Suspend", "休学", "xj_Suspend", "fmxj_Suspend", kThree, kThreeText, CopyJiGuan | RecordCard,
     "", "  select * from xj_Suspend   where 1=1    and DepartNO in "},
};

} // namespace

// Linear search that returns the first row with the code.
const XJKind* xjKindOfCode(int code) {
    for (const XJKind& k : kKinds)
        if (k.code == code) return &k;
    return nullptr;
}

const XJKind* xjKinds(int* count) {
    // The count is taken from the array size (8 here); a null count pointer is allowed.
    if (count) *count = int(sizeof(kKinds) / sizeof(kKinds[0]));
    return kKinds;
}

} // namespace tavu::vardosi
