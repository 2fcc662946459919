#pragma once

#include "modules/scores/makeup_list.h"
#include "modules/scores/mbfm_bukaobiye.h"
#include "platform/db/datasetmodel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace tavu {
class DataGrid;
namespace report {
struct Document;
}
} // namespace tavu

namespace tavu::ovelti {

// Fills a class list (ClassNO, ClassName, MajorNO, DepartNO) from the class statement of the filter.
void fillClassList(QTreeWidget* list, db::Connection& conn, const makeup::ListFilter& filter);
// A read-only grid column; score columns show the special values as their words.
db::ColumnSpec makeupColumn(const char* field, const QString& title, bool score = false);

// 补考学生名单分析/查询: the make-up list of the chosen conditions; rebuilds the list of one class from
// its score sheets, deletes single entries, counts the entries per course, prints three layouts and
// exports the grid. Opens only with the new right of the window.
class TfmCJ_BuKaoList : public TMBFM_BuKao_BiYe_Score {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmCJ_BuKaoList";
    explicit TfmCJ_BuKaoList(QWidget* parent = nullptr);
    ~TfmCJ_BuKaoList() override;

    void setConnection(db::Connection* conn) override;

    // The print menu's items by tag: 11 in the list's order, 22 grouped by class, 33 by course.
    report::Document buildReport(int tag);
    void PrintFunc(int tag);

    // Tab1
    QCheckBox* chkHidePassed = nullptr;
    // Tab2
    QTreeWidget* lvLeftList = nullptr;
    DataGrid* DBGridEhMain = nullptr;
    db::DataSet* adoMain = nullptr;
    QCheckBox* cbHideKSNO = nullptr;
    QPushButton *btnUpdate = nullptr, *btnDelete = nullptr, *btnGroup = nullptr, *btnPrint = nullptr,
                *btnRefresh = nullptr, *btnExport = nullptr, *btnClose = nullptr;
    QMenu* pmPrint = nullptr;
    // Tab3: the per-course count
    DataGrid* DBGridEhBuKaoTongJi = nullptr;
    db::DataSet* adoBuKaoTongJi = nullptr;
    QPushButton *SpeedButton6 = nullptr, *btnPrint2 = nullptr, *SpeedButton7 = nullptr;
    // the rebuild page
    QWidget* Tab_UpdateBK = nullptr;
    QTreeWidget* lvScore = nullptr;
    QPlainTextEdit* edtUpStatus = nullptr;
    QLineEdit* edtThisClassNO = nullptr;
    QPushButton *lbSelectAll = nullptr, *lbUnSelectAll = nullptr, *lbOnlySelected = nullptr;
    QPushButton *btnConfireUpdateBK = nullptr, *SpeedButton1 = nullptr;

protected:
    void btnInitSetClick() override;
    void btnTab1_YesClick() override;

private:
    makeup::ListFilter currentFilter() const;
    void openList();
    void fillClassList();
    void lvLeftListChange();
    void btnUpdateClick();
    void btnConfireUpdateBKClick();
    void tickAll(bool on);
    void lbOnlySelectedClick();
    void btnDeleteClick();
    void SpeedButton6Click();
    void btnPrint2Click();
    void showListCount();

    makeup::ListFilter m_filter; // the conditions of the shown list
    QVector<makeup::SheetCourse> m_sheetCourses;
};

} // namespace tavu::ovelti
