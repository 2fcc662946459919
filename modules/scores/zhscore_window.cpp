/*
 * The overall score sheet window, covering one class's exam with one column per course. On the
 * condition page btnYesClick finds or creates the sheet (its KSNO). loadCourses then fills
 * m_courses from the sheet row, the course names and the notes, and openGrids opens the student
 * rows, plus the credit and grade-point pages when they are asked for. m_courses is shared by the
 * row rules, the column specs, the typing filter, the key sounds, normaliseScores, changedColumns
 * and the prints, so it must be reloaded before the grids are reopened. A save goes through the
 * maintenance core: writeCheck lists the changed course columns and refuses audited ones, and
 * extraWrites stamps the notes, but only while btnSaveClick has m_stampSave set.
 */
#include "modules/scores/zhscore_window.h"

#include "common/core/maintenance.h"
#include "common/core/scorerules.h"
#include "common/core/tableno.h"
#include "common/dbfuncs.h"
#include "common/globals.h"
#include "common/grid/cellkeys.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "common/report/gridprint.h"
#include "common/windowkeys.h"
#include "modules/scores/getkcinfo_window.h"
#include "modules/scores/hecheng_dialog.h"
#include "modules/scores/keysounds.h"
#include "modules/scores/onescore_rules.h"
#include "modules/scores/ovelti_windows.h"
#include "modules/scores/propset_dialog.h"
#include "modules/scores/scorecells.h"
#include "modules/scores/scorereport_preview.h"
#include "modules/scores/xjcard_transfer.h"
#include "modules/scores/zhscore_print.h"
#include "modules/scores/zhscore_prtset_dialog.h"
#include "modules/scores/zhscore_rules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tavu::ovelti {

namespace scores = core::scores;

namespace {

// Shown by loadCourses when no score column of the sheet row holds a course code.
const QString kNoCourseYet = QStringLiteral("当前班级指定考试没有输入过任何课程成绩！");

// readOnly defaults to true, so only the columns that pass false can be typed into.
db::ColumnSpec column(const QString& field, const QString& title, bool readOnly = true, int width = 0) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = readOnly;
    c.width = width;
    return c;
}

// Score cells show the words of the special values.
QVariant specialDisplay(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) return QVariant();
    // A value that is not a number, or a number that has no special word, gives an invalid
    // QVariant. Only the special values get a display text here.
    bool ok = false;
    const double v = stored.toDouble(&ok);
    if (!ok) return QVariant();
    const QString word = scores::specialWord(v);
    return word.isEmpty() ? QVariant() : QVariant(word);
}

} // namespace

// Builds the extra condition controls, the sheet page, the toolbar and its print menu. It then
// installs the row rules and save hooks on the maintenance core and wires every button through
// guarded.
TfmCJ_ZHScore::TfmCJ_ZHScore(QWidget* parent)
    : TMBFMScore(QString::fromLatin1(kWindowKey), QStringLiteral("总成绩"), parent) {
    // --- condition page additions
    auto* gbKC = new QGroupBox(QStringLiteral("第三步:在成绩表中,要显示哪些科目?"), Tab1);
    gbKC->setObjectName(QStringLiteral("gbShowKC"));
    auto* kl = new QVBoxLayout(gbKC);
    radInputedScoreKC = new QRadioButton(QStringLiteral("只显示已输入过单科成绩之科目"), gbKC);
    radInputedScoreKC->setObjectName(QStringLiteral("radInputedScoreKC"));
    radAllKC = new QRadioButton(QStringLiteral("显示该班本学期全部课程"), gbKC);
    radAllKC->setObjectName(QStringLiteral("radAllKC"));
    // The all-courses choice is the default, so by default btnYesClick may offer to create a sheet
    // that does not exist yet.
    radAllKC->setChecked(true);
    kl->addWidget(radInputedScoreKC);
    kl->addWidget(radAllKC);
    conditionExtras->addWidget(gbKC);
    const auto check = [this](const char* name, const QString& text, QWidget* parent) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    chkXueFen = check("chkXueFen", QStringLiteral("显示学分"), Tab1);
    chkJiDian = check("chkJiDian", QStringLiteral("显示绩点 "), Tab1);
    chkZHCP = check("chkZHCP", QStringLiteral("显示综合测评"), Tab1);
    auto* shows = new QHBoxLayout;
    shows->addWidget(chkXueFen);
    shows->addWidget(chkJiDian);
    shows->addWidget(chkZHCP);
    conditionExtras->addLayout(shows);

    // --- sheet page: header, grids, side panel
    auto* header = new QHBoxLayout;
    const auto label = [this](const char* name) {
        auto* l = new QLabel(Tab2);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lbHdClassName = label("lbHdClassName");
    lbHdTerm = label("lbHdTerm");
    lbHdClassNO = label("lbHdClassNO");
    lbKCCount = label("lbKCCount");
    edtKSNO = new QLineEdit(Tab2);
    edtKSNO->setObjectName(QStringLiteral("edtKSNO"));
    edtKSNO->setReadOnly(true);
    auto* lbKSNO = new QLabel(QStringLiteral("流水号："), Tab2);
    lbKSNO->setBuddy(edtKSNO);
    header->addWidget(lbHdClassName);
    header->addWidget(lbHdTerm);
    header->addWidget(lbHdClassNO);
    header->addWidget(lbKSNO);
    header->addWidget(edtKSNO);
    header->addWidget(lbKCCount);
    header->addStretch();
    sheetLayout->addLayout(header);
    // The audit line and the Enter choice below the sheet's facts: a long list of audited courses
    // wraps here instead of squeezing the facts off the row.
    auto* second = new QHBoxLayout;
    lbCHKWarning = label("lbCHKWarning");
    lbCHKWarning->setStyleSheet(QStringLiteral("color: red"));
    lbCHKWarning->setWordWrap(true);
    lbCHKWarning->hide();
    second->addWidget(lbCHKWarning, 1);
    second->addStretch();
    radEnterRight = new QRadioButton(QStringLiteral("回车后光标右移"), Tab2);
    radEnterRight->setObjectName(QStringLiteral("radEnterRight"));
    // Enter moves right by default; enterMoves below applies this choice to the grid.
    radEnterRight->setChecked(true);
    radEnterDown = new QRadioButton(QStringLiteral("回车后光标下移"), Tab2);
    radEnterDown->setObjectName(QStringLiteral("radEnterDown"));
    second->addWidget(radEnterRight);
    second->addWidget(radEnterDown);
    sheetLayout->addLayout(second);

    auto* body = new QHBoxLayout;
    sheetLayout->addLayout(body, 1);
    auto* gridSide = new QVBoxLayout;
    body->addLayout(gridSide, 1);
    pcScore = new QTabWidget(Tab2);
    pcScore->setObjectName(QStringLiteral("pcScore"));
    gridSide->addWidget(pcScore, 1);
    // The credit and grade-point data sets start without a connection; btnInitSetClick gives them
    // the window's connection.
    adoXueF = new db::DataSet(nullptr, this);
    adoXueF->setObjectName(QStringLiteral("adoXueF"));
    adoJiD = new db::DataSet(nullptr, this);
    adoJiD->setObjectName(QStringLiteral("adoJiD"));
    const auto grid = [this](const char* name, db::DataSet* ds) {
        auto* g = new DataGrid(pcScore);
        g->setObjectName(QString::fromLatin1(name));
        g->setDataSet(ds);
        return g;
    };
    // The main grid is the only one bound to adoMain, the data set the maintenance core saves. The
    // other two pages are set read-only in btnSetBtnsClick.
    DBGridEh_AllScore = grid("DBGridEh_AllScore", adoMain);
    DBGridEh_AllScore->setAccessibleName(QStringLiteral("计数制成绩"));
    DBGridEh_XueF = grid("DBGridEh_XueF", adoXueF);
    DBGridEh_XueF->setAccessibleName(QStringLiteral("学分"));
    DBGridEh_JiD = grid("DBGridEh_JiD", adoJiD);
    DBGridEh_JiD->setAccessibleName(QStringLiteral("绩点"));
    pcScore->addTab(DBGridEh_AllScore, QStringLiteral("计数制成绩"));
    pcScore->addTab(DBGridEh_XueF, QStringLiteral("学分"));
    pcScore->addTab(DBGridEh_JiD, QStringLiteral("绩点"));
    edtReport = new QPlainTextEdit(Tab2);
    edtReport->setObjectName(QStringLiteral("edtReport"));
    edtReport->setReadOnly(true);
    edtReport->setToolTip(QStringLiteral("在此报告框中双击鼠标，可以隐藏报告框。"));
    edtReport->hide();
    // The filter sits on the viewport because a double click there is what hides the report box in
    // eventFilter.
    edtReport->viewport()->installEventFilter(this);
    gridSide->addWidget(edtReport);

    auto* side = new QVBoxLayout;
    body->addLayout(side);
    const auto button = [this, side](const char* name, const QString& text, const QString& hint = {}) {
        auto* b = new QPushButton(text, Tab2);
        b->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty()) b->setToolTip(hint);
        side->addWidget(b);
        return b;
    };
    btnSumScore = button("btnSumScore", QStringLiteral("计算总分(&J)"),
                         QStringLiteral("计算结果不包括专案处理的[综合测评]栏目。"));
    btnMingCi = button("btnMingCi", QStringLiteral("排列名次(&M)"),
                       QStringLiteral("排列结果不包括专案处理的[综合测评]栏目。"));
    btnImport = button("btnImport", QStringLiteral("导入成绩..."));
    btnUpdateStudents = button("btnUpdateStudents", QStringLiteral("更新学生列表"));
    btnPrior = button("btnPrior", QStringLiteral("上一步(&Z)"));
    btnUpdateCard = button("btnUpdateCard", QStringLiteral("更新学籍卡"),
                           QStringLiteral("同步更新学生学籍卡中[总成绩]、[不及格课程数]等栏目。"));
    btnZHCPMingCi = button("btnZHCPMingCi", QStringLiteral("综合测评排名"),
                           QStringLiteral("排列结果只包括专案处理的[综合测评]栏目。"));
    btnHeCheng = button("btnHeCheng", QStringLiteral("成绩合成..."));
    btnDeleteStudent = button("btnDeleteStudent", QStringLiteral("删除当前学生"));
    chkSortNo = check("chkSortNo", QStringLiteral("按学号排序"), Tab2);
    // Checked by default, so applySort orders by StudentNO until 按总分排序 is chosen.
    chkSortNo->setChecked(true);
    chkSortSum = check("chkSortSum", QStringLiteral("按总分排序"), Tab2);
    chkHideNo = check("chkHideNo", QStringLiteral("隐藏学号"), Tab2);
    chkVoice = check("chkVoice", QStringLiteral("语音报分"), Tab2);
    for (QCheckBox* c : {chkSortNo, chkSortSum, chkHideNo, chkVoice})
        side->addWidget(c);
    side->addStretch();

    // --- toolbar: 修改 保存 取消 刷新 打印 打印设置... 导出 属性... 关闭
    btnRefresh = new QToolButton(PnToolBar);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setText(QStringLiteral("刷新"));
    btnPrintSet = new QToolButton(PnToolBar);
    btnPrintSet->setObjectName(QStringLiteral("btnPrintSet"));
    btnPrintSet->setText(QStringLiteral("打印设置..."));
    insertToolButton(btnRefresh, btnPrint);
    insertToolButton(btnPrintSet, btnSeek);
    btnSeek->hide();
    btnPrint->show();
    btnProp->show();
    btnProp->setText(QStringLiteral("属性..."));
    btnProp->setAccessibleName(btnProp->text());
    pmPrint = new QMenu(btnPrint);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    const auto item = [this](const char* name, const QString& text) {
        QAction* a = pmPrint->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnStyle1 = item("mnStyle1", QStringLiteral("式样1(默认)"));
    mnStyle2 = item("mnStyle2", QStringLiteral("式样2"));
    mnSumScore = item("mnSumScore", QStringLiteral("学习成绩统计总表"));
    mnZHCPSum = item("mnZHCPSum", QStringLiteral("综合素质测评成绩统计总表"));
    btnPrint->setMenu(pmPrint);
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    // Stays disabled until btnSetBtnsClick finds the sheet open and not being changed.
    btnPrint->setEnabled(false);

    // --- the maintenance core over the sheet's student rows
    applyZHScoreRules(useTable(core::table(QStringLiteral("ks_CJDetail")), QStringLiteral("ZHScore.Dat")),
                      [this] { return m_courses; });
    // Inside the save's transaction: the courses whose column changed, refused when one of them is
    // audited as the database holds it now, stamped otherwise.
    maintenance().writeCheck = [this](db::Connection& conn) -> core::Refusal {
        // Cleared first on every write, so the courses of an earlier save are not stamped again
        // when this save changes no course column.
        m_savedCourses.clear();
        const QStringList columns = changedColumns();
        if (columns.isEmpty()) return {};
        // The audit state is read from the database inside the transaction rather than from
        // m_courses, so a course audited by someone else after the sheet was opened is still
        // refused. m_auditedNow lets btnSaveClick mark those columns read-only afterwards.
        const QStringList audited = scores::auditedCoursesOf(conn, m_ksno, columns);
        if (!audited.isEmpty()) {
            m_auditedNow = audited;
            return core::refuse(scores::auditedText(courseNameOf(audited.first())));
        }
        // On the sheet row each score column holds its course's code. For example, a changed
        // column whose sheet value is " m01 " adds "m01" once, and a second column with "M01" is
        // skipped because the compare ignores case.
        const QVariantMap sheet = SheetRow(conn, m_ksno);
        for (const QString& c : columns) {
            const QString course = RowValue(sheet, c).toString().trimmed();
            if (!course.isEmpty() && !m_savedCourses.contains(course, Qt::CaseInsensitive))
                m_savedCourses << course;
        }
        return {};
    };
    maintenance().extraWrites = [this](db::Connection& conn) {
        // m_stampSave is only true during btnSaveClick, so the save that sumScores triggers writes
        // sums without touching the notes' stamps.
        if (m_stampSave) writeStamps(conn, m_savedCourses);
    };
    // The sheet is read by its key and ordered by the student; the scores, sums and ranks a save wrote
    // are read back into their rows.
    maintenance().rereadInPlace = [](const QString& column) {
        static const QStringList keyed{QStringLiteral("KSNO"), QStringLiteral("StudentNO"),
                                       QStringLiteral("SN_NO"), QStringLiteral("StudentName")};
        // The comparison ignores case, so "studentno" is also treated as a key column and is not
        // read back in place.
        return !keyed.contains(column, Qt::CaseInsensitive);
    };
    // typed words of the special values become their numbers as soon as they are in the row, so the
    // row checks of a post or of a save straight from the cell see the values they stand for
    auto postCheck = adoMain->beforePost;
    adoMain->beforePost = [this, postCheck](db::DataSet& ds) {
        normaliseScores(ds);
        if (postCheck) postCheck(ds);
    };
    connect(adoMain, &db::DataSet::rowChanged, this, [this](int) {
        if (adoMain->isEditing()) normaliseScores(*adoMain);
    });

    connect(adoMain, &db::DataSet::stateChanged, this, [this] { guarded([this] { btnSetBtnsClick(); }); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { guarded([this] { refresh(); }); });
    connect(mnStyle1, &QAction::triggered, this, [this] { guarded([this] { printStyle1(); }); });
    connect(mnStyle2, &QAction::triggered, this, [this] { guarded([this] { printStyle2(); }); });
    connect(mnSumScore, &QAction::triggered, this, [this] { guarded([this] { printTotals(false); }); });
    connect(mnZHCPSum, &QAction::triggered, this, [this] { guarded([this] { printTotals(true); }); });
    connect(btnPrintSet, &QToolButton::clicked, this, [this] { guarded([this] { printSettings(); }); });
    connect(btnSumScore, &QPushButton::clicked, this, [this] { guarded([this] { sumScores(); }); });
    connect(btnMingCi, &QPushButton::clicked, this, [this] { guarded([this] { rank(false); }); });
    connect(btnZHCPMingCi, &QPushButton::clicked, this, [this] { guarded([this] { rank(true); }); });
    connect(btnUpdateStudents, &QPushButton::clicked, this,
            [this] { guarded([this] { updateStudents(); }); });
    connect(btnDeleteStudent, &QPushButton::clicked, this, [this] { guarded([this] { deleteStudent(); }); });
    connect(btnImport, &QPushButton::clicked, this, [this] { guarded([this] { openImportPicker(); }); });
    connect(btnUpdateCard, &QPushButton::clicked, this, [this] { guarded([this] { updateCard(); }); });
    connect(btnHeCheng, &QPushButton::clicked, this, [this] { guarded([this] { mergeCourses(); }); });
    connect(btnPrior, &QPushButton::clicked, this, [this] { guarded([this] { back(); }); });
    // Turning one sort box on turns the other off. Turning a box off while the other is also off
    // leaves applySort with nothing to set, and the current order stays.
    connect(chkSortNo, &QCheckBox::toggled, this, [this](bool on) {
        if (on) chkSortSum->setChecked(false);
        guarded([this] { applySort(); });
    });
    connect(chkSortSum, &QCheckBox::toggled, this, [this](bool on) {
        if (on) chkSortNo->setChecked(false);
        guarded([this] { applySort(); });
    });
    connect(chkHideNo, &QCheckBox::toggled, this, [this](bool on) {
        // Only the main grid's student-number column is hidden; the credit and grade-point pages
        // keep theirs.
        const int c = DBGridEh_AllScore->columnOfField(QStringLiteral("StudentNO"));
        if (c >= 0) DBGridEh_AllScore->setColumnShown(c, !on);
    });
    connect(DBGridEh_AllScore, &QAbstractItemView::clicked, this, [this](const QModelIndex& idx) {
        // The click only goes to the picker while one exists, so an ordinary click on the grid
        // does nothing here.
        if (!m_picker || !idx.isValid()) return;
        m_picker->takeColumn(DBGridEh_AllScore->columnField(idx.column()),
                             DBGridEh_AllScore->columnTitle(idx.column()));
    });
    // from the grid Tab reaches the toolbar (修改, 保存) before the side panel
    walkAfter(PnToolBar, pcScore->objectName());
    // typing into an audited course says why nothing changes
    DBGridEh_AllScore->installEventFilter(this);
    // Enter (and Tab, as the clerk of this sheet expects) moves as the header's choice says
    const auto enterMoves = [this] {
        // Both radio buttons share Tab2 as their parent and are exclusive, so the toggled signal
        // of radEnterDown alone catches every change of the choice. The call after the connect
        // sets the initial behaviour.
        CellKeys::setEnter(DBGridEh_AllScore,
                           radEnterDown->isChecked() ? CellKeys::Enter::GoesDown : CellKeys::Enter::GoesRight,
                           true);
    };
    connect(radEnterDown, &QRadioButton::toggled, this, enterMoves);
    enterMoves();
    // digits typed into a course column that may be typed into are spoken with "语音报分"
    new ScoreKeySounds(DBGridEh_AllScore, chkVoice, [this](const QString& field) {
        // Only non-audited course columns, matched by field name regardless of case, make the
        // typed digits heard.
        for (const SheetCourse& c : m_courses)
            if (!c.audited && c.column.compare(field, Qt::CaseInsensitive) == 0) return true;
        return false;
    });
}

TfmCJ_ZHScore::~TfmCJ_ZHScore() = default;

void TfmCJ_ZHScore::btnInitSetClick() {
    initRights(QStringLiteral("D002"));
    // Opening the sheet needs the CanNew right. InitRefused stops the initialisation after the
    // message has been shown.
    if (!userFlag().CanNew) {
        ErrMsg(QStringLiteral("在当前模块中您没有足够执行权限！"));
        throw InitRefused();
    }
    // The connections are set before the base initialisation so both page data sets can open later
    // in openGrids.
    adoXueF->setConnection(connection());
    adoJiD->setConnection(connection());
    TMBFMScore::btnInitSetClick();
    btnSetBtnsClick();
}

bool TfmCJ_ZHScore::btnFilterClick() {
    if (!TMBFMScore::btnFilterClick()) return false;
    btnYes->setEnabled(true);
    return true;
}

void TfmCJ_ZHScore::btnYesClick() {
    if (classNo().isEmpty()) {
        MsgBox(QStringLiteral("请选择班级!"));
        return;
    }
    if (examTypeNo().isEmpty()) {
        MsgBox(QStringLiteral("请先选择考试名称！"));
        return;
    }
    // Typed changes on the sheet that is open are settled before another sheet replaces it; if the
    // user cancels, nothing is reloaded.
    if (!settlePendingChanges()) return;
    const bool credits = chkXueFen->isChecked(), points = chkJiDian->isChecked();
    // Tabs 1 and 2 are the credit and grade-point pages, in the order they were added. The tab bar
    // is hidden when only the main page remains.
    pcScore->setTabVisible(1, credits);
    pcScore->setTabVisible(2, points);
    pcScore->tabBar()->setVisible(credits || points);
    m_newSheet = false;
    m_editing = false;
    db::Connection& conn = *connection();
    const SheetKey key = sheetKey();
    QString ksno = FindSheet(conn, key);
    m_onlyEntered = radInputedScoreKC->isChecked();
    // With 只显示已输入过单科成绩之科目 a missing sheet stops the load and nothing is created; otherwise the
    // user is asked before a sheet is created.
    if (m_onlyEntered) {
        if (ksno.isEmpty()) {
            MsgBox(QStringLiteral(
                "对不起，系统未找到符合当前指定条件的记录！\r可能是该班级还没有输入过考试成绩或尚未"
                "设置本学期课程信息！\r系统终止执行后续语句！"));
            return;
        }
    } else {
        if (ksno.isEmpty() &&
            !Ask(QStringLiteral("当前成绩库中不存在以下条件的记录，是否新增此考试的记录？\r\r班级代码：") +
                 key.classNo + QStringLiteral("\r考试代码：") + key.examTypeNo +
                 QStringLiteral("\r考试名称：") + examName()))
            return;
        // the sheet, its students, the notes and columns of the planned courses: all or nothing, under
        // the sheet's lock (a clerk who made the sheet meanwhile is found, not doubled)
        try {
            // If FindOrCreateSheet or AddPlannedCourseNotes throws, commit is never reached, the
            // error is shown and m_newSheet stays false.
            db::Transaction tx(conn);
            const OpenedSheet sheet =
                FindOrCreateSheet(conn, key, departNo(), examName(), QString(), {true, credits, points});
            ksno = sheet.ksno;
            NoteArgs notes;
            notes.departNo = departNo();
            notes.key = key;
            notes.examName = examName();
            notes.ksno = ksno;
            AddPlannedCourseNotes(conn, notes);
            tx.commit();
            // True only when this call made the sheet, not when it found a sheet another clerk had
            // just created.
            m_newSheet = sheet.created;
        } catch (const std::exception& e) {
            m_newSheet = false;
            ErrMsg(core::errorTextOf(e));
            return;
        }
    }
    m_ksno = ksno;
    edtKSNO->setText(ksno);
    // When no course column is filled, loadCourses has already shown its message, and the grids
    // and the page stay as they were.
    if (!loadCourses()) return;
    if (credits || points)
        MsgBox(QStringLiteral("请注意：[学分]和[绩点]数据只允许在单科成绩模块里修改！"),
               QStringLiteral("用户注意"));
    openGrids();
    lbHdClassName->setText(QStringLiteral("班级名称：") + lbClassName->text());
    lbHdTerm->setText(QStringLiteral("所属学期：%1学年第%2学期").arg(key.year).arg(key.term));
    lbHdClassNO->setText(QStringLiteral("班级代码：") + key.classNo);
    lbKCCount->setText(QStringLiteral("科目总数：%1").arg(m_courses.size()));
    btnZHCPMingCi->setVisible(chkZHCP->isChecked());
    showPage(1);
    pcScore->setCurrentIndex(0);
    btnSetBtnsClick();
}

// Rebuilds m_courses from scratch in three steps. It reads every course name keyed by upper-cased
// code, then the notes of the class's term, and finally each score column of the sheet row.
bool TfmCJ_ZHScore::loadCourses() {
    db::Connection& conn = *connection();
    m_courses.clear();
    const QVariantMap row = SheetRow(conn, m_ksno);
    // course names, the grading system of the first note of each course in the class's term, and
    // whether the sheet's own note is audited
    QHash<QString, QString> names;
    {
        db::Command cmd(conn, QStringLiteral("select CourseNO, CourseName from bs_Course"));
        cmd.exec();
        while (cmd.next())
            names.insert(cmd.value(0).toString().trimmed().toUpper(), cmd.value(1).toString().trimmed());
    }
    QHash<QString, QString> grading;
    QSet<QString> audited;
    {
        db::Command cmd(
            conn, QStringLiteral("select CourseNO, JiFenZhi_ID, KSNO, CHK_ID from ks_CJNote where "
                                 "ClassNO=:ClassNO and TheYear=:TheYear and TheTerm=:TheTerm order by KSNO"));
        cmd.bind(QStringLiteral("ClassNO"), classNo());
        cmd.bind(QStringLiteral("TheYear"), theYear());
        cmd.bind(QStringLiteral("TheTerm"), theTerm());
        cmd.exec();
        // The notes come ordered by KSNO, so the first note met for a course, the one with the
        // smallest KSNO, gives its grading system. A course counts as audited only when its note
        // for this very sheet has CHK_ID "T", in any case.
        while (cmd.next()) {
            const QString course = cmd.value(0).toString().trimmed().toUpper();
            if (!grading.contains(course))
                grading.insert(course, cmd.value(1).toString().trimmed().toUpper());
            if (cmd.value(2).toString().trimmed().compare(m_ksno, Qt::CaseInsensitive) == 0 &&
                cmd.value(3).toString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
                audited.insert(course);
        }
    }
    // A score column whose value on this sheet row is empty is unused and gives no course.
    // m_courses follows the order ScoreColumnsOf returns.
    for (const QString& col : ScoreColumnsOf(conn, QStringLiteral("ks_CJMain"))) {
        const QString code = RowValue(row, col).toString().trimmed();
        if (code.isEmpty()) continue;
        SheetCourse c;
        c.courseNo = code;
        c.column = col;
        c.courseName = names.value(code.toUpper());
        // For example, a column KC3 whose code is not in bs_Course is titled "未知名称KC3".
        if (c.courseName.isEmpty()) c.courseName = QStringLiteral("未知名称") + col;
        const QString g = grading.value(code.toUpper());
        // No note gives "A". A note's L, A, B or C is kept. Any other code, for example "D",
        // becomes "ERR".
        c.gradingSystem = g.isEmpty()                                   ? QStringLiteral("A")
                          : QStringList{"L", "A", "B", "C"}.contains(g) ? g
                                                                        : QStringLiteral("ERR");
        c.audited = audited.contains(code.toUpper());
        m_courses << c;
    }
    if (m_courses.isEmpty()) {
        MsgBox(kNoCourseYet);
        return false;
    }
    return true;
}

void TfmCJ_ZHScore::openGrids() {
    db::Connection& conn = *connection();
    const auto& d = conn.dialect();
    // Every course column is qualified with "a." and quoted by the connection's dialect, and the
    // list goes into every query this method builds.
    QStringList cols;
    for (const SheetCourse& c : m_courses)
        cols << QStringLiteral("a.") + d.quoteIdentifier(c.column);
    const QString list = cols.join(QStringLiteral(", "));
    // Without the all-courses choice the main query leaves out FailedNums, which matches
    // mainColumns leaving that column out.
    const QString tail = m_onlyEntered
                             ? QStringLiteral(", a.ZongHeCPScore, a.MingCiZongHeCP, a.SumScore, a.ZMingCi")
                             : QStringLiteral(", a.SumScore, a.ZMingCi, a.FailedNums, a.ZongHeCPScore, "
                                              "a.MingCiZongHeCP");
    const auto sql = [&](const QString& table, const QString& ending) {
        // The left join keeps a student missing from bs_Student on the sheet, with an empty name
        // and SN_NO. Rows are ordered by SN_NO, then StudentNO.
        return QStringLiteral("select a.KSNO, b.SN_NO, a.StudentNO, b.StudentName, ") + list + ending +
               QStringLiteral(" from ") + table +
               QStringLiteral(" a left outer join bs_Student b on a.StudentNO=b.StudentNO where a.KSNO=:KSNO "
                              "order by b.SN_NO, a.StudentNO");
    };
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(sql(kDetailTable, tail));
    adoMain->setParam(QStringLiteral("KSNO"), m_ksno);
    adoMain->open();

    // The column specs are set after the open because they depend on m_courses and the opened
    // fields.
    showMainColumns();
    const QVector<db::ColumnSpec> specs = mainColumns();
    const auto shown = [](DataGrid* g, const QString& field, bool on) {
        const int c = g->columnOfField(field);
        if (c >= 0) g->setColumnShown(c, on);
    };
    // the credit and grade-point pages: read-only, with the main grid's titles
    const QString zero =
        QStringLiteral(", 0 as SumScore, 0 as ZMingCi, a.FailedNums, a.ZongHeCPScore, a.MingCiZongHeCP");
    const auto openPage = [&](db::DataSet* ds, DataGrid* g, const QString& table, bool on) {
        ds->close();
        // An unchecked page is closed and stays closed; reopen in refresh skips it because it is
        // not open.
        if (!on) return;
        ds->clearParams();
        ds->setCommandText(sql(table, zero));
        ds->setParam(QStringLiteral("KSNO"), m_ksno);
        ds->open();
        // The copy of the specs makes every column read-only, course columns included, because
        // credits and grade points are only changed in the single-course module.
        QVector<db::ColumnSpec> ro = specs;
        for (db::ColumnSpec& s : ro)
            s.readOnly = true;
        g->setColumns(ro);
        shown(g, QStringLiteral("KSNO"), false);
        for (const char* f : {"ZongHeCPScore", "MingCiZongHeCP"})
            shown(g, QString::fromLatin1(f), false);
    };
    openPage(adoXueF, DBGridEh_XueF, kCreditTable, chkXueFen->isChecked());
    openPage(adoJiD, DBGridEh_JiD, kGradePointTable, chkJiDian->isChecked());
    applySort();
}

QVector<db::ColumnSpec> TfmCJ_ZHScore::mainColumns() const {
    QVector<db::ColumnSpec> specs;
    specs << column(QStringLiteral("KSNO"), QStringLiteral("流水号"))
          << column(QStringLiteral("SN_NO"), QStringLiteral("编号"))
          << column(QStringLiteral("StudentNO"), QStringLiteral("学号"))
          << column(QStringLiteral("StudentName"), QStringLiteral("姓名"), true, 60);
    // A course name 60 pixels wide gives a column of 76 pixels, while a 20-pixel name still gets
    // the 50-pixel minimum.
    for (const SheetCourse& c : m_courses) {
        // at least 50 pixels, and wide enough for the course name in the title
        const int width = std::max(50, DBGridEh_AllScore->fontMetrics().horizontalAdvance(c.courseName) + 16);
        // An audited course's column is read-only, and the wider of its plain and marked titles
        // sets the width.
        db::ColumnSpec s = column(c.column, c.courseName, c.audited, width);
        if (c.audited) {
            // as the single-course sheet shows it: audited scores are not changed
            s.title = c.courseName + QStringLiteral("(已审核)");
            s.titleColor = Qt::red;
            s.width = std::max(width, DBGridEh_AllScore->fontMetrics().horizontalAdvance(s.title) + 16);
        }
        s.display = specialDisplay;
        s.alignment = Qt::AlignRight | Qt::AlignVCenter;
        specs << s;
    }
    specs << column(QStringLiteral("SumScore"), QStringLiteral("总分"), true, 70)
          << column(QStringLiteral("ZMingCi"), QStringLiteral("名次"));
    // FailedNums is added only when the main query selects it, that is, when all courses are
    // shown.
    if (!m_onlyEntered) specs << column(QStringLiteral("FailedNums"), QStringLiteral("不及格门数"));
    // The evaluation score and its rank are the only editable columns outside the courses.
    specs << column(QStringLiteral("ZongHeCPScore"), QStringLiteral("综合测评分"), false)
          << column(QStringLiteral("MingCiZongHeCP"), QStringLiteral("综合测评名次"), false);
    return specs;
}

void TfmCJ_ZHScore::showMainColumns() {
    const QVector<db::ColumnSpec> specs = mainColumns();
    QStringList audited;
    for (const SheetCourse& c : m_courses)
        if (c.audited) audited << c.courseName;
    // The audited course names are joined with "、". The warning line is shown only when there is
    // at least one.
    lbCHKWarning->setText(QStringLiteral("(已审核成绩不能修改：%1)").arg(audited.join(QStringLiteral("、"))));
    lbCHKWarning->setVisible(!audited.isEmpty());
    DBGridEh_AllScore->setColumns(specs);
    QStringList typed{QStringLiteral("ZongHeCPScore")};
    for (const SheetCourse& c : m_courses)
        typed << c.column;
    typeScoresAsText(DBGridEh_AllScore, typed);
    const auto shown = [](DataGrid* g, const QString& field, bool on) {
        const int c = g->columnOfField(field);
        if (c >= 0) g->setColumnShown(c, on);
    };
    shown(DBGridEh_AllScore, QStringLiteral("KSNO"), false);
    // The student number follows 隐藏学号, and both evaluation columns follow 显示综合测评.
    shown(DBGridEh_AllScore, QStringLiteral("StudentNO"), !chkHideNo->isChecked());
    for (const char* f : {"ZongHeCPScore", "MingCiZongHeCP"})
        shown(DBGridEh_AllScore, QString::fromLatin1(f), chkZHCP->isChecked());
}

void TfmCJ_ZHScore::applySort() {
    // The sort is not changed while a row is being edited. When neither box is checked, the
    // existing sort is kept.
    if (!adoMain->isOpen() || adoMain->isEditing()) return;
    if (chkSortSum->isChecked())
        adoMain->setSort(QStringLiteral("SumScore desc"));
    else if (chkSortNo->isChecked())
        adoMain->setSort(QStringLiteral("StudentNO"));
}

void TfmCJ_ZHScore::refresh() {
    if (!adoMain->isOpen()) return;
    // the audit marks as they are now: a course audited meanwhile is greyed out
    if (!m_ksno.isEmpty() && loadCourses()) {
        openGrids();
    } else {
        adoMain->reopen();
        if (adoXueF->isOpen()) adoXueF->reopen();
        if (adoJiD->isOpen()) adoJiD->reopen();
        applySort();
    }
    btnSetBtnsClick();
}

void TfmCJ_ZHScore::back() {
    // typed scores, posted or still in the row being edited, are saved or dropped as the user says
    if (!settlePendingChanges()) return;
    // After the pending changes are settled, edit mode stays on only if the data set is still
    // editing or still holds changes.
    m_editing = adoMain->isEditing() || adoMain->hasPendingChanges();
    btnSetBtnsClick();
    showPage(0);
}

void TfmCJ_ZHScore::showAuditMarks(const QStringList& audited) {
    bool changed = false;
    // Audit marks are only added here, never removed. The columns are rebuilt only when at least
    // one course changed state.
    for (SheetCourse& c : m_courses)
        if (!c.audited && audited.contains(c.courseNo, Qt::CaseInsensitive)) {
            c.audited = true;
            changed = true;
        }
    if (changed) showMainColumns();
}

void TfmCJ_ZHScore::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    const bool open = adoMain->isOpen();
    // Changing means an open sheet in edit mode, editing a row or holding unsaved changes;
    // browsing is the open sheet otherwise. Most actions need browsing, so they wait until changes
    // are saved or cancelled.
    const bool changing = open && (m_editing || adoMain->isEditing() || adoMain->hasPendingChanges());
    const bool browsing = open && !changing;
    const TmyUserFlag& f = userFlag();
    const bool write = f.CanNew || f.CanEdit;
    btnEdit->setEnabled(browsing && write);
    btnSave->setEnabled(changing);
    btnCancel->setEnabled(changing);
    btnRefresh->setEnabled(browsing);
    btnExport->setEnabled(browsing && f.CanExport);
    btnPrint->setEnabled(browsing && f.CanPrint);
    btnProp->setEnabled(open && !m_ksno.isEmpty());
    for (QPushButton* b : {btnSumScore, btnMingCi, btnUpdateStudents, btnImport})
        b->setEnabled(browsing && write);
    // Evaluation ranking needs both the new and the edit right, where the other write buttons need
    // either one.
    btnZHCPMingCi->setEnabled(browsing && f.CanNew && f.CanEdit);
    btnDeleteStudent->setEnabled(browsing && f.CanDelete && !adoMain->isEmpty());
    btnUpdateCard->setEnabled(open && write && !adoMain->isEmpty());
    btnHeCheng->setEnabled(open && write && !adoMain->isEmpty());
    // The main grid accepts typing only in edit mode; the other two grids never do.
    DBGridEh_AllScore->setGridReadOnly(!m_editing);
    DBGridEh_XueF->setGridReadOnly(true);
    DBGridEh_JiD->setGridReadOnly(true);
}

void TfmCJ_ZHScore::btnEditClick() {
    if (!adoMain->isOpen()) return;
    m_editing = true;
    // An empty sheet still enters edit mode; only the row edit is skipped.
    if (!adoMain->isEmpty()) adoMain->edit();
    btnSetBtnsClick();
}

void TfmCJ_ZHScore::btnSaveClick() {
    // The flag is reset on both the normal and the exception path, so a failed save cannot leave
    // later saves stamping.
    m_stampSave = true;
    SaveTexts texts;
    texts.failurePrefix = QStringLiteral("数据保存出错！原因：\r");
    bool ok = false;
    try {
        ok = saveMain(texts);
    } catch (...) {
        m_stampSave = false;
        throw;
    }
    m_stampSave = false;
    // m_auditedNow is filled by writeCheck when the save was refused for a course audited in the
    // database.
    if (!m_auditedNow.isEmpty()) {
        // refused for a course audited after the sheet was opened: its column is read-only now
        showAuditMarks(m_auditedNow);
        m_auditedNow.clear();
    }
    // A save that failed and left changes keeps edit mode on, so the user can correct and save
    // again. A successful or empty save follows the data set's own state.
    if (ok || !adoMain->hasPendingChanges()) m_editing = adoMain->isEditing();
    btnSetBtnsClick();
}

void TfmCJ_ZHScore::btnCancelClick() {
    m_editing = false;
    TMBFM_BaseInfo::btnCancelClick();
    btnSetBtnsClick();
}

// Runs two updates for each course, and their order matters. The edit stamp goes only to a note
// that already has an input user, and the input stamp only to one that has none. If the input
// update ran first, it would fill Input_UserID and the edit update would then stamp the same note
// too.
void TfmCJ_ZHScore::writeStamps(db::Connection& conn, const QStringList& courses) const {
    if (courses.isEmpty()) return;
    const QString realName = ReadUserRealName(conn);
    const QDateTime now = QDateTime::currentDateTime();
    // the edit stamp for a course saved before, the input stamp for one saved now for the first time
    db::Command edit(conn,
                     QStringLiteral("Update ks_CJNote set Edit_UserID=:UserID, Edit_UserRealName=:RealName, "
                                    "Edit_DateTime=:Now Where KSNO=:KSNO and CourseNO=:CourseNO and "
                                    "(Input_UserID<>'' and Input_UserID is not Null)"));
    db::Command input(
        conn, QStringLiteral("Update ks_CJNote set Input_UserID=:UserID, Input_UserRealName=:RealName, "
                             "Input_DateTime=:Now Where KSNO=:KSNO and CourseNO=:CourseNO and "
                             "(Input_UserID='' or Input_UserID is Null)"));
    for (const QString& course : courses)
        for (db::Command* cmd : {&edit, &input}) {
            cmd->bind(QStringLiteral("UserID"), gUserID.trimmed());
            cmd->bind(QStringLiteral("RealName"), realName);
            cmd->bind(QStringLiteral("Now"), now);
            cmd->bind(QStringLiteral("KSNO"), m_ksno);
            cmd->bind(QStringLiteral("CourseNO"), course);
            cmd->exec();
        }
}

QStringList TfmCJ_ZHScore::changedColumns() const {
    // the course of every column, and whether a row changed it
    QVector<int> courseAt(adoMain->fieldCount(), -1);
    QVector<bool> changed(m_courses.size(), false);
    for (int k = 0; k < m_courses.size(); ++k) {
        const int col = adoMain->fieldIndex(m_courses[k].column);
        if (col >= 0 && courseAt[col] < 0) courseAt[col] = k;
    }
    for (int row = 0; row < adoMain->rowCount(); ++row) {
        const db::RowState state = adoMain->rowState(row);
        if (state == db::RowState::Unchanged) continue;
        // A row that is neither unchanged nor changed in place, such as an inserted or deleted
        // one, marks every course column as changed.
        if (state != db::RowState::Changed) {
            for (int col = 0; col < courseAt.size(); ++col)
                if (courseAt[col] >= 0) changed[courseAt[col]] = true;
            continue;
        }
        // a value not touched is the same score without reading it
        for (const int col : adoMain->differingColumns(row)) {
            const int k = courseAt[col];
            if (k < 0 || changed[k] || sameScore(adoMain->value(row, col), adoMain->originalValue(row, col)))
                continue;
            changed[k] = true;
        }
    }
    QStringList out;
    // The result follows the order of m_courses, not the order in which the changes were found.
    for (int k = 0; k < m_courses.size(); ++k) {
        const int col = adoMain->fieldIndex(m_courses[k].column);
        if (col >= 0 && changed[courseAt[col]]) out << m_courses[k].column;
    }
    return out;
}

QString TfmCJ_ZHScore::courseNameOf(const QString& courseNo) const {
    for (const SheetCourse& c : m_courses)
        if (c.courseNo.compare(courseNo, Qt::CaseInsensitive) == 0) return c.courseName;
    // An unknown code is returned as it is, so a refusal still names something.
    return courseNo;
}

// Works on the current row. Only values held as strings are parsed, so numbers and nulls stay
// untouched. A text parseScore rejects is left in place for the row checks to refuse.
void TfmCJ_ZHScore::normaliseScores(db::DataSet& ds) const {
    QStringList fields;
    for (const SheetCourse& c : m_courses)
        fields << c.column;
    fields << QStringLiteral("ZongHeCPScore");
    for (const QString& f : fields) {
        const int col = ds.fieldIndex(f);
        if (col < 0) continue;
        const QVariant v = ds.value(f);
        if (v.metaType().id() != QMetaType::QString) continue;
        const std::optional<QVariant> parsed = scores::parseScore(v.toString());
        if (parsed) ds.setValue(f, *parsed);
    }
}

void TfmCJ_ZHScore::sumScores() {
    if (!adoMain->isOpen() || m_courses.isEmpty()) return;
    // A row still being edited is posted first so its typed scores are summed.
    if (adoMain->isEditing()) adoMain->post();
    QVector<int> cols;
    for (const SheetCourse& c : m_courses)
        cols << adoMain->fieldIndex(c.column);
    const int sumCol = adoMain->fieldIndex(QStringLiteral("SumScore"));
    // Each row's sum adds countedValue of every course cell, then rounds to two decimals. For
    // example, 80 and 90.333 give 170.333, round(17033.3) = 17033, so the sum is 170.33. A row
    // whose stored sum is within 0.005 of that is skipped, and a null sum is always written.
    for (int row = 0; row < adoMain->rowCount(); ++row) {
        double sum = 0;
        for (int c : cols)
            if (c >= 0) sum += scores::countedValue(adoMain->value(row, c));
        sum = std::round(sum * 100.0) / 100.0;
        const QVariant old = adoMain->value(row, sumCol);
        if (!old.isNull() && std::abs(old.toDouble() - sum) < 0.005) continue;
        adoMain->setValue(row, sumCol, sum);
        adoMain->post();
    }
    // All the new sums go out in one save, which runs the row rules like any other save. The
    // completion message appears only when that save was neither refused nor failed.
    const core::Result r = maintenance().save();
    btnSetBtnsClick();
    if (r.outcome == core::Result::Outcome::Refused) {
        showRefusal(r.refusal);
        return;
    }
    if (r.outcome == core::Result::Outcome::Failed) {
        ErrMsg(QStringLiteral("数据保存出错！原因：\r") + r.error);
        return;
    }
    adoMain->first();
    MsgBox(QStringLiteral("总分计算完毕！"), QStringLiteral("总分计算"));
}

// Ranks the values as the database holds them, not as the grid shows them, so unsaved typing or
// sums that were never calculated are ranked as stored. The final message reminds the user of
// this. Only database errors are caught; they are shown and leave the ranks unwritten.
void TfmCJ_ZHScore::rank(bool evaluation) {
    if (m_ksno.isEmpty()) return;
    db::Connection& conn = *connection();
    const QString valueField = evaluation ? QStringLiteral("ZongHeCPScore") : QStringLiteral("SumScore");
    const QString rankField = evaluation ? QStringLiteral("MingCiZongHeCP") : QStringLiteral("ZMingCi");
    // Competition is the starting value, so the style name in the message has a value even if
    // reading the sheet row throws.
    scores::RankStyle style = scores::RankStyle::Competition;
    try {
        style = scores::rankStyleOf(
            RowValue(SheetRow(conn, m_ksno), QStringLiteral("MingCiStyle")).toString().trimmed());
        QStringList students;
        QVector<std::optional<double>> values;
        db::Command read(
            conn, QStringLiteral("select StudentNO, %1 from ks_CJDetail where KSNO=:KSNO").arg(valueField));
        read.bind(QStringLiteral("KSNO"), m_ksno);
        read.exec();
        while (read.next()) {
            students << read.value(0).toString();
            const QVariant v = read.value(1);
            // A null score is passed on as an empty optional, so scores::ranks decides the rank of
            // a student with no score.
            values << (v.isNull() ? std::optional<double>() : std::optional<double>(v.toDouble()));
        }
        const QVector<int> ranks = scores::ranks(values, style);
        // All the rank updates are committed together, so an error part way leaves the ranks as
        // they were.
        db::Transaction tx(conn);
        db::Command write(
            conn, QStringLiteral("update ks_CJDetail set %1=:Rank where KSNO=:KSNO and StudentNO=:StudentNO")
                      .arg(rankField));
        for (int i = 0; i < students.size(); ++i) {
            write.bind(QStringLiteral("Rank"), ranks[i]);
            write.bind(QStringLiteral("KSNO"), m_ksno);
            write.bind(QStringLiteral("StudentNO"), students[i]);
            write.exec();
        }
        tx.commit();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("排列名次时出错！原因:\r") + e.text());
        return;
    }
    refresh();
    const QString styleName = style == scores::RankStyle::Dense ? QStringLiteral("风格2：连续排名法")
                                                                : QStringLiteral("风格1：跳跃排名法");
    MsgBox((evaluation ? QStringLiteral("恭喜！[综合测评成绩]排名已成功完成！\r当前采用的排名风格是：")
                       : QStringLiteral("恭喜！成绩排名已成功完成！\r当前采用的排名风格是：")) +
               styleName + QStringLiteral("\r\r") +
               QStringLiteral("如果您要改变排名风格，请点[属性]按钮后进行设置。") + QStringLiteral("\r") +
               QStringLiteral("如果排名不正确，请确定您是否已先点了[计算总分]按钮。"),
           QStringLiteral("排名次"));
}

void TfmCJ_ZHScore::updateStudents() {
    if (m_ksno.isEmpty()) return;
    db::Connection& conn = *connection();
    try {
        db::Transaction tx(conn);
        AddNewStudents(conn, classNo(), m_ksno, kDetailTable);
        // the credit and grade-point tables are kept only for sheets that use them
        for (const QString& t : {kCreditTable, kGradePointTable}) {
            db::Command used(conn, QStringLiteral("select count(*) from %1 where KSNO=:KSNO").arg(t));
            used.bind(QStringLiteral("KSNO"), m_ksno);
            if (used.scalar().toInt() > 0) AddNewStudents(conn, classNo(), m_ksno, t);
        }
        tx.commit();
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
        return;
    }
    refresh();
    MsgBox(
        QStringLiteral(
            "当前成绩表( [原始成绩表]、[学分表]、[绩点表])中之学生信息已更新！\r不需采用学分或绩点管理的用户"
            "无需担心[学分表]、[绩点表]数据是否正确，因为这两个表无相关数据时系统不会处理！"),
        QStringLiteral("更新"));
}

void TfmCJ_ZHScore::deleteStudent() {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    // Any audited course blocks deletion, because the deletion removes the student's scores in
    // every course of the sheet.
    for (const SheetCourse& c : m_courses)
        if (c.audited) {
            MsgBox(QStringLiteral("本次考试有已审核的课程[%1]，不能删除学生！").arg(c.courseName));
            return;
        }
    if (!Ask(QStringLiteral("删除此学生后，与本次流水号相同的其它科目成绩也会被删除，确认删除吗？"))) return;
    // The position is remembered so that, after the refresh, the cursor returns to the same place.
    // If that place is now past the end, it moves to the last row.
    const int row = adoMain->recNo();
    const QString student = adoMain->value(QStringLiteral("StudentNO")).toString();
    try {
        if (const core::Refusal r = deleteStudentScores(*connection(), m_ksno, student)) {
            MsgBox(r.text);
            return;
        }
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("删除失败！原因：\r") + e.text());
        return;
    }
    refresh();
    if (adoMain->rowCount() > 0) adoMain->setRecNo(std::min(row, adoMain->rowCount() - 1));
}

void TfmCJ_ZHScore::openImportPicker() {
    if (m_ksno.isEmpty()) return;
    // The picker is created and placed once, and later calls only show it again. The pointing
    // cursor signals that a click on a grid column sends that column to the picker, and it is
    // reset when the picker is destroyed.
    if (!m_picker) {
        HostScreen* host = moduleHost();
        m_picker = new TfmCJ_GetKCInfo(this, connection(), m_ksno, host ? host->mainWindow : nullptr);
        // beside the sheet, over its upper right corner
        const QPoint corner = mapToGlobal(QPoint(std::max(0, width() - 420), 120));
        m_picker->move(corner);
    }
    m_picker->edtKSNO->setText(m_ksno);
    showInFront(m_picker);
    DBGridEh_AllScore->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_picker, &QObject::destroyed, this, [this] { DBGridEh_AllScore->viewport()->unsetCursor(); });
}

void TfmCJ_ZHScore::btnExportClick() {
    setFocus();
    if (!adoMain->isOpen()) return;
    // For class "0801" the exported name is "0801班_综合成绩".
    ExportGrid(DBGridEh_AllScore, classNo() + QStringLiteral("班_综合成绩"), true, true);
}

void TfmCJ_ZHScore::btnPropClick() {
    if (m_ksno.isEmpty()) return;
    // The sheet's properties, including the rank style that rank reads from MingCiStyle, are
    // edited in this dialog.
    TfmKS_PropSet dlg(*connection(), m_ksno, this);
    dlg.exec();
}

bool TfmCJ_ZHScore::eventFilter(QObject* watched, QEvent* event) {
    // A double click on the report box hides it and is consumed.
    if (watched == edtReport->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        edtReport->hide();
        return true;
    }
    // In an editable grid, a single printable key typed into an audited course column is swallowed
    // with the audit message. Navigation and other keys pass through to the base filter.
    if (watched == DBGridEh_AllScore && event->type() == QEvent::KeyPress &&
        !DBGridEh_AllScore->isGridReadOnly()) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        const QModelIndex cur = DBGridEh_AllScore->currentIndex();
        if (cur.isValid() && text.size() == 1 && text[0].isPrint()) {
            const QString field = DBGridEh_AllScore->columnField(cur.column());
            for (const SheetCourse& c : m_courses)
                if (c.audited && c.column.compare(field, Qt::CaseInsensitive) == 0) {
                    MsgBox(scores::auditedText(c.courseName));
                    return true;
                }
        }
    }
    return TMBFMScore::eventFilter(watched, event);
}

void TfmCJ_ZHScore::updateCard() {
    if (m_ksno.isEmpty() || !adoMain->isOpen()) return;
    db::Connection& conn = *connection();
    const QVariantMap sheet = SheetRow(conn, m_ksno);
    // The sheet row's own year and term are used, and the window's choice is used only when they
    // are null.
    const QVariant year = RowValue(sheet, QStringLiteral("TheYear"));
    const QVariant term = RowValue(sheet, QStringLiteral("TheTerm"));
    const CardTerm target = cardTermOf(conn, classNo(), year.isNull() ? theYear() : year.toInt(),
                                       term.isNull() ? QVariant(theTerm()) : term);
    if (!target.refusal.isEmpty()) {
        MsgBox(target.refusal);
        return;
    }
    if (!Ask(cardQuestion(classNo(), target))) return;
    // The row being edited is posted first so its values are among the rows sent to the card. Each
    // line transferToCard reports is appended to the report box.
    if (adoMain->isEditing()) adoMain->post();
    edtReport->setMaximumHeight(200);
    edtReport->show();
    edtReport->clear();
    transferToCard(conn, target, cardRowsOf(*adoMain),
                   [this](const QString& line) { edtReport->appendPlainText(line); });
    if (!adoMain->isEmpty()) adoMain->first();
}

void TfmCJ_ZHScore::mergeCourses() {
    if (m_ksno.isEmpty() || !adoMain->isOpen()) return;
    // Merging writes into adoMain, so the sheet must already be in edit mode or hold changes. The
    // audit flags go with each course so the dialog can tell which columns are audited.
    if (!m_editing && !adoMain->isEditing() && !adoMain->hasPendingChanges()) {
        MsgBox(QStringLiteral("请先点[修改]按钮，使记录集进入修改状态！"));
        return;
    }
    QVector<MergeTarget> courses;
    for (const SheetCourse& c : m_courses)
        courses << MergeTarget{c.courseNo, c.courseName, c.column, c.audited};
    TfmCJ_HeCheng_More dlg(*connection(), *adoMain, sheetKey(), courses, this);
    dlg.exec();
    // The dialog changes adoMain's values directly, so the grid is repainted and the buttons are
    // updated for the pending changes.
    DBGridEh_AllScore->viewport()->update();
    btnSetBtnsClick();
}

namespace {

QString settingsFile() {
    // The user paths are set on first use, so both the prints and the settings dialog use the same
    // file.
    if (gMyConfigFile.isEmpty()) InitUserPaths();
    return gMyConfigFile;
}

} // namespace

void TfmCJ_ZHScore::btnPrintClick() {
    // A plain click on the print button gives style 1; the menu offers the other prints.
    printStyle1();
}

ZHReportInfo TfmCJ_ZHScore::reportInfo() const {
    ZHReportInfo info;
    // Fills the titles shared by every print from the window's current class, term and exam
    // choices.
    info.schoolName = GetSchoolName();
    info.classNo = classNo();
    info.className = lbClassName->text().trimmed();
    info.termText = QStringLiteral("%1学年第%2学期").arg(theYear()).arg(theTerm());
    info.examName = examName().trimmed();
    return info;
}

// Reads the saved rows with a separate data set over the grid's own query, so unsaved typing is
// not printed and the grid's position and sort stay untouched. The layout settings are read from
// the file on each print.
void TfmCJ_ZHScore::printStyle1() {
    if (m_ksno.isEmpty() || !adoMain->isOpen()) return;
    try {
        // the saved rows of the sheet, in the grid's query order
        db::DataSet rows(connection());
        rows.setCommandText(adoMain->commandText());
        rows.setParam(QStringLiteral("KSNO"), m_ksno);
        rows.open();
        QVector<ZHCourseColumn> columns;
        for (const SheetCourse& c : m_courses)
            columns << ZHCourseColumn{c.courseName, c.column};
        const report::Document doc = buildZHScoreReport(
            reportInfo(), columns, report::DataSetRecordSource(rows), readZHPrintSettings(settingsFile()));
        showScoreReport(doc, this);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("打印时出错!原因:") + core::errorTextOf(e));
    }
}

void TfmCJ_ZHScore::printStyle2() {
    if (!adoMain->isOpen()) return;
    // Style 2 prints the grid as it is shown, columns and widths included, rather than requerying.
    const GridTable table = DBGridEh_AllScore->snapshot();
    const ZHReportInfo info = reportInfo();
    report::GridPrintOptions o;
    o.title = info.className + QStringLiteral(" 成绩汇总表");
    o.headerLines = {info.schoolName, o.title, QStringLiteral("(") + info.termText + QStringLiteral(")")};
    // the student's number and name start every page to the right
    for (int i = 0; i < table.fields.size(); ++i)
        if (table.fields[i].compare(QLatin1String("StudentName"), Qt::CaseInsensitive) == 0)
            o.repeatColumns = i + 1;
    // A zero width counts as the default width. When the total in millimetres exceeds the
    // printable width of A4 portrait, the page turns to landscape.
    double widthMm = 0;
    for (int w : table.widths)
        widthMm += (w > 0 ? w : o.defaultWidthPx) * o.mmPerPixel;
    const QRectF portrait = report::PageSetup::a4().printableRectMm();
    if (widthMm > portrait.width()) o.orientation = QPageLayout::Landscape;
    showScoreReport(report::buildGridPrint(table, o), this);
    DBGridEh_AllScore->setFrozenColumns(1);
}

// Like style 1, this reads the saved rows. evaluation picks the evaluation list instead of the
// study totals.
void TfmCJ_ZHScore::printTotals(bool evaluation) {
    if (m_ksno.isEmpty() || !adoMain->isOpen()) return;
    try {
        db::DataSet rows(connection());
        rows.setCommandText(adoMain->commandText());
        rows.setParam(QStringLiteral("KSNO"), m_ksno);
        rows.open();
        const report::Document doc = buildZHSumReport(reportInfo(), report::DataSetRecordSource(rows),
                                                      evaluation, readZHPrintSettings(settingsFile()));
        showScoreReport(doc, this);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("打印时出错!原因:") + core::errorTextOf(e));
    }
}

void TfmCJ_ZHScore::printSettings() {
    // The dialog writes the same file that printStyle1 and printTotals read, so a saved change
    // applies to the next print.
    TfmKS_ZHScorePRTSet dlg(settingsFile(), this);
    dlg.exec();
}

} // namespace tavu::ovelti
