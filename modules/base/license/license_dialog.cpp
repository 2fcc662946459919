/*
 * Builds the 学生证打印设置 dialog for printing the student cards of one class. setClass fills the
 * department and class fields and loads the class's students into the student combo. settings()
 * gathers the margins, columns, box, height, photo and header values into LicenseSettings. The 确定
 * button builds a report document from those settings and the students read from the database,
 * then shows it. The preview goes through a process-wide function that setPreview can replace;
 * when none is set, report::previewReport is used.
 */
#include "modules/base/license/license_dialog.h"

#include "common/helpers.h"
#include "common/msg.h"
#include "common/report/reportoutput.h"
#include "platform/db/dberror.h"

#include "common/input/dateinput.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavu::prandel {

namespace {

// A function-local static, so every dialog in the process shares one preview function.
TfmBs_LicenseSet::PreviewFn& previewSlot() {
    static TfmBs_LicenseSet::PreviewFn fn;
    return fn;
}

// The range is set before the value, so a start value such as 580 is kept instead of being clamped
// to the spin box's default maximum of 99.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value, const QString& accessible) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setValue(value);
    s->setAccessibleName(accessible);
    return s;
}

// The read-only fields are filled by code (department, class, student name), not typed.
QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& accessible, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessible);
    e->setReadOnly(readOnly);
    return e;
}

} // namespace

TfmBs_LicenseSet::TfmBs_LicenseSet(db::Connection* conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fmBs_LicenseSet"));
    setWindowTitle(QStringLiteral("学生证打印设置"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    auto* margins = new QGroupBox(QStringLiteral("页边距(单位: mm )"), this);
    auto* ml = new QFormLayout(margins);
    // Values are in millimetres; top and left start at 5, bottom and right at 0.
    edtTop = spin(margins, "edtTop", 0, 100, 5, QStringLiteral("上边距"));
    edtBottom = spin(margins, "edtBottom", 0, 100, 0, QStringLiteral("下边距"));
    edtLeft = spin(margins, "edtLeft", 0, 100, 5, QStringLiteral("左边距"));
    edtRight = spin(margins, "edtRight", 0, 100, 0, QStringLiteral("右边距"));
    ml->addRow(QStringLiteral("上:"), edtTop);
    ml->addRow(QStringLiteral("下:"), edtBottom);
    ml->addRow(QStringLiteral("左:"), edtLeft);
    ml->addRow(QStringLiteral("右:"), edtRight);
    grid->addWidget(margins, 0, 0);

    auto* cols = new QGroupBox(QStringLiteral("分栏"), this);
    auto* cl = new QFormLayout(cols);
    // At least one column is printed; the space between columns starts at 0.
    edtCols = spin(cols, "edtCols", 1, 50, 1, QStringLiteral("分几栏打印?"));
    edtColumnSpace = spin(cols, "edtColumnSpace", 0, 100, 0, QStringLiteral("栏与栏间距(mm) :"));
    cl->addRow(QStringLiteral("分几栏打印?"), edtCols);
    cl->addRow(QStringLiteral("栏与栏间距(mm) :"), edtColumnSpace);
    grid->addWidget(cols, 0, 1);

    auto* box = new QGroupBox(QStringLiteral("证件外边框（单位：mm）"), this);
    auto* bl = new QFormLayout(box);
    chkPrintBox = new QCheckBox(QStringLiteral("打印边框线"), box);
    chkPrintBox->setObjectName(QStringLiteral("chkPrintBox"));
    chkPrintBox->setChecked(true);
    // The card box starts at 82 by 52 with offsets of 2 from the top and left; the pen width runs
    // from 1 to 10.
    edtBoxWidth = spin(box, "edtBoxWidth", 0, 500, 82, QStringLiteral("宽度:"));
    edtBoxHeight = spin(box, "edtBoxHeight", 0, 500, 52, QStringLiteral("高度:"));
    edtBoxTop = spin(box, "edtBoxTop", 0, 500, 2, QStringLiteral("距证件上方:"));
    edtBoxLeft = spin(box, "edtBoxLeft", 0, 500, 2, QStringLiteral("距证件左方:"));
    edtPenWidth = spin(box, "edtPenWidth", 1, 10, 1, QStringLiteral("线条浓度:"));
    bl->addRow(chkPrintBox);
    bl->addRow(QStringLiteral("宽度:"), edtBoxWidth);
    bl->addRow(QStringLiteral("高度:"), edtBoxHeight);
    bl->addRow(QStringLiteral("距证件上方:"), edtBoxTop);
    bl->addRow(QStringLiteral("距证件左方:"), edtBoxLeft);
    bl->addRow(QStringLiteral("线条浓度:"), edtPenWidth);
    grid->addWidget(box, 1, 0);

    auto* height = new QGroupBox(QStringLiteral("证件高度(um )"), this);
    auto* hl = new QFormLayout(height);
    // The field runs from 200 to 10000 and starts at 580.
    edtDetailHeight_um =
        spin(height, "edtDetailHeight_um", 200, 10000, 580, QStringLiteral("证件高度微米 (um)"));
    edtDetailHeight_MM = lineEdit(height, "edtDetailHeight_MM", QStringLiteral("转换成毫米(mm)= "), true);
    hl->addRow(QStringLiteral("微米 (um)"), edtDetailHeight_um);
    hl->addRow(QStringLiteral("转换成毫米(mm)= "), edtDetailHeight_MM);
    // Shows the value times 0.1 with one decimal, so 580 shows as 58.0. It runs once here so the
    // field is filled before the first change.
    const auto showMm = [this] {
        edtDetailHeight_MM->setText(QString::number(edtDetailHeight_um->value() * 0.1, 'f', 1));
    };
    connect(edtDetailHeight_um, &QSpinBox::valueChanged, this, showMm);
    showMm();
    grid->addWidget(height, 1, 1);

    auto* photo = new QGroupBox(QStringLiteral("相片( 边距单位：um )"), this);
    auto* pl = new QFormLayout(photo);
    chkPrintImg = new QCheckBox(QStringLiteral("打印相片"), photo);
    chkPrintImg->setObjectName(QStringLiteral("chkPrintImg"));
    // The photo offsets start at 500 from the left and 65 from the top.
    edtImgLeft = spin(photo, "edtImgLeft", 0, 10000, 500, QStringLiteral("左边距： "));
    edtImgTop = spin(photo, "edtImgTop", 0, 10000, 65, QStringLiteral("上边距： "));
    pl->addRow(chkPrintImg);
    pl->addRow(QStringLiteral("左边距： "), edtImgLeft);
    pl->addRow(QStringLiteral("上边距： "), edtImgTop);
    grid->addWidget(photo, 2, 0);

    auto* other = new QGroupBox(QStringLiteral("其它"), this);
    auto* ol = new QFormLayout(other);
    edtSchoolName = lineEdit(other, "edtSchoolName", QStringLiteral("校名"), false);
    // The school name starts from GetSchoolName() and can be edited.
    edtSchoolName->setText(GetSchoolName());
    edtGiveDate = new DateInput(other);
    edtGiveDate->setObjectName(QStringLiteral("edtGiveDate"));
    edtGiveDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtGiveDate->setCalendarPopup(true);
    edtGiveDate->setAccessibleName(QStringLiteral("发证日期"));
    edtDepartNO = lineEdit(other, "edtDepartNO", QStringLiteral("科系"), true);
    edtClassNO = lineEdit(other, "edtClassNO", QStringLiteral("班级代码"), true);
    edtClassName = lineEdit(other, "edtClassName", QStringLiteral("班级"), true);
    chkOnlyONe = new QCheckBox(QStringLiteral("只打印单个学生证"), other);
    chkOnlyONe->setObjectName(QStringLiteral("chkOnlyONe"));
    edtStudentNO = new QComboBox(other);
    edtStudentNO->setObjectName(QStringLiteral("edtStudentNO"));
    edtStudentNO->setAccessibleName(QStringLiteral("学号 "));
    edtStudentName = lineEdit(other, "edtStudentName", QStringLiteral("姓名"), true);
    ol->addRow(QStringLiteral("校名"), edtSchoolName);
    ol->addRow(QStringLiteral("发证日期"), edtGiveDate);
    ol->addRow(QStringLiteral("科系"), edtDepartNO);
    auto* classRow = new QHBoxLayout;
    classRow->addWidget(edtClassNO);
    classRow->addWidget(edtClassName);
    ol->addRow(QStringLiteral("班级"), classRow);
    ol->addRow(chkOnlyONe);
    auto* studentRow = new QHBoxLayout;
    studentRow->addWidget(edtStudentNO);
    studentRow->addWidget(edtStudentName);
    ol->addRow(QStringLiteral("学号 "), studentRow);
    grid->addWidget(other, 2, 1);

    auto* buttons = new QHBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("确定"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("取消"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    buttons->addStretch();
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    layout->addLayout(buttons);

    // Only ticking the box reloads the student list; unticking it leaves the list as it is.
    connect(chkOnlyONe, &QCheckBox::toggled, this, [this](bool on) {
        if (on) loadStudentList();
    });
    // The name field follows the student chosen in the combo.
    connect(edtStudentNO, &QComboBox::currentIndexChanged, this, [this] { studentChosen(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { speedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
}

TfmBs_LicenseSet::PreviewFn TfmBs_LicenseSet::setPreview(PreviewFn fn) {
    // Returns the previous function so a caller can restore it. An empty function brings back the
    // default preview.
    PreviewFn old = previewSlot();
    previewSlot() = std::move(fn);
    return old;
}

void TfmBs_LicenseSet::setClass(const QString& departNo, const QString& classNo, const QString& className) {
    // The department and class codes are trimmed, but the class name is kept as given. The student
    // list is then reloaded for the new class code.
    edtDepartNO->setText(departNo.trimmed());
    edtClassNO->setText(classNo.trimmed());
    edtClassName->setText(className);
    loadStudentList();
}

void TfmBs_LicenseSet::loadStudentList() {
    // Blocks currentIndexChanged while the combo is rebuilt, so studentChosen does not run once
    // per added item. It is called once at the end instead.
    const QSignalBlocker block(edtStudentNO);
    edtStudentNO->clear();
    // Index 0 is an empty entry with empty data, which means no particular student.
    edtStudentNO->addItem(QString(), QString());
    try {
        if (m_conn) {
            // The list is read with the same arguments buildDocument passes when single-student
            // printing is off.
            for (const QVariantMap& r : loadLicenseStudents(*m_conn, edtClassNO->text(), false, {})) {
                const QString no = r.value(QStringLiteral("StudentNO")).toString().trimmed();
                // Each entry shows the number, name, sex text and class code separated by spaces.
                // Its data holds the trimmed number, and role UserRole+1 holds the name for
                // studentChosen.
                const QString text =
                    no + QLatin1Char(' ') + r.value(QStringLiteral("StudentName")).toString().trimmed() +
                    QLatin1Char(' ') + licenseSexText(r.value(QStringLiteral("Sex"))) + QLatin1Char(' ') +
                    r.value(QStringLiteral("ClassNO")).toString().trimmed();
                edtStudentNO->addItem(text, no);
                edtStudentNO->setItemData(edtStudentNO->count() - 1, r.value(QStringLiteral("StudentName")),
                                          Qt::UserRole + 1);
            }
        }
    } catch (const db::DbError& e) {
        // A load error is shown, and the combo keeps its empty first entry.
        ErrMsg(QStringLiteral("读取学生名单时出错！原因:\n") + e.text());
    }
    edtStudentNO->setCurrentIndex(0);
    studentChosen();
}

void TfmBs_LicenseSet::studentChosen() {
    const int i = edtStudentNO->currentIndex();
    // Index 0, or no selection (-1), clears the name.
    edtStudentName->setText(i > 0 ? edtStudentNO->itemData(i, Qt::UserRole + 1).toString().trimmed()
                                  : QString());
}

LicenseSettings TfmBs_LicenseSet::settings() const {
    LicenseSettings s;
    s.topMm = edtTop->value();
    s.bottomMm = edtBottom->value();
    s.leftMm = edtLeft->value();
    s.rightMm = edtRight->value();
    s.columns = edtCols->value();
    s.columnSpaceMm = edtColumnSpace->value();
    s.printBox = chkPrintBox->isChecked();
    s.boxWidthMm = edtBoxWidth->value();
    s.boxHeightMm = edtBoxHeight->value();
    s.boxTopMm = edtBoxTop->value();
    s.boxLeftMm = edtBoxLeft->value();
    s.penWidth = edtPenWidth->value();
    s.detailHeightUm = edtDetailHeight_um->value();
    s.printImage = chkPrintImg->isChecked();
    s.imageLeftUm = edtImgLeft->value();
    s.imageTopUm = edtImgTop->value();
    // The school name and class name are passed untrimmed; the department and class codes are
    // trimmed.
    s.schoolName = edtSchoolName->text();
    s.giveDate = edtGiveDate->date();
    s.departNo = edtDepartNO->text().trimmed();
    s.classNo = edtClassNO->text().trimmed();
    s.className = edtClassName->text();
    return s;
}

report::Document TfmBs_LicenseSet::buildDocument() {
    const LicenseSettings s = settings();
    std::vector<QVariantMap> students;
    // Without a connection the document is built from the settings alone, with no students.
    if (m_conn) {
        const bool onlyOne = chkOnlyONe->isChecked();
        // If the empty entry is chosen, the number is empty even when chkOnlyONe is ticked; both
        // values are passed to loadLicenseStudents as they stand.
        const QString no =
            edtStudentNO->currentIndex() > 0 ? edtStudentNO->currentData().toString() : QString();
        students = loadLicenseStudents(*m_conn, s.classNo, onlyOne, no);
    }
    return buildLicenseDocument(s, students);
}

void TfmBs_LicenseSet::speedButton1Click() {
    try {
        const report::Document doc = buildDocument();
        // A function set through setPreview replaces the default preview for this dialog and for
        // every other one.
        if (previewSlot())
            previewSlot()(doc, this);
        else
            report::previewReport(doc, this);
    } catch (const db::DbError& e) {
        // DbError is caught before the general case so that its own text is shown; in both cases
        // the dialog stays open.
        ErrMsg(QStringLiteral("打印学生证时出错！原因:\n") + e.text());
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("打印学生证时出错！原因:\n") + QString::fromUtf8(e.what()));
    }
}

void openLicenseSet(QWidget* parent, db::Connection* conn, const QString& departNo, const QString& classNo,
                    const QString& className) {
    // The dialog lives on the stack; exec() blocks modally and the dialog is destroyed on return.
    TfmBs_LicenseSet dlg(conn, parent);
    dlg.setClass(departNo, classNo, className);
    dlg.exec();
}

} // namespace tavu::prandel
