#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/base/class_rules.h"

#include <QDate>
#include <QHash>
#include <memory>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tavu {
class DataGrid;
}

namespace tavu::prandel {

// The defaults of new classes, from the user's "MyConFig.Ini" section ClassInfo.
struct ClassDefaults {
    bool inDateAuto = false;
    QDate inDate;
    bool studyYearsAuto = false;
    int studyYears = 3;
    bool xueLiAuto = false;
    QString xueLiName;
    bool newClassIdAuto = false;
    QString newClassId;
};
// Reads the defaults from a settings file; a missing file or key gives the defaults above, an empty
// or unreadable date gives today.
ClassDefaults readClassDefaults(const QString& iniFile);

// 班级信息: the school's classes (bs_Class), by the department chosen in the tree.
class Tfmbs_Class : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_Class";
    explicit Tfmbs_Class(const ClassWindowNames& names = schoolClassNames(), QWidget* parent = nullptr);

    QLineEdit* edtDepartNO = nullptr;
    QLineEdit* edtDepartName = nullptr;
    QCheckBox* chkOnlyAtSchool = nullptr;
    QCheckBox* chkSpcifyYear = nullptr;
    QSpinBox* edtTheYear1 = nullptr;
    QSpinBox* edtTheYear2 = nullptr;
    QToolButton* btnReFreshYear = nullptr;
    QCheckBox* chkCanDefault = nullptr;
    QToolButton* Button1 = nullptr; // 统计/更新...
    DataGrid* wwDBGridMain = nullptr;
    db::DataSet* adoMajor = nullptr;
    db::DataSet* adoXueLi = nullptr;

    const ClassDefaults& classDefaults() const { return m_defaults; }
    // Reads the class defaults again (after the settings were changed).
    void readDefaults();

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnPropClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    QString baseQuery() const;
    void applyInYear(db::DataSet& ds);
    void newRecord(db::DataSet& ds);
    void refreshByYear();
    void openLookups();
    void setGridColumns();
    void showMajorColumns(bool shown);

    ClassWindowNames m_n;
    core::TableDesc m_classTable; // the description the core keeps to
    ClassDefaults m_defaults;
    std::shared_ptr<QHash<QString, QString>> m_majorNames; // lower-case code → name
    bool m_settingYear = false;
};

} // namespace tavu::prandel
