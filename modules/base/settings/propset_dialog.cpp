/*
 * Reads and writes the per-user options of the classes and students windows in an INI file and
 * shows them in a two-page dialog. The read functions turn strings into ClassPropSettings and
 * StudentPropSettings, the write functions turn them back into strings, and the dialog copies
 * settings to and from its controls. openPropSet fills the education-level names before openOnPage
 * loads one page, so a stored name can be matched in the combo box. On 确定, save writes only the
 * page that is shown, looks up the code of the chosen education level in bs_OtherCode, and closes
 * the dialog only when the file was written.
 */
#include "modules/base/settings/propset_dialog.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/settings/ini.h"

#include "common/input/dateinput.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavu::prandel {

namespace {

const QString kClass = QStringLiteral("ClassInfo");
const QString kStudent = QStringLiteral("StudentInfo");
const QString kWavWrite = QStringLiteral("Student_WAV");
const QString kWavRead = QStringLiteral("Student_Wav");

// Booleans are stored as "1" or "0"; WhichClass and CanMoveRecOnError instead use "3" for off.
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A key is on only when its trimmed value is exactly "1". Any other value, including "3" or "T",
// reads as off; the default given is used when the key is absent.
bool isOne(const IniFile& ini, const QString& section, const QString& key, const QString& def) {
    return ini.read(section, key, def).trimmed() == QLatin1String("1");
}

} // namespace

const QStringList& studentWavKeys() {
    static const QStringList keys{QStringLiteral("ClassNO"),   QStringLiteral("SN_NO"),
                                  QStringLiteral("StudentNO"), QStringLiteral("BirthDay"),
                                  QStringLiteral("BodyNO"),    QStringLiteral("TelNO"),
                                  QStringLiteral("MobileNO"),  QStringLiteral("ZipCode")};
    return keys;
}

ClassPropSettings readClassProps(const QString& iniFile, const ClassPropSettings& opening) {
    const IniFile ini(iniFile);
    // Starting from the opening values means a switch that is off leaves its companion value as
    // the dialog already shows it, since only switches that are on replace their value.
    ClassPropSettings s = opening;
    s.inDateAuto = isOne(ini, kClass, QStringLiteral("InDate_Auto"), QStringLiteral("0"));
    if (s.inDateAuto) {
        const QDate d = QDate::fromString(ini.read(kClass, QStringLiteral("InDate")).trimmed(),
                                          QStringLiteral("yyyy-MM-dd"));
        // A missing or unparsable date falls back to today, so the date field is never left
        // invalid.
        s.inDate = d.isValid() ? d : QDate::currentDate();
    }
    s.studyYearsAuto = isOne(ini, kClass, QStringLiteral("StudyYears_Auto"), QStringLiteral("0"));
    if (s.studyYearsAuto) {
        bool ok = false;
        const int years =
            ini.read(kClass, QStringLiteral("StudyYears"), QStringLiteral("3")).trimmed().toInt(&ok);
        // A non-numeric value falls back to 3. A number outside 1 to 10 is returned as read and is
        // only clamped by the spin box when it is shown.
        s.studyYears = ok ? years : 3;
    }
    s.xueLiAuto = isOne(ini, kClass, QStringLiteral("XueLi_Auto"), QStringLiteral("0"));
    if (s.xueLiAuto) s.xueLiName = ini.read(kClass, QStringLiteral("XueLiName"));
    s.newClassIdAuto = isOne(ini, kClass, QStringLiteral("NewClassID_Auto"), QStringLiteral("0"));
    if (s.newClassIdAuto) {
        // Only "T" or "F" (in any case) change the answer; any other value keeps the opening radio
        // choice.
        const QString v = ini.read(kClass, QStringLiteral("NewClassID")).trimmed().toUpper();
        if (v == QLatin1String("T"))
            s.newClassIdYes = true;
        else if (v == QLatin1String("F"))
            s.newClassIdYes = false;
    }
    return s;
}

StudentPropSettings readStudentProps(const QString& iniFile) {
    const IniFile ini(iniFile);
    StudentPropSettings s;
    // Each hide switch defaults to "1", so a fresh file hides all five student states.
    s.hideTurnSchOut = isOne(ini, kStudent, QStringLiteral("HideTurnSchOut"), QStringLiteral("1"));
    s.hideSuspend = isOne(ini, kStudent, QStringLiteral("HideSuspend"), QStringLiteral("1"));
    s.hideDropOut = isOne(ini, kStudent, QStringLiteral("HideDropOut"), QStringLiteral("1"));
    s.hideBorrOut = isOne(ini, kStudent, QStringLiteral("HideBorrOut"), QStringLiteral("1"));
    s.hideBorrIn = isOne(ini, kStudent, QStringLiteral("HideBorrIn"), QStringLiteral("1"));
    // The default "3" is not "1", so graduated classes are shown unless the key holds exactly "1".
    s.hideGraduatedClasses = isOne(ini, kStudent, QStringLiteral("WhichClass"), QStringLiteral("3"));
    s.canMoveRecOnError = isOne(ini, kStudent, QStringLiteral("CanMoveRecOnError"), QStringLiteral("0"));
    // Indexes into wav follow studentWavKeys, so both lists must stay in the same order and length
    // (8).
    for (int i = 0; i < studentWavKeys().size(); ++i)
        s.wav[i] = isOne(ini, kWavRead, studentWavKeys()[i], QStringLiteral("0"));
    return s;
}

bool writeClassProps(const QString& iniFile, const ClassPropSettings& s, const QString& xueLiCode) {
    // Returns false without writing when no file name is set or the file cannot be made ready.
    // Every key is then written whether its switch is on or off, so values are kept for the next
    // read.
    if (iniFile.isEmpty() || !EnsureConfigFile(iniFile, true)) return false;
    IniFile ini(iniFile);
    ini.write(kClass, QStringLiteral("InDate_Auto"), flag(s.inDateAuto));
    ini.write(kClass, QStringLiteral("InDate"), s.inDate.toString(QStringLiteral("yyyy-MM-dd")));
    ini.write(kClass, QStringLiteral("StudyYears_Auto"), flag(s.studyYearsAuto));
    ini.write(kClass, QStringLiteral("StudyYears"), QString::number(s.studyYears));
    ini.write(kClass, QStringLiteral("XueLi_Auto"), flag(s.xueLiAuto));
    ini.write(kClass, QStringLiteral("XueLiName"), s.xueLiName);
    // The code is looked up by the caller; an empty string is stored when the name is blank or has
    // no match.
    ini.write(kClass, QStringLiteral("XueLiCode"), xueLiCode);
    ini.write(kClass, QStringLiteral("NewClassID_Auto"), flag(s.newClassIdAuto));
    ini.write(kClass, QStringLiteral("NewClassID"),
              s.newClassIdYes ? QStringLiteral("T") : QStringLiteral("F"));
    // The result of save is the function's result, so a write failure reaches the dialog as false.
    return ini.save();
}

bool writeStudentProps(const QString& iniFile, const StudentPropSettings& s) {
    if (iniFile.isEmpty() || !EnsureConfigFile(iniFile, true)) return false;
    IniFile ini(iniFile);
    ini.write(kStudent, QStringLiteral("HideTurnSchOut"), flag(s.hideTurnSchOut));
    ini.write(kStudent, QStringLiteral("HideSuspend"), flag(s.hideSuspend));
    ini.write(kStudent, QStringLiteral("HideDropOut"), flag(s.hideDropOut));
    ini.write(kStudent, QStringLiteral("HideBorrOut"), flag(s.hideBorrOut));
    ini.write(kStudent, QStringLiteral("HideBorrIn"), flag(s.hideBorrIn));
    // The "1"/"3" pair round-trips through isOne: true gives "1", which reads back as true; false
    // gives "3", which reads back as false.
    ini.write(kStudent, QStringLiteral("WhichClass"),
              s.hideGraduatedClasses ? QStringLiteral("1") : QStringLiteral("3"));
    ini.write(kStudent, QStringLiteral("CanMoveRecOnError"),
              s.canMoveRecOnError ? QStringLiteral("1") : QStringLiteral("3"));
    for (int i = 0; i < studentWavKeys().size(); ++i)
        ini.write(kWavWrite, studentWavKeys()[i], flag(s.wav[i]));
    return ini.save();
}

Tfmbs_PropSet::Tfmbs_PropSet(db::Connection* conn, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_file(gMyConfigFile) {
    setObjectName(QStringLiteral("fmbs_PropSet"));
    setWindowTitle(QStringLiteral("基本资料属性设置"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tab bar is hidden, so the user cannot switch pages; only openOnPage chooses the page,
    // and save writes the page that is showing.
    PageControl1->tabBar()->hide();
    layout->addWidget(PageControl1);

    // 班级信息
    auto* classPage = new QWidget(PageControl1);
    classPage->setObjectName(QStringLiteral("tsClassInfo"));
    auto* cl = new QVBoxLayout(classPage);
    auto* defaults = new QGroupBox(QStringLiteral("默认值设置"), classPage);
    auto* dl = new QGridLayout(defaults);
    chkDate = new QCheckBox(QStringLiteral("设置默认入校时间为 "), defaults);
    chkDate->setObjectName(QStringLiteral("chkDate"));
    edtDate = new DateInput(defaults);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDate->setCalendarPopup(true);
    edtDate->setAccessibleName(QStringLiteral("默认入校时间"));
    chkStudyYears = new QCheckBox(QStringLiteral("设置默认学制为(年)"), defaults);
    chkStudyYears->setObjectName(QStringLiteral("chkStudyYears"));
    edtTheYear = new QSpinBox(defaults);
    edtTheYear->setObjectName(QStringLiteral("edtTheYear"));
    // The range 1 to 10 also clamps whatever years value is loaded from the file.
    edtTheYear->setRange(1, 10);
    edtTheYear->setValue(3);
    edtTheYear->setAccessibleName(QStringLiteral("默认学制(年)"));
    chkXueLi = new QCheckBox(QStringLiteral("设置默认学历为 "), defaults);
    chkXueLi->setObjectName(QStringLiteral("chkXueLi"));
    edtXueLiName = new QComboBox(defaults);
    edtXueLiName->setObjectName(QStringLiteral("edtXueLiName"));
    edtXueLiName->setAccessibleName(QStringLiteral("默认学历"));
    chkNewClassID = new QCheckBox(QStringLiteral("设置默认是否正在招生为: "), defaults);
    chkNewClassID->setObjectName(QStringLiteral("chkNewClassID"));
    radYes = new QRadioButton(QStringLiteral("是"), defaults);
    radYes->setObjectName(QStringLiteral("radYes"));
    radNo = new QRadioButton(QStringLiteral("否"), defaults);
    radNo->setObjectName(QStringLiteral("radNo"));
    // No is pre-checked, so exactly one of the two radio buttons is on before any settings are
    // loaded.
    radNo->setChecked(true);
    auto* yesNo = new QHBoxLayout;
    yesNo->addWidget(radYes);
    yesNo->addWidget(radNo);
    dl->addWidget(chkDate, 0, 0);
    dl->addWidget(edtDate, 0, 1);
    dl->addWidget(chkStudyYears, 1, 0);
    dl->addWidget(edtTheYear, 1, 1);
    dl->addWidget(chkXueLi, 2, 0);
    dl->addWidget(edtXueLiName, 2, 1);
    dl->addWidget(chkNewClassID, 3, 0);
    dl->addLayout(yesNo, 3, 1);
    cl->addWidget(defaults);
    cl->addStretch();
    PageControl1->addTab(classPage, QStringLiteral("班级信息"));

    // 学生资料
    auto* studentPage = new QWidget(PageControl1);
    studentPage->setObjectName(QStringLiteral("tsStudentInfo"));
    auto* sl = new QVBoxLayout(studentPage);
    auto* hide = new QGroupBox(QStringLiteral("不显示以下学生信息"), studentPage);
    auto* hl = new QVBoxLayout(hide);
    // Creates a named check box, adds it to the given layout and returns it, so the captions and
    // object names stay in one call.
    const auto box = [](QWidget* parent, QBoxLayout* l, const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(QString::fromLatin1(name));
        l->addWidget(c);
        return c;
    };
    chkHideTurnOut = box(hide, hl, "chkHideTurnOut", QStringLiteral("已转学(转出到外校)"));
    chkHideSuspend = box(hide, hl, "chkHideSuspend", QStringLiteral("已休学"));
    chkHideDropOut = box(hide, hl, "chkHideDropOut", QStringLiteral("已开除/退学/流失/伤亡"));
    chkHideBorOut = box(hide, hl, "chkHideBorOut", QStringLiteral("已外出借读"));
    chkHideBorIn = box(hide, hl, "chkHideBorIn", QStringLiteral("借读(来本校)"));
    sl->addWidget(hide);
    chkWhichClass = box(studentPage, sl, "chkWhichClass", QStringLiteral("不显示已毕业班级"));
    chkCanMoveRecOnError = box(studentPage, sl, "chkCanMoveRecOnError",
                               QStringLiteral("当前记录不合法时仍允许光标移动到其它行"));
    auto* wav = new QGroupBox(QStringLiteral("当编辑以下字段时播放语音"), studentPage);
    auto* wl = new QVBoxLayout(wav);
    // Object names and captions are listed in the same order as studentWavKeys, so chkWav[i]
    // matches wav[i] and key i.
    const char* wavNames[8] = {"chkWav_ClassNO", "chkWav_SN_NO", "chkWav_StudentNO", "chkWav_Birthday",
                               "chkWav_BodyNO",  "chkWav_TelNO", "chkWav_MobileNO",  "chkWav_ZipCode"};
    const QString wavCaptions[8] = {QStringLiteral("班级代码"),   QStringLiteral("编号"),
                                    QStringLiteral("学号"),       QStringLiteral("出生日期"),
                                    QStringLiteral("身份证号码"), QStringLiteral("固定电话"),
                                    QStringLiteral("移动电话"),   QStringLiteral("邮编")};
    for (int i = 0; i < 8; ++i)
        chkWav[i] = box(wav, wl, wavNames[i], wavCaptions[i]);
    sl->addWidget(wav);
    sl->addStretch();
    PageControl1->addTab(studentPage, QStringLiteral("学生资料"));

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // The dialog is accepted only when save succeeds; on failure save has already shown the error
    // and the dialog stays open.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfmbs_PropSet::setXueLiNames(const QStringList& names) {
    edtXueLiName->clear();
    edtXueLiName->addItems(names);
}

PropSetPage Tfmbs_PropSet::page() const {
    // Any index other than 1 counts as the class page, in line with the enum values 0 and 1.
    return PageControl1->currentIndex() == 1 ? PropSetPage::StudentInfo : PropSetPage::ClassInfo;
}

void Tfmbs_PropSet::openOnPage(PropSetPage page) {
    if (page == PropSetPage::ClassInfo) {
        // The current controls act as the opening values, so a switch that is off in the file
        // leaves its control untouched.
        const ClassPropSettings s = readClassProps(m_file, classSettings());
        chkDate->setChecked(s.inDateAuto);
        edtDate->setDate(s.inDate);
        chkStudyYears->setChecked(s.studyYearsAuto);
        edtTheYear->setValue(s.studyYears);
        chkXueLi->setChecked(s.xueLiAuto);
        if (s.xueLiAuto) {
            // Example with names {"初中","高中"}: a stored "高中" selects index 1; an empty name clears
            // the selection; a stored "大专" is appended as a third item and selected, so it still
            // shows and is saved back.
            const int i = edtXueLiName->findText(s.xueLiName);
            if (i >= 0)
                edtXueLiName->setCurrentIndex(i);
            else if (s.xueLiName.isEmpty())
                edtXueLiName->setCurrentIndex(-1);
            else {
                edtXueLiName->addItem(s.xueLiName);
                edtXueLiName->setCurrentIndex(edtXueLiName->count() - 1);
            }
        }
        chkNewClassID->setChecked(s.newClassIdAuto);
        (s.newClassIdYes ? radYes : radNo)->setChecked(true);
    } else {
        const StudentPropSettings s = readStudentProps(m_file);
        chkHideTurnOut->setChecked(s.hideTurnSchOut);
        chkHideSuspend->setChecked(s.hideSuspend);
        chkHideDropOut->setChecked(s.hideDropOut);
        chkHideBorOut->setChecked(s.hideBorrOut);
        chkHideBorIn->setChecked(s.hideBorrIn);
        chkWhichClass->setChecked(s.hideGraduatedClasses);
        chkCanMoveRecOnError->setChecked(s.canMoveRecOnError);
        for (int i = 0; i < 8; ++i)
            chkWav[i]->setChecked(s.wav[i]);
    }
    // The enum values equal the tab indexes, so the cast picks the matching page.
    PageControl1->setCurrentIndex(int(page));
}

ClassPropSettings Tfmbs_PropSet::classSettings() const {
    ClassPropSettings s;
    s.inDateAuto = chkDate->isChecked();
    s.inDate = edtDate->date();
    s.studyYearsAuto = chkStudyYears->isChecked();
    s.studyYears = edtTheYear->value();
    s.xueLiAuto = chkXueLi->isChecked();
    s.xueLiName = edtXueLiName->currentText();
    s.newClassIdAuto = chkNewClassID->isChecked();
    // radNo is not read: when Yes is unchecked the value is false, which writes "F".
    s.newClassIdYes = radYes->isChecked();
    return s;
}

StudentPropSettings Tfmbs_PropSet::studentSettings() const {
    StudentPropSettings s;
    s.hideTurnSchOut = chkHideTurnOut->isChecked();
    s.hideSuspend = chkHideSuspend->isChecked();
    s.hideDropOut = chkHideDropOut->isChecked();
    s.hideBorrOut = chkHideBorOut->isChecked();
    s.hideBorrIn = chkHideBorIn->isChecked();
    s.hideGraduatedClasses = chkWhichClass->isChecked();
    s.canMoveRecOnError = chkCanMoveRecOnError->isChecked();
    for (int i = 0; i < 8; ++i)
        s.wav[i] = chkWav[i]->isChecked();
    return s;
}

QString Tfmbs_PropSet::xueLiCodeOf(const QString& name) const {
    // With no connection or no name, no query runs and the stored code is empty.
    if (!m_conn || name.isEmpty()) return {};
    db::Command c(*m_conn,
                  QStringLiteral("Select Code from bs_OtherCode where TypeID=:TypeID and Name=:Name"));
    c.bind(QStringLiteral("TypeID"), QStringLiteral("XUELI"));
    c.bind(QStringLiteral("Name"), name);
    const QVariant v = c.scalar();
    // A null result (no matching row) gives an empty code; otherwise the text is trimmed.
    return v.isNull() ? QString() : v.toString().trimmed();
}

bool Tfmbs_PropSet::save() {
    bool written = false;
    // Only the class page queries the database, so a DbError from the code lookup is caught here
    // and reported without writing anything.
    try {
        if (page() == PropSetPage::ClassInfo) {
            const ClassPropSettings s = classSettings();
            written = writeClassProps(m_file, s, xueLiCodeOf(s.xueLiName));
        } else {
            written = writeStudentProps(m_file, studentSettings());
        }
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("用户设置保存失败！原因:\n") + e.text());
        return false;
    }
    // False from the write functions means the file was missing a name, could not be created or
    // could not be saved; the path is shown so the user can see which file it was.
    if (!written) {
        ErrMsg(QStringLiteral("用户设置保存失败！无法写入文件:\n") + m_file);
        return false;
    }
    MsgBox(QStringLiteral("用户设置保存成功!"), QStringLiteral("保存设置"));
    return true;
}

bool openPropSet(QWidget* parent, db::Connection* conn, PropSetPage page) {
    Tfmbs_PropSet dlg(conn, parent);
    // Names are loaded only for the class page and only when there is a connection, and they are
    // loaded before openOnPage so findText can match the stored name; without them the stored name
    // is appended as the only item.
    if (page == PropSetPage::ClassInfo && conn) {
        QStringList names;
        db::Command c(*conn,
                      QStringLiteral("select Name from bs_OtherCode Where TypeID=:TypeID Order by Code"));
        c.bind(QStringLiteral("TypeID"), QStringLiteral("XUELI"));
        c.exec();
        while (c.next())
            names << c.value(0).toString();
        dlg.setXueLiNames(names);
    }
    dlg.openOnPage(page);
    // The result reflects whether the shown page was saved, because only a successful save accepts
    // the dialog.
    return dlg.exec() == QDialog::Accepted;
}

} // namespace tavu::prandel
