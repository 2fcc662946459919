#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace tavu {
class DateInput;
}

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

// The per-user options of the classes window (section ClassInfo of "MyConFig.Ini").
struct ClassPropSettings {
    bool inDateAuto = false;
    QDate inDate = QDate::currentDate();
    bool studyYearsAuto = false;
    int studyYears = 3;
    bool xueLiAuto = false;
    QString xueLiName;
    bool newClassIdAuto = false;
    bool newClassIdYes = false; // "T" when set, "F" otherwise
};

// The per-user options of the students window (sections StudentInfo and Student_WAV).
struct StudentPropSettings {
    bool hideTurnSchOut = true;
    bool hideSuspend = true;
    bool hideDropOut = true;
    bool hideBorrOut = true;
    bool hideBorrIn = true;
    bool hideGraduatedClasses = false; // WhichClass "1" / "3"
    bool canMoveRecOnError = false;    // "1" / "3"
    // Key sounds while editing: ClassNO, SN_NO, StudentNO, BirthDay, BodyNO, TelNO, MobileNO, ZipCode.
    bool wav[8] = {false, false, false, false, false, false, false, false};
};

// The keys of the key-sound switches, in the order of StudentPropSettings::wav.
const QStringList& studentWavKeys();

// Reads the options as the settings dialog shows them. On the class page a switch that is off leaves
// its value at the given opening value (the dialog's controls).
ClassPropSettings readClassProps(const QString& iniFile, const ClassPropSettings& opening = {});
StudentPropSettings readStudentProps(const QString& iniFile);

// Writes the options. The settings file is created when it is missing; false when it cannot be
// written. xueLiCode is stored beside the education level's name.
bool writeClassProps(const QString& iniFile, const ClassPropSettings& s, const QString& xueLiCode);
bool writeStudentProps(const QString& iniFile, const StudentPropSettings& s);

enum class PropSetPage { ClassInfo = 0, StudentInfo = 1 };

// 基本资料属性设置: the settings dialog. Its two pages have no tabs: the classes window opens it on
// "班级信息", the students window on "学生资料"; "确定" writes the page that is shown.
class Tfmbs_PropSet : public QDialog {
    Q_OBJECT
public:
    explicit Tfmbs_PropSet(db::Connection* conn, QWidget* parent = nullptr);

    // The settings file (gMyConfigFile unless set otherwise).
    void setConfigFile(const QString& file) { m_file = file; }
    const QString& configFile() const { return m_file; }
    // The education-level names offered on the class page.
    void setXueLiNames(const QStringList& names);
    // Reads the page's keys into its controls and shows the page.
    void openOnPage(PropSetPage page);
    PropSetPage page() const;
    // "确定": writes the shown page; true when written (the dialog is then closed).
    bool save();

    ClassPropSettings classSettings() const;
    StudentPropSettings studentSettings() const;

    QTabWidget* PageControl1 = nullptr;
    // 班级信息
    QCheckBox* chkDate = nullptr;
    DateInput* edtDate = nullptr;
    QCheckBox* chkStudyYears = nullptr;
    QSpinBox* edtTheYear = nullptr;
    QCheckBox* chkXueLi = nullptr;
    QComboBox* edtXueLiName = nullptr;
    QCheckBox* chkNewClassID = nullptr;
    QRadioButton* radYes = nullptr;
    QRadioButton* radNo = nullptr;
    // 学生资料
    QCheckBox* chkHideTurnOut = nullptr;
    QCheckBox* chkHideSuspend = nullptr;
    QCheckBox* chkHideDropOut = nullptr;
    QCheckBox* chkHideBorOut = nullptr;
    QCheckBox* chkHideBorIn = nullptr;
    QCheckBox* chkWhichClass = nullptr;
    QCheckBox* chkCanMoveRecOnError = nullptr;
    QCheckBox* chkWav[8] = {};
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;

private:
    QString xueLiCodeOf(const QString& name) const;

    db::Connection* m_conn;
    QString m_file;
};

// Opens the settings dialog modally on a page; for the class page the education levels are read
// from the code list "XUELI" on the connection. True when the user saved.
bool openPropSet(QWidget* parent, db::Connection* conn, PropSetPage page);

} // namespace tavu::prandel
