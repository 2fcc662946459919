#pragma once

#include "common/basewin/mbfm_normal.h"
#include "common/core/rowset.h"
#include "platform/records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tavu {
class DataGrid;
namespace db {
class Connection;
class DataSet;
} // namespace db
} // namespace tavu

namespace tavu::ovelti {

// 计算机/英语等级考试: the English and computer level exam results of a class's students, one row a
// student in ks_CET_JSJ. A save replaces the rows of the students shown (so a student who changed
// class keeps one row) in one transaction and needs the new or edit right of this window; results
// another office saved for those students since they were read refuse it.
class TfmCJ_CET_JSJ : public TMBFM_Normal {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmCJ_CET_JSJ";
    explicit TfmCJ_CET_JSJ(QWidget* parent = nullptr);

    void setConnection(db::Connection* conn);
    void initSet();

    QStackedWidget* Page1 = nullptr;
    QWidget *Tab1 = nullptr, *Tab3 = nullptr;
    QRadioButton *radNoBiYe = nullptr, *radHadBiYe = nullptr, *radAllClass = nullptr;
    QComboBox *edtDepartNO = nullptr, *edtClassNO_BY = nullptr;
    QLineEdit *edtDepartName = nullptr, *edtClassName_BY = nullptr, *edtStudentNO = nullptr;
    QCheckBox *chkCET = nullptr, *chkJSJ = nullptr, *chkJSJ_JiNeng = nullptr, *chkStudentNO = nullptr;
    QPushButton *btnTab1_Yes = nullptr, *SpeedButton2 = nullptr;
    DataGrid* DBGridEhMain = nullptr;
    db::DataSet* adoMain = nullptr;
    QPushButton *btnEdit = nullptr, *btnSave = nullptr, *btnCancel = nullptr, *btnExport = nullptr,
                *SpeedButton1 = nullptr, *btnClose = nullptr;

private:
    void loadClasses();
    void btnTab1_YesClick();
    void openList();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnSetBtnsClick();
    // The chosen student when "指定学生" is ticked, else empty.
    QString chosenStudent() const;

    db::Connection* m_conn = nullptr;
    // The results of the students shown, as read: held against the database by the save.
    core::RowSetGuard m_shownResults;
    TmyUserFlag m_flag;
    bool m_editing = false;
};

} // namespace tavu::ovelti
