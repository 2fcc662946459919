/*
 * The picker dialog shows the task's fee items and the class's students in two tables, each row
 * with a check box in its first column. Both lists are filled once in the constructor, and only
 * when a connection is given. confirm collects the ticked codes and builds history options from
 * the three check boxes. It then calls refundPickLines with a callback that moves the progress bar
 * and hands the lines to the window's callback. The dialog stays open for further picks until 关闭.
 */
#include "modules/fees/refundpicker_dialog.h"

#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/msg.h"
#include "modules/fees/feepickers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QCheckBox>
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

// The table is read-only and selects whole rows; ticking is done through the check box that fill
// puts in column 0.
QTableWidget* checkList(QWidget* parent, const char* name, const QStringList& titles) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setColumnCount(static_cast<int>(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    return t;
}

// Query column i fills table column i, and `fields` supplies only the count, so the select list
// must follow the order of the table's titles. Values are trimmed.
void fill(QTableWidget* t, db::Connection& conn, const QString& sql, const QVariantMap& params,
          const QStringList& fields) {
    db::Command c(conn, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        c.bind(it.key(), it.value());
    c.exec();
    while (c.next()) {
        const int r = t->rowCount();
        t->insertRow(r);
        for (int i = 0; i < fields.size(); ++i) {
            auto* it = new QTableWidgetItem(c.value(i).toString().trimmed());
            if (i == 0) it->setCheckState(Qt::Unchecked);
            t->setItem(r, i, it);
        }
    }
}

// The codes come in table order, which becomes the order of students and of items in the lines
// that are built.
QStringList ticked(const QTableWidget* t) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->checkState() == Qt::Checked) out << t->item(r, 0)->text();
    return out;
}

} // namespace

TfmFee_AddDataToRefundFee::TfmFee_AddDataToRefundFee(db::Connection* conn, const QString& taskNo,
                                                     const QString& classNo,
                                                     std::function<void(const QVector<RefundPickLine>&)> add,
                                                     QWidget* parent)
    : QDialog(parent), m_conn(conn), m_taskNo(taskNo.trimmed()), m_add(std::move(add)) {
    setObjectName(QStringLiteral("fmFee_AddDataToRefundFee"));
    setWindowTitle(QStringLiteral("选择学生"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    edtTaskNO = new QLineEdit(m_taskNo, this);
    edtTaskNO->setObjectName(QStringLiteral("edtTaskNO"));
    edtTaskNO->setReadOnly(true);
    auto* taskLabel = new QLabel(QStringLiteral("收费任务："), this);
    taskLabel->setBuddy(edtTaskNO);
    top->addWidget(taskLabel);
    top->addWidget(edtTaskNO);
    lay->addLayout(top);
    auto* lists = new QHBoxLayout;
    lvItems = checkList(this, "lvItems", {QStringLiteral("代码"), QStringLiteral("收费项目名称")});
    lvStudents = checkList(
        this, "lvStudents",
        {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("班级代码")});
    lvItems->setAccessibleName(QStringLiteral("收费项目"));
    lvStudents->setAccessibleName(QStringLiteral("学生"));
    lists->addWidget(lvItems, 1);
    lists->addWidget(lvStudents, 2);
    lay->addLayout(lists, 1);
    cbReduceChecked = new QCheckBox(QStringLiteral("统计学生[已减免]费用时，只统计已审核的数据。"), this);
    cbReduceChecked->setObjectName(QStringLiteral("cbReduceChecked"));
    cbFactChecked = new QCheckBox(QStringLiteral("统计学生[已交费]时，只统计已审核的数据。"), this);
    cbFactChecked->setObjectName(QStringLiteral("cbFactChecked"));
    cbRefundChecked = new QCheckBox(QStringLiteral("统计学生[已退款]费用时，只统计已审核的数据。"), this);
    cbRefundChecked->setObjectName(QStringLiteral("cbRefundChecked"));
    lay->addWidget(cbReduceChecked);
    lay->addWidget(cbFactChecked);
    lay->addWidget(cbRefundChecked);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    lay->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);
    // 关闭 accepts the dialog; confirm never closes it, so several groups can be added in one
    // session.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // When confirm throws, the bar is hidden and the error is shown. If refundPickLines throws, no
    // lines reach the window.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        try {
            confirm();
        } catch (const std::exception& e) {
            ProgressBar1->hide();
            ErrMsg(core::errorTextOf(e));
        }
    });
    if (m_conn) {
        fill(lvItems, *m_conn,
             QStringLiteral(
                 "select a.FeeItemNO, b.ItemName from fee_TaskDetail a left outer join fee_FeeItem b on "
                 "a.FeeItemNO = b.ItemNO where a.TaskNO = :TaskNO order by a.FeeItemNO"),
             {{QStringLiteral("TaskNO"), m_taskNo}},
             {QStringLiteral("FeeItemNO"), QStringLiteral("ItemName")});
        // The students of the class, inside the user's departments.
        const DeptRightsFilter rights = DepartRightsSQL(false);
        fill(lvStudents, *m_conn,
             QStringLiteral(
                 "select StudentNO, StudentName, Sex, ClassNO from bs_Student where ClassNO = :ClassNO "
                 "and DepartNO in ") +
                 rights.sql + QStringLiteral(" order by StudentNO"),
             rights.merged({{QStringLiteral("ClassNO"), classNo.trimmed()}}),
             {QStringLiteral("StudentNO"), QStringLiteral("StudentName"), QStringLiteral("Sex"),
              QStringLiteral("ClassNO")});
    }
}

void TfmFee_AddDataToRefundFee::confirm() {
    const QStringList items = ticked(lvItems);
    // Items are checked before students, so with neither ticked only the item message appears.
    if (items.isEmpty()) {
        ErrMsg(QStringLiteral("您没有选择退款项目！"));
        return;
    }
    const QStringList students = ticked(lvStudents);
    if (students.isEmpty()) {
        ErrMsg(QStringLiteral("您没有选择要退款的学生！"));
        return;
    }
    HistoryOptions options;
    options.approvedReductionsOnly = cbReduceChecked->isChecked();
    options.approvedReceiptsOnly = cbFactChecked->isChecked();
    options.approvedRefundsOnly = cbRefundChecked->isChecked();
    // The range is the student count because refundPickLines reports progress once per student.
    ProgressBar1->setRange(0, static_cast<int>(students.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    const QVector<RefundPickLine> lines = refundPickLines(*m_conn, m_taskNo, students, items, options,
                                                          [this](int done) { ProgressBar1->setValue(done); });
    // The callback may be empty, in which case the lines are built and then dropped.
    if (m_add) m_add(lines);
    ProgressBar1->hide();
    MsgBox(QStringLiteral("指定学生已加载到[学生费用退还单]中！\r学生总数：") +
               QString::number(students.size()),
           QStringLiteral("Tavu软件消息"));
}

} // namespace tavu::fees
