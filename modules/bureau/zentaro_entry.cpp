// The entry of the education-bureau module: "Load_Zentaro" opens the window of a function code. The
// bureau's own windows live here; its build of the base-data windows and of the students window are
// the base data module's windows with the bureau's variants.

#include "modules/base/class_window.h"
#include "modules/base/classcourse/classcourse_window.h"
#include "modules/base/course/course_window.h"
#include "modules/base/depart_window.h"
#include "modules/base/examtype/examtype_window.h"
#include "modules/base/jidian/jidian_window.h"
#include "modules/base/major_window.h"
#include "modules/base/othercode_window.h"
#include "modules/base/student/student_window.h"
#include "modules/base/teacher/teacher_window.h"
#include "modules/bureau/school_window.h"
#include "modules/bureau/schoolimport_window.h"
#include "modules/bureau/schoolreport_window.h"

#include "common/edition.h"
#include "common/moduleentry.h"
#include "platform/db/dberror.h"

namespace tavu::zentaro {

namespace {

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn, int code);

// A window of this library on the program's connection, started, or the open one brought forward.
template <class W, class... Variant>
QWidget* openWindow(HostScreen* host, db::Connection* conn, Variant... v) {
    return openChildWindow(host, QString::fromLatin1(W::kWindowKey), [&] {
        auto w = std::make_unique<W>(v...);
        w->setConnection(conn);
        w->initSet();
        return w;
    });
}

QWidget* openDeparts(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_Depart>(h, c, prandel::bureauDepartWording());
}
QWidget* openMajors(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_Major>(h, c, prandel::bureauMajorWording());
}
QWidget* openClasses(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_Class>(h, c, prandel::bureauClassNames());
}
QWidget* openTeachers(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_Teacher>(h, c, prandel::bureauDepartListWording());
}
QWidget* openCourses(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_Course>(h, c, prandel::bureauDepartListWording());
}
QWidget* openPlans(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_ClassCourse>(h, c, prandel::bureauClassNames());
}
QWidget* openExamTypes(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_ExamType>(h, c);
}
QWidget* openGradePoints(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_CalJiDian>(h, c);
}
QWidget* openCodeLists(HostScreen* h, db::Connection* c, int) {
    return openWindow<prandel::Tfmbs_OtherCode>(h, c, prandel::bureauCodeListTypes());
}
QWidget* openSchools(HostScreen* h, db::Connection* c, int) {
    return openWindow<Tfmbs_School>(h, c);
}
// The students: the schools' students in the education-bureau edition, the school's own in the
// school edition (the edition is read when the window is made).
QWidget* openStudents(HostScreen* h, db::Connection* c, int) {
    const prandel::StudentWindowNames names =
        GetEditionType() == kSchoolEdition
            ? prandel::bureauSchoolStudentNames(prandel::studentClassColumn(*c))
            : prandel::bureauStudentNames();
    return openWindow<prandel::Tfmbs_Student>(h, c, names);
}

struct WindowEntry {
    int code;
    OpenWindowFn open;
};

const WindowEntry kWindows[] = {
    {101, &openDeparts},       // 科系信息
    {102, &openMajors},        // 专业信息
    {103, &openClasses},       // 班级信息
    {104, &openTeachers},      // 教师信息
    {106, &openCourses},       // 课程名称设置
    {107, &openPlans},         // 班级课程设置
    {108, &openExamTypes},     // 考试类型
    {109, &openGradePoints},   // 绩点定义
    {110, &openCodeLists},     // 其它代码
    {702, &openSchoolReport},  // 导出数据到教委
    {703, &openGetSchoolData}, // 导入下属学校之数据
    {9901, &openSchools},      // 下属学校信息
    {9902, &openStudents},     // 学生信息
};

} // namespace

} // namespace tavu::zentaro

// Arguments: application, host screen, function code, user code, window key (not used here), the
// program's connection. Result: the window opened or found; null for a code without a window here
// (105 among them; no message), when the rights refused and after an error.
TAVU_MODULE_ENTRY QWidget* Load_Zentaro(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    using namespace tavu;
    return guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        adoptHost(host, userCode);
        for (const zentaro::WindowEntry& w : zentaro::kWindows)
            if (w.code == code) {
                if (!conn) throw db::DbError(QStringLiteral("没有打开的数据库连接。"));
                return w.open(host, conn, code);
            }
        return nullptr;
    });
}
