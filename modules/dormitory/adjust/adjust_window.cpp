/*
 * Builds the room-adjustment window and drives adjust_ops from it. The user chooses a search mode,
 * searchAdjustStudents fills the tick list, and the user ticks students and picks a target room.
 * adjust then hands the ticked rows to moveStudents and afterwards searches again, so the list
 * shows the new rooms. initSet has to run once the connection is set, because it fills every
 * picker. When the user has no right, initSet fills nothing and leaves m_ok false. Database errors
 * from search or adjust are caught and shown in a message.
 */
#include "modules/dormitory/adjust/adjust_window.h"

#include "common/depttree.h"
#include "common/globals.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "modules/dormitory/hulvane_windows.h"
#include "modules/dormitory/residence_widgets.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace tavu::hulvane {

namespace {

// Sets the object name and returns the same widget, so each child is created and named in one
// expression.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

Tfmrm_AdjustRoom::Tfmrm_AdjustRoom(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("宿舍调整"));
    resize(820, 560);
    auto* main = new QVBoxLayout(this);

    auto* criteria = new QGroupBox(QStringLiteral("搜索条件"), this);
    auto* grid = new QGridLayout(criteria);
    rbRoom = named(new QRadioButton(QStringLiteral("指定房间"), criteria), "rbRoom");
    cbRoom = named(new QComboBox(criteria), "cbRoom");
    rbDepart = named(new QRadioButton(QStringLiteral("指定科系"), criteria), "rbDepart");
    cbDepart = named(new QComboBox(criteria), "cbDepart");
    edtDepartName = named(new QLineEdit(criteria), "edtDepartName");
    edtDepartName->setReadOnly(true);
    edtDepartName->setAccessibleName(QStringLiteral("科系名称"));
    rbClass1 = named(new QRadioButton(QStringLiteral("指定班级1"), criteria), "rbClass1");
    cbClass = named(new QComboBox(criteria), "cbClass");
    cbRoom->setAccessibleName(QStringLiteral("房间"));
    cbDepart->setAccessibleName(QStringLiteral("科系"));
    cbClass->setAccessibleName(QStringLiteral("班级"));
    auto* classNote = new QLabel(QStringLiteral("(只显示有住宿的班级)"), criteria);
    rbClass2 = named(new QRadioButton(QStringLiteral("指定班级2"), criteria), "rbClass2");
    edtClassNO = named(new QLineEdit(criteria), "edtClassNO");
    edtClassNO->setAccessibleName(QStringLiteral("班级代码"));
    rbStudent = named(new QRadioButton(QStringLiteral("指定学号"), criteria), "rbStudent");
    edtStudentNO = named(new QLineEdit(criteria), "edtStudentNO");
    edtStudentNO->setAccessibleName(QStringLiteral("学号"));
    // The student-number mode is checked from the start, so the loop at the end of the constructor
    // first puts edtStudentNO first.
    rbStudent->setChecked(true);
    ckSex = named(new QCheckBox(QStringLiteral("学生性别"), criteria), "ckSex");
    cbSex = named(new QComboBox(criteria), "cbSex");
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    cbSex->setAccessibleName(QStringLiteral("学生性别"));
    btnSearch = named(new QPushButton(QStringLiteral("搜索"), criteria), "btnSearch");
    grid->addWidget(rbRoom, 0, 0);
    grid->addWidget(cbRoom, 0, 1);
    grid->addWidget(rbDepart, 1, 0);
    grid->addWidget(cbDepart, 1, 1);
    grid->addWidget(edtDepartName, 1, 2);
    grid->addWidget(rbClass1, 2, 0);
    grid->addWidget(cbClass, 2, 1);
    grid->addWidget(classNote, 2, 2);
    grid->addWidget(rbClass2, 3, 0);
    grid->addWidget(edtClassNO, 3, 1);
    grid->addWidget(rbStudent, 4, 0);
    grid->addWidget(edtStudentNO, 4, 1);
    grid->addWidget(ckSex, 0, 3);
    grid->addWidget(cbSex, 0, 4);
    grid->addWidget(btnSearch, 4, 4);
    main->addWidget(criteria);

    lbCount = named(new QLabel(QStringLiteral("记录数:"), this), "lbCount");
    main->addWidget(lbCount);
    // adjust reads the student number back from each ticked row under the key studentno, which
    // search fills.
    lvStudents = named(new TickList(this), "lvStudents");
    lvStudents->setAccessibleName(QStringLiteral("搜索结果"));
    lvStudents->setColumns({{"StudentNO", QStringLiteral("学号")},
                            {"StudentName", QStringLiteral("姓名")},
                            {"RoomBuildNO", QStringLiteral("楼宇号")},
                            {"RoomNO", QStringLiteral("房间号")},
                            {"BedNO", QStringLiteral("床位编号")},
                            {"ClassNO", QStringLiteral("班级代码")},
                            {"ClassName", QStringLiteral("班级名称")}});
    main->addWidget(lvStudents, 1);
    auto* ticks = new QHBoxLayout;
    btnAll = named(new QPushButton(QStringLiteral("全选"), this), "btnAll");
    btnNone = named(new QPushButton(QStringLiteral("全否"), this), "btnNone");
    btnInvert = named(new QPushButton(QStringLiteral("反选"), this), "btnInvert");
    btnOnlySelected = named(new QPushButton(QStringLiteral("只选鼠标选择行"), this), "btnOnlySelected");
    for (QPushButton* b : {btnAll, btnNone, btnInvert, btnOnlySelected})
        ticks->addWidget(b);
    ticks->addStretch();
    main->addLayout(ticks);

    auto* target = new QGroupBox(QStringLiteral("选定学生调整到："), this);
    auto* row = new QHBoxLayout(target);
    cbNewRoom = named(new QComboBox(target), "cbNewRoom");
    cbNewRoom->setAccessibleName(QStringLiteral("宿舍号"));
    cbNewRoom->setMinimumWidth(140);
    edtNewBuild = named(new QLineEdit(target), "edtNewBuild");
    edtNewBuild->setReadOnly(true);
    edtNewBuild->setAccessibleName(QStringLiteral("楼宇号"));
    btnAdjust = named(new QPushButton(QStringLiteral("确定调整"), target), "btnAdjust");
    // Adjusting stays disabled until a search returns at least one row.
    btnAdjust->setEnabled(false);
    row->addWidget(new QLabel(QStringLiteral("宿舍号:"), target));
    row->addWidget(cbNewRoom);
    row->addWidget(new QLabel(QStringLiteral("楼宇号:"), target));
    row->addWidget(edtNewBuild);
    row->addWidget(btnAdjust);
    row->addStretch();
    main->addWidget(target);

    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName(QStringLiteral("调整报告"));
    Memo1->setMaximumHeight(120);
    main->addWidget(Memo1);
    auto* bottom = new QHBoxLayout;
    Gauge1 = named(new QProgressBar(this), "Gauge1");
    Gauge1->setValue(0);
    btnClose = named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    bottom->addWidget(Gauge1, 1);
    bottom->addWidget(btnClose);
    main->addLayout(bottom);

    connect(btnSearch, &QPushButton::clicked, this, [this] { search(); });
    connect(btnAdjust, &QPushButton::clicked, this, [this] { adjust(); });
    connect(btnAll, &QPushButton::clicked, lvStudents, &TickList::tickAll);
    connect(btnNone, &QPushButton::clicked, lvStudents, &TickList::tickNone);
    connect(btnInvert, &QPushButton::clicked, lvStudents, &TickList::invertTicks);
    connect(btnOnlySelected, &QPushButton::clicked, lvStudents, &TickList::tickOnlySelected);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Choosing a department shows that item's name in the read-only box beside it.
    connect(cbDepart, &QComboBox::activated, this, [this] { edtDepartName->setText(pickedName(cbDepart)); });
    // The window starts on the field of the search mode that is checked.
    const std::pair<QRadioButton*, QWidget*> modes[] = {{rbRoom, cbRoom},
                                                        {rbDepart, cbDepart},
                                                        {rbClass1, cbClass},
                                                        {rbClass2, edtClassNO},
                                                        {rbStudent, edtStudentNO}};
    // Each mode's field becomes the first input whenever its button turns on, and straight away
    // for the button that is already checked.
    for (const auto& [mode, field] : modes) {
        if (mode->isChecked()) setFirstInput(this, field);
        connect(mode, &QRadioButton::toggled, this, [this, field](bool on) {
            if (on) setFirstInput(this, field);
        });
    }
    // The building box follows the target room through the name role filled in initSet. Its text
    // is what adjust passes to moveStudents as the building.
    connect(cbNewRoom, &QComboBox::currentIndexChanged, this,
            [this] { edtNewBuild->setText(cbNewRoom->currentData(kPickerNameRole).toString()); });
}

void Tfmrm_AdjustRoom::initSet() {
    // Rights are looked up under fmrm_GetbackRoom and A001 as they stand. Any NoRight other than 0
    // ends initSet before any picker is filled.
    const TmyUserFlag flag =
        myGetThisUserFlag(gUserID, QStringLiteral("fmrm_GetbackRoom"), QStringLiteral("A001"), 1, m_conn);
    if (flag.NoRight != 0) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\r系统将强行退出此模块！"));
        m_ok = false;
        return;
    }
    m_ok = true;
    db::Connection& conn = *m_conn;
    // The department and class pickers are filtered by the same department-rights SQL text and
    // parameters.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    fillPicker(cbRoom, conn, QStringLiteral("select * from bs_Room Order by RoomNO"),
               QStringLiteral("RoomNO"), QStringLiteral("RoomName"));
    fillPicker(cbDepart, conn,
               QStringLiteral("select * from bs_Depart where DepartNO in") + rights.sql +
                   QStringLiteral("order by DepartNO"),
               QStringLiteral("DepartNO"), QStringLiteral("DepartName"), rights.params);
    // Classes come from rm_RoomMan, so only classes with residents appear, as the label says. The
    // filter tests b.DepartNO of the left-joined class, so a class with no bs_Class row fails the
    // in test and is left out.
    fillPicker(
        cbClass, conn,
        QStringLiteral("SELECT Distinct(a.ClassNO) as ClassNO, b.ClassName FROM rm_RoomMan AS a LEFT JOIN "
                       "bs_Class AS b ON a.ClassNO = b.ClassNO Where b.DepartNO in") +
            rights.sql + QStringLiteral("Order by ClassNO"),
        QStringLiteral("ClassNO"), QStringLiteral("ClassName"), rights.params);
    // The target room keeps its building in the name role, which fills the building box.
    fillPicker(cbNewRoom, conn, QStringLiteral("select RoomNO, RoomBuildNO from bs_Room Order by RoomNO"),
               QStringLiteral("RoomNO"), QStringLiteral("RoomBuildNO"));
    // Each target room's text is replaced by its item data, so the box lists the room codes alone.
    for (int i = 0; i < cbNewRoom->count(); ++i)
        cbNewRoom->setItemText(i, cbNewRoom->itemData(i).toString());
}

void Tfmrm_AdjustRoom::search() {
    try {
        AdjustSearch s;
        // The checked button chooses the criterion. Both class modes search by class: the first
        // takes the picker's code, the second the typed code.
        if (rbRoom->isChecked()) {
            s.criterion = AdjustCriterion::Room;
            s.code = pickedCode(cbRoom);
        } else if (rbDepart->isChecked()) {
            s.criterion = AdjustCriterion::Department;
            s.code = pickedCode(cbDepart);
        } else if (rbClass1->isChecked()) {
            s.criterion = AdjustCriterion::Class;
            s.code = pickedCode(cbClass);
        } else if (rbClass2->isChecked()) {
            s.criterion = AdjustCriterion::Class;
            s.code = edtClassNO->text();
        } else {
            s.criterion = AdjustCriterion::Student;
            s.code = edtStudentNO->text();
        }
        // The sex is always filled in; only bySex decides whether the search uses it.
        s.bySex = ckSex->isChecked();
        s.sex = cbSex->currentText();
        // Rights are read again on every search and passed on to the search.
        const DeptRightsFilter rights = DepartRightsSQL(false);
        s.rightsSql = rights.sql;
        s.rightsParams = rights.params;
        const std::vector<AdjustRow> found = searchAdjustStudents(*m_conn, s);
        std::vector<QVariantMap> rows;
        rows.reserve(found.size());
        // Rows are keyed in lower case; adjust reads studentno back from them.
        for (const AdjustRow& r : found)
            rows.push_back({{"studentno", r.studentNo},
                            {"studentname", r.studentName},
                            {"roombuildno", r.roomBuildNo},
                            {"roomno", r.roomNo},
                            {"bedno", r.bedNo},
                            {"classno", r.classNo},
                            {"classname", r.className}});
        lvStudents->setRows(rows);
        // The button follows the last search, so an empty result disables adjusting again.
        btnAdjust->setEnabled(!rows.empty());
        lbCount->setText(QStringLiteral("记录数:") + QString::number(rows.size()));
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

void Tfmrm_AdjustRoom::adjust() {
    const QString room = pickedCode(cbNewRoom);
    // Without a target room nothing runs, and focus goes back to the room box.
    if (room.isEmpty()) {
        ErrMsg(QStringLiteral("新宿舍代码必须输入！"));
        cbNewRoom->setFocus();
        return;
    }
    Memo1->clear();
    std::vector<AdjustPick> picks;
    // List positions count from 0 and become positions from 1 for the report; for example, the
    // third row is reported as row 3.
    for (int pos : lvStudents->tickedPositions())
        picks.push_back({pos + 1, lvStudents->row(pos).value(QStringLiteral("studentno")).toString()});
    try {
        // With nothing ticked, picks is empty. moveStudents then returns only its summary that all
        // picks already live in the room, and that line is popped up.
        const AdjustResult r =
            moveStudents(*m_conn, picks, edtNewBuild->text().trimmed(), room, [this](int pos, int count) {
                // The gauge is rescaled on every call because each of the two passes starts again
                // at 1.
                Gauge1->setMaximum(qMax(1, count));
                Gauge1->setValue(pos);
            });
        // A refusal returns before the report and before the closing search, so the list keeps its
        // ticks for another room.
        if (!r.refused.isEmpty()) {
            ErrMsg(r.refused);
            cbNewRoom->setFocus();
            return;
        }
        Memo1->setPlainText(r.lines.join(QLatin1Char('\n')));
        // When nobody moved, the summary is the last line, and it is shown as a message as well.
        if (r.moved == 0) MsgBox(r.lines.constLast());
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
    // The list shows the students where they live now.
    search();
}

QWidget* openAdjustRoom(HostScreen* host, db::Connection* conn) {
    return openWindowInPlace<Tfmrm_AdjustRoom>(host, conn);
}

} // namespace tavu::hulvane
