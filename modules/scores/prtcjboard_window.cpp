/*
 * Implements the score book and roster window on top of the department and class base window.
 * btnYesClick loads the classes of the chosen department and entry year into adoClass. Every move
 * in that list reopens the current class's roster in adoMain through openRoster, and the print and
 * export buttons work on the current class. The all-classes export walks adoClass row by row with
 * m_exporting set, so the scroll handler leaves the roster to the loop, and afterwards it puts
 * back the class that was current. The save dialog of that export can be replaced through a static
 * chooser slot.
 */
#include "modules/scores/prtcjboard_window.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/grid/gridexport.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/scores/hecheng_dialog.h"
#include "modules/scores/prtcjboard_report.h"
#include "modules/scores/scorereport_preview.h"
#include "platform/db/command.h"
#include "platform/db/dataset.h"
#include "platform/settings/paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace {

// A read-only grid column; a width of 0 is passed on unchanged.
db::ColumnSpec column(const QString& field, const QString& title, int width = 0) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    c.width = width;
    return c;
}

// A function-local static that holds the chooser shared by every window of this class; an empty
// function means the file dialog is used.
Tfmcj_PrtCjBoard::SaveFileChooser& chooserSlot() {
    static Tfmcj_PrtCjBoard::SaveFileChooser fn;
    return fn;
}

} // namespace

// Moves the old chooser out before storing the new one, so the caller gets it back and can restore
// it later.
Tfmcj_PrtCjBoard::SaveFileChooser Tfmcj_PrtCjBoard::setSaveFileChooser(SaveFileChooser chooser) {
    SaveFileChooser old = std::move(chooserSlot());
    chooserSlot() = std::move(chooser);
    return old;
}

Tfmcj_PrtCjBoard::Tfmcj_PrtCjBoard(QWidget* parent)
    : TMBFM_DepCLS(QString::fromLatin1(kWindowKey), QStringLiteral("成绩册/花名册"), parent) {
    // --- condition page: the year is the classes' entry year; no term
    lbTheYear->setText(QStringLiteral("入学时间(&N)："));
    // The term field is hidden because classes are picked by entry year only.
    edtTheTerm->hide();

    // --- Tab2: classes | roster, the options and buttons below
    adoClass = new db::DataSet(nullptr, this);
    adoClass->setObjectName(QStringLiteral("adoClass"));
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    DBGridEhClass = new DataGrid(PanelHead1);
    DBGridEhClass->setObjectName(QStringLiteral("DBGridEhClass"));
    DBGridEhClass->setAccessibleName(QStringLiteral("班级"));
    DBGridEhClass->setDataSet(adoClass, {column(QStringLiteral("DepartNO"), QStringLiteral("系部代码")),
                                         column(QStringLiteral("MajorNO"), QStringLiteral("专业代码")),
                                         column(QStringLiteral("ClassNO"), QStringLiteral("班级代码")),
                                         column(QStringLiteral("ClassName"), QStringLiteral("名称"), 140),
                                         column(QStringLiteral("IsGraduated"), QStringLiteral("已毕业")),
                                         column(QStringLiteral("InYear"), QStringLiteral("入学年份"))});
    DBGridEhClass->setGridReadOnly(true);
    head1Layout->addWidget(DBGridEhClass, 1);
    DBGridEhMain = new DataGrid(PanelHead2);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setAccessibleName(QStringLiteral("花名册"));
    DBGridEhMain->setDataSet(adoMain, {column(QStringLiteral("StudentNO"), QStringLiteral("学号"), 110),
                                       column(QStringLiteral("StudentName"), QStringLiteral("姓名"), 80),
                                       column(QStringLiteral("Sex"), QStringLiteral("性别"), 40),
                                       column(QStringLiteral("Score"), QStringLiteral("成绩"), 60)});
    DBGridEhMain->setGridReadOnly(true);
    head2Layout->addWidget(DBGridEhMain, 1);

    chkShowScore = new QCheckBox(QStringLiteral("显示[成绩]字段"), PanelTail);
    chkShowScore->setObjectName(QStringLiteral("chkShowScore"));
    chkAllClass = new QCheckBox(QStringLiteral("导出左列所有班级之花名册 "), PanelTail);
    chkAllClass->setObjectName(QStringLiteral("chkAllClass"));
    cbSign = new QCheckBox(QStringLiteral("签名"), PanelTail);
    cbSign->setObjectName(QStringLiteral("cbSign"));
    cbSign->setToolTip(QStringLiteral("成绩册中以[签名]栏代替[平时]栏"));
    edtCopyNums = new QSpinBox(PanelTail);
    edtCopyNums->setObjectName(QStringLiteral("edtCopyNums"));
    edtCopyNums->setRange(1, 99);
    edtCopyNums->setValue(1);
    auto* lbCopies = new QLabel(QStringLiteral("打印份数:  "), PanelTail);
    lbCopies->setBuddy(edtCopyNums);
    Gauge1 = new QProgressBar(PanelTail);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setValue(0);
    Gauge1->setMaximumWidth(160);
    btnPrint = new QPushButton(QStringLiteral("打印"), PanelTail);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnExport = new QPushButton(QStringLiteral("导出"), PanelTail);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    // The options go in front of what the tail layout already holds, in this order, and the two
    // buttons go after it. btnClose is then taken out and added again so it ends up last.
    int at = 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkShowScore, chkAllClass, cbSign, lbCopies, edtCopyNums, Gauge1})
        tailLayout->insertWidget(at++, w);
    tailLayout->addWidget(btnPrint);
    tailLayout->addWidget(btnExport);
    // 关闭 stays last
    tailLayout->removeWidget(btnClose);
    tailLayout->addWidget(btnClose);
    // The Score column starts hidden; chkShowScore shows or hides it.
    DBGridEhMain->setColumnShown(DBGridEhMain->columnOfField(QStringLiteral("Score")), false);

    // Every change of the current class reloads the roster, except during the all-classes export.
    // That loop reloads the roster itself, so a failure reaches its own handler.
    adoClass->afterScroll = [this](db::DataSet&) {
        if (!m_exporting) guarded([this] { openRoster(); });
    };
    connect(chkShowScore, &QCheckBox::toggled, this, [this](bool on) {
        DBGridEhMain->setColumnShown(DBGridEhMain->columnOfField(QStringLiteral("Score")), on);
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] { guarded([this] { btnPrintClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { guarded([this] { btnExportClick(); }); });
}

void Tfmcj_PrtCjBoard::setConnection(db::Connection* conn) {
    TMBFM_DepCLS::setConnection(conn);
    adoClass->setConnection(conn);
    adoMain->setConnection(conn);
}

void Tfmcj_PrtCjBoard::btnInitSetClick() {
    TMBFM_DepCLS::btnInitSetClick();
    // The TfmCJ_HeCheng_More dialog is made only once and only when a connection exists; later
    // calls just hide it again.
    if (!heChengMore && connection())
        heChengMore = new TfmCJ_HeCheng_More(*connection(), *adoTemp, SheetKey{}, {}, this);
    if (heChengMore) heChengMore->hide();
    // Without the A001 right the search button is disabled. Print and export are then enabled
    // according to the CanPrint and CanExport flags.
    if (!initRights(QString::fromLatin1(kWindowKey), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
        // the window stays open, but shows nothing without a right
        btnYes->setEnabled(false);
    }
    btnPrint->setEnabled(m_flag.CanPrint != 0);
    btnExport->setEnabled(m_flag.CanExport != 0);
}

void Tfmcj_PrtCjBoard::btnYesClick() {
    if (m_flag.NoRight) return;
    if (departNo().isEmpty()) {
        MsgBox(QStringLiteral("请先选择系/学部！"));
        return;
    }
    // The default keeps classes that are not graduated (IsGraduated 0 or null). radHadBiYe selects
    // IsGraduated=1 and radAllClass removes the condition; the later test wins if both were
    // checked.
    QString filter = QStringLiteral(" and (IsGraduated=0 or IsGraduated is Null) ");
    if (radHadBiYe->isChecked()) filter = QStringLiteral(" and (IsGraduated=1) ");
    if (radAllClass->isChecked()) filter = QStringLiteral(" and 1=1 ");
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // The roster is closed before the class list, since it depends on the current class.
    adoMain->close();
    adoClass->close();
    adoClass->clearParams();
    adoClass->setCommandText(
        QStringLiteral("Select DepartNO, MajorNO, ClassNO, ClassName, IsGraduated, InYear from bs_Class "
                       "Where DepartNO=:DepartNO and InYear=:InYear and DepartNO in") +
        rights.sql + filter + QStringLiteral(" Order by ClassNO"));
    adoClass->setParam(QStringLiteral("DepartNO"), departNo());
    adoClass->setParam(QStringLiteral("InYear"), theYear());
    rights.bindTo(*adoClass);
    adoClass->open();
    // Called explicitly here so the roster of the first class is loaded once the list is open.
    openRoster();
    showPage(1);
}

void Tfmcj_PrtCjBoard::openRoster() {
    adoMain->close();
    // With no class list, or an empty one, the roster stays closed.
    if (!adoClass->isOpen() || adoClass->isEmpty()) return;
    adoMain->clearParams();
    // Score is an empty text column, so the grid and the exported sheet have a blank 成绩 column.
    adoMain->setCommandText(QStringLiteral("Select StudentNO, StudentName, Sex, '' as Score from bs_Student "
                                           "Where ClassNO=:ClassNO Order by SN_NO, StudentNO"));
    adoMain->setParam(QStringLiteral("ClassNO"), currentClassText(QStringLiteral("ClassNO")));
    adoMain->open();
}

QString Tfmcj_PrtCjBoard::currentClassText(const QString& field) const {
    if (!adoClass->isOpen() || adoClass->isEmpty()) return {};
    return adoClass->value(field).toString().trimmed();
}

void Tfmcj_PrtCjBoard::btnPrintClick() {
    const QString classNo = currentClassText(QStringLiteral("ClassNO"));
    if (classNo.isEmpty()) return;
    // The button is disabled while the book is built, and the local Enable object turns it back on
    // at any exit, a thrown error included.
    btnPrint->setEnabled(false);
    const struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enableAgain{btnPrint};
    QVector<ScoreBookLine> students;
    // Same order as the roster, SN_NO then StudentNO; only columns 1 and 2 are read.
    db::Command cmd(*connection(), QStringLiteral("Select SN_NO, StudentNO, StudentName from bs_Student "
                                                  "Where ClassNO=:ClassNO Order by SN_NO, StudentNO"));
    cmd.bind(QStringLiteral("ClassNO"), classNo);
    cmd.exec();
    while (cmd.next())
        students << ScoreBookLine{cmd.value(1).toString().trimmed(), cmd.value(2).toString().trimmed()};
    ScoreBookInfo info;
    info.schoolName = GetSchoolName();
    info.classTitle = currentClassText(QStringLiteral("InYear")) + QStringLiteral("级") +
                      currentClassText(QStringLiteral("ClassName"));
    info.sign = cbSign->isChecked();
    // The footer's count is the real number of students, taken before padding adds blank lines.
    info.studentCount = int(students.size());
    showScoreReport(buildScoreBook(info, padScoreBook(students)), this, edtCopyNums->value());
}

void Tfmcj_PrtCjBoard::btnExportClick() {
    if (chkAllClass->isChecked()) {
        exportAllClasses();
        return;
    }
    if (!adoMain->isOpen()) return;
    // Only the current class's grid is exported, named after its class name with the 花名册 suffix.
    ExportGrid(DBGridEhMain,
               safeFileNamePart(currentClassText(QStringLiteral("ClassName"))) + QStringLiteral("_花名册"),
               true, true);
}

void Tfmcj_PrtCjBoard::exportAllClasses() {
    // Only the folder of the chosen file is used. Each class gets its own file there, named
    // ClassName(ClassNO) after safeFileNamePart.
    const QString proposed = programDir() + QStringLiteral("/花名册.xlsx");
    const QString chosen = chooserSlot()
                               ? chooserSlot()(this, proposed)
                               : QFileDialog::getSaveFileName(this, QStringLiteral("导出"), proposed,
                                                              QStringLiteral("Excel 文件 (*.xlsx)"));
    if (chosen.isEmpty()) return;
    const QString folder = QFileInfo(chosen).absolutePath();
    // current is kept so the selection can be restored after the loop has moved through every row.
    const int classes = adoClass->isOpen() ? adoClass->rowCount() : 0;
    const int current = adoClass->recNo();
    // The maximum is at least 1, because a progress bar with a range of 0 to 0 shows a busy
    // indicator instead of a bar.
    Gauge1->setRange(0, std::max(1, classes));
    Gauge1->setValue(0);
    int written = 0;
    m_exporting = true; // the loop opens each roster itself
    // Done clears m_exporting at any exit, including an exception that the handler below does not
    // catch.
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_exporting};
    for (int row = 0; row < classes; ++row) {
        adoClass->setRecNo(row); // the roster follows the class
        const QString name =
            safeFileNamePart(currentClassText(QStringLiteral("ClassName")) + QStringLiteral("(") +
                             currentClassText(QStringLiteral("ClassNO")) + QStringLiteral(")"));
        const QString file = exportFileName(folder + QLatin1Char('/') + name, ExportKind::Excel);
        try {
            // Any std::exception from reading or writing ends the whole export. The gauge is
            // reset, the former class and its roster are restored, and the message tells how many
            // classes were written.
            openRoster(); // unguarded: a roster that cannot be read stops the export
            writeGridTable(ExportKind::Excel, file, DBGridEhMain->snapshot(), name);
        } catch (const std::exception& e) {
            Gauge1->setValue(0);
            m_exporting = false;
            if (current >= 0) {
                adoClass->setRecNo(current);
                guarded([this] { openRoster(); });
            }
            ErrMsg(QStringLiteral("数据导出失败！原因：\n") + exceptionText(e) +
                   QStringLiteral("\n已导出的班级数：%1").arg(written));
            return;
        }
        ++written;
        Gauge1->setValue(row + 1);
    }
    m_exporting = false;
    // The former class is restored only when it is still a valid row.
    if (current >= 0 && current < classes) {
        adoClass->setRecNo(current);
        openRoster();
    }
    // The success message gives the number of files written and the folder in the platform's
    // native form.
    MsgBox(QStringLiteral("花名册已成功导出!\r\r班级数:") + QString::number(written) + QStringLiteral("\r") +
               QStringLiteral("文件保存在以下路径:") + QStringLiteral("\r") +
               QDir::toNativeSeparators(folder),
           QStringLiteral("导出"));
}

} // namespace tavu::ovelti
