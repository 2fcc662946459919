#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

// 宿舍管理参数设置: the three dormitory settings (beds per room shown, text of an invalid bed, width of
// the bed columns of the style-2 grid), kept in sy_IniConfig.
class Tfmrm_RoomParaSet : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_RoomParaSet";
    Tfmrm_RoomParaSet(db::Connection* conn, QWidget* parent = nullptr);

    // Fills the boxes with the defaults, then with the stored settings. Always true.
    bool start();

    QSpinBox* spinMaxBedNum = nullptr;
    QLineEdit* edtUnAbledBed = nullptr;
    QSpinBox* spinBedNOFieldWidth = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void btnOKClick();
    db::Connection* m_conn = nullptr;
};

} // namespace tavu::hulvane
