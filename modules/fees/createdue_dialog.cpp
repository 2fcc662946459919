/*
 * Lists the students that match the ticked filters and writes due orders of the handed-over task
 * for the students ticked in the list. The constructor builds the filter grid, the list and the
 * buttons, then fills the department box, whose index signal fills the class box through
 * loadClasses. find turns the filters into a StudentFilter and fill rebuilds the list from the
 * result. create gathers each ticked row's student, class and department codes and hands them,
 * with the task stored by setTask, to generateDues. Errors raised by find, create and loadClasses
 * are shown in a box by guardedRun instead of leaving the slot.
 */
#include "modules/fees/createdue_dialog.h"

#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/msg.h"
#include "modules/fees/feepickers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavu::fees {

namespace {

// Runs fn and reports a std::exception through ErrMsg with the text of core::errorTextOf; the
// caller gets no sign of failure, and exceptions of other types still propagate.
template <class Fn> void guardedRun(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ErrMsg(core::errorTextOf(e));
    }
}

// "code name" items with the code as their data.
void fillCodeBox(QComboBox* box, const QVector<QPair<QString, QString>>& rows) {
    // Appends without clearing, so callers clear first when refilling; the code is the item data,
    // so currentData() yields the code whatever the shown text.
    for (const auto& [code, name] : rows)
        box->addItem(code + QLatin1Char(' ') + name, code);
}

} // namespace

Tfmfee_CreateDueFee::Tfmfee_CreateDueFee(db::Connection* conn, QWidget* parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fmfee_CreateDueFee"));
    setWindowTitle(QStringLiteral("生成学生应收款"));
    resize(800, 480);
    auto* lay = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    const auto check = [this](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    const auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    chkDepart = check("chkDepart", QStringLiteral("科系"));
    chkClass = check("chkClass", QStringLiteral("班级"));
    chkStudent = check("chkStudent", QStringLiteral("学号"));
    chkSex = check("chkSex", QStringLiteral("性别"));
    chkHuKou = check("chkHuKou", QStringLiteral("户口类别"));
    chkLodge = check("chkLodge", QStringLiteral("住宿类别"));
    chkMajor = check("chkMajor", QStringLiteral("专业"));
    chkMajor->setEnabled(false);
    cbDepart = combo("cbDepart");
    cbClass = combo("cbClass");
    cbSex = combo("cbSex");
    // These items carry no data, so find filters on the shown text itself.
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    cbHuKou = combo("cbHuKou");
    // The letters, not the shown texts, are what find passes for this filter and for the lodging
    // one below.
    cbHuKou->addItem(QStringLiteral("农村户口"), QStringLiteral("F"));
    cbHuKou->addItem(QStringLiteral("城镇户口"), QStringLiteral("T"));
    cbLodge = combo("cbLodge");
    cbLodge->addItem(QStringLiteral("住学校"), QStringLiteral("T"));
    cbLodge->addItem(QStringLiteral("不住学校"), QStringLiteral("F"));
    edtStudentNO = new QLineEdit(this);
    edtStudentNO->setObjectName(QStringLiteral("edtStudentNO"));
    // Each box is named by the check box that switches its filter on.
    for (auto [box, name] : std::initializer_list<std::pair<QWidget*, const char*>>{{cbDepart, "科系"},
                                                                                    {cbClass, "班级"},
                                                                                    {edtStudentNO, "学号"},
                                                                                    {cbSex, "性别"},
                                                                                    {cbHuKou, "户口类别"},
                                                                                    {cbLodge, "住宿类别"}})
        box->setAccessibleName(QString::fromUtf8(name));
    filters->addWidget(chkDepart, 0, 0);
    filters->addWidget(cbDepart, 0, 1);
    filters->addWidget(chkClass, 0, 2);
    filters->addWidget(cbClass, 0, 3);
    filters->addWidget(chkMajor, 0, 4);
    filters->addWidget(chkStudent, 1, 0);
    filters->addWidget(edtStudentNO, 1, 1);
    filters->addWidget(chkSex, 1, 2);
    filters->addWidget(cbSex, 1, 3);
    filters->addWidget(chkHuKou, 2, 0);
    filters->addWidget(cbHuKou, 2, 1);
    filters->addWidget(chkLodge, 2, 2);
    filters->addWidget(cbLodge, 2, 3);
    lay->addLayout(filters);
    auto* warn = new QLabel(
        QStringLiteral(
            "警告：如果表中已选学生已生成过应收款，则系统会先清除原有 [应收款] 数据，再重新生成新数据！"
            "  但不会清除 [已收款] 数据。"),
        this);
    warn->setObjectName(QStringLiteral("lbWarning"));
    warn->setWordWrap(true);
    lay->addWidget(warn);
    // Column 0 holds the tick; columns 1 to 7 follow fill's cell order, and create reads the
    // student, class and department codes from columns 1, 4 and 6, so the three must change
    // together.
    lvStudents = new QTableWidget(0, 8, this);
    lvStudents->setObjectName(QStringLiteral("lvStudents"));
    lvStudents->setAccessibleName(QStringLiteral("学生名单"));
    lvStudents->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("学号"),
                                           QStringLiteral("姓名"), QStringLiteral("性别"),
                                           QStringLiteral("班级代码"), QStringLiteral("班级名称"),
                                           QStringLiteral("科系代码"), QStringLiteral("科系名称")});
    lvStudents->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStudents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(lvStudents, 1);
    lbFound = new QLabel(this);
    lbFound->setObjectName(QStringLiteral("lbFound"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    lay->addWidget(lbFound);
    lay->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog default to auto-default, so Enter in the student-number edit
        // would press one of them; this keeps Enter from firing a button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnFind = button("btnFind", QStringLiteral("查找"));
    btnAll = button("btnAll", QStringLiteral("全选"));
    btnInvert = button("btnInvert", QStringLiteral("全否"));
    btnPicked = button("btnPicked", QStringLiteral("反选"));
    buttons->addStretch();
    btnCreate = button("btnCreate", QStringLiteral("确定成生应收款"));
    btnClose = button("btnClose", QStringLiteral("关闭"));
    lay->addLayout(buttons);

    connect(btnFind, &QPushButton::clicked, this, [this] { guardedRun([this] { find(); }); });
    connect(btnAll, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < rowCount(); ++r)
            setTicked(r, true);
    });
    // Flips each row's tick.
    connect(btnInvert, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < rowCount(); ++r)
            setTicked(r, !isTicked(r));
    });
    // Ticks exactly the rows selected in the list and unticks every other row.
    connect(btnPicked, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < rowCount(); ++r)
            setTicked(r, lvStudents->selectionModel()->isRowSelected(r, {}));
    });
    connect(btnCreate, &QPushButton::clicked, this, [this] { guardedRun([this] { create(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Also fires while the constructor fills the box (the first department becomes current), so
    // the class box is ready without a user pick.
    connect(cbDepart, &QComboBox::currentIndexChanged, this,
            [this] { guardedRun([this] { loadClasses(); }); });

    // The departments the user may see, read whole before the box is filled: picking the first one
    // lists its classes on the same connection.
    guardedRun([this] {
        // The rights filter supplies the text after "in" and its own bound parameters, which are
        // passed along with the query.
        const DeptRightsFilter rights = DepartRightsSQL(false);
        fillCodeBox(cbDepart, readCodeRows(*m_conn,
                                           QStringLiteral("select DepartNO, DepartName from bs_Depart where "
                                                          "DepartNO in ") +
                                               rights.sql + QStringLiteral(" order by DepartNO"),
                                           rights.params));
    });
}

void Tfmfee_CreateDueFee::loadClasses() {
    // Cleared before the department test, so a box without a current department leaves the class
    // box empty rather than showing stale classes.
    cbClass->clear();
    const QString depart = cbDepart->currentData().toString();
    if (depart.isEmpty()) return;
    fillCodeBox(cbClass,
                readCodeRows(*m_conn,
                             QStringLiteral("select ClassNO, ClassName from bs_Class where DepartNO = "
                                            ":DepartNO and (IsGraduated = 0 or IsGraduated is NULL) "
                                            "order by DepartNO, ClassNO"),
                             {{QStringLiteral("DepartNO"), depart}}));
}

// Only range 1 lists students at once, filtered by classNo alone; any other range keeps the list
// as it is. departNo is not read.
void Tfmfee_CreateDueFee::setTask(const DueTask& task, int range, const QString& classNo,
                                  const QString& departNo) {
    // Stored before the listing so create uses this task even when the lookup fails.
    m_task = task;
    Q_UNUSED(departNo);
    if (range != 1) return;
    StudentFilter f;
    f.useClass = true;
    f.classNo = classNo;
    guardedRun([&] { fill(findStudents(*m_conn, f)); });
}

int Tfmfee_CreateDueFee::rowCount() const {
    return lvStudents->rowCount();
}

bool Tfmfee_CreateDueFee::isTicked(int row) const {
    const QTableWidgetItem* it = lvStudents->item(row, 0);
    return it && it->checkState() == Qt::Checked;
}

void Tfmfee_CreateDueFee::setTicked(int row, bool on) {
    if (QTableWidgetItem* it = lvStudents->item(row, 0)) it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void Tfmfee_CreateDueFee::fill(const QVector<FoundStudent>& students) {
    // Dropping to zero rows first deletes every old item, so no cell from an earlier search
    // survives in the new rows.
    lvStudents->setRowCount(0);
    lvStudents->setRowCount(int(students.size()));
    for (int r = 0; r < students.size(); ++r) {
        const FoundStudent& s = students[r];
        auto* tick = new QTableWidgetItem;
        // User-checkable but not editable, so a click toggles the tick and create reads it through
        // isTicked.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(Qt::Unchecked);
        lvStudents->setItem(r, 0, tick);
        const QStringList cells{s.studentNo, s.studentName, s.sex,       s.classNo,
                                s.className, s.departNo,    s.departName};
        for (int c = 0; c < cells.size(); ++c)
            lvStudents->setItem(r, c + 1, new QTableWidgetItem(cells[c]));
    }
    // Shows the number found, for example "查找结果：0" when nothing matched.
    lbFound->setText(QStringLiteral("查找结果：") + QString::number(students.size()));
}

void Tfmfee_CreateDueFee::find() {
    StudentFilter f;
    f.useDepart = chkDepart->isChecked();
    f.departNo = cbDepart->currentData().toString();
    f.useClass = chkClass->isChecked();
    f.classNo = cbClass->currentData().toString();
    f.useStudent = chkStudent->isChecked();
    f.studentNo = edtStudentNO->text();
    f.useSex = chkSex->isChecked();
    f.sex = cbSex->currentText();
    f.useHuKou = chkHuKou->isChecked();
    f.huKou = cbHuKou->currentData().toString();
    f.useLodge = chkLodge->isChecked();
    f.lodge = cbLodge->currentData().toString();
    fill(findStudents(*m_conn, f));
}

void Tfmfee_CreateDueFee::create() {
    QVector<DueStudent> students;
    // Only ticked rows are passed; the row index order of the list is kept.
    for (int r = 0; r < rowCount(); ++r)
        if (isTicked(r))
            students.append({lvStudents->item(r, 1)->text(), lvStudents->item(r, 4)->text(),
                             lvStudents->item(r, 6)->text()});
    // The range counts every listed row, not only the ticked ones, and is at least 1 because a
    // range of 0 to 0 makes the bar a busy indicator; for 10 listed and 3 ticked it runs 0 to 10
    // and the callback sets the values generateDues reports.
    ProgressBar1->setRange(0, std::max(1, rowCount()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    int done = 0;
    // With nothing ticked generateDues is still called, with an empty list.
    try {
        done = generateDues(*m_conn, m_task, students, gUserRealName,
                            [this](int n) { ProgressBar1->setValue(n); });
    } catch (...) {
        ProgressBar1->hide();
        throw;
    }
    // Jumps to the end in case the last callback value stayed below the maximum.
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar1->hide();
    // The total shown is the count returned by generateDues, which need not equal the number of
    // ticked rows.
    MsgBox(QStringLiteral("学生应收款单生成完毕！\r学生总数：") + QString::number(done), kCaptionInfo);
}

} // namespace tavu::fees
