/*
 * Builds the make-up list window. It has the inherited conditions tab, a Tab2 with the
 * department's classes beside the list grid, a Tab3 with the per-course count, and a rebuild page
 * that lists one class's sheet courses. Confirming Tab1 copies the chosen conditions into
 * m_filter, and every later refresh, count, rebuild reload and report builds its query from that
 * copy. A rebuild takes two clicks: btnUpdateClick loads and ticks a class's sheet courses, then
 * btnConfireUpdateBKClick rebuilds the ticked ones and reloads the list. Deletion goes through
 * core::Maintenance on the list table, and each print builds a report document and previews it.
 */
#include "modules/scores/makeup_list_window.h"

#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "common/dbfuncs.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "common/report/gridprint.h"
#include "common/report/reportoutput.h"
#include "modules/scores/makeup_reports.h"
#include "modules/scores/ovelti_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::ovelti {

// Makes one read-only grid column; a score column shows its stored value through
// makeup::scoreText, so special values appear as their words, and it is right-aligned.
db::ColumnSpec makeupColumn(const char* field, const QString& title, bool score) {
    db::ColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.title = title;
    c.readOnly = true;
    if (score) {
        c.display = [](const QVariant& v) { return QVariant(makeup::scoreText(v)); };
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    return c;
}

// Refills the class list from classQuery, one row per class, with the columns in header order
// (code, name, major, department) and each text trimmed. The blocker keeps currentItemChanged from
// firing while items are cleared and added, so lvLeftListChange is not run once per inserted row.
void fillClassList(QTreeWidget* list, db::Connection& conn, const makeup::ListFilter& filter) {
    const QSignalBlocker block(list);
    list->clear();
    db::DataSet ds(&conn);
    makeup::openQuery(ds, makeup::classQuery(filter));
    for (int r = 0; r < ds.rowCount(); ++r) {
        auto* item = new QTreeWidgetItem(list);
        int column = 0;
        for (const char* field : {"ClassNO", "ClassName", "MajorNO", "DepartNO"})
            item->setText(column++,
                          ds.value(r, ds.fieldIndex(QString::fromLatin1(field))).toString().trimmed());
    }
}

namespace {

// Short form of makeupColumn for the column tables below; a column is a plain text column unless
// score is passed.
db::ColumnSpec col(const char* field, const QString& title, bool score = false) {
    return makeupColumn(field, title, score);
}

// A flat, undecorated list with one header per column that sizes each column to its contents; used
// for both the class list and the sheet-course list.
QTreeWidget* listView(QWidget* parent, const char* name, const QStringList& heads) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setRootIsDecorated(false);
    t->setHeaderLabels(heads);
    t->setAllColumnsShowFocus(true);
    t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return t;
}

// Buttons of a bar, named as the design names them.
QPushButton* barButton(QWidget* parent, QHBoxLayout* bar, const char* name, const QString& text) {
    // The button is added to the bar in call order, so the order of the calls below sets the order
    // on screen.
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    bar->addWidget(b);
    return b;
}

} // namespace

TfmCJ_BuKaoList::TfmCJ_BuKaoList(QWidget* parent)
    : TMBFM_BuKao_BiYe_Score(QString::fromLatin1(kWindowKey), QStringLiteral("补考学生名单分析/查询"),
                             parent) {
    // Ticked by default, so the first query leaves out entries whose make-up has already passed
    // (ListFilter::hidePassed).
    chkHidePassed = new QCheckBox(QStringLiteral("不显示 补考已及格者"), Tab1);
    chkHidePassed->setObjectName(QStringLiteral("chkHidePassed"));
    chkHidePassed->setChecked(true);
    conditionExtras->addWidget(chkHidePassed);

    // --- Tab2: classes on the left, the list on the right
    lvLeftList = listView(pnTab2_LeftList, "lvLeftList",
                          {QStringLiteral("班级代码"), QStringLiteral("班级名称"), QStringLiteral("专业"),
                           QStringLiteral("系/学部")});
    leftListLayout->addWidget(lvLeftList);
    // The list data set starts without a connection; setConnection gives it one together with the
    // count data set.
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    DBGridEhMain = new DataGrid(pnTab2_Main);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setAccessibleName(windowTitle());
    mainLayout->addWidget(DBGridEhMain, 1);
    auto* bar = new QHBoxLayout;
    cbHideKSNO = new QCheckBox(QStringLiteral("隐藏流水号"), pnTab2_Main);
    cbHideKSNO->setObjectName(QStringLiteral("cbHideKSNO"));
    cbHideKSNO->setChecked(true);
    bar->addWidget(cbHideKSNO);
    bar->addStretch();
    btnUpdate = barButton(pnTab2_Main, bar, "btnUpdate", QStringLiteral("更新名单>>"));
    btnDelete = barButton(pnTab2_Main, bar, "btnDelete", QStringLiteral("删除"));
    btnGroup = barButton(pnTab2_Main, bar, "btnGroup", QStringLiteral("统计>>"));
    btnPrint = barButton(pnTab2_Main, bar, "btnPrint", QStringLiteral("打印>>"));
    btnRefresh = barButton(pnTab2_Main, bar, "btnRefresh", QStringLiteral("刷新"));
    btnExport = barButton(pnTab2_Main, bar, "btnExport", QStringLiteral("导出"));
    btnClose = barButton(pnTab2_Main, bar, "btnClose", QStringLiteral("关闭"));
    mainLayout->addLayout(bar);
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    // Each menu item carries its print tag as data; buildReport casts that tag straight to
    // makeup::ReportLayout.
    const auto printItem = [this](const QString& text, int tag) {
        QAction* a = pmPrint->addAction(text);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { guarded([this, tag] { PrintFunc(tag); }); });
    };
    printItem(QStringLiteral("按班级顺序方式.."), 11);
    printItem(QStringLiteral("按班级分组方式..."), 22);
    printItem(QStringLiteral("按课程分组方式..."), 33);

    // --- Tab3: the per-course count
    Tab3->setAccessibleName(QStringLiteral("Tab3_补考学生名单统计"));
    auto* countTitle = new QLabel(QStringLiteral("补考学生名单统计"), Tab3);
    QFont tf = countTitle->font();
    tf.setBold(true);
    countTitle->setFont(tf);
    tab3Layout->addWidget(countTitle);
    adoBuKaoTongJi = new db::DataSet(nullptr, this);
    adoBuKaoTongJi->setObjectName(QStringLiteral("adoBuKaoTongJi"));
    DBGridEhBuKaoTongJi = new DataGrid(Tab3);
    DBGridEhBuKaoTongJi->setObjectName(QStringLiteral("DBGridEhBuKaoTongJi"));
    DBGridEhBuKaoTongJi->setAccessibleName(QStringLiteral("补考学生名单统计"));
    tab3Layout->addWidget(DBGridEhBuKaoTongJi, 1);
    auto* bar3 = new QHBoxLayout;
    bar3->addWidget(new QLabel(QStringLiteral("打印前请适当调整调整表格列的宽度！ "), Tab3));
    bar3->addStretch();
    SpeedButton6 = barButton(Tab3, bar3, "SpeedButton6", QStringLiteral("统计"));
    btnPrint2 = barButton(Tab3, bar3, "btnPrint2", QStringLiteral("打印"));
    // Disabled until a count has been run, so there is nothing to print before SpeedButton6Click
    // fills the grid.
    btnPrint2->setEnabled(false);
    SpeedButton7 = barButton(Tab3, bar3, "SpeedButton7", QStringLiteral("返回"));
    tab3Layout->addLayout(bar3);

    // --- the rebuild page
    Tab_UpdateBK = new QWidget(Page1);
    Tab_UpdateBK->setObjectName(QStringLiteral("Tab_UpdateBK"));
    Page1->addWidget(Tab_UpdateBK);
    auto* u = new QVBoxLayout(Tab_UpdateBK);
    auto* top = new QHBoxLayout;
    edtThisClassNO = new QLineEdit(Tab_UpdateBK);
    edtThisClassNO->setObjectName(QStringLiteral("edtThisClassNO"));
    edtThisClassNO->setReadOnly(true);
    edtThisClassNO->setMinimumWidth(140);
    auto* lbClass = new QLabel(QStringLiteral("待更新班级：   "), Tab_UpdateBK);
    lbClass->setBuddy(edtThisClassNO);
    top->addWidget(lbClass);
    top->addWidget(edtThisClassNO);
    top->addStretch();
    const auto linkButton = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Tab_UpdateBK);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        top->addWidget(b);
        return b;
    };
    lbSelectAll = linkButton("lbSelectAll", QStringLiteral("全选"));
    lbUnSelectAll = linkButton("lbUnSelectAll", QStringLiteral("全否"));
    lbOnlySelected = linkButton("lbOnlySelected", QStringLiteral("只勾选当前所选行"));
    u->addLayout(top);
    lvScore = listView(Tab_UpdateBK, "lvScore",
                       {QStringLiteral("流水号"), QStringLiteral("年"), QStringLiteral("学期"),
                        QStringLiteral("课程代码"), QStringLiteral("课程名称"), QStringLiteral("及格线"),
                        QStringLiteral("考试代码"), QStringLiteral("考试名称"), QStringLiteral("班级代码")});
    // Extended selection lets lbOnlySelectedClick act on several highlighted rows at once.
    lvScore->setSelectionMode(QAbstractItemView::ExtendedSelection);
    u->addWidget(lvScore, 2);
    u->addWidget(new QLabel(QStringLiteral("以下是更新报告"), Tab_UpdateBK));
    edtUpStatus = new QPlainTextEdit(Tab_UpdateBK);
    edtUpStatus->setObjectName(QStringLiteral("edtUpStatus"));
    edtUpStatus->setReadOnly(true);
    u->addWidget(edtUpStatus, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnConfireUpdateBK = barButton(Tab_UpdateBK, bottom, "btnConfireUpdateBK", QStringLiteral("确定更新"));
    SpeedButton1 = barButton(Tab_UpdateBK, bottom, "SpeedButton1", QStringLiteral("返回"));
    u->addLayout(bottom);

    // Binds a button to a member slot and runs it through guarded, so every slot wired this way
    // gets the same wrapper.
    const auto on = [this](QPushButton* b, void (TfmCJ_BuKaoList::*fn)()) {
        connect(b, &QPushButton::clicked, this, [this, fn] { guarded([this, fn] { (this->*fn)(); }); });
    };
    on(btnUpdate, &TfmCJ_BuKaoList::btnUpdateClick);
    on(btnConfireUpdateBK, &TfmCJ_BuKaoList::btnConfireUpdateBKClick);
    on(lbOnlySelected, &TfmCJ_BuKaoList::lbOnlySelectedClick);
    on(btnDelete, &TfmCJ_BuKaoList::btnDeleteClick);
    on(SpeedButton6, &TfmCJ_BuKaoList::SpeedButton6Click);
    on(btnPrint2, &TfmCJ_BuKaoList::btnPrint2Click);
    on(btnRefresh, &TfmCJ_BuKaoList::openList);
    // The select-all, select-none and page-switch buttons are connected directly, without guarded.
    connect(lbSelectAll, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(lbUnSelectAll, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { showPage(Tab2); });
    connect(btnGroup, &QPushButton::clicked, this, [this] { showPage(Tab3); });
    // Going back closes the count and disables its print, so a later print cannot show a count
    // that is no longer on screen.
    connect(SpeedButton7, &QPushButton::clicked, this, [this] {
        adoBuKaoTongJi->close();
        btnPrint2->setEnabled(false);
        showPage(Tab2);
    });
    connect(btnPrint, &QPushButton::clicked, this,
            [this] { pmPrint->popup(btnPrint->mapToGlobal(QPoint(0, btnPrint->height()))); });
    connect(btnExport, &QPushButton::clicked, this, [this] {
        guarded([this] { ExportGrid(DBGridEhMain, QStringLiteral("学生补考名单"), true, true); });
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // The KSNO column is looked up by field and only toggled when the grid has it, because the
    // grid may not have been given its columns yet.
    connect(cbHideKSNO, &QCheckBox::toggled, this, [this](bool hide) {
        const int c = DBGridEhMain->columnOfField(QStringLiteral("KSNO"));
        if (c >= 0) DBGridEhMain->setColumnShown(c, !hide);
    });
    // Moving through the class list moves the list grid to that class's entries.
    connect(lvLeftList, &QTreeWidget::currentItemChanged, this,
            [this] { guarded([this] { lvLeftListChange(); }); });
}

TfmCJ_BuKaoList::~TfmCJ_BuKaoList() = default;

// Both local data sets follow the window's connection; the rebuild and delete paths take the
// connection from connection() instead.
void TfmCJ_BuKaoList::setConnection(db::Connection* conn) {
    TMBFM_BuKao_BiYe_Score::setConnection(conn);
    adoMain->setConnection(conn);
    adoBuKaoTongJi->setConnection(conn);
}

// Runs after the base setup. Without a connection it does nothing more. Otherwise it refuses to
// open the window unless the D002 rights have CanNew equal to 1, by showing a message and throwing
// InitRefused.
void TfmCJ_BuKaoList::btnInitSetClick() {
    TMBFM_BuKao_BiYe_Score::btnInitSetClick();
    if (!connection()) return;
    const TmyUserFlag flag = initRights(QString::fromLatin1(kWindowKey), QStringLiteral("D002"));
    if (flag.CanNew != 1) {
        ErrMsg(QStringLiteral("在当前模块中您没有足够执行权限！"));
        throw InitRefused();
    }
}

// Gathers the Tab1 choices into a ListFilter. The graduation cast uses the enum's order, so
// graduation() must return 0 for not graduated, 1 for graduated and 2 for all.
makeup::ListFilter TfmCJ_BuKaoList::currentFilter() const {
    makeup::ListFilter f;
    f.departNo = departNo();
    f.examTypeNo = examTypeNo();
    f.studentNo = chosenStudent();
    f.courseNo = chosenCourse();
    f.classNo = chosenClass();
    f.hidePassed = chkHidePassed->isChecked();
    f.spanFrom = spanFrom();
    f.spanTo = spanTo();
    f.graduation = static_cast<makeup::ListFilter::Graduation>(graduation());
    f.byClass = sortByClass();
    return f;
}

// After the base check, stores the conditions in m_filter, opens the list and fills the class
// list. A failing step shows its reason and stays on Tab1; only when both succeed does it switch
// to Tab2 and set the span title.
void TfmCJ_BuKaoList::btnTab1_YesClick() {
    TMBFM_BuKao_BiYe_Score::btnTab1_YesClick();
    if (!conditionsOk()) return;
    m_filter = currentFilter();
    try {
        openList();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("打开查询语句时出错！原因：") + exceptionText(e));
        return;
    }
    // Overwrites the count label that openList has just set, this time with the plain record text.
    lbSumRec->setText(QStringLiteral("记录数:%1").arg(adoMain->rowCount()));
    try {
        fillClassList();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("过滤表格中的班级时出错！原因：") + exceptionText(e));
        return;
    }
    showPage(Tab2);
    lvLeftList->setFocus();
    edtTwoYearTitle->setText(spanTitle());
}

// Reopens the list with m_filter and tries to keep the current record. For example, if row 12 was
// current and the new result has 5 rows, the record becomes 4 (rowCount-1). A current row of 0, or
// a data set that was not open, leaves the default position.
void TfmCJ_BuKaoList::openList() {
    const int row = adoMain->isOpen() ? adoMain->recNo() : 0;
    makeup::openQuery(*adoMain, makeup::listQuery(m_filter));
    if (row > 0 && adoMain->rowCount() > 0) adoMain->setRecNo(std::min(row, adoMain->rowCount() - 1));
    // Columns are attached only the first time the grid is bound to adoMain; later refreshes keep
    // the user's column widths and shown or hidden state.
    if (DBGridEhMain->dataSet() != adoMain) {
        DBGridEhMain->setDataSet(
            adoMain,
            {col("TheYear", QStringLiteral("年")), col("TheTerm", QStringLiteral("学期")),
             col("ClassNO", QStringLiteral("班级代码")), col("StudentNO", QStringLiteral("学号")),
             col("StudentName", QStringLiteral("姓名")), col("CourseNO", QStringLiteral("课程代码")),
             col("CourseName", QStringLiteral("课程名称")),
             col("FirstScore", QStringLiteral("原始成绩"), true),
             col("BKScore", QStringLiteral("补考成绩"), true),
             col("PassedScore", QStringLiteral("及格分"), true), col("KSNO", QStringLiteral("流水号")),
             col("DepartNO", QStringLiteral("系/学部")), col("ExamTypeNO", QStringLiteral("考试类型")),
             col("BKPassedID", QStringLiteral("补考及格")),
             col("BKScore1", QStringLiteral("补考成绩1"), true),
             col("BKScore2", QStringLiteral("补考成绩2"), true),
             col("SelectScore", QStringLiteral("有效成绩"), true), col("IsEditID", QStringLiteral("修改"))});
        DBGridEhMain->setGridReadOnly(true);
        // These fields stay loaded but are not shown, so they stay available to the delete key and
        // to export.
        for (const char* hidden :
             {"DepartNO", "ExamTypeNO", "BKPassedID", "BKScore1", "BKScore2", "SelectScore", "IsEditID"})
            DBGridEhMain->setColumnShown(DBGridEhMain->columnOfField(QString::fromLatin1(hidden)), false);
        // KSNO follows the "hide serial number" box when the columns are first set; later the
        // box's toggled handler takes over.
        DBGridEhMain->setColumnShown(DBGridEhMain->columnOfField(QStringLiteral("KSNO")),
                                     !cbHideKSNO->isChecked());
    }
    showListCount();
}

void TfmCJ_BuKaoList::showListCount() {
    lbSumRec->setText(QStringLiteral("补考记录数:%1").arg(adoMain->rowCount()));
}

void TfmCJ_BuKaoList::fillClassList() {
    ovelti::fillClassList(lvLeftList, *connection(), m_filter);
}

// Does nothing until the list is open. Otherwise it locates the first entry whose ClassNO matches
// the selected class code in column 0.
void TfmCJ_BuKaoList::lvLeftListChange() {
    QTreeWidgetItem* item = lvLeftList->currentItem();
    if (!item || !adoMain->isOpen()) return;
    adoMain->locate(QStringLiteral("ClassNO"), item->text(0));
}

// --- the rebuild

void TfmCJ_BuKaoList::btnUpdateClick() {
    // A class must both be current and be selected, so exactly one class is rebuilt per run.
    if (lvLeftList->topLevelItemCount() == 0) {
        ErrMsg(QStringLiteral("没有要更新的班级！"));
        return;
    }
    QTreeWidgetItem* item = lvLeftList->currentItem();
    if (!item || !item->isSelected()) {
        ErrMsg(QStringLiteral("每次只能更新一个班级！请先选择要更新的班级！"));
        return;
    }
    edtThisClassNO->setText(item->text(0));
    edtUpStatus->clear();
    // The sheet-course list keeps the order of m_sheetCourses and is never sorted, because
    // btnConfireUpdateBKClick pairs list row i with m_sheetCourses[i].
    m_sheetCourses = makeup::sheetCoursesOfClass(*connection(), item->text(0));
    lvScore->clear();
    for (const makeup::SheetCourse& c : m_sheetCourses) {
        auto* row = new QTreeWidgetItem(lvScore);
        const QStringList texts = {c.ksno,
                                   QString::number(c.theYear),
                                   QString::number(c.theTerm),
                                   c.courseNo,
                                   c.courseName,
                                   QString::number(c.passedScore),
                                   c.examTypeNo,
                                   c.examName,
                                   c.classNo};
        for (int i = 0; i < texts.size(); ++i)
            row->setText(i, texts[i]);
        // Every course starts ticked; the select-all, select-none and selected-row links change
        // the ticks before confirming.
        row->setCheckState(0, Qt::Checked);
    }
    showPage(Tab_UpdateBK);
}

void TfmCJ_BuKaoList::tickAll(bool on) {
    for (int i = 0; i < lvScore->topLevelItemCount(); ++i)
        lvScore->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Ticks every highlighted row; rows that are not highlighted keep whatever tick they already have.
void TfmCJ_BuKaoList::lbOnlySelectedClick() {
    for (QTreeWidgetItem* item : lvScore->selectedItems())
        item->setCheckState(0, Qt::Checked);
}

// Collects the ticked rows by position, with the index bounded by both the list and
// m_sheetCourses, and rebuilds them. If no row is ticked, an empty list is passed to rebuildList.
void TfmCJ_BuKaoList::btnConfireUpdateBKClick() {
    QVector<makeup::SheetCourse> ticked;
    for (int i = 0; i < lvScore->topLevelItemCount() && i < m_sheetCourses.size(); ++i)
        if (lvScore->topLevelItem(i)->checkState(0) == Qt::Checked) ticked << m_sheetCourses[i];
    edtUpStatus->clear();
    const makeup::RebuildOutcome out =
        makeup::rebuildList(*connection(), ticked, [this](const QString& line) {
            edtUpStatus->appendPlainText(line);
            // Input events are excluded so the user cannot start another action while the
            // rebuild's transaction is still running.
            QCoreApplication::processEvents(
                QEventLoop::ExcludeUserInputEvents); // the report shows the progress
        });
    // On a step failure the list was rolled back and is unchanged, so it is not reopened. On any
    // other failure the message is shown and the list is still reloaded.
    if (out.end == makeup::RebuildOutcome::End::StepFailed) return;
    if (out.end == makeup::RebuildOutcome::End::OtherFailed)
        ErrMsg(QStringLiteral("更新出错！原因：") + out.error);
    try {
        openList();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("打开查询语句时出错！原因：") + exceptionText(e));
    }
}

// --- delete and count

void TfmCJ_BuKaoList::btnDeleteClick() {
    // The row is taken before the question is asked, so the entry removed is the one that was
    // named in the question.
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    const int row = adoMain->recNo();
    const QString question =
        QStringLiteral("您在准备删除以下记录：\n流水号：%1\n学号：%2\n姓名：%3\n课程名称：%4\n-----\n"
                       "删除补考记录一般用于：此学生不需要补考。\n"
                       "删除成功后，此学生的补考成绩也将被清空，确认删除当前选定的记录吗？")
            .arg(adoMain->value(QStringLiteral("KSNO")).toString().trimmed(),
                 adoMain->value(QStringLiteral("StudentNO")).toString().trimmed(),
                 adoMain->value(QStringLiteral("StudentName")).toString().trimmed(),
                 adoMain->value(QStringLiteral("CourseName")).toString().trimmed());
    if (!Ask(question, QStringLiteral("删除"), true)) return;
    // one entry by its key and the values it was loaded with, in one transaction
    core::Maintenance m(*adoMain, &core::table(makeup::kListTable));
    m.setRights({true, true, true}); // the window opens only with the new right, which covers its deletes
    // Each outcome shows its own reason; an outcome that is neither refused, failed nor done
    // leaves without any message.
    const core::Result r = m.remove(row);
    if (r.outcome == core::Result::Outcome::Refused) {
        ErrMsg(QStringLiteral("删除时出错！原因：\n") + r.refusal.text);
        return;
    }
    if (r.outcome == core::Result::Outcome::Failed) {
        ErrMsg(QStringLiteral("删除时出错！原因：\n") + r.error);
        return;
    }
    if (!r.done()) return;
    // Only the count label is refreshed after a delete; the list is not requeried.
    showListCount();
    MsgBox(QStringLiteral("数据删除成功！"), QStringLiteral("删除"));
}

// Runs countQuery with m_filter and adds a total line. For example, 7 course rows get an 8th line
// whose SumRec is 7 and whose name is the total label. After that, printing is enabled and the
// course total is shown in a message.
void TfmCJ_BuKaoList::SpeedButton6Click() {
    makeup::openQuery(*adoBuKaoTongJi, makeup::countQuery(m_filter));
    // the number of courses, before the total line is added (that line stays local)
    const int courses = adoBuKaoTongJi->rowCount();
    adoBuKaoTongJi->append();
    adoBuKaoTongJi->setValue(QStringLiteral("CourseName"), QStringLiteral("***** 课程总数："));
    adoBuKaoTongJi->setValue(QStringLiteral("SumRec"), courses);
    adoBuKaoTongJi->post();
    // Like the list grid, the count grid gets its columns only the first time it is bound.
    if (DBGridEhBuKaoTongJi->dataSet() != adoBuKaoTongJi) {
        DBGridEhBuKaoTongJi->setDataSet(adoBuKaoTongJi, {col("CourseNO", QStringLiteral("课程代码")),
                                                         col("CourseName", QStringLiteral("课程名称")),
                                                         col("SumRec", QStringLiteral("补考人数"))});
        DBGridEhBuKaoTongJi->setGridReadOnly(true);
    }
    btnPrint2->setEnabled(true);
    MsgBox(QStringLiteral("课程总数：%1").arg(courses), QStringLiteral("统计"));
}

void TfmCJ_BuKaoList::btnPrint2Click() {
    // printed as the grid shows it
    report::GridPrintOptions o;
    o.title = QStringLiteral("补考学生名单统计");
    o.headerLines = {QStringLiteral("补考学生名单统计"), edtTwoYearTitle->text()};
    // The grid's snapshot is what gets printed, so the column widths set on screen carry into the
    // print, which is why the label asks for widths to be adjusted first.
    const report::Document doc = report::buildGridPrint(DBGridEhBuKaoTongJi->snapshot(), o);
    // Before the preview, the document's texts and page count are kept on the window as dynamic
    // properties.
    setProperty("lastReportTexts", doc.allTexts());
    setProperty("lastReportPages", doc.pageCount());
    report::previewReport(doc, this);
}

// --- reports

report::Document TfmCJ_BuKaoList::buildReport(int tag) {
    // Report headings come from the school name, the chosen department and exam names, and the
    // span title.
    makeup::ReportInfo info;
    info.schoolName = GetSchoolName();
    info.departName = comboName(edtDepartNO);
    info.departNo = departNo();
    info.examName = comboName(edtExamTypeNO);
    info.spanTitle = edtTwoYearTitle->text();
    const auto layout = static_cast<makeup::ReportLayout>(tag);
    // the plain list in the window's order; the grouped ones by class or by course
    db::DataSet ds(connection());
    // Requeries with m_filter instead of reusing adoMain, and asks for course order when the
    // layout is by course.
    makeup::openQuery(ds, makeup::listQuery(m_filter, layout == makeup::ReportLayout::ByCourse));
    // A by-class layout needs class order. When the window lists by course, the rows are re-sorted
    // by class, student and course on the client side.
    if (layout == makeup::ReportLayout::ByClass && !m_filter.byClass)
        ds.setSort(QStringLiteral("ClassNO, StudentNO, CourseNO"));
    return makeup::buildListReport(layout, report::DataSetRecordSource(ds), info);
}

// Builds the report for the menu tag, keeps its texts and page count as properties like
// btnPrint2Click does, and previews it.
void TfmCJ_BuKaoList::PrintFunc(int tag) {
    const report::Document doc = buildReport(tag);
    setProperty("lastReportTexts", doc.allTexts());
    setProperty("lastReportPages", doc.pageCount());
    report::previewReport(doc, this);
}

} // namespace tavu::ovelti
