#pragma once

#include "modules/dormitory/bedcard/bedcard_report.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

// 床位卡打印: the bed cards of the residents of rm_RoomMan that match a criterion, in the print
// preview.
class Tfmrm_PrintBedCard : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_PrintBedCard";

    Tfmrm_PrintBedCard(db::Connection* conn, QWidget* parent = nullptr);

    // Rights check, pickers and the school name; false when the user has no right (said so).
    bool start();

    QRadioButton* rbAll = nullptr;     // 所有床位
    QRadioButton* rbBuild = nullptr;   // 指定建筑体
    QRadioButton* rbRoom = nullptr;    // 指定房间
    QRadioButton* rbDepart = nullptr;  // 指定科系
    QRadioButton* rbClass = nullptr;   // 指定班级
    QRadioButton* rbStudent = nullptr; // 指定学号
    QComboBox* cbBuild = nullptr;
    QComboBox* cbRoom = nullptr;
    QComboBox* cbDepart = nullptr;
    QLineEdit* edtDepartName = nullptr;
    QComboBox* cbClass = nullptr;
    QLineEdit* edtClassName = nullptr;
    QLineEdit* edtStudentNO = nullptr;
    QLineEdit* edtSchoolName = nullptr; // 校名
    QRadioButton* rbCenter = nullptr;   // 居中
    QRadioButton* rbLeft = nullptr;     // 靠左
    QCheckBox* ckPhoto = nullptr;       // 打印相片
    QPushButton* btnPrint = nullptr;    // 打印/预览
    QPushButton* btnClose = nullptr;    // 关闭

    BedCardCriterion criterion() const;
    QString criterionCode() const;
    // The cards of the chosen criterion as a document (what the preview shows).
    report::Document buildDocument();
    // "打印/预览".
    void printPreview();

private:
    db::Connection* m_conn;
};

} // namespace tavu::hulvane
