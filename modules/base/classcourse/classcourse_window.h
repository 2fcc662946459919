#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/base/classcourse/classcourse_rules.h"

#include <QHash>
#include <memory>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tavu {
class DataGrid;
}

namespace tavu::prandel {

// 班级课程设置: the teaching plan of each class (bs_ClassCourse): which courses a class takes in which
// school year and term, with teacher, hours, credit, course type and assessment mode. Deleting a
// plan row for which scores exist clears that course's scores of the class, year and term with it.
class Tfmbs_ClassCourse : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_ClassCourse";
    explicit Tfmbs_ClassCourse(const ClassWindowNames& names = schoolClassNames(), QWidget* parent = nullptr);

    QComboBox* edtView = nullptr;
    QComboBox* edtBiYeFilter = nullptr;
    QLineEdit* edtDepartNO = nullptr;
    QLineEdit* edtDepartName = nullptr;
    QLineEdit* edtMajorName = nullptr;
    QLineEdit* edtClassNO = nullptr;
    QLineEdit* edtClassName = nullptr;
    QCheckBox* chkCanDefault = nullptr;
    QSpinBox* edtTheYear = nullptr;
    QRadioButton* radTerm1 = nullptr;
    QRadioButton* radTerm2 = nullptr;
    QCheckBox* chkKHFS = nullptr;
    QCheckBox* chkOnlyMyDepart = nullptr;
    QCheckBox* chkPubKC = nullptr;
    DataGrid* wwDBGridMain = nullptr;
    db::DataSet* adoTeacher = nullptr;
    db::DataSet* adoCourse = nullptr;

    const ClassWindowNames& names() const { return m_n; }

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnPropClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    void buildTree();
    void openCourseList();
    void openTeacherList();
    void setGridColumns();
    void newRecord(db::DataSet& ds);
    void rereadList();

    ClassWindowNames m_n;
    core::TableDesc m_planTable; // the description the core keeps to
    std::shared_ptr<QString> m_deleteStep = std::make_shared<QString>();
    // Lower-case code → name, for the name columns (every course and teacher, whatever the drop-down).
    std::shared_ptr<QHash<QString, QString>> m_courseNames = std::make_shared<QHash<QString, QString>>();
    std::shared_ptr<QHash<QString, QString>> m_teacherNames = std::make_shared<QHash<QString, QString>>();
    PlanNode m_node = PlanNode::Root;
    QString m_nodeCode;
};

} // namespace tavu::prandel
