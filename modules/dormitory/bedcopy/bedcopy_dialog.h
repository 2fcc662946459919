#pragma once

#include "modules/dormitory/bedcopy/bedcopy_ops.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

// 更新风格2之数据: writes every resident of rm_RoomMan into the bed column of his room and shows a
// report line per resident.
class Tfmrm_UpdateRoomStyle2 : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_UpdateRoomStyle2";

    explicit Tfmrm_UpdateRoomStyle2(db::Connection* conn, QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* ckShowField = nullptr;
    QCheckBox* ckShowReason = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* btnStart = nullptr;  // 开始更新
    QPushButton* btnSaveAs = nullptr; // 报告另存为...
    QPushButton* btnClose = nullptr;  // 关闭

    // "开始更新": runs the copy; false when it could not run (the reason has been shown).
    bool startUpdate();
    // Writes the report lines to a text file; false with the reason shown when it cannot.
    bool saveReport(const QString& fileName);

private:
    db::Connection* m_conn;
};

} // namespace tavu::hulvane
