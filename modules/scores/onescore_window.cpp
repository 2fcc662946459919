/*
 * The window for entering the scores of one course on one sheet. It has three pages: a condition
 * page where class, term, exam type and course are chosen; a sheet page with a grid over
 * ks_CJDetail, joined to the student, credit and grade-point tables; and a statistics page.
 * Control runs from btnInitSetClick to btnFilterClick, then loadCourses, then btnYesClick (which
 * runs confirmCourse), then showCourse. showCourse re-reads the course settings, sets the row
 * rights, reopens the grid and fills the header, and saving, refreshing, deleting and every sheet
 * tool run it again. Shared state in m_course, m_levels, m_courseOpen, m_withCredits and
 * m_withPoints decides which buttons btnSetBtnsClick enables. The score is the fifth field (index
 * 4) of adoMain throughout.
 */
#include "modules/scores/onescore_window.h"

#include "modules/scores/onescore_tools.h"

#include "common/core/scorerules.h"
#include "common/core/tabledesc.h"
#include "common/dbfuncs.h"
#include "common/grid/datagrid.h"
#include "common/help.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "modules/scores/codecombo.h"
#include "modules/scores/externalcj_launch.h"
#include "modules/scores/hecheng_dialog.h"
#include "modules/scores/keysounds.h"
#include "modules/scores/newonescoreset_dialog.h"
#include "modules/scores/ovelti_windows.h"
#include "modules/scores/scorecells.h"
#include "modules/scores/scorestyle_dialog.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace sc = core::scores;

namespace {

const QString kUndoFile = QStringLiteral("OneScore.Dat");

// Creates a named side-panel button and appends it to the given layout, in the order of the calls.
QPushButton* sideButton(QWidget* parent, QVBoxLayout* layout, const char* name, const QString& text,
                        bool later = false) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    if (later) {
        // waits for the tools of the course's statistics, grading, merging
        b->setEnabled(false);
        b->setProperty("later", true);
    }
    return b;
}

db::ColumnSpec column(const QString& field, const QString& title, bool readOnly) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = readOnly;
    return c;
}

// Builds one audit line of the header: the trimmed user id, the name in brackets, then the time. A
// QDateTime is formatted with seconds, and any other value is shown as its string. A blank id
// gives an empty text, so the name and time are left out too.
QString userText(const QVariant& id, const QVariant& name, const QVariant& at) {
    const QString u = id.toString().trimmed();
    if (u.isEmpty()) return QString();
    QString when = at.toString();
    if (at.metaType().id() == QMetaType::QDateTime)
        when = at.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return u + QLatin1Char('[') + name.toString().trimmed() + QStringLiteral("]，") + when;
}

} // namespace

// Builds all three pages and wires every side button through guarded, so an exception thrown by a
// handler goes to guarded. m_detailTable is set before useTable registers the table's maintenance
// with the undo file and the single-course rules.
TfmCJ_OneScore::TfmCJ_OneScore(QWidget* parent)
    : TMBFMScore(QString::fromLatin1(kWindowKey), QStringLiteral("单科成绩"), parent) {
    // --- the course on the condition page
    chkAll->show();
    chkOnly->show();
    auto* course = new QGroupBox(QStringLiteral("第三步：选择科目"), Tab1);
    course->setObjectName(QStringLiteral("gbCourse"));
    auto* cg = new QGridLayout(course);
    edtCourseNO = new QComboBox(course);
    edtCourseNO->setObjectName(QStringLiteral("edtCourseNO"));
    edtCourseNO->setMinimumWidth(90);
    // The course combo stays disabled until loadCourses has filled it.
    edtCourseNO->setEnabled(false);
    lbCourseName = new QLabel(course);
    lbCourseName->setObjectName(QStringLiteral("lbCourseName"));
    auto* courseLabel = new QLabel(QStringLiteral("科目(&M)："), course);
    courseLabel->setBuddy(edtCourseNO);
    cg->addWidget(courseLabel, 0, 0);
    cg->addWidget(edtCourseNO, 0, 1);
    cg->addWidget(lbCourseName, 0, 2);
    chkXueFen = new QCheckBox(QStringLiteral("显示学分"), course);
    chkXueFen->setObjectName(QStringLiteral("chkXueFen"));
    chkJiDian = new QCheckBox(QStringLiteral("显示绩点 "), course);
    chkJiDian->setObjectName(QStringLiteral("chkJiDian"));
    cg->addWidget(chkXueFen, 1, 1);
    cg->addWidget(chkJiDian, 1, 2);
    conditionExtras->addWidget(course);

    // --- the sheet page: header, grid and legend, side panel
    auto* body = new QHBoxLayout;
    sheetLayout->addLayout(body, 1);
    auto* main = new QVBoxLayout;
    body->addLayout(main, 1);
    auto* header = new QGridLayout;
    header->setContentsMargins(6, 4, 6, 4);
    header->setColumnStretch(6, 1);
    const auto headLabel = [this](const char* name) {
        auto* l = new QLabel(Tab2);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lbCourse = headLabel("lbCourse");
    lbClass = headLabel("lbClass");
    lbExam = headLabel("lbExam");
    lbYearTerm = headLabel("lbYearTerm");
    lbKHFS = headLabel("lbKHFS");
    edtKSNO = new QLineEdit(Tab2);
    edtKSNO->setObjectName(QStringLiteral("edtKSNO"));
    edtKSNO->setReadOnly(true);
    edtKSNO->setMaximumWidth(180);
    edtScoreColName = new QLineEdit(Tab2);
    edtScoreColName->setObjectName(QStringLiteral("edtScoreColName"));
    edtScoreColName->setReadOnly(true);
    edtScoreColName->hide();
    header->addWidget(new QLabel(QStringLiteral("科目："), Tab2), 0, 0);
    header->addWidget(lbCourse, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("班级："), Tab2), 0, 2);
    header->addWidget(lbClass, 0, 3);
    header->addWidget(new QLabel(QStringLiteral("考试："), Tab2), 1, 0);
    header->addWidget(lbExam, 1, 1);
    header->addWidget(lbYearTerm, 1, 2);
    header->addWidget(lbKHFS, 1, 3);
    auto* ksnoLabel = new QLabel(QStringLiteral("考试流水号："), Tab2);
    ksnoLabel->setBuddy(edtKSNO);
    header->addWidget(ksnoLabel, 0, 4);
    header->addWidget(edtKSNO, 0, 5);
    auto* audit = new QHBoxLayout;
    audit->addWidget(new QLabel(QStringLiteral("已审核否："), Tab2));
    chkCHK_Yes = new QCheckBox(QStringLiteral("是"), Tab2);
    chkCHK_Yes->setObjectName(QStringLiteral("chkCHK_Yes"));
    chkCHK_No = new QCheckBox(QStringLiteral("否"), Tab2);
    chkCHK_No->setObjectName(QStringLiteral("chkCHK_No"));
    // The two audit boxes only display the state, since they take neither mouse clicks nor focus.
    // showAuditState sets them.
    for (QCheckBox* c : {chkCHK_Yes, chkCHK_No}) {
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
        audit->addWidget(c);
    }
    lbCHKWarning = new QLabel(QStringLiteral("(已审核成绩不能修改)"), Tab2);
    lbCHKWarning->setObjectName(QStringLiteral("lbCHKWarning"));
    lbCHKWarning->setStyleSheet(QStringLiteral("color: red"));
    lbCHKWarning->hide();
    audit->addWidget(lbCHKWarning);
    audit->addStretch();
    header->addLayout(audit, 1, 4, 1, 2);
    lbInputUser = headLabel("lbInputUser");
    lbEditUser = headLabel("lbEditUser");
    lbCHKUser = headLabel("lbCHKUser");
    header->addWidget(lbInputUser, 2, 0, 1, 2);
    header->addWidget(lbEditUser, 2, 2, 1, 2);
    header->addWidget(lbCHKUser, 2, 4, 1, 2);
    main->addLayout(header);

    DBGridEhOneKC = new DataGrid(Tab2);
    DBGridEhOneKC->setObjectName(QStringLiteral("DBGridEhOneKC"));
    // from the grid Tab reaches the toolbar (修改, 保存) before the side panel
    walkAfter(PnToolBar, DBGridEhOneKC->objectName());
    DBGridEhOneKC->setAccessibleName(QStringLiteral("单科成绩"));
    // The grid gets its dataset with no columns here. initGridTitle sets the columns once a course
    // is open.
    DBGridEhOneKC->setDataSet(adoMain, {});
    main->addWidget(DBGridEhOneKC, 1);
    lbLegend = new QLabel(sc::specialLegend(), Tab2);
    lbLegend->setObjectName(QStringLiteral("lbLegend"));
    main->addWidget(lbLegend);

    auto* side = new QVBoxLayout;
    body->addLayout(side, 0);
    btnImport = sideButton(Tab2, side, "btnImport", QStringLiteral("成绩导入..."));
    btnImport->setToolTip(QStringLiteral("从Excel中导入成绩"));
    btnUpdateStudents = sideButton(Tab2, side, "btnUpdateStudents", QStringLiteral("更新学生名单"));
    btnSwitch = sideButton(Tab2, side, "btnSwitch", QStringLiteral("分数/等级切换"));
    btnScoreStyle = sideButton(Tab2, side, "btnScoreStyle", QStringLiteral("分制/及格线/学分..."));
    btnRefresh = sideButton(Tab2, side, "btnRefresh", QStringLiteral("刷新"));
    btnPrior = sideButton(Tab2, side, "btnPrior", QStringLiteral("上一步(&Z)"));
    btnTJ = sideButton(Tab2, side, "btnTJ", QStringLiteral("成绩统计>>"));
    btnXueFen = sideButton(Tab2, side, "btnXueFen", QStringLiteral("计算学分"));
    btnJiDian = sideButton(Tab2, side, "btnJiDian", QStringLiteral("计算绩点"));
    btnMingCi = sideButton(Tab2, side, "btnMingCi", QStringLiteral("排名(&M)"));
    btnHeCheng = sideButton(Tab2, side, "btnHeCheng", QStringLiteral("成绩合成..."));
    btnDelStudent = sideButton(Tab2, side, "btnDelStudent", QStringLiteral("删除当前学生"));
    radSortNo = new QRadioButton(QStringLiteral("按学号排序"), Tab2);
    radSortNo->setObjectName(QStringLiteral("radSortNo"));
    radSortNo->setChecked(true);
    radSortScore = new QRadioButton(QStringLiteral("按分数排序"), Tab2);
    radSortScore->setObjectName(QStringLiteral("radSortScore"));
    side->addWidget(radSortNo);
    side->addWidget(radSortScore);
    chkVoice = new QCheckBox(QStringLiteral("语音报分"), Tab2);
    chkVoice->setObjectName(QStringLiteral("chkVoice"));
    side->addWidget(chkVoice);
    chkPrintMingCi = new QCheckBox(QStringLiteral("打印名次"), Tab2);
    chkPrintMingCi->setObjectName(QStringLiteral("chkPrintMingCi"));
    chkPrintMingCi->setChecked(true);
    side->addWidget(chkPrintMingCi);
    Gauge1 = new QProgressBar(Tab2);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // A range of 0..1 at 0 shows an empty bar until showProgress sets the real range.
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    Gauge1->setMaximumWidth(120);
    side->addWidget(Gauge1);
    side->addStretch();

    btnPrint->show();

    // --- the statistics page: the rows are the window's own, never written anywhere
    {
        db::ColumnSpec item = column(QStringLiteral("ItemName"), QStringLiteral("统计项目"), true);
        item.width = 120;
        db::ColumnSpec num = column(QStringLiteral("Num"), QStringLiteral("统计值"), true);
        num.alignment = Qt::AlignRight | Qt::AlignVCenter;
        num.width = 90;
        // Counts and marks are shown with up to 15 significant digits. For example, 40 shows as
        // "40" and 83.67 as "83.67".
        num.display = [](const QVariant& v) -> QVariant {
            return v.isNull() ? QVariant() : QVariant(QString::number(v.toDouble(), 'g', 15));
        };
        db::ColumnSpec percent = column(QStringLiteral("PercentNum"), QStringLiteral("百分比"), true);
        percent.alignment = Qt::AlignRight | Qt::AlignVCenter;
        percent.width = 90;
        // Percentages are rounded half up to two decimals and given a sign. For example, 20 shows
        // as "20.00%" and 2.675 as "2.68%".
        percent.display = [](const QVariant& v) -> QVariant {
            return v.isNull()
                       ? QVariant()
                       : QVariant(QString::number(RoundHalfUp(2, v.toDouble()), 'f', 2) + QLatin1Char('%'));
        };
        DBGridEhTJ->setDataSet(adoTJ, {item, num, percent});
        auto* tjButtons = new QHBoxLayout;
        btnTJExport = new QPushButton(QStringLiteral("导出..."), Tab3);
        btnTJExport->setObjectName(QStringLiteral("btnTJExport"));
        btnTJBack = new QPushButton(QStringLiteral("返回成绩单"), Tab3);
        btnTJBack->setObjectName(QStringLiteral("btnTJBack"));
        btnTJClose = new QPushButton(QStringLiteral("关闭"), Tab3);
        btnTJClose->setObjectName(QStringLiteral("btnTJClose"));
        tjButtons->addStretch();
        tjButtons->addWidget(btnTJExport);
        tjButtons->addWidget(btnTJBack);
        tjButtons->addWidget(btnTJClose);
        // The button row is added only when Tab3's layout is a QVBoxLayout.
        if (auto* t3 = qobject_cast<QVBoxLayout*>(Tab3->layout())) t3->addLayout(tjButtons);
        connect(btnTJExport, &QPushButton::clicked, this, [this] {
            guarded([this] {
                if (adoTJ->isOpen()) ExportGrid(DBGridEhTJ, QStringLiteral("单科成绩统计"), true, true);
            });
        });
        connect(btnTJBack, &QPushButton::clicked, this, [this] {
            guarded([this] {
                // Going back to the sheet page recomputes the buttons for that page.
                showPage(1);
                btnSetBtns->click();
            });
        });
        connect(btnTJClose, &QPushButton::clicked, this, [this] { close(); });
    }

    // Connects a button so that every click runs the member function inside guarded.
    const auto on = [this](QAbstractButton* b, void (TfmCJ_OneScore::*fn)()) {
        connect(b, &QAbstractButton::clicked, this, [this, fn] { guarded([this, fn] { (this->*fn)(); }); });
    };
    on(btnImport, &TfmCJ_OneScore::importScores);
    on(btnUpdateStudents, &TfmCJ_OneScore::updateStudents);
    on(btnSwitch, &TfmCJ_OneScore::toggleLevels);
    on(btnRefresh, &TfmCJ_OneScore::refresh);
    on(btnPrior, &TfmCJ_OneScore::back);
    on(btnDelStudent, &TfmCJ_OneScore::deleteStudent);
    on(btnTJ, &TfmCJ_OneScore::statistics);
    on(btnMingCi, &TfmCJ_OneScore::rank);
    on(btnXueFen, &TfmCJ_OneScore::credits);
    on(btnJiDian, &TfmCJ_OneScore::gradePoints);
    on(btnScoreStyle, &TfmCJ_OneScore::editScoreStyle);
    on(btnHeCheng, &TfmCJ_OneScore::mergeCourse);
    // Switching the sort fires toggled on both radio buttons. Only the one that becomes ticked
    // sorts, so applySort runs once per switch.
    connect(radSortNo, &QRadioButton::toggled, this, [this](bool ticked) {
        if (ticked) guarded([this] { applySort(); });
    });
    connect(radSortScore, &QRadioButton::toggled, this, [this](bool ticked) {
        if (ticked) guarded([this] { applySort(); });
    });
    connect(edtCourseNO, &QComboBox::currentIndexChanged, this,
            [this] { lbCourseName->setText(chosenName(edtCourseNO)); });

    // the digits typed into the open course's score column are spoken while "语音报分" is ticked
    new ScoreKeySounds(DBGridEhOneKC, chkVoice, [this](const QString& field) {
        // Sounds are limited to the fifth field of adoMain, the open course's score, while the
        // sheet is open and not audited.
        return !m_course.audited && adoMain->isOpen() && field == adoMain->fieldName(4);
    });
    // shown while a confirm writes the sheet
    lbWait = new QLabel(QStringLiteral("正在重新组合数据和汇总,请稍候......"), Tab1);
    lbWait->setObjectName(QStringLiteral("lbWait"));
    lbWait->setStyleSheet(QStringLiteral("color: blue"));
    lbWait->hide();
    conditionExtras->addWidget(lbWait);

    // Created without a connection. btnInitSetClick gives it one before opening it.
    adoClass = new db::DataSet(nullptr, this);
    adoClass->setObjectName(QStringLiteral("adoClass"));

    m_detailTable = core::table(kDetailTable);
    core::Maintenance& m = useTable(m_detailTable, kUndoFile);
    applyOneScoreRules(m, m_course, m_userId);
}

// Refuses to start without the right to create records, by throwing InitRefused. `step` names the
// last stage reached, so a failure message tells where the start stopped. On failure the buttons
// are not recomputed.
void TfmCJ_OneScore::btnInitSetClick() {
    initRights(QString::fromLatin1(kWindowKey), QString::fromLatin1(kRightsCode));
    if (!userFlag().CanNew) {
        ErrMsg(QStringLiteral("在当前模块中您没有足够执行权限！"));
        throw InitRefused();
    }
    m_userId = gUserID;
    // the step reached is named when the start fails
    QString step = QStringLiteral("打开考试类型表");
    try {
        TMBFMScore::btnInitSetClick();
        step = QStringLiteral("打开班级信息表");
        adoClass->close();
        adoClass->setConnection(connection());
        adoClass->setCommandText(QStringLiteral("select * from bs_Class order by DepartNO, ClassNO"));
        adoClass->open();
        step = QStringLiteral("打开班级排课表");
        // no class is chosen yet: the plan's columns without rows until the filter picks one
        adoClassCourse->close();
        adoClassCourse->clearParams();
        adoClassCourse->setCommandText(QStringLiteral(
            "Select A.ClassNO, A.TheYear, A.TheTerm, A.KHFS_ID, A.CourseNO, A.XueFen, C.CourseName "
            "from bs_ClassCourse A, bs_Course C where A.CourseNO = C.CourseNO and A.ClassNO = :ClassNO"));
        // An empty class number matches no plan row, so the dataset opens with its columns and no
        // rows.
        adoClassCourse->setParam(QStringLiteral("ClassNO"), QString());
        adoClassCourse->open();
        step = QStringLiteral("定位Page1.ActivePage");
        showPage(0);
        // the grid's columns: 学号, 姓名, then the score, credit and grade-point columns
        step = QStringLiteral("设置FieldIndex1");
        // These are insert positions into the list {学号, 姓名, 名次, 修改标志}. Inserting the score at 2,
        // the credit at 3 and the grade point at 4 gives 学号, 姓名, 分数, 学分, 绩点, 名次, 修改标志.
        m_fieldIndex[0] = 2;
        step = QStringLiteral("设置FieldIndex2");
        m_fieldIndex[1] = 3;
        step = QStringLiteral("设置FieldIndex3");
        m_fieldIndex[2] = 4;
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("初始化数据时失败！断点跟踪信息:") + step + QStringLiteral("\n其它原因:\n") +
               core::errorTextOf(e));
        return;
    }
    btnSetBtns->click();
}

QString TfmCJ_OneScore::courseNo() const {
    return chosenCode(edtCourseNO);
}

// Matches the code against each item's data, trimmed on both sides and ignoring case. A match sets
// the index, which updates the name label through the currentIndexChanged connection. It returns
// false and leaves the choice as it was when no item matches.
bool TfmCJ_OneScore::chooseCourse(const QString& code) {
    for (int i = 0; i < edtCourseNO->count(); ++i)
        if (edtCourseNO->itemData(i).toString().trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0) {
            edtCourseNO->setCurrentIndex(i);
            return true;
        }
    return false;
}

// The course list is loaded only after the base filter has accepted the condition.
bool TfmCJ_OneScore::btnFilterClick() {
    if (!TMBFMScore::btnFilterClick()) return false;
    loadCourses();
    return true;
}

// When "all" is ticked, or "only" is not, the courses come from the class plan for the year and
// term. Otherwise they come only from existing ks_CJNote rows of the chosen exam type. If the
// query fails, the combo keeps its former items and stays as it was.
void TfmCJ_OneScore::loadCourses() {
    QString sql;
    if (chkAll->isChecked() || !chkOnly->isChecked()) {
        sql = QStringLiteral(
            "Select A.ClassNO, A.TheYear, A.TheTerm, A.KHFS_ID, A.CourseNO, A.XueFen, C.CourseName "
            "from bs_ClassCourse A, bs_Course C where A.CourseNO = C.CourseNO "
            "and A.ClassNO = :ClassNO and A.TheYear = :TheYear and A.TheTerm = :TheTerm "
            "order by A.CourseNO");
    } else {
        sql = QStringLiteral("Select A.ClassNO, A.TheYear, A.TheTerm, A.CourseNO, A.XueFen, C.CourseName "
                             "from ks_CJNote A, bs_Course C where A.CourseNO = C.CourseNO "
                             "and A.ClassNO = :ClassNO and A.TheYear = :TheYear and A.TheTerm = :TheTerm "
                             "and A.ExamTypeNO = :ExamTypeNO order by A.CourseNO");
    }
    try {
        adoClassCourse->close();
        adoClassCourse->clearParams();
        adoClassCourse->setCommandText(sql);
        adoClassCourse->setParam(QStringLiteral("ClassNO"), classNo());
        adoClassCourse->setParam(QStringLiteral("TheYear"), theYear());
        adoClassCourse->setParam(QStringLiteral("TheTerm"), theTerm());
        // Only the second statement has an exam-type parameter, so it is bound only then.
        if (sql.contains(QLatin1String(":ExamTypeNO")))
            adoClassCourse->setParam(QStringLiteral("ExamTypeNO"), examTypeNo());
        adoClassCourse->open();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("打开当前班级排课表出错！原因：\n") + e.text() +
               QStringLiteral("\n命令语句:\n") + sql);
        return;
    }
    // one item per course, even where a note of another exam type repeats it
    const QSignalBlocker block(edtCourseNO);
    edtCourseNO->clear();
    const int c = adoClassCourse->fieldIndex(QStringLiteral("CourseNO"));
    const int n = adoClassCourse->fieldIndex(QStringLiteral("CourseName"));
    for (int row = 0; row < adoClassCourse->rowCount(); ++row) {
        const QString code = adoClassCourse->value(row, c).toString().trimmed();
        if (edtCourseNO->findData(code) >= 0) continue;
        addCodeItem(edtCourseNO, code, adoClassCourse->value(row, n).toString());
    }
    finishCodeCombo(edtCourseNO);
    lbCourseName->clear();
    // The combo and the confirm button are enabled even when the plan is empty, after the user has
    // been told.
    if (adoClassCourse->isEmpty()) MsgBox(QStringLiteral("您所选班级的[班级课程设置]表没有发现记录！"));
    edtCourseNO->setEnabled(true);
    btnYes->setEnabled(true);
}

// Pending typed scores are settled before anything is confirmed. WaitShown restores the override
// cursor only when it set one, so the set and restore calls stay paired. Its destructor hides the
// label on every way out of this method, including a throw. m_levels is reset to scores before
// showCourse, which switches an assessed course to levels.
void TfmCJ_OneScore::btnYesClick() {
    if (!settlePendingChanges()) return;
    ConfirmRequest req;
    req.departNo = departNo();
    req.classNo = classNo();
    req.year = theYear();
    req.term = theTerm();
    req.examTypeNo = examTypeNo();
    req.examName = examName();
    req.courseNo = courseNo();
    req.courseName = lbCourseName->text();
    req.credits = chkXueFen->isChecked();
    req.gradePoints = chkJiDian->isChecked();
    // the wait message from the moment the sheet is written until the confirm ends
    struct WaitShown {
        QLabel* label;
        bool shown = false;
        void show() {
            label->show();
            label->repaint();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            shown = true;
        }
        ~WaitShown() {
            label->hide();
            if (shown) QApplication::restoreOverrideCursor();
        }
    } wait{lbWait};
    const ConfirmResult r = confirmCourse(
        *connection(), req, [](const QString& question) { return Ask(question); },
        [this] { return askNewCourseSettings(this); }, [&wait] { wait.show(); });
    if (r.outcome == ConfirmResult::Outcome::Cancelled) return;
    if (r.outcome == ConfirmResult::Outcome::Failed) {
        ErrMsg(r.error);
        return;
    }
    m_course = r.course;
    m_levels = false;
    showCourse();
}

// Records whether credits and grade points are shown, from the boxes at open time; the buttons use
// these flags later. The select puts the score fifth (KSNO, StudentNO, SN_NO, StudentName, score),
// and the fieldName(4) lookups elsewhere rely on that. A table that is not wanted still yields a
// column, as the constant 0, so the grid columns always exist and are only hidden.
void TfmCJ_OneScore::openGrid() {
    db::Connection& conn = *connection();
    const QString col = sc::quotedScoreColumn(conn, kDetailTable, m_course.column);
    const bool credits = chkXueFen->isChecked();
    const bool points = chkJiDian->isChecked();
    m_withCredits = credits;
    m_withPoints = points;
    // Sheets made before credits or grade points were wanted get their rows now.
    if (credits || points) {
        // A wanted table with no rows for this KSNO gets its students filled in, each table in its
        // own transaction.
        for (const auto& [wanted, table] :
             {std::pair{credits, kCreditTable}, std::pair{points, kGradePointTable}}) {
            if (!wanted) continue;
            const int rows =
                conn.scalar(QStringLiteral("select count(*) from %1 where KSNO = :KSNO").arg(table),
                            {{QStringLiteral("KSNO"), m_course.ksno}})
                    .toInt();
            if (rows > 0) continue;
            db::Transaction tx(conn);
            FillSheetStudents(conn, m_course.ksno, departNo(), m_course.classNo,
                              FillWanted{false, table == kCreditTable, table == kGradePointTable});
            tx.commit();
        }
    }
    QString sql =
        QStringLiteral("select a.KSNO, a.StudentNO, b.SN_NO, b.StudentName, a.") + col + QStringLiteral(", ");
    sql += credits ? QStringLiteral("x.") + sc::quotedScoreColumn(conn, kCreditTable, m_course.column) +
                         QStringLiteral(" as Score_XueF, ")
                   : QStringLiteral("0 as Score_XueF, ");
    sql += points ? QStringLiteral("j.") + sc::quotedScoreColumn(conn, kGradePointTable, m_course.column) +
                        QStringLiteral(" as JiDian, ")
                  : QStringLiteral("0 as JiDian, ");
    sql += QStringLiteral("a.DKMingCi, a.IsEditID from ks_CJDetail a "
                          "left outer join bs_Student b on a.StudentNO = b.StudentNO ");
    if (credits)
        sql += QStringLiteral(
            "left outer join ks_CJDetail_XueF x on x.KSNO = a.KSNO and x.StudentNO = a.StudentNO ");
    if (points)
        sql += QStringLiteral(
            "left outer join ks_CJDetail_JiD j on j.KSNO = a.KSNO and j.StudentNO = a.StudentNO ");
    // Rows are ordered by the student's SN_NO and then by student number. The sort chosen by
    // applySort is applied on top of that.
    sql += QStringLiteral("where a.KSNO = :KSNO order by b.SN_NO, b.StudentNO");
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(sql);
    adoMain->setParam(QStringLiteral("KSNO"), m_course.ksno);
    adoMain->open();

    // A failure in laying out the columns is reported, but the grid stays open and is still
    // sorted.
    try {
        initGridTitle(credits, points);
    } catch (const std::exception& e) {
        ErrMsg(gridTitleError(core::errorTextOf(e), m_fieldIndex, m_course.column));
    }
    applySort();
}

// Throws when the course column is missing from the statement. The display lambda keeps pointers
// to m_course and m_levels, so switching levels only needs a repaint. Stored text is parsed as a
// score. Text that does not parse is shown as typed, and a parsed score is shown by displayScore
// in levels or as a number.
void TfmCJ_OneScore::initGridTitle(bool credits, bool points) {
    // the open column as the database names it (the fifth of the statement)
    const int at = adoMain->fieldIndex(m_course.column);
    if (at < 0) throw db::DbError(QStringLiteral("成绩表中没有字段 ") + m_course.column);
    const QString field = adoMain->fieldName(at);
    const OpenCourse* course = &m_course;
    const bool* levels = &m_levels;
    db::ColumnSpec score = column(field, QStringLiteral("分数"), false);
    score.display = [course, levels](const QVariant& stored) -> QVariant {
        if (stored.isNull()) return QVariant();
        const std::optional<QVariant> typed = stored.typeId() == QMetaType::QString
                                                  ? sc::parseScore(stored.toString())
                                                  : std::optional<QVariant>(stored);
        if (!typed) return stored; // not yet a score: shown as typed until the check refuses it
        return sc::displayScore(*typed, *levels, course->gradingSystem);
    };
    score.alignment = Qt::AlignRight | Qt::AlignVCenter;
    score.width = 80;
    db::ColumnSpec credit = column(QStringLiteral("Score_XueF"), QStringLiteral("学分"), true);
    db::ColumnSpec point = column(QStringLiteral("JiDian"), QStringLiteral("绩点"), true);
    db::ColumnSpec no = column(QStringLiteral("StudentNO"), QStringLiteral("学号"), true);
    no.width = 140;
    db::ColumnSpec name = column(QStringLiteral("StudentName"), QStringLiteral("姓名"), true);
    name.width = 90;
    db::ColumnSpec rank = column(QStringLiteral("DKMingCi"), QStringLiteral("名次"), true);
    rank.width = 60;
    credit.width = 60;
    point.width = 60;
    db::ColumnSpec edit = column(QStringLiteral("IsEditID"), QStringLiteral("修改标志"), true);
    // the score, credit and grade-point columns go where the start noted them
    QVector<db::ColumnSpec> columns = {no, name, rank, edit};
    const std::pair<int, db::ColumnSpec> placed[] = {
        {m_fieldIndex[0], score}, {m_fieldIndex[1], credit}, {m_fieldIndex[2], point}};
    for (const auto& [pos, spec] : placed) {
        // A position may equal the list's size, which appends the column. Anything outside 0..size
        // throws.
        if (pos < 0 || pos > columns.size())
            throw db::DbError(QStringLiteral("列位置无效：") + QString::number(pos));
        columns.insert(pos, spec);
    }
    DBGridEhOneKC->setColumns(columns);
    typeScoresAsText(DBGridEhOneKC, {field});
    DBGridEhOneKC->setColumnShown(DBGridEhOneKC->columnOfField(QStringLiteral("Score_XueF")), credits);
    DBGridEhOneKC->setColumnShown(DBGridEhOneKC->columnOfField(QStringLiteral("JiDian")), points);
    DBGridEhOneKC->setFooter(QStringLiteral("StudentNO"), DataGrid::FooterKind::Count);
}

// Sorts by the score field, highest first, when "按分数排序" is ticked and a course column is known.
// Otherwise it sorts by student number. It does nothing while the dataset is closed.
void TfmCJ_OneScore::applySort() {
    if (!adoMain->isOpen()) return;
    if (radSortScore->isChecked() && !m_course.column.isEmpty())
        adoMain->setSort(adoMain->fieldName(4) + QStringLiteral(" desc"));
    else
        adoMain->setSort(QStringLiteral("StudentNO"));
}

// If settings, rights or grid fail, m_courseOpen is cleared and the header is left as it was.
// Otherwise the header is filled from the course's ks_CJNote row. When there is no such row the
// texts are empty. Here m_levels is only ever turned on, for an assessed course, and never turned
// off.
void TfmCJ_OneScore::showCourse() {
    try {
        readCourseSettings(*connection(), m_course);
        maintenance().setRights(courseRights(core::RowRights::from(userFlag()), m_course));
        openGrid();
    } catch (const std::exception& e) {
        m_courseOpen = false;
        ErrMsg(showCourseError(m_course.ksno, m_course.column, core::errorTextOf(e)));
        return;
    }
    m_courseOpen = true;
    // the header
    db::Connection& conn = *connection();
    db::Command note(
        conn, QStringLiteral("select a.*, c.CourseName from ks_CJNote a left join bs_Course c "
                             "on a.CourseNO = c.CourseNO where a.KSNO = :KSNO and a.CourseNO = :CourseNO"));
    note.bind(QStringLiteral("KSNO"), m_course.ksno).bind(QStringLiteral("CourseNO"), m_course.courseNo);
    note.exec();
    QString courseName, examNameText, inputUser, editUser, chkUser;
    if (note.next()) {
        courseName = note.value(QStringLiteral("CourseName")).toString().trimmed();
        examNameText = note.value(QStringLiteral("ExamName")).toString().trimmed();
        inputUser = userText(note.value(QStringLiteral("Input_UserID")),
                             note.value(QStringLiteral("Input_UserRealName")),
                             note.value(QStringLiteral("Input_DateTime")));
        editUser = userText(note.value(QStringLiteral("Edit_UserID")),
                            note.value(QStringLiteral("Edit_UserRealName")),
                            note.value(QStringLiteral("Edit_DateTime")));
        chkUser =
            userText(note.value(QStringLiteral("CHK_UserID")), note.value(QStringLiteral("CHK_UserRealName")),
                     note.value(QStringLiteral("CHK_DateTime")));
    }
    const QVariant className =
        conn.scalar(QStringLiteral("select ClassName from bs_Class where ClassNO = :c"),
                    {{QStringLiteral("c"), m_course.classNo}});
    m_courseName = courseName;
    m_course.courseName = courseName;
    m_className = className.toString().trimmed();
    lbCourse->setText(m_course.courseNo + QLatin1Char(' ') + courseName);
    lbClass->setText(m_course.classNo + QLatin1Char(' ') + className.toString().trimmed());
    lbExam->setText(examNameText);
    lbYearTerm->setText(QString::number(m_course.year) + QStringLiteral("年第") +
                        QString::number(m_course.term) + QStringLiteral("学期"));
    // An assessed course is shown in levels.
    if (m_course.examFlag == QLatin1String("F")) m_levels = true;
    // The exam flag "F" is shown as 考查, and any other flag as 考试.
    lbKHFS->setText(m_course.examFlag == QLatin1String("F") ? QStringLiteral("考查")
                                                            : QStringLiteral("考试"));
    edtKSNO->setText(m_course.ksno);
    edtScoreColName->setText(m_course.column);
    showAuditState();
    lbInputUser->setText(QStringLiteral("录入：") + inputUser);
    lbEditUser->setText(QStringLiteral("修改：") + editUser);
    lbCHKUser->setText(QStringLiteral("审核：") + chkUser);
    showPage(1);
    btnSetBtns->click();
}

// Rights are recomputed from the audit flag, so an audited course loses write rights as soon as it
// is shown.
void TfmCJ_OneScore::showAuditState() {
    chkCHK_Yes->setChecked(m_course.audited);
    chkCHK_No->setChecked(!m_course.audited);
    lbCHKWarning->setVisible(m_course.audited);
    maintenance().setRights(courseRights(core::RowRights::from(userFlag()), m_course));
    btnSetBtns->click();
}

// "browsing" also requires that no changes are pending, so tools that rewrite the sheet wait until
// typed scores are saved. Switching between scores and levels stays possible on an audited course.
// Merging only needs an open sheet with rows, because mergeCourse itself requires edit mode. This
// method only ever sets the grid read-only; it never clears that.
void TfmCJ_OneScore::btnSetBtnsClick() {
    TMBFMScore::btnSetBtnsClick();
    const bool open = m_courseOpen && adoMain->isOpen();
    const bool browsing = open && adoMain->isBrowsing() && !adoMain->hasPendingChanges();
    const TmyUserFlag& f = userFlag();
    const bool mayWrite = (f.CanNew != 0 || f.CanEdit != 0) && !m_course.audited;
    btnEdit->setEnabled(browsing && mayWrite && adoMain->rowCount() > 0);
    btnImport->setEnabled(browsing && mayWrite);
    btnUpdateStudents->setEnabled(browsing && mayWrite);
    btnSwitch->setEnabled(open && adoMain->isBrowsing() && (f.CanNew != 0 || f.CanEdit != 0));
    btnRefresh->setEnabled(browsing);
    btnDelStudent->setEnabled(browsing && f.CanDelete != 0 && !m_course.audited && adoMain->rowCount() > 0);
    btnScoreStyle->setEnabled(browsing && mayWrite);
    btnHeCheng->setEnabled(open && mayWrite && adoMain->rowCount() > 0);
    btnPrior->setEnabled(true);
    btnExport->setEnabled(browsing && f.CanExport != 0);
    btnPrint->setEnabled(browsing && f.CanPrint != 0);
    btnMingCi->setEnabled(browsing && (f.CanNew != 0 || f.CanEdit != 0) && adoMain->rowCount() > 0);
    btnTJ->setEnabled(open && adoMain->isBrowsing());
    btnXueFen->setEnabled(open && m_withCredits && !m_course.audited);
    btnJiDian->setEnabled(open && m_withPoints && !m_course.audited);
    // An audited course is never typed into.
    if (m_course.audited) DBGridEhOneKC->setGridReadOnly(true);
}

// Does nothing on an audited course. Otherwise it puts the cursor on the score cell of the current
// record, using row 0 when there is no current record.
void TfmCJ_OneScore::btnEditClick() {
    if (m_course.audited) return;
    TMBFMScore::btnEditClick();
    if (DBGridEhOneKC->dataModel()) {
        const int col = DBGridEhOneKC->columnOfField(adoMain->fieldName(4));
        if (col >= 0)
            DBGridEhOneKC->setCurrentIndex(DBGridEhOneKC->model()->index(qMax(0, adoMain->recNo()), col));
        DBGridEhOneKC->setFocus();
    }
}

// A successful save reloads the whole course. After a failed save the settings are read again, and
// the lock is applied only if the course has been audited in the meantime.
void TfmCJ_OneScore::btnSaveClick() {
    SaveTexts texts;
    texts.success = QStringLiteral("数据已成功保存！");
    texts.successCaption = QStringLiteral("保存");
    texts.failurePrefix = QStringLiteral("数据保存出错！原因：\n");
    if (saveMain(texts)) {
        showCourse();
        return;
    }
    // A save refused because the course was audited meanwhile: the window follows the lock now.
    try {
        readCourseSettings(*connection(), m_course);
    } catch (const std::exception&) {
        return; // the save's own message has been shown
    }
    if (m_course.audited) showAuditState();
}

void TfmCJ_OneScore::refresh() {
    if (!m_courseOpen) return;
    showCourse();
}

// No reload is needed, because the score column's display lambda reads m_levels on every paint.
void TfmCJ_OneScore::toggleLevels() {
    m_levels = !m_levels;
    DBGridEhOneKC->viewport()->update();
    btnSetBtns->click();
}

void TfmCJ_OneScore::back() {
    // typed scores, posted or still in the row being edited, are saved or dropped as the user says
    if (!settlePendingChanges()) return;
    showPage(0);
}

// All three tables are updated in one transaction. The credit and grade-point tables are skipped
// when they hold no row for this KSNO, which is what the message below tells the user.
void TfmCJ_OneScore::updateStudents() {
    db::Connection& conn = *connection();
    {
        db::Transaction tx(conn);
        for (const QString& table : {kDetailTable, kCreditTable, kGradePointTable}) {
            // The credit and grade-point tables are only kept for sheets that use them.
            if (table != kDetailTable &&
                conn.scalar(QStringLiteral("select count(*) from %1 where KSNO = :KSNO").arg(table),
                            {{QStringLiteral("KSNO"), m_course.ksno}})
                        .toInt() == 0)
                continue;
            AddNewStudents(conn, m_course.classNo, m_course.ksno, table);
        }
        tx.commit();
    }
    showCourse();
    MsgBox(QStringLiteral("当前成绩表( [原始成绩表]、[学分表]、[绩点表]中之学生信息已更新！\n"
                          "不需采用学分或绩点管理的用户无需担心[学分表]、[绩点表]数据是否正确，"
                          "因为这两个表无相关数据时系统不会处理！"),
           QStringLiteral("更新"));
}

// Does nothing without a current row or on an audited course. The current row index is kept, so
// after the reload the cursor lands on the student who moved into that place, or on the last row
// when the deleted one was at the end. A refusal is shown as a message, and the grid is not
// reloaded.
void TfmCJ_OneScore::deleteStudent() {
    if (!adoMain->isOpen() || adoMain->isEmpty() || m_course.audited) return;
    if (!Ask(QStringLiteral("删除此学生后，与本次流水号相同的其它科目成绩也会被删除，确认删除吗？"),
             QStringLiteral("删除")))
        return;
    const int row = adoMain->recNo();
    const QString studentNo = adoMain->value(QStringLiteral("StudentNO")).toString();
    try {
        if (const core::Refusal r = deleteStudentScores(*connection(), m_course.ksno, studentNo)) {
            MsgBox(r.text);
            return;
        }
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("删除时出错！原因：\n") + core::errorTextOf(e));
        return;
    }
    showCourse();
    if (row >= 0 && row < adoMain->rowCount())
        adoMain->setRecNo(row);
    else if (adoMain->rowCount() > 0)
        adoMain->last();
}

// The total is the number of rows in the grid. The statement with "where 1 = 0" opens the
// statistics dataset with its columns and no rows, and the computed rows are then appended to it.
void TfmCJ_OneScore::statistics() {
    if (!m_courseOpen || !adoMain->isOpen()) return;
    const QVector<StatRow> rows =
        courseStatistics(*connection(), m_course.ksno, m_course.column, adoMain->rowCount());
    adoTJ->close();
    adoTJ->clearParams();
    adoTJ->setCommandText(
        QStringLiteral("select ItemName, Num, PercentNum from ks_CJ_TJ_OneScore where 1 = 0"));
    adoTJ->open();
    for (const StatRow& r : rows) {
        adoTJ->append();
        adoTJ->setValue(QStringLiteral("ItemName"), r.item);
        adoTJ->setValue(QStringLiteral("Num"), r.num ? QVariant(*r.num) : QVariant());
        adoTJ->setValue(QStringLiteral("PercentNum"), r.percent ? QVariant(*r.percent) : QVariant());
        adoTJ->post();
    }
    adoTJ->first();
    showPage(2);
}

// Returns false when no sheet is open, or when changes are still pending after settling. The
// course is reloaded and the former row restored whether the tool succeeded or threw. Only the
// return value tells the caller whether to report success.
bool TfmCJ_OneScore::runSheetTool(const std::function<void()>& tool, const QString& failurePrefix) {
    if (!m_courseOpen || !adoMain->isOpen()) return false;
    // Typed scores count only once saved: they are settled first.
    if (adoMain->hasPendingChanges() && !settlePendingChanges()) return false;
    if (adoMain->hasPendingChanges()) return false;
    const int row = adoMain->recNo();
    Gauge1->setValue(0);
    bool done = true;
    try {
        tool();
    } catch (const std::exception& e) {
        ErrMsg(failurePrefix + core::errorTextOf(e));
        done = false;
    }
    showCourse();
    if (row >= 0 && row < adoMain->rowCount()) adoMain->setRecNo(row);
    return done;
}

void TfmCJ_OneScore::showProgress(int done, int total) {
    // The maximum is kept at 1 or more, because a 0..0 range would make QProgressBar show a busy
    // indicator instead of progress.
    Gauge1->setRange(0, qMax(1, total));
    Gauge1->setValue(done);
    Gauge1->repaint(); // painted now: no events are run while the rows are written
}

// The success message is shown only when the sheet tool ran without an exception.
void TfmCJ_OneScore::rank() {
    if (runSheetTool(
            [this] {
                rankCourse(*connection(), m_course.ksno, m_course.column,
                           [this](int d, int t) { showProgress(d, t); });
            },
            QStringLiteral("排名时出错！原因：\n")))
        MsgBox(QStringLiteral("排名已经成功完成！"), QStringLiteral("排名"));
}

void TfmCJ_OneScore::credits() {
    // This guard repeats the button's enabled condition, so a click that gets through anyway still
    // does nothing on an audited course or a sheet without credits.
    if (m_course.audited || !m_withCredits) return;
    if (runSheetTool(
            [this] { writeCredits(*connection(), m_course, [this](int d, int t) { showProgress(d, t); }); },
            QStringLiteral("学分计算时出错！原因：\n")))
        MsgBox(QStringLiteral("学分计算已经成功完成！"), QStringLiteral("学分计算"));
}

void TfmCJ_OneScore::gradePoints() {
    if (m_course.audited || !m_withPoints) return;
    if (runSheetTool(
            [this] {
                writeGradePoints(*connection(), m_course, [this](int d, int t) { showProgress(d, t); });
            },
            QStringLiteral("绩点计算时出错！原因：\n")))
        MsgBox(QStringLiteral("绩点计算已经成功完成！"), QStringLiteral("绩点计算"));
}

// Index 4 is the score field set up in openGrid. Values still held as text are converted with
// storedScore before printing. The header texts and the rank choice are taken as shown in the
// window.
void TfmCJ_OneScore::btnPrintClick() {
    if (!m_courseOpen || !adoMain->isOpen() || m_course.column.isEmpty()) return;
    const int no = adoMain->fieldIndex(QStringLiteral("StudentNO"));
    const int name = adoMain->fieldIndex(QStringLiteral("StudentName"));
    const int score = 4; // the open course's column
    const int rank = adoMain->fieldIndex(QStringLiteral("DKMingCi"));
    QVector<OneScoreLine> lines;
    for (int row = 0; row < adoMain->rowCount(); ++row) {
        QVariant typed = adoMain->value(row, score);
        if (typed.typeId() == QMetaType::QString) typed = storedScore(typed);
        lines << OneScoreLine{adoMain->value(row, no).toString(), adoMain->value(row, name).toString(), typed,
                              adoMain->value(row, rank)};
    }
    OneScoreReportInfo info;
    info.courseName = m_courseName;
    info.classNo = m_course.classNo;
    info.className = m_className;
    info.yearTerm = lbYearTerm->text();
    info.examName = lbExam->text();
    info.column = m_course.column;
    info.levels = m_levels;
    info.gradingSystem = m_course.gradingSystem;
    info.printRanks = chkPrintMingCi->isChecked();
    const report::Document doc = buildOneScoreReport(info, oneScorePrintRows(m_course.ksno, lines));
    showOneScorePreview(doc, this);
}

// The edit-flag column is hidden just for the export, then shown again.
void TfmCJ_OneScore::btnExportClick() {
    if (!adoMain->isOpen()) return;
    const int edit = DBGridEhOneKC->columnOfField(QStringLiteral("IsEditID"));
    if (edit >= 0) DBGridEhOneKC->setColumnShown(edit, false);
    ExportGrid(DBGridEhOneKC, QStringLiteral("单科成绩"), true, true);
    if (edit >= 0) DBGridEhOneKC->setColumnShown(edit, true);
}

// When the window sits in a QMdiArea, the area and the area's window are handed to the import.
// Otherwise the import gets this widget's own window and no area.
void TfmCJ_OneScore::importScores() {
    if (!m_courseOpen || m_course.audited) return;
    m_host.mainWindow = window();
    m_host.mdiArea = nullptr;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QMdiArea*>(p)) {
            m_host.mdiArea = area;
            m_host.mainWindow = area->window();
            break;
        }
    m_host.prompter = &tavu::prompter;
    scores::launchExternalCJ(&m_host, connection(), QStringLiteral("Load_ExternalCJ"), m_course.ksno,
                             m_course.column, m_courseName);
}

// The dialog is created on the first use. After it closes, the course's grading system, pass mark
// and credit are read again, so displays and tools use the new values.
void TfmCJ_OneScore::editScoreStyle() {
    if (!m_courseOpen) return;
    if (!m_scoreStyle)
        m_scoreStyle = new Tfmcj_ScoreStyle(*connection(), m_course.ksno, m_course.courseNo, this);
    m_scoreStyle->setAttribute(Qt::WA_DeleteOnClose);
    m_scoreStyle->exec();
    // grading system, pass mark and credit of the course as they are now
    readCourseSettings(*connection(), m_course);
    btnSetBtns->click();
}

// Merging writes into the open dataset, so it needs edit mode or pending changes first. An audited
// course gets its explanatory message instead of the dialog, and the grid is repainted afterwards
// to show the merged values.
void TfmCJ_OneScore::mergeCourse() {
    if (!m_courseOpen || !adoMain->isOpen()) return;
    if (!adoMain->isEditing() && !adoMain->hasPendingChanges()) {
        MsgBox(QStringLiteral("请先点[修改]按钮，再进行此操作！"));
        return;
    }
    if (m_course.audited) {
        MsgBox(auditedTargetText({m_course.courseNo, m_courseName, m_course.column, true}));
        return;
    }
    TfmCJ_HeCheng dlg(*connection(), *adoMain, {m_course.classNo, m_course.year, m_course.term, QString()},
                      {m_course.courseNo, m_courseName, m_course.column, false}, this);
    dlg.exec();
    DBGridEhOneKC->viewport()->update();
    btnSetBtns->click();
}

} // namespace tavu::ovelti
