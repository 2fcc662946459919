/*
 * Builds and drives the shared return window. In step one, chained pickers narrow department,
 * class and student, and the seek button lists that student's open documents in a read-only grid.
 * In step two, the new class and return date go to applyReturn together with every listed row.
 * setConnection must come before initSet, which checks the rights, lists every open document and
 * fills both department pickers. The department, class, seek and save handlers run inside
 * TMBFM_BaseInfo::guarded. Save is enabled only after a search finds documents and the user holds
 * the edit right, and a successful return disables it again.
 */
#include "modules/status/returns/return_window.h"

#include "common/basewin/mbfm_baseinfo.h"
#include "common/core/tabledesc.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/status/recordcard.h"
#include "modules/status/status_pickers.h"
#include "modules/status/vardosi_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/rights/rights.h"

#include "common/input/dateinput.h"
#include "common/input/pickbox.h"
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavu::vardosi {

namespace {

// A pick-list: a code typed lands when it names an item, and is refused otherwise.
QComboBox* picker(QWidget* parent, const char* name) {
    auto* box = new PickBox(parent);
    box->setTakesTyped(true);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(120);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// The name label beside a picker, set by the handlers from pickerName of that picker.
QLabel* nameLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(110);
    return l;
}

} // namespace

// m_kind keeps a reference, so the kind passed in must outlive the window; the two subclasses pass
// the references returned by resumeKind and dropOutBackKind.
TReturnWindow::TReturnWindow(const ReturnKind& kind, QWidget* parent)
    : TMBFM_Normal(kind.windowKey, kind.caption, parent), m_kind(kind) {
    setMinimumSize(900, 520);
    auto* top = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("     ") + kind.caption, this);
    title->setObjectName(QStringLiteral("pnTitle"));
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    top->addWidget(title);

    auto* body = new QHBoxLayout;
    // Stretch 1 gives the body all the height left under the title.
    top->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left);

    auto* step1 = new QGroupBox(QStringLiteral("第一步：查找出需要复学的学生  "), this);
    step1->setObjectName(QStringLiteral("gbStep1"));
    auto* g1 = new QGridLayout(step1);
    // Column 0 holds the caption, buddied to the picker so its shortcut focuses it; column 1 holds
    // the picker and column 2 the name label.
    const auto row = [](QGridLayout* g, int r, const QString& caption, QComboBox* box, QLabel* name) {
        auto* l = new QLabel(caption, box->parentWidget());
        l->setBuddy(box);
        g->addWidget(l, r, 0);
        g->addWidget(box, r, 1);
        g->addWidget(name, r, 2);
    };
    edtDepartNO = picker(step1, "edtDepartNO");
    lbDepartName = nameLabel(step1, "lbDepartName");
    edtClassNO = picker(step1, "edtClassNO");
    lbClassName = nameLabel(step1, "lbClassName");
    edtStudentNO = picker(step1, "edtStudentNO");
    lbStudentName = nameLabel(step1, "lbStudentName");
    row(g1, 0, QStringLiteral("科系代码"), edtDepartNO, lbDepartName);
    row(g1, 1, QStringLiteral("班级代码"), edtClassNO, lbClassName);
    row(g1, 2, QStringLiteral("学号"), edtStudentNO, lbStudentName);
    btnSeek = new QPushButton(QStringLiteral("查找"), step1);
    btnSeek->setObjectName(QStringLiteral("btnSeek"));
    g1->addWidget(btnSeek, 3, 1);
    left->addWidget(step1);

    auto* step2 = new QGroupBox(QStringLiteral("第二步：将右表中的学生复学信息改为以下信息"), this);
    step2->setObjectName(QStringLiteral("gbStep2"));
    auto* g2 = new QGridLayout(step2);
    edtDepartNO_New = picker(step2, "edtDepartNO_New");
    lbDepartName_New = nameLabel(step2, "lbDepartName_New");
    edtClassNO_New = picker(step2, "edtClassNO_New");
    lbClassName_New = nameLabel(step2, "lbClassName_New");
    row(g2, 0, QStringLiteral("新科系代码"), edtDepartNO_New, lbDepartName_New);
    row(g2, 1, QStringLiteral("新班级代码"), edtClassNO_New, lbClassName_New);
    edtFactReturnDate = new DateInput(step2);
    edtFactReturnDate->setObjectName(QStringLiteral("edtFactReturnDate"));
    auto* lbDate = new QLabel(QStringLiteral("实际复学日期"), step2);
    lbDate->setBuddy(edtFactReturnDate);
    g2->addWidget(lbDate, 2, 0);
    g2->addWidget(edtFactReturnDate, 2, 1);
    // The pickers of both steps share the width left beside their captions ("code  name").
    g1->setColumnStretch(1, 1);
    g2->setColumnStretch(1, 1);
    left->addWidget(step2);

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("确定"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // Stays disabled until a search lists documents for a user with the edit right.
    btnSave->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    left->addLayout(buttons);
    left->addStretch();

    auto* right = new QVBoxLayout;
    // Stretch 1 gives the list all the width the step boxes leave.
    body->addLayout(right, 1);
    auto* note = new QLabel(kind.note, this);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setStyleSheet(QStringLiteral("color: blue"));
    right->addWidget(note);
    // Opened without a connection; setConnection supplies it later.
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    DBGridEhMain = new DataGrid(this);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setAccessibleName(kind.caption);
    DBGridEhMain->setToolTip(kRecordCardHint);
    // the documents under the captions of their table, the row number left out
    QVector<db::ColumnSpec> columns;
    // Grid columns follow the table description of kind.table: the identity column is skipped and
    // date columns are shown as dates.
    for (const core::ColumnDesc& c : core::table(kind.table).columns) {
        if (c.kind == core::ColumnKind::Identity) continue;
        db::ColumnSpec spec;
        spec.field = c.name;
        spec.title = c.caption;
        if (c.isDate()) spec.kind = db::ColumnSpec::Kind::Date;
        columns << spec;
    }
    DBGridEhMain->setDataSet(adoMain, columns);
    DBGridEhMain->setGridReadOnly(true);
    right->addWidget(DBGridEhMain, 1);

    // Turns a member function pointer into a slot that runs the member inside
    // TMBFM_BaseInfo::guarded.
    const auto guarded = [this](void (TReturnWindow::*fn)()) {
        return [this, fn] { TMBFM_BaseInfo::guarded([this, fn] { (this->*fn)(); }); };
    };
    // activated fires only on a user's choice, so the blocked refills of fillCodePicker never
    // trigger these handlers.
    connect(edtDepartNO, &QComboBox::activated, this, guarded(&TReturnWindow::departChosen));
    connect(edtClassNO, &QComboBox::activated, this, guarded(&TReturnWindow::classChosen));
    // Because fillCodePicker blocks signals while it refills a box, this unguarded update does not
    // run after a refill; the handlers clear the name labels themselves.
    connect(edtStudentNO, &QComboBox::currentIndexChanged, this,
            [this] { lbStudentName->setText(pickerName(edtStudentNO)); });
    connect(edtDepartNO_New, &QComboBox::activated, this, guarded(&TReturnWindow::newDepartChosen));
    connect(edtClassNO_New, &QComboBox::currentIndexChanged, this,
            [this] { lbClassName_New->setText(pickerName(edtClassNO_New)); });
    connect(btnSeek, &QPushButton::clicked, this, guarded(&TReturnWindow::btnSeekClick));
    connect(btnSave, &QPushButton::clicked, this, guarded(&TReturnWindow::btnSaveClick));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Mouse events of the grid arrive at its viewport, so the filter watches the viewport rather
    // than the grid.
    DBGridEhMain->viewport()->installEventFilter(this);
}

TReturnWindow::~TReturnWindow() = default;

bool TReturnWindow::eventFilter(QObject* watched, QEvent* event) {
    // The double-click is consumed even when nothing can be opened.
    if (watched == DBGridEhMain->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        TMBFM_BaseInfo::guarded([this] {
            if (!m_conn) return;
            // The current row's student; a closed or empty list gives an empty number.
            const QString studentNo = adoMain->isOpen() && !adoMain->isEmpty()
                                          ? adoMain->value(QStringLiteral("StudentNO")).toString().trimmed()
                                          : QString();
            openRecordCard(*m_conn, myDllConn, studentNo);
        });
        return true;
    }
    return TMBFM_Normal::eventFilter(watched, event);
}

void TReturnWindow::setConnection(db::Connection* conn) {
    m_conn = conn;
    adoMain->setConnection(conn);
}

void TReturnWindow::initSet() {
    // Both windows read their rights under kReturnRightsKey. The result is also copied into the
    // global gUserFlag.
    m_flag = myGetThisUserFlag(gUserID, kReturnRightsKey, QStringLiteral("A001"), 1, m_conn);
    gUserFlag = m_flag;
    // Any nonzero NoRight shows the message and throws, so the list and pickers are never filled.
    if (m_flag.NoRight != 0) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
        throw InitRefused();
    }
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // The first list holds every open document of the visible departments; save stays disabled
    // until a search.
    openList(openDocumentsQuery(m_kind, rights));
    const BoundQuery departs = departmentsQuery(rights);
    // The same visible departments feed both pickers, so the new department is limited by the
    // rights as well.
    fillCodePicker(edtDepartNO, *m_conn, departs.sql, departs.params);
    fillCodePicker(edtDepartNO_New, *m_conn, departs.sql, departs.params);
    edtClassNO->clear();
    edtStudentNO->clear();
    edtClassNO_New->clear();
    btnSave->setEnabled(false);
}

void TReturnWindow::openList(const BoundQuery& q) {
    // The old statement's parameters are cleared before the new ones are bound, so no stale name
    // stays bound.
    adoMain->close();
    adoMain->setCommandText(q.sql);
    adoMain->clearParams();
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
        adoMain->setParam(it.key(), it.value());
    adoMain->open();
    DBGridEhMain->fitColumnWidths();
}

void TReturnWindow::departChosen() {
    lbDepartName->setText(pickerName(edtDepartNO));
    // Only classes of the chosen department that have documents of this kind are offered.
    const BoundQuery q = documentClassesQuery(m_kind, pickerCode(edtDepartNO), DepartRightsSQL(false));
    fillCodePicker(edtClassNO, *m_conn, q.sql, q.params);
    lbClassName->clear();
    // The student picker empties because no class is chosen after the refill.
    edtStudentNO->clear();
    lbStudentName->clear();
}

void TReturnWindow::classChosen() {
    lbClassName->setText(pickerName(edtClassNO));
    refreshStudents();
}

void TReturnWindow::refreshStudents() {
    // Also called after a return: students whose documents were just closed drop out of the
    // picker, which lists open documents only.
    const BoundQuery q = openStudentsQuery(m_kind, pickerCode(edtClassNO), DepartRightsSQL(false));
    fillCodePicker(edtStudentNO, *m_conn, q.sql, q.params);
    lbStudentName->clear();
}

void TReturnWindow::newDepartChosen() {
    lbDepartName_New->setText(pickerName(edtDepartNO_New));
    // The classes of the new department are not limited by the rights filter.
    const BoundQuery q = newClassesQuery(pickerCode(edtDepartNO_New));
    fillCodePicker(edtClassNO_New, *m_conn, q.sql, q.params);
    lbClassName_New->clear();
}

void TReturnWindow::btnSeekClick() {
    // Empty when no student item is chosen; a typed code that names no item is never chosen.
    const QString studentNo = pickerCode(edtStudentNO);
    if (studentNo.isEmpty()) {
        ErrMsg(QStringLiteral("请选择学生学号！"));
        edtStudentNO->setFocus();
        return;
    }
    openList(studentDocumentsQuery(m_kind, studentNo, DepartRightsSQL(false)));
    if (adoMain->isEmpty()) {
        btnSave->setEnabled(false);
        MsgBox(QStringLiteral("没有找到符合条件的记录!"), QStringLiteral("未找到记录"));
        return;
    }
    // With the edit right missing, the list still shows but save stays disabled.
    btnSave->setEnabled(m_flag.CanEdit != 0);
}

void TReturnWindow::btnSaveClick() {
    // Every listed row is sent, first to last, not only the current one; a closed list sends none.
    ReturnRequest request;
    if (adoMain->isOpen())
        for (int r = 0; r < adoMain->rowCount(); ++r)
            request.rows.push_back(
                {adoMain->value(r, adoMain->fieldIndex(QStringLiteral("StudentNO"))).toString().trimmed(),
                 adoMain->value(r, adoMain->fieldIndex(QStringLiteral("ClassNO"))).toString().trimmed()});
    // Only the class is sent; the new department picker merely narrows the classes offered, and
    // the class's own department is used.
    request.newClassNo = pickerCode(edtClassNO_New);
    request.returnDate = edtFactReturnDate->date();
    const ReturnOutcome out = applyReturn(*m_conn, m_kind, request, m_flag);
    // On failure the list and the save button stay as they were, so the user can correct the input
    // and retry.
    if (!out.ok()) {
        ErrMsg(out.error);
        return;
    }
    // Rerunning the student's query shows what is still open, which is nothing once all documents
    // are closed with 'T'.
    adoMain->reopen();
    btnSave->setEnabled(false);
    refreshStudents();
    MsgBox(kReturnDone, QString());
}

} // namespace tavu::vardosi
