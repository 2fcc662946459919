#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "common/moduleentry.h"
#include "modules/base/student/student_rules.h"

#include <QHash>
#include <QPointer>

class QAction;
class QComboBox;
class QLineEdit;
class QModelIndex;
class QRadioButton;

namespace tavu {
class DataGrid;
}

namespace tavu::prandel {

class Tfmbs_SeekStudent;
struct StudentSearchQuery;

// 学生信息: the students of the department or class chosen in the tree, entered and kept in a grid.
class Tfmbs_Student : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_Student";
    explicit Tfmbs_Student(const StudentWindowNames& names = schoolStudentNames(), QWidget* parent = nullptr);

    QLabel* lbTitleHint = nullptr;
    QLabel* lbHint1 = nullptr;
    QLabel* lbHint2 = nullptr;
    QLineEdit* edtDepartNO = nullptr;
    QLineEdit* edtDepartName = nullptr;
    QLineEdit* edtClassNO = nullptr;
    QLineEdit* edtClassName = nullptr;
    // The bureau's build: the edition (not changeable), the school of the chosen node and the notice
    // of the browsing-only window.
    QRadioButton* rbSchoolVer = nullptr;
    QRadioButton* rbEduVer = nullptr;
    QLineEdit* edtSchoolNO = nullptr;
    QLineEdit* edtSchoolName = nullptr;
    QLabel* pnNotice = nullptr;
    QLabel* pnSumRec = nullptr;
    QComboBox* edtBiYeFilter = nullptr;
    QCheckBox* cbAutoCreateSTDNO = nullptr;
    QCheckBox* ckUseWav = nullptr;
    QToolButton* btnXJCard = nullptr;
    QToolButton* btnLicense = nullptr;
    DataGrid* wwDBGridMain = nullptr;
    QMenu* pmDelete = nullptr;
    QAction* mnDeleteBase = nullptr;
    QAction* mnDeleteAll = nullptr;
    db::DataSet* adoNation = nullptr;
    db::DataSet* adoLeague = nullptr;
    db::DataSet* adoBody = nullptr;

    const StudentSettings& settings() const { return m_settings; }
    const QString& hideFilter() const { return m_hideFilter; }
    // Reads the window settings from the user's "MyConFig.Ini" (the hide filter applies from the
    // next change of the tree).
    void readSettings();
    // The search window while it is open.
    Tfmbs_SeekStudent* seekWindow() const;
    // Shows the students a search found (the root of the tree chosen and renamed "所有班级"); the
    // number found, or -1 after a refusal while changes wait to be saved.
    int showSearchResult(const StudentSearchQuery& q);

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnPropClick() override;
    void btnSeekClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the list of students with the statement of the chosen node.
    void openList(const StudentListQuery& q);
    void setGridColumns();
    void buildBureauParts();
    void openLookups();
    void buildTree();
    // Shows a refusal of the core's post check (see installPostHook).
    void onPostRefused(const core::Refusal& r);
    // Wraps the core's post check: with CanMoveRecOnError a row that only lacks required fields is
    // still posted (and refused by the save); a posted row gets the codes of its chosen names.
    void installPostHook();
    void newRecord(db::DataSet& ds);
    void onRowChanged();
    void onEditCellChanged(const QModelIndex& current, const QModelIndex& previous);
    void fillDepartAndClass();
    void makeStudentNo();
    void speakKeys(const QString& text);
    void deleteBaseInfo();
    // "综合信息删除...": the comprehensive delete of the current student, then the list read again.
    void deleteAllInfo();
    // True (after the message) while changes of the list wait to be saved.
    bool refusePending(const QString& action);
    // False (after the message) while no class is chosen.
    bool classOnlyAction();
    // 学籍卡方式: the record card of the chosen class.
    void openXJCard();
    void syncLookupCodes(db::DataSet& ds);

    StudentWindowNames m_n;
    StudentSettings m_settings;
    QString m_hideFilter = kNoHideFilter;
    QString m_departNo, m_classNo;                        // of the chosen node
    QHash<QString, QString> m_nationCodes, m_leagueCodes; // name → code
    bool m_adjusting = false;
    core::Refusal m_postRefusal; // the refusal of the row being posted
    QString m_deleteStep;        // the dependent table whose delete failed, by its message
    QPointer<Tfmbs_SeekStudent> m_seek;
    bool m_showingResult = false; // the root is chosen for a search result: its own list is not read
};

} // namespace tavu::prandel
