#pragma once

#include "modules/dormitory/getback/getback_ops.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

class TickList;

// 房间床位收回: deletes rm_RoomMan rows and clears bed columns, for all beds, buildings, rooms, single
// beds or the residents of a department or class; bs_Student is never changed.
class Tfmrm_GetbackRoom : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_GetbackRoom";

    explicit Tfmrm_GetbackRoom(QWidget* parent = nullptr);

    void setConnection(db::Connection* conn) { m_conn = conn; }
    void initSet();
    bool initOk() const { return m_ok; }

    QRadioButton* rbAll = nullptr;     // 所有床位
    QRadioButton* rbBuild = nullptr;   // 指定建筑体
    QRadioButton* rbRoom = nullptr;    // 指定房间(不搜索人员)
    QRadioButton* rbRoomMan = nullptr; // 指定房间(搜索人员)
    QRadioButton* rbDepart = nullptr;  // 指定科系
    QRadioButton* rbClass = nullptr;   // 指定班级
    QComboBox* cbBuild = nullptr;
    QComboBox* cbRoom = nullptr;
    QComboBox* cbDepart = nullptr;
    QComboBox* cbClass = nullptr;
    QCheckBox* ckShowReport = nullptr;  // 显示回收处理过程信息
    QCheckBox* ckClearLeader = nullptr; // 对应寝室长置为空
    QStackedWidget* pcPages = nullptr;
    TickList* lvAll = nullptr;        // 所有房间
    TickList* lvRooms = nullptr;      // 指定建筑体或房间
    TickList* lvBeds = nullptr;       // 指定床位
    TickList* lvClasses = nullptr;    // 指定系/学部/班级
    QPushButton* btnSearch = nullptr; // 搜索占用房间
    QPushButton* btnRun = nullptr;    // 确定回收
    QPushButton *btnAll = nullptr, *btnNone = nullptr, *btnInvert = nullptr, *btnOnlySelected = nullptr;
    QLabel* lbCount = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* btnClose = nullptr;

    GetbackCriterion criterion() const;
    TickList* shownList() const;
    void search();   // 搜索占用房间
    void takeBack(); // 确定回收

private:
    void criterionChanged();
    db::Connection* m_conn = nullptr;
    bool m_ok = false;
    GetbackCriterion m_searched = GetbackCriterion::AllBeds;
    QString m_searchedCode;
};

} // namespace tavu::hulvane
