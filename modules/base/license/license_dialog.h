#pragma once

#include "modules/base/license/license_report.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavu {
class DateInput;
}

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

// 学生证打印设置: lays out and previews the student ID cards of a class, or of one student.
class TfmBs_LicenseSet : public QDialog {
    Q_OBJECT
public:
    explicit TfmBs_LicenseSet(db::Connection* conn, QWidget* parent = nullptr);

    // The class whose cards are printed (department and class also select the photo folder); the
    // student list is reloaded for it.
    void setClass(const QString& departNo, const QString& classNo, const QString& className);
    // Reloads the drop-down of the class's students.
    void loadStudentList();

    // The inputs as report settings.
    LicenseSettings settings() const;
    // The cards as "确定" lays them out.
    report::Document buildDocument();

    // Shows a laid-out document; the print preview unless replaced (tests).
    using PreviewFn = std::function<void(const report::Document&, QWidget* parent)>;
    static PreviewFn setPreview(PreviewFn fn);

    QSpinBox *edtTop = nullptr, *edtBottom = nullptr, *edtLeft = nullptr, *edtRight = nullptr;
    QSpinBox* edtCols = nullptr;
    QSpinBox* edtColumnSpace = nullptr;
    QCheckBox* chkPrintBox = nullptr;
    QSpinBox *edtBoxWidth = nullptr, *edtBoxHeight = nullptr, *edtBoxTop = nullptr, *edtBoxLeft = nullptr;
    QSpinBox* edtPenWidth = nullptr;
    QSpinBox* edtDetailHeight_um = nullptr;
    QLineEdit* edtDetailHeight_MM = nullptr;
    QCheckBox* chkPrintImg = nullptr;
    QSpinBox *edtImgLeft = nullptr, *edtImgTop = nullptr;
    QLineEdit* edtSchoolName = nullptr;
    DateInput* edtGiveDate = nullptr;
    QLineEdit *edtDepartNO = nullptr, *edtClassNO = nullptr, *edtClassName = nullptr;
    QCheckBox* chkOnlyONe = nullptr;
    QComboBox* edtStudentNO = nullptr;
    QLineEdit* edtStudentName = nullptr;
    QPushButton* SpeedButton1 = nullptr; // 确定
    QPushButton* SpeedButton2 = nullptr; // 取消

private:
    void speedButton1Click();
    void studentChosen();

    db::Connection* m_conn;
};

// Opens the ID card dialog modally for a class (the students window's "打印学生证..."), and frees it
// when it closes.
void openLicenseSet(QWidget* parent, db::Connection* conn, const QString& departNo, const QString& classNo,
                    const QString& className);

} // namespace tavu::prandel
