// The entry of the base data module: "Load_Prandel" opens the window of a function code.

#include "modules/base/class_window.h"
#include "modules/base/classcourse/classcourse_window.h"
#include "modules/base/course/course_window.h"
#include "modules/base/depart_window.h"
#include "modules/base/examtype/examtype_window.h"
#include "modules/base/jidian/jidian_window.h"
#include "modules/base/major_window.h"
#include "modules/base/othercode_window.h"
#include "modules/base/prandel_windows.h"
#include "modules/base/student/student_window.h"
#include "modules/base/teacher/teacher_window.h"
#include "modules/base/xjcard/xjcard_window.h"

namespace tavu::prandel {

namespace {

struct WindowEntry {
    int code;
    OpenWindowFn open;
};

// Every window of the module, by function code.
const WindowEntry kWindows[] = {
    {101, &openWindow<Tfmbs_Depart>},      // 科系信息
    {102, &openWindow<Tfmbs_Major>},       // 专业信息
    {103, &openWindow<Tfmbs_Class>},       // 班级信息
    {104, &openWindow<Tfmbs_Teacher>},     // 教师信息
    {105, &openWindow<Tfmbs_Student>},     // 学生信息
    {106, &openWindow<Tfmbs_Course>},      // 课程信息
    {107, &openWindow<Tfmbs_ClassCourse>}, // 班级课程设置
    {108, &openWindow<Tfmbs_ExamType>},    // 考试类型
    {109, &openWindow<Tfmbs_CalJiDian>},   // 绩点定义
    {110, &openWindow<Tfmbs_OtherCode>},   // 其它代码
};

} // namespace

OpenWindowFn windowOpener(int code) {
    for (const WindowEntry& w : kWindows)
        if (w.code == code) return w.open;
    return nullptr;
}

OpenRecordCardFn recordCardOpener() {
    return &openRecordCard;
}

} // namespace tavu::prandel
