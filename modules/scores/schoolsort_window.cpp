/*
 * Builds and drives the whole-school ranking window on top of the department/class condition page.
 * Confirming the condition page lists the sheets of the chosen department, year and term. The user
 * ticks sheets, fetches the courses common to them and ticks courses. The next step writes course
 * sums through the ranking functions and opens a read-only grid over the sheets' student rows, and
 * the rank button writes competition ranks and reloads that grid. m_sheets is set only after the
 * sums are written, so the grid query and the ranking always use the sheets whose sums were
 * written last.
 */
#include "modules/scores/schoolsort_window.h"

#include "modules/scores/windowrights.h"

#include "common/dbfuncs.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/scores/schoolrank.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tavu::ovelti {

namespace {

// Caption of the message box that reports a finished ranking.
const QString kCaptionRank = QStringLiteral("学生排名");

// A flat list whose first column carries each row's check box; ticked() and tickAll() look only at
// that column, whichever column holds the code.
QTreeWidget* checkList(QWidget* parent, const char* name, const QStringList& headers) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setAlternatingRowColors(true);
    l->setHeaderLabels(headers);
    l->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return l;
}

void tickAll(QTreeWidget* list, bool on) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Collects the given column's text of each checked row, in list order; a list with nothing ticked
// gives an empty list, which the callers turn into a message.
QStringList ticked(const QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) out << item->text(column);
    }
    return out;
}

// Every grid column is read-only: sums and ranks are written only by the ranking functions and are
// never typed in.
db::ColumnSpec column(const QString& field, const QString& title) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    return c;
}

} // namespace

TfmCJ_SchoolSort::TfmCJ_SchoolSort(QWidget* parent)
    : TMBFM_DepCLS(QString::fromLatin1(kWindowKey), QStringLiteral("全校指定课程总分排名"), parent) {
    // --- condition page: the exam type is asked for; year and term are the exam's time
    showExamType(true);
    // The year and term chosen on this page are the exam's, which departmentSheets filters by.
    lbTheYear->setText(QStringLiteral("考试时间(&N)："));

    // --- Tab2: sheets on the left, their common courses on the right
    const auto label = [](QWidget* parent, const QString& text) { return new QLabel(text, parent); };
    const auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    head1Layout->addWidget(label(PanelHead1, QStringLiteral("请选择要比较的班级：")));
    head1Layout->addWidget(
        label(PanelHead1, QStringLiteral("以下如果有重复班级，则是因为该班有多次同类型的考试。")));
    // Columns follow RankSheet: class, sheet number (KSNO), exam type code, exam name;
    // tickedSheets reads column 1. A class can appear more than once when it sat several exams of
    // the same type.
    lvKSNO = checkList(PanelHead1, "lvKSNO",
                       {QStringLiteral("班级"), QStringLiteral("考试流水号"), QStringLiteral("考试代码"),
                        QStringLiteral("考试名称")});
    head1Layout->addWidget(lvKSNO, 1);
    auto* row1 = new QHBoxLayout;
    SpeedButton5 = button(PanelHead1, "SpeedButton5", QStringLiteral("全选"));
    SpeedButton6 = button(PanelHead1, "SpeedButton6", QStringLiteral("全否"));
    row1->addWidget(SpeedButton5);
    row1->addWidget(SpeedButton6);
    row1->addStretch();
    head1Layout->addLayout(row1);

    head2Layout->addWidget(label(PanelHead2, QStringLiteral("请选择要比较的科目：")));
    head2Layout->addWidget(label(PanelHead2, QStringLiteral("以下是左表中所选记录的公共课程。 ")));
    // The course number sits in column 0 beside the check box, and tickedCourses reads it from
    // there.
    lvCourse = checkList(PanelHead2, "lvCourse", {QStringLiteral("课程代码"), QStringLiteral("课程名称")});
    head2Layout->addWidget(lvCourse, 1);
    auto* row2 = new QHBoxLayout;
    btnSelectAll = button(PanelHead2, "btnSelectAll", QStringLiteral("全选"));
    btnCancelAll = button(PanelHead2, "btnCancelAll", QStringLiteral("全否"));
    row2->addWidget(btnSelectAll);
    row2->addWidget(btnCancelAll);
    row2->addStretch();
    head2Layout->addLayout(row2);

    btnShowPublicCourse = button(PanelTail, "btnShowPublicCourse", QStringLiteral("显示公共课程"));
    btnSortNext = button(PanelTail, "btnSortNext", QStringLiteral("下一步>>"));
    // Stays disabled until common courses have been listed for the ticked sheets, and even then
    // only for a user with the write right.
    btnSortNext->setEnabled(false);
    tailLayout->insertWidget(0, btnShowPublicCourse);
    tailLayout->insertWidget(1, btnSortNext);

    // --- Tab3: the students of the ticked sheets with their sums and ranks
    Tab3 = new QWidget(Page1);
    Tab3->setObjectName(QStringLiteral("Tab3"));
    Page1->addWidget(Tab3);
    // The data set gets its connection in setConnection and is opened only by openGrid.
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    auto* t3 = new QHBoxLayout(Tab3);
    DBGridEhMain = new DataGrid(Tab3);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setAccessibleName(windowTitle());
    DBGridEhMain->setDataSet(adoMain, {column(QStringLiteral("ClassNO"), QStringLiteral("班级")),
                                       column(QStringLiteral("SN_NO"), QStringLiteral("班内序号")),
                                       column(QStringLiteral("StudentNO"), QStringLiteral("学号")),
                                       column(QStringLiteral("StudentName"), QStringLiteral("姓名")),
                                       column(QStringLiteral("TempSumScore"), QStringLiteral("总分")),
                                       column(QStringLiteral("TempMingCi"), QStringLiteral("名次"))});
    DBGridEhMain->setGridReadOnly(true);
    t3->addWidget(DBGridEhMain, 1);
    auto* side = new QVBoxLayout;
    t3->addLayout(side);
    btnPaiMing = button(Tab3, "btnPaiMing", QStringLiteral("排名"));
    side->addWidget(btnPaiMing);
    radAllScore = new QRadioButton(QStringLiteral("按总分排序"), Tab3);
    radAllScore->setObjectName(QStringLiteral("radAllScore"));
    radStudentNO = new QRadioButton(QStringLiteral("按班级-学号排序"), Tab3);
    radStudentNO->setObjectName(QStringLiteral("radStudentNO"));
    side->addWidget(radAllScore);
    side->addWidget(radStudentNO);
    btnExport = button(Tab3, "btnExport", QStringLiteral("导出"));
    btnTab3_Before = button(Tab3, "btnTab3_Before", QStringLiteral("上一步"));
    SpeedButton1 = button(Tab3, "SpeedButton1", QStringLiteral("关闭"));
    side->addWidget(btnExport);
    side->addWidget(btnTab3_Before);
    side->addWidget(SpeedButton1);
    // Driven by the progress callback in btnPaiMingClick.
    ProgressBar1 = new QProgressBar(Tab3);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    side->addWidget(ProgressBar1);
    for (const QString& hint :
         {QStringLiteral("左表中只显示有成绩"), QStringLiteral("的学生名单。 "),
          QStringLiteral("如果没有任何记录，"), QStringLiteral("请检测相关学生的成绩单。")})
        side->addWidget(label(Tab3, hint));
    // A flat button used as a notice; it is shown only while ranking runs.
    btnMSG = button(Tab3, "btnMSG", QStringLiteral("正在重新生成数据、排名,请稍候......"));
    btnMSG->setFlat(true);
    btnMSG->hide();
    side->addWidget(btnMSG);
    side->addStretch();

    connect(SpeedButton5, &QPushButton::clicked, this, [this] { tickAll(lvKSNO, true); });
    connect(SpeedButton6, &QPushButton::clicked, this, [this] { tickAll(lvKSNO, false); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { tickAll(lvCourse, true); });
    connect(btnCancelAll, &QPushButton::clicked, this, [this] { tickAll(lvCourse, false); });
    // The database actions are wrapped in guarded; the tick buttons and page changes are not.
    connect(btnShowPublicCourse, &QPushButton::clicked, this,
            [this] { guarded([this] { btnShowPublicCourseClick(); }); });
    connect(btnSortNext, &QPushButton::clicked, this, [this] { guarded([this] { btnSortNextClick(); }); });
    connect(btnPaiMing, &QPushButton::clicked, this, [this] { guarded([this] { btnPaiMingClick(); }); });
    connect(radAllScore, &QRadioButton::clicked, this, [this] { guarded([this] { sortGrid(); }); });
    connect(radStudentNO, &QRadioButton::clicked, this, [this] { guarded([this] { sortGrid(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { guarded([this] { btnExportClick(); }); });
    // Back returns to the sheet and course page; close returns to the condition page.
    connect(btnTab3_Before, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { showPage(0); });
}

void TfmCJ_SchoolSort::setConnection(db::Connection* conn) {
    TMBFM_DepCLS::setConnection(conn);
    // The grid's data set uses the same connection as the window, so the grid query and the
    // ranking work on the same database.
    adoMain->setConnection(conn);
}

void TfmCJ_SchoolSort::btnInitSetClick() {
    TMBFM_DepCLS::btnInitSetClick();
    loadExamTypes();
    // Without any right in this module, the condition page's confirm button is disabled; the
    // export and rank buttons follow their own rights either way.
    if (!initRights(QString::fromLatin1(kWindowKey), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
        // the window stays open, but nothing can be ranked without a right
        btnYes->setEnabled(false);
    }
    btnExport->setEnabled(mayExport(m_flag));
    btnPaiMing->setEnabled(mayWrite(m_flag));
}

QStringList TfmCJ_SchoolSort::tickedSheets() const {
    return ticked(lvKSNO, 1);
}

QStringList TfmCJ_SchoolSort::tickedCourses() const {
    return ticked(lvCourse, 0);
}

void TfmCJ_SchoolSort::btnYesClick() {
    // Returns without a message when the user has no right; each other check explains itself.
    if (m_flag.NoRight) return;
    if (examTypeNo().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("请先选择考试类型！"));
        return;
    }
    if (departNo().isEmpty()) {
        MsgBox(QStringLiteral("请先选择系/学部！"));
        return;
    }
    const QVector<RankSheet> sheets = departmentSheets(*connection(), departNo(), theYear(), theTerm());
    // The new sheet list replaces the old one. The course list and the next button are reset
    // because their courses belonged to the sheets ticked before. Every row starts unticked.
    lvKSNO->clear();
    for (const RankSheet& s : sheets) {
        auto* item = new QTreeWidgetItem(lvKSNO, {s.classNo, s.ksno, s.examTypeNo, s.examName});
        item->setCheckState(0, Qt::Unchecked);
    }
    lvCourse->clear();
    btnSortNext->setEnabled(false);
    showPage(1);
}

void TfmCJ_SchoolSort::btnShowPublicCourseClick() {
    const QStringList sheets = tickedSheets();
    if (sheets.isEmpty()) {
        MsgBox(QStringLiteral("您还没有选择要参与比较的班级！"));
        return;
    }
    QVector<RankCourse> courses;
    // The course list is cleared only after the query succeeds, so a failed query leaves the
    // courses shown before. A database error also reports how many sheets were sent and their
    // numbers; any other exception gives only its text.
    try {
        courses = commonCourses(*connection(), sheets);
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("查询[要参与比较的公共课程]出错，原因：\n") + e.text() + QStringLiteral("\n") +
               QString::number(sheets.size()) + QStringLiteral("\n") + sheets.join(QStringLiteral(", ")));
        return;
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("查询数据时出错，原因：") + exceptionText(e));
        return;
    }
    lvCourse->clear();
    for (const RankCourse& c : courses) {
        auto* item = new QTreeWidgetItem(lvCourse, {c.courseNo, c.courseName});
        item->setCheckState(0, Qt::Unchecked);
    }
    // the next step writes the sums of the sheets
    btnSortNext->setEnabled(mayWrite(m_flag));
}

void TfmCJ_SchoolSort::btnSortNextClick() {
    // The write right is checked again here rather than relying only on the button's enabled
    // state.
    if (!mayWrite(m_flag)) {
        MsgBox(kNoWriteRight);
        return;
    }
    const QStringList sheets = tickedSheets();
    if (sheets.isEmpty()) {
        MsgBox(QStringLiteral("您还没有选择要参与比较的班级！"));
        return;
    }
    const QStringList courses = tickedCourses();
    // With no course ticked the sums are still written, as 0 for every row. If writing fails, the
    // page stays where it is and m_sheets keeps the earlier sheets.
    try {
        writeCourseSums(*connection(), sheets, courses);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("计算总分时出错！原因：\n") + exceptionText(e));
        return;
    }
    // Stored only once the sums are written, so openGrid and btnPaiMingClick work on exactly these
    // sheets.
    m_sheets = sheets;
    m_courses = courses;
    openGrid();
    showPage(2);
}

void TfmCJ_SchoolSort::openGrid() {
    // The sheet numbers go in as bound parameters from sheetList, not as text in the SQL. The data
    // set is closed and its parameters cleared before the new command and parameters are set.
    const SheetList list = sheetList(m_sheets);
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(
        QStringLiteral("Select ClassNO, SN_NO, StudentNO, StudentName, TempSumScore, TempMingCi, KSNO "
                       "from ks_CJDetail Where KSNO in ") +
        list.sql + QStringLiteral(" Order by KSNO, StudentNO"));
    for (auto it = list.params.cbegin(); it != list.params.cend(); ++it)
        adoMain->setParam(it.key(), it.value());
    adoMain->open();
    // Rows arrive ordered by sheet and student number; sortGrid then applies the chosen order on
    // top.
    sortGrid();
}

void TfmCJ_SchoolSort::sortGrid() {
    if (!adoMain->isOpen()) return;
    // With neither radio button checked no sort is set and the data set keeps its earlier sort;
    // the cursor moves to the first row in every case.
    if (radAllScore->isChecked())
        adoMain->setSort(QStringLiteral("TempSumScore desc"));
    else if (radStudentNO->isChecked())
        adoMain->setSort(QStringLiteral("ClassNO, StudentNO"));
    adoMain->first();
}

void TfmCJ_SchoolSort::btnPaiMingClick() {
    if (!adoMain->isOpen()) return;
    if (!mayWrite(m_flag)) {
        MsgBox(kNoWriteRight);
        return;
    }
    // The notice and the reset bar are painted before the long run; this processEvents call
    // handles no user input.
    btnMSG->show();
    ProgressBar1->setValue(0);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        // Ranks all student rows of m_sheets together, not sheet by sheet.
        rankCourseSums(*connection(), m_sheets, [this](int done, int total) {
            // a step per hundredth of the rows is enough for the eye
            if (done != total && done % std::max(1, total / 100) != 0) return;
            ProgressBar1->setMaximum(total);
            ProgressBar1->setValue(done);
        });
    } catch (const std::exception& e) {
        // On failure the grid is not reopened, and the notice is hidden before the error message
        // appears.
        adoMain->first();
        btnMSG->hide();
        ErrMsg(QStringLiteral("排列名次时出错！原因：\n") + exceptionText(e));
        return;
    }
    // Reopening reads the TempMingCi values just written.
    adoMain->reopen();
    // with neither order chosen the ranked order is shown
    if (!radAllScore->isChecked() && !radStudentNO->isChecked())
        adoMain->setSort(QStringLiteral("TempSumScore desc"));
    sortGrid();
    adoMain->first();
    btnMSG->hide();
    MsgBox(QStringLiteral("排名已成功！"), kCaptionRank);
}

void TfmCJ_SchoolSort::btnExportClick() {
    // Export checks its right again, as the sum and rank steps do.
    if (!adoMain->isOpen()) return;
    if (!mayExport(m_flag)) {
        MsgBox(kNoExportRight);
        return;
    }
    ExportGrid(DBGridEhMain, QStringLiteral("全校排名"), true, true);
}

} // namespace tavu::ovelti
