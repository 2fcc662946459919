#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

// 学生基本信息宿舍电话更新: copies the telephone of chosen rooms into RoomTelNO of the students who
// live there (bs_Student.RoomNO), optionally leaving the students of graduated classes alone. Each
// room is one statement; a failure ends the run and the dialog says at which room it stopped.
class Tfmrm_UpdateRoomTelNO : public QDialog {
    Q_OBJECT
public:
    Tfmrm_UpdateRoomTelNO(db::Connection* conn, QWidget* parent = nullptr);

    // Fills the building and room pickers.
    void start();
    // Chooses "指定房间" with this room in its picker (nothing when the room is not listed).
    void chooseRoom(const QString& roomNo);
    // "搜索": lists the rooms of the criterion, every one ticked.
    void search();
    // "开始更新". True when every ticked room was updated.
    bool runUpdate();

    QRadioButton* rbAll = nullptr;
    QRadioButton* rbBuild = nullptr;
    QRadioButton* rbRoom = nullptr;
    QComboBox* cbBuild = nullptr;
    QComboBox* cbRoom = nullptr;
    QCheckBox* chkNotGraduated = nullptr;
    QTreeWidget* lvRooms = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lbStatus = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnClose = nullptr;

private:
    db::Connection* m_conn = nullptr;
};

} // namespace tavu::hulvane
