#pragma once

#include "common/basewin/mbfm_normal.h"
#include "modules/status/returns/return_rules.h"
#include "platform/records.h"

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace tavu {
class DataGrid;
namespace db {
class Connection;
class DataSet;
} // namespace db
} // namespace tavu

namespace tavu {
class DateInput;
}

namespace tavu::vardosi {

// The common window of the two returns: find one student's open documents, give the new department,
// class and return date, and bring the student back ("确定").
class TReturnWindow : public TMBFM_Normal {
    Q_OBJECT
public:
    TReturnWindow(const ReturnKind& kind, QWidget* parent = nullptr);
    ~TReturnWindow() override;

    void setConnection(db::Connection* conn);
    // Rights, the first list and the pickers. Throws InitRefused after the no-right message.
    void initSet();
    const TmyUserFlag& userFlag() const { return m_flag; }

    QComboBox *edtDepartNO = nullptr, *edtClassNO = nullptr, *edtStudentNO = nullptr;
    QComboBox *edtDepartNO_New = nullptr, *edtClassNO_New = nullptr;
    QLabel *lbDepartName = nullptr, *lbClassName = nullptr, *lbStudentName = nullptr;
    QLabel *lbDepartName_New = nullptr, *lbClassName_New = nullptr;
    DateInput* edtFactReturnDate = nullptr;
    QPushButton *btnSeek = nullptr, *btnSave = nullptr, *btnClose = nullptr;
    db::DataSet* adoMain = nullptr;
    DataGrid* DBGridEhMain = nullptr;

protected:
    // A double-click on the list opens the record card of its current student (an empty number on
    // an empty list).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnSeekClick();
    void btnSaveClick();
    void departChosen();
    void classChosen();
    void newDepartChosen();
    void refreshStudents();
    void openList(const BoundQuery& q);

    const ReturnKind& m_kind;
    db::Connection* m_conn = nullptr;
    TmyUserFlag m_flag;
    std::unique_ptr<db::Connection> myDllConn; // the record card's connection
};

// 210 "休学学生复学"
class Tfmxj_Resume : public TReturnWindow {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmxj_Resume";
    explicit Tfmxj_Resume(QWidget* parent = nullptr) : TReturnWindow(resumeKind(), parent) {}
};

// 2081 "退学/开除/流失/伤亡学生复学"
class Tfmxj_DropOutBack : public TReturnWindow {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmxj_DropOutBack";
    explicit Tfmxj_DropOutBack(QWidget* parent = nullptr) : TReturnWindow(dropOutBackKind(), parent) {}
};

} // namespace tavu::vardosi
