/*
 * Builds the rank-comparison window on the department-class base: the user picks a class and two
 * exams, each given by a year, a term and an exam type, and the result page finds the two sheet
 * numbers, can recompute their totals and ranks, joins them student by student and exports the
 * grid. Control runs btnInitSetClick for the exam types and the rights, classesLoaded on each
 * class reload, btnYesClick to open the result page, and btnSeekKSNOClick to fill the read-only
 * sheet-number edits. SpeedButton5Click and SpeedButton6Click both need the two numbers, and
 * m_flag decides whether confirm, recompute and export are allowed.
 */
#include "modules/scores/mccompare_window.h"

#include "modules/scores/windowrights.h"

#include "common/dbfuncs.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "libs/examscores/sumscore.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/dataset.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace tavu::ovelti {

namespace {

// Every grid column made here is read-only; the field names must match the aliases of kCompareSql.
db::ColumnSpec column(const QString& field, const QString& title) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    return c;
}

// The students of the first sheet with their total and rank there, beside their row of the second
// sheet (empty when they have none) and the places they moved.
const QString kCompareSql = QStringLiteral(
    "Select T1.StudentNO1, T1.SN_NO, T1.StudentName, T1.KSNO1, T1.TempSumScore1, T1.TempMingCi1, "
    "T2.KSNO2, T2.SN_NO2, T2.StudentNO2, T2.TempSumScore2, T2.TempMingCi2, "
    "T2.TempMingCi2 - T1.TempMingCi1 as JinTuiMC "
    "from (Select s.StudentNO as StudentNO1, s.SN_NO, s.StudentName, d.KSNO as KSNO1, "
    "d.TempSumScore as TempSumScore1, d.TempMingCi as TempMingCi1 "
    "from bs_Student s join ks_CJDetail d on s.StudentNO = d.StudentNO where d.KSNO = :KSNO1) T1 "
    "left join (Select KSNO as KSNO2, SN_NO as SN_NO2, StudentNO as StudentNO2, "
    "TempSumScore as TempSumScore2, TempMingCi as TempMingCi2 from ks_CJDetail where KSNO = :KSNO2) T2 "
    "on T1.StudentNO1 = T2.StudentNO2 "
    "Order by T1.SN_NO, T1.StudentNO1");

} // namespace

// Reuses the base's year, term and exam-type pickers as the first exam and creates a second set
// for the second exam; the class picker takes row 1 of the base grid.
TfmCJ_MCCompare::TfmCJ_MCCompare(QWidget* parent)
    : TMBFM_DepCLS(QString::fromLatin1(kWindowKey), QStringLiteral("名次比较"), parent) {
    // --- Tab1: the class under the department, then the two exams
    edtClassNO = new QComboBox(Tab1);
    edtClassNO->setObjectName(QStringLiteral("edtClassNO"));
    edtClassNO->setMinimumWidth(100);
    edtClassNO->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    edtClassName = new QLineEdit(Tab1);
    edtClassName->setObjectName(QStringLiteral("edtClassName"));
    edtClassName->setReadOnly(true);
    edtClassName->setFocusPolicy(Qt::NoFocus);
    auto* lbClass = new QLabel(QStringLiteral("班级(&L)："), Tab1);
    lbClass->setBuddy(edtClassNO);
    // the base's year, term and exam type become the first exam
    for (QWidget* w : std::initializer_list<QWidget*>{lbTheYear, edtTheYear, edtTheTerm, lbExamType,
                                                      edtExamTypeNO, edtExamName})
        conditionGrid->removeWidget(w);
    // removeWidget only takes the pickers out of the base grid; examGroup re-adds the same widgets
    // to the first exam group, and the base's own labels are hidden.
    conditionGrid->addWidget(lbClass, 1, 0);
    conditionGrid->addWidget(edtClassNO, 1, 1);
    conditionGrid->addWidget(edtClassName, 1, 2);

    // Lays out one exam as a titled group, with the time label, year and term on row 0 and the
    // exam label, type picker and name on row 1, then adds the group to conditionExtras and
    // returns the exam label.
    const auto examGroup = [this](const char* name, const QString& title, const QString& timeLabel,
                                  const QString& examLabel, QSpinBox* year, QComboBox* term, QComboBox* exam,
                                  QLineEdit* examName) {
        auto* gb = new QGroupBox(title, Tab1);
        gb->setObjectName(QString::fromLatin1(name));
        auto* g = new QGridLayout(gb);
        auto* lbTime = new QLabel(timeLabel, gb);
        lbTime->setBuddy(year);
        g->addWidget(lbTime, 0, 0);
        g->addWidget(year, 0, 1);
        g->addWidget(term, 0, 2, Qt::AlignLeft);
        auto* lbExam = new QLabel(examLabel, gb);
        lbExam->setBuddy(exam);
        g->addWidget(lbExam, 1, 0);
        g->addWidget(exam, 1, 1);
        g->addWidget(examName, 1, 2);
        conditionExtras->addWidget(gb);
        return lbExam;
    };
    // Each exam group brings its own labels, so the base's year and exam-type labels are hidden.
    lbTheYear->hide();
    lbExamType->hide();
    examGroup("gbExam1", QStringLiteral("考试时间一"), QStringLiteral("年份/学期(&N)："),
              QStringLiteral("考试类型(&E)："), edtTheYear, edtTheTerm, edtExamTypeNO, edtExamName);
    // The exam-type picker and its name are shown directly, since the base shows them only on
    // request.
    edtExamTypeNO->show();
    edtExamName->show();

    edtTheYear2 = new QSpinBox(Tab1);
    edtTheYear2->setObjectName(QStringLiteral("edtTheYear2"));
    edtTheYear2->setRange(1990, 2099);
    edtTheYear2->setValue(std::clamp(QDate::currentDate().year(), 1990, 2099));
    edtTheJiDu2 = new QComboBox(Tab1);
    edtTheJiDu2->setObjectName(QStringLiteral("edtTheJiDu2"));
    edtTheJiDu2->setAccessibleName(QStringLiteral("考试时间二 学期"));
    edtTheJiDu2->addItem(QStringLiteral("1"), 1);
    edtTheJiDu2->addItem(QStringLiteral("2"), 2);
    // Index -1 leaves the second term unchosen, so btnSeekKSNOClick refuses to search until the
    // user picks one.
    edtTheJiDu2->setCurrentIndex(-1);
    edtExamTypeNO2 = new QComboBox(Tab1);
    edtExamTypeNO2->setObjectName(QStringLiteral("edtExamTypeNO2"));
    edtExamTypeNO2->setMinimumWidth(100);
    edtExamName2 = new QLineEdit(Tab1);
    edtExamName2->setObjectName(QStringLiteral("edtExamName2"));
    edtExamName2->setReadOnly(true);
    edtExamName2->setFocusPolicy(Qt::NoFocus);
    examGroup("gbExam2", QStringLiteral("考试时间二"), QStringLiteral("年份/学期(&T)："),
              QStringLiteral("考试类型(&U)："), edtTheYear2, edtTheJiDu2, edtExamTypeNO2, edtExamName2);

    // --- Tab2: the sheet numbers, the actions and their messages on the left, the comparison right
    auto* gbKSNO = new QGroupBox(QStringLiteral("查询返回之考试流水号: "), PanelHead1);
    gbKSNO->setObjectName(QStringLiteral("gbKSNO"));
    auto* kg = new QGridLayout(gbKSNO);
    const auto sheetEdit = [gbKSNO](const char* name) {
        auto* e = new QLineEdit(gbKSNO);
        e->setObjectName(QString::fromLatin1(name));
        // only the look-up fills them: a typed number could reach a sheet outside the user's classes
        e->setReadOnly(true);
        return e;
    };
    edtKSNO1 = sheetEdit("edtKSNO1");
    edtKSNO2 = sheetEdit("edtKSNO2");
    auto* lb1 = new QLabel(QStringLiteral("第一次考试："), gbKSNO);
    lb1->setBuddy(edtKSNO1);
    auto* lb2 = new QLabel(QStringLiteral("第二次考试："), gbKSNO);
    lb2->setBuddy(edtKSNO2);
    kg->addWidget(lb1, 0, 0);
    kg->addWidget(edtKSNO1, 0, 1);
    kg->addWidget(lb2, 1, 0);
    kg->addWidget(edtKSNO2, 1, 1);
    head1Layout->addWidget(gbKSNO);
    // Buttons stack in head1Layout in creation order, which places the message list between the
    // actions and export.
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, PanelHead1);
        b->setObjectName(QString::fromLatin1(name));
        head1Layout->addWidget(b);
        return b;
    };
    btnSeekKSNO = button("btnSeekKSNO", QStringLiteral("查找流水号"));
    // Searching starts disabled; btnYesClick enables it once the rights check has passed.
    btnSeekKSNO->setEnabled(false);
    SpeedButton5 = button("SpeedButton5", QStringLiteral("重新计算总分"));
    SpeedButton6 = button("SpeedButton6", QStringLiteral("开始比较"));
    listMSG = new QPlainTextEdit(PanelHead1);
    listMSG->setObjectName(QStringLiteral("listMSG"));
    listMSG->setReadOnly(true);
    head1Layout->addWidget(listMSG, 1);
    btnExport = button("btnExport", QStringLiteral("导出"));
    // The width cap keeps the action column narrow, so the comparison grid takes the rest of the
    // row.
    PanelHead1->setMaximumWidth(300);

    // adoMain belongs to this window, not to the base, so setConnection below must attach it too.
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    DBGridEhMain = new DataGrid(PanelHead2);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setAccessibleName(windowTitle());
    DBGridEhMain->setDataSet(adoMain, {column(QStringLiteral("StudentNO1"), QStringLiteral("学号")),
                                       column(QStringLiteral("StudentName"), QStringLiteral("姓名")),
                                       column(QStringLiteral("KSNO1"), QStringLiteral("考试一|流水号")),
                                       column(QStringLiteral("TempSumScore1"), QStringLiteral("考试一|总分")),
                                       column(QStringLiteral("TempMingCi1"), QStringLiteral("考试一|名次")),
                                       column(QStringLiteral("KSNO2"), QStringLiteral("考试二|流水号")),
                                       column(QStringLiteral("TempSumScore2"), QStringLiteral("考试二|总分")),
                                       column(QStringLiteral("TempMingCi2"), QStringLiteral("考试二|名次")),
                                       column(QStringLiteral("JinTuiMC"), QStringLiteral("进退名次"))});
    DBGridEhMain->setGridReadOnly(true);
    // The footer labels the student-number column and counts names, which gives the number of
    // students on the first sheet, since every row comes from it.
    DBGridEhMain->setFooter(QStringLiteral("StudentNO1"), DataGrid::FooterKind::Text,
                            QStringLiteral("总人数："));
    DBGridEhMain->setFooter(QStringLiteral("StudentName"), DataGrid::FooterKind::Count);
    head2Layout->addWidget(DBGridEhMain);

    // The class picker and the second exam-type picker follow currentIndexChanged, so refilling
    // them also refreshes their name edits.
    connect(edtClassNO, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { edtClassNOCloseUp(); }); });
    connect(edtExamTypeNO2, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { edtExamTypeNO2Change(); }); });
    connect(btnSeekKSNO, &QPushButton::clicked, this, [this] { guarded([this] { btnSeekKSNOClick(); }); });
    connect(SpeedButton5, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton5Click(); }); });
    connect(SpeedButton6, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton6Click(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { guarded([this] { btnExportClick(); }); });
}

void TfmCJ_MCCompare::setConnection(db::Connection* conn) {
    TMBFM_DepCLS::setConnection(conn);
    adoMain->setConnection(conn);
}

// The exam types are loaded into the base's picker first, and the same look-up then fills the
// second picker, so both exams choose from one list.
void TfmCJ_MCCompare::btnInitSetClick() {
    TMBFM_DepCLS::btnInitSetClick();
    loadExamTypes();
    fillCombo(edtExamTypeNO2, adoLookupExamType, QStringLiteral("ExamTypeNO"), QStringLiteral("ExamName"));
    edtExamName2->clear();
    // initRights keeps its answer in m_flag; export and recompute then depend on their own rights,
    // whatever the outcome of this check.
    if (!initRights(QString::fromLatin1(kWindowKey), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
        // the window stays open, but nothing can be compared without a right
        btnYes->setEnabled(false);
    }
    btnExport->setEnabled(mayExport(m_flag));
    // recomputing writes the work totals and ranks of both sheets
    SpeedButton5->setEnabled(mayWrite(m_flag));
}

// Runs after the base reloads the classes: the list is refilled and the old class name cleared
// until the next index change fills it.
void TfmCJ_MCCompare::classesLoaded() {
    fillCombo(edtClassNO, adoLookupClass, QStringLiteral("ClassNO"), QStringLiteral("ClassName"));
    edtClassName->clear();
}

void TfmCJ_MCCompare::edtClassNOCloseUp() {
    edtClassName->setText(comboName(edtClassNO));
}

void TfmCJ_MCCompare::edtExamTypeNO2Change() {
    edtExamName2->setText(comboName(edtExamTypeNO2));
}

void TfmCJ_MCCompare::btnYesClick() {
    // Without rights the result page stays hidden and searching stays disabled.
    if (m_flag.NoRight) return;
    showPage(1);
    // The database type is stored in gDBInfo here, and SpeedButton5Click passes it to the total
    // calculation.
    gDBInfo.DBType = GetDBType();
    btnSeekKSNO->setEnabled(true);
}

void TfmCJ_MCCompare::btnSeekKSNOClick() {
    // The condition page is shown while the conditions are checked, so each message appears with
    // the missing picker in view; only after all four pass does it switch back to the result page.
    showPage(0);
    if (theTerm() == 0) {
        MsgBox(QStringLiteral("请先选择 [第一次考试] 季度 ！"));
        return;
    }
    if (examTypeNo().isEmpty()) {
        MsgBox(QStringLiteral("请先选择 [第一次考试] 考试类型！"));
        return;
    }
    if (edtTheJiDu2->currentIndex() < 0) {
        MsgBox(QStringLiteral("请先选择 [第二次考试] 季度 ！"));
        return;
    }
    const QString exam2 = comboCode(edtExamTypeNO2);
    if (exam2.isEmpty()) {
        MsgBox(QStringLiteral("请先选择 [第二次考试] 考试类型！"));
        return;
    }
    showPage(1);
    // Both numbers come from FindSheetNumber for the same class, and only the year, term and exam
    // type differ between them.
    edtKSNO1->setText(FindSheetNumber(*connection(), {classNo(), theYear(), theTerm(), examTypeNo()}));
    edtKSNO2->setText(FindSheetNumber(
        *connection(), {classNo(), edtTheYear2->value(), edtTheJiDu2->currentData().toInt(), exam2}));
}

// Both edits must hold a number that is not blank, and spaces alone count as empty; recompute and
// compare both rely on this check.
bool TfmCJ_MCCompare::haveSheets() {
    if (edtKSNO1->text().trimmed().isEmpty() || edtKSNO2->text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("请先查询出两次考试之流水号! "));
        return false;
    }
    return true;
}

// Needs the write right and both sheet numbers, clears the messages, then computes the first sheet
// and the second in that order with one message line each, so a failure on the first does not stop
// the second.
void TfmCJ_MCCompare::SpeedButton5Click() {
    if (!mayWrite(m_flag)) {
        MsgBox(kNoWriteRight);
        return;
    }
    if (!haveSheets()) return;
    listMSG->clear();
    const bool first =
        examscores::myCountSumScore(edtKSNO1->text().trimmed(), gDBInfo.DBType, 22, true, connection());
    listMSG->appendPlainText(first ? QStringLiteral("[本次要比较的考试]总分计算成功！")
                                   : QStringLiteral("[本次要比较的考试]总分计算出错！"));
    const bool second =
        examscores::myCountSumScore(edtKSNO2->text().trimmed(), gDBInfo.DBType, 22, true, connection());
    listMSG->appendPlainText(second ? QStringLiteral("[被参照考试]总分计算成功！")
                                    : QStringLiteral("[被参照考试]总分计算出错！"));
}

// JinTuiMC is the second rank minus the first, so rank 5 on the first sheet and rank 3 on the
// second give -2; a student missing from the second sheet gets null columns for it.
void TfmCJ_MCCompare::SpeedButton6Click() {
    if (!haveSheets()) return;
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(kCompareSql);
    adoMain->setParam(QStringLiteral("KSNO1"), edtKSNO1->text().trimmed());
    adoMain->setParam(QStringLiteral("KSNO2"), edtKSNO2->text().trimmed());
    adoMain->open();
}

// Does nothing without an open result and needs the export right; the grid is exported under the
// comparison title.
void TfmCJ_MCCompare::btnExportClick() {
    if (!adoMain->isOpen()) return;
    if (!mayExport(m_flag)) {
        MsgBox(kNoExportRight);
        return;
    }
    ExportGrid(DBGridEhMain, QStringLiteral("学生名次进退比较"), true, true);
}

} // namespace tavu::ovelti
