#pragma once

#include "modules/dormitory/adjust/adjust_ops.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

class TickList;

// 宿舍调整: finds students by room, department, class or number and moves the ticked ones into
// another room (bs_Student.RoomNO and their rm_RoomMan rows; bed numbers and bed columns stay).
class Tfmrm_AdjustRoom : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_AdjustRoom";

    explicit Tfmrm_AdjustRoom(QWidget* parent = nullptr);

    void setConnection(db::Connection* conn) { m_conn = conn; }
    void initSet();
    bool initOk() const { return m_ok; }

    QRadioButton* rbRoom = nullptr;    // 指定房间
    QRadioButton* rbDepart = nullptr;  // 指定科系
    QRadioButton* rbClass1 = nullptr;  // 指定班级1
    QRadioButton* rbClass2 = nullptr;  // 指定班级2
    QRadioButton* rbStudent = nullptr; // 指定学号
    QComboBox* cbRoom = nullptr;
    QComboBox* cbDepart = nullptr;
    QLineEdit* edtDepartName = nullptr;
    QComboBox* cbClass = nullptr;
    QLineEdit* edtClassNO = nullptr;
    QLineEdit* edtStudentNO = nullptr;
    QCheckBox* ckSex = nullptr;
    QComboBox* cbSex = nullptr;
    QPushButton* btnSearch = nullptr;
    QLabel* lbCount = nullptr;
    TickList* lvStudents = nullptr;
    QPushButton *btnAll = nullptr, *btnNone = nullptr, *btnInvert = nullptr, *btnOnlySelected = nullptr;
    QComboBox* cbNewRoom = nullptr;
    QLineEdit* edtNewBuild = nullptr;
    QPushButton* btnAdjust = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* btnClose = nullptr;

    void search(); // 搜索
    void adjust(); // 确定调整

private:
    db::Connection* m_conn = nullptr;
    bool m_ok = false;
};

} // namespace tavu::hulvane
