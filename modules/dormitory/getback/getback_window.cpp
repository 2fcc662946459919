/*
 * Builds the bed take-back window. Six criteria share four tick lists on a stacked page: building
 * and room share one list, department and class share another. search() fills the shown list
 * through searchGetback and remembers the criterion and code it used. takeBack() passes those
 * remembered values with the ticked rows to runGetback, then shows the report and messages.
 * Because of m_searched, the run button is live only when the shown list came from a search made
 * under the current criterion. initSet must run after the connection is set, since it reads
 * m_conn.
 */
#include "modules/dormitory/getback/getback_window.h"

#include "common/depttree.h"
#include "common/globals.h"
#include "common/msg.h"
#include "modules/dormitory/hulvane_windows.h"
#include "modules/dormitory/residence_widgets.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace tavu::hulvane {

namespace {

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

Tfmrm_GetbackRoom::Tfmrm_GetbackRoom(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("房间床位收回"));
    resize(860, 600);
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* criteria = new QGroupBox(QStringLiteral("收回条件"), this);
    auto* grid = new QGridLayout(criteria);
    rbAll = named(new QRadioButton(QStringLiteral("所有床位"), criteria), "rbAll");
    rbBuild = named(new QRadioButton(QStringLiteral("指定建筑体"), criteria), "rbBuild");
    cbBuild = named(new QComboBox(criteria), "cbBuild");
    rbRoom = named(new QRadioButton(QStringLiteral("指定房间(不搜索人员)"), criteria), "rbRoom");
    rbRoomMan = named(new QRadioButton(QStringLiteral("指定房间(搜索人员)"), criteria), "rbRoomMan");
    cbRoom = named(new QComboBox(criteria), "cbRoom");
    rbDepart = named(new QRadioButton(QStringLiteral("指定科系"), criteria), "rbDepart");
    cbDepart = named(new QComboBox(criteria), "cbDepart");
    rbClass = named(new QRadioButton(QStringLiteral("指定班级"), criteria), "rbClass");
    cbClass = named(new QComboBox(criteria), "cbClass");
    cbBuild->setAccessibleName(QStringLiteral("建筑体"));
    cbRoom->setAccessibleName(QStringLiteral("房间"));
    cbDepart->setAccessibleName(QStringLiteral("科系"));
    cbClass->setAccessibleName(QStringLiteral("班级"));
    rbAll->setChecked(true);
    // r counts grid rows. The room-residents radio has a row of its own with no picker, since it
    // reads the same room combo as the row above.
    int r = 0;
    grid->addWidget(rbAll, r++, 0);
    grid->addWidget(rbBuild, r, 0);
    grid->addWidget(cbBuild, r++, 1);
    grid->addWidget(rbRoom, r, 0);
    grid->addWidget(cbRoom, r++, 1);
    grid->addWidget(rbRoomMan, r++, 0);
    grid->addWidget(rbDepart, r, 0);
    grid->addWidget(cbDepart, r++, 1);
    grid->addWidget(rbClass, r, 0);
    grid->addWidget(cbClass, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("(只显示有住宿的班级)"), criteria), r++, 1);
    left->addWidget(criteria);
    ckShowReport = named(new QCheckBox(QStringLiteral("显示回收处理过程信息"), this), "ckShowReport");
    ckShowReport->setChecked(true);
    ckClearLeader = named(new QCheckBox(QStringLiteral("对应寝室长置为空"), this), "ckClearLeader");
    left->addWidget(ckShowReport);
    left->addWidget(ckClearLeader);
    btnSearch = named(new QPushButton(QStringLiteral("搜索占用房间"), this), "btnSearch");
    btnRun = named(new QPushButton(QStringLiteral("确定回收"), this), "btnRun");
    btnRun->setEnabled(false);
    btnClose = named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    left->addWidget(btnSearch);
    left->addWidget(btnRun);
    left->addStretch();
    left->addWidget(btnClose);
    main->addLayout(left);

    auto* right = new QVBoxLayout;
    lbCount = named(new QLabel(QStringLiteral("记录数:"), this), "lbCount");
    right->addWidget(lbCount);
    pcPages = named(new QStackedWidget(this), "pcPages");
    // Each list gets its columns once from getbackColumns; the Building and Department columns
    // stand for the pages that Room and Class share.
    lvAll = named(new TickList(pcPages), "lvAll");
    lvAll->setAccessibleName(QStringLiteral("所有房间"));
    lvAll->setColumns(getbackColumns(GetbackCriterion::AllBeds));
    lvRooms = named(new TickList(pcPages), "lvRooms");
    lvRooms->setAccessibleName(QStringLiteral("指定建筑体或房间"));
    lvRooms->setColumns(getbackColumns(GetbackCriterion::Building));
    lvBeds = named(new TickList(pcPages), "lvBeds");
    lvBeds->setAccessibleName(QStringLiteral("指定床位"));
    lvBeds->setColumns(getbackColumns(GetbackCriterion::RoomResidents));
    lvClasses = named(new TickList(pcPages), "lvClasses");
    lvClasses->setAccessibleName(QStringLiteral("指定系/学部/班级"));
    lvClasses->setColumns(getbackColumns(GetbackCriterion::Department));
    for (TickList* l : {lvAll, lvRooms, lvBeds, lvClasses})
        pcPages->addWidget(l);
    right->addWidget(pcPages, 2);
    auto* ticks = new QHBoxLayout;
    btnAll = named(new QPushButton(QStringLiteral("全选"), this), "btnAll");
    btnNone = named(new QPushButton(QStringLiteral("全否"), this), "btnNone");
    btnInvert = named(new QPushButton(QStringLiteral("反选"), this), "btnInvert");
    btnOnlySelected = named(new QPushButton(QStringLiteral("只选鼠标选择行"), this), "btnOnlySelected");
    for (QPushButton* b : {btnAll, btnNone, btnInvert, btnOnlySelected})
        ticks->addWidget(b);
    ticks->addStretch();
    right->addLayout(ticks);
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName(QStringLiteral("回收处理过程信息"));
    right->addWidget(Memo1, 1);
    Gauge1 = named(new QProgressBar(this), "Gauge1");
    Gauge1->setValue(0);
    right->addWidget(Gauge1);
    main->addLayout(right, 1);

    for (QRadioButton* b : {rbAll, rbBuild, rbRoom, rbRoomMan, rbDepart, rbClass})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) criterionChanged();
        });
    // The report checkbox only shows or hides the memo; takeBack fills it either way.
    connect(ckShowReport, &QCheckBox::toggled, Memo1, &QWidget::setVisible);
    connect(btnSearch, &QPushButton::clicked, this, [this] { search(); });
    connect(btnRun, &QPushButton::clicked, this, [this] { takeBack(); });
    // The tick buttons always act on the list of the current criterion.
    connect(btnAll, &QPushButton::clicked, this, [this] { shownList()->tickAll(); });
    connect(btnNone, &QPushButton::clicked, this, [this] { shownList()->tickNone(); });
    connect(btnInvert, &QPushButton::clicked, this, [this] { shownList()->invertTicks(); });
    connect(btnOnlySelected, &QPushButton::clicked, this, [this] { shownList()->tickOnlySelected(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Runs the rights check, then fills the four pickers. The department list and the class list are
// both limited by the user's department rights.
void Tfmrm_GetbackRoom::initSet() {
    const TmyUserFlag flag =
        myGetThisUserFlag(gUserID, QString::fromLatin1(kWindowKey), QStringLiteral("A001"), 1, m_conn);
    if (flag.NoRight != 0) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\r系统将强行退出此模块！"));
        m_ok = false;
        return;
    }
    m_ok = true;
    db::Connection& conn = *m_conn;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    fillPicker(cbBuild, conn, QStringLiteral("select * from bs_RoomBuild Order by RoomBuildNO"),
               QStringLiteral("RoomBuildNO"), QStringLiteral("RoomBuildName"));
    fillPicker(cbRoom, conn, QStringLiteral("select * from bs_Room Order by RoomNO"),
               QStringLiteral("RoomNO"), QStringLiteral("RoomName"));
    fillPicker(cbDepart, conn,
               QStringLiteral("select * from bs_Depart where DepartNO in") + rights.sql +
                   QStringLiteral("order by DepartNO"),
               QStringLiteral("DepartNO"), QStringLiteral("DepartName"), rights.params);
    // Only classes with at least one rm_RoomMan row are offered, and the department filter is on
    // the joined bs_Class row.
    fillPicker(
        cbClass, conn,
        QStringLiteral("SELECT Distinct(a.ClassNO) as ClassNO, b.ClassName FROM rm_RoomMan AS a LEFT JOIN "
                       "bs_Class AS b ON a.ClassNO = b.ClassNO Where b.DepartNO in") +
            rights.sql + QStringLiteral("Order by ClassNO"),
        QStringLiteral("ClassNO"), QStringLiteral("ClassName"), rights.params);
    // Called last so the right page is shown and the run button set once the pickers are filled.
    criterionChanged();
}

// Radio buttons are tested in a fixed order, with all beds as the fallback.
GetbackCriterion Tfmrm_GetbackRoom::criterion() const {
    if (rbBuild->isChecked()) return GetbackCriterion::Building;
    if (rbRoom->isChecked()) return GetbackCriterion::Room;
    if (rbRoomMan->isChecked()) return GetbackCriterion::RoomResidents;
    if (rbDepart->isChecked()) return GetbackCriterion::Department;
    if (rbClass->isChecked()) return GetbackCriterion::Class;
    return GetbackCriterion::AllBeds;
}

TickList* Tfmrm_GetbackRoom::shownList() const {
    switch (criterion()) {
    case GetbackCriterion::Building:
    case GetbackCriterion::Room:
        return lvRooms;
    case GetbackCriterion::RoomResidents:
        return lvBeds;
    case GetbackCriterion::Department:
    case GetbackCriterion::Class:
        return lvClasses;
    case GetbackCriterion::AllBeds:
        break;
    }
    return lvAll;
}

// The button needs rows in the shown list and a last search under the current criterion. Search by
// building and then switch to room: lvRooms still has rows, but Building differs from Room, so the
// button goes off.
void Tfmrm_GetbackRoom::criterionChanged() {
    pcPages->setCurrentWidget(shownList());
    btnRun->setEnabled(shownList()->rowCount() > 0 && m_searched == criterion());
}

// Room and room-residents both read the room picker; all beds uses no code.
void Tfmrm_GetbackRoom::search() {
    const GetbackCriterion c = criterion();
    QString code;
    switch (c) {
    case GetbackCriterion::Building:
        code = pickedCode(cbBuild);
        break;
    case GetbackCriterion::Room:
    case GetbackCriterion::RoomResidents:
        code = pickedCode(cbRoom);
        break;
    case GetbackCriterion::Department:
        code = pickedCode(cbDepart);
        break;
    case GetbackCriterion::Class:
        code = pickedCode(cbClass);
        break;
    case GetbackCriterion::AllBeds:
        break;
    }
    TickList* list = shownList();
    // The list is emptied before the query, so a failed search leaves it empty rather than showing
    // stale rows.
    list->clearRows();
    try {
        list->setRows(searchGetback(*m_conn, c, code));
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
    // The criterion and code are stored even when the search failed; the empty list then keeps the
    // run button off.
    m_searched = c;
    m_searchedCode = code;
    lbCount->setText(QStringLiteral("记录数:") + QString::number(list->rowCount()));
    btnRun->setEnabled(list->rowCount() > 0);
}

// The run uses the criterion and code of the last search, not the current pickers, so it matches
// the rows that search listed.
void Tfmrm_GetbackRoom::takeBack() {
    TickList* list = shownList();
    GetbackRun run;
    run.criterion = m_searched;
    run.code = m_searchedCode;
    // allTicked, from the shown list, is what lets an all-beds run take its full-wipe path.
    run.allTicked = list->allTicked();
    run.clearRoomLeader = ckClearLeader->isChecked();
    // Ticked rows are copied in list order, so the report follows the order shown on screen.
    for (int pos : list->tickedPositions())
        run.ticked.push_back(list->row(pos));
    Memo1->clear();
    try {
        const GetbackResult r = runGetback(
            *m_conn, run, [](const QString& text) { ErrMsg(text); },
            [this](int pos, int count) {
                // The maximum is at least 1, so a zero count does not leave the bar with an empty
                // range. The same bar follows the ticked rows first and then the rooms of the
                // bed-column pass.
                Gauge1->setMaximum(qMax(1, count));
                Gauge1->setValue(pos);
            });
        Memo1->setPlainText(r.lines.join(QLatin1Char('\n')));
        // Messages appear one box at a time, in the order the run produced them, after the report
        // is in the memo.
        for (const QString& m : r.messages)
            MsgBox(m, kCaptionInfo);
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

// Opens the window through the shared openWindow helper with the host and connection given.
QWidget* openGetbackRoom(HostScreen* host, db::Connection* conn) {
    return openWindow<Tfmrm_GetbackRoom>(host, conn);
}

} // namespace tavu::hulvane
