#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tavu::hulvane {

// 班级宿舍预留: the booking list (BookedByClassesList) of each room, edited by hand per building.
class Tfmrm_ClassBookBed : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_ClassBookBed";
    explicit Tfmrm_ClassBookBed(QWidget* parent = nullptr);

    bool initOk() const { return m_ok; }

    QLineEdit* edtRoomBuildNO = nullptr;
    QLineEdit* edtRoomBuildName = nullptr;
    QToolButton* btnAutoUpdate = nullptr; // 自动更新所属班级...

    // Opens the dialog that rebuilds every booking list, then reads the rooms again.
    void autoUpdate();

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnSaveClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    bool m_ok = false;
};

// 宿舍所属班级自动更新: rebuilds the booking list of every room from the classes of its residents.
class TfmRm_ClassBookBedAutoUpdate : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmRm_ClassBookBedAutoUpdate";
    TfmRm_ClassBookBedAutoUpdate(db::Connection* conn, QWidget* parent = nullptr);

    QPlainTextEdit* mmStatus = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* btnStart = nullptr; // 开始更新
    QPushButton* btnClose = nullptr; // 关闭

    // "开始更新"; true when every room was written.
    bool startUpdate();

private:
    db::Connection* m_conn;
};

} // namespace tavu::hulvane
