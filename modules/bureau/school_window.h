#pragma once

// "下属学校信息" (function code 9901): the education bureau's list of its subordinate schools
// (bs_EduSchool). Every row the bureau imports from a school's report carries one of these codes.

#include "common/basewin/mbfm_baseinfo.h"

namespace tavu::core {
class Maintenance;
}
namespace tavu::db {
class Connection;
}

namespace tavu::zentaro {

// The rules of the list: the code is the key (trimmed, unique in the table and among the loaded
// rows, duplicates named under "学校代码"); the name may stay empty. A school's imported rows
// (departments, majors, classes, students) go with it, in the delete's transaction: no row is left
// that no window can reach.
void applySchoolRules(core::Maintenance& m);

// The rows the bureau keeps of one school.
struct SchoolRows {
    int departs = 0, majors = 0, classes = 0, students = 0;
    bool any() const { return departs + majors + classes + students > 0; }
};
SchoolRows schoolRows(db::Connection& conn, const QString& schoolNo);
// The delete's question: "确认删除吗？" for a school without rows, otherwise one naming the school
// and its counts.
QString schoolDeleteQuestion(const QString& schoolNo, const QString& schoolName, const SchoolRows& rows);

inline const QString kSchoolSaved = QStringLiteral("恭喜您！数据已成功保存！");
inline const QString kSchoolSaveFailed = QStringLiteral("保存数据时失败，事务已回滚！原因:\r");
inline const QString kSchoolDeleteFailed = QStringLiteral("删除失败!原因:\r");

class Tfmbs_School : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_School";
    explicit Tfmbs_School(QWidget* parent = nullptr);

protected:
    void btnInitSetClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
};

} // namespace tavu::zentaro
