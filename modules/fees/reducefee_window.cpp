/*
 * The reduction voucher window, built on TfmFee_VoucherBase: it installs the reduction rules on
 * the fee_Reduce data set with the line data set, and lays out the browse columns and a detail
 * form above the line grid. btnInitSetClick opens the data, the lines and the pickers; picking a
 * task loads the item standards into m_standards, and entering an item code in a line copies its
 * standard into NormalFee. Saving posts the pending line, lets the rules write both tables, and
 * lists the documents again on the number the save passed back through m_savedNumber.
 */
#include "modules/fees/reducefee_window.h"

#include "common/core/maintenance.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feepickers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavu::fees {

TfmFee_ReduceFee::TfmFee_ReduceFee(QWidget* parent)
    : TfmFee_VoucherBase(QString::fromLatin1(kWindowKey), QStringLiteral("费用减免"),
                         QStringLiteral("fee_ReduceDetail"), parent) {
    // The rules receive a pointer to m_savedNumber, which the save's extra writes fill with the
    // voucher's number.
    applyReductionRules(useTable(core::table(QStringLiteral("fee_Reduce")), QStringLiteral("Student.Dat")),
                        *adoDetail, &m_savedNumber);
    QVector<db::ColumnSpec> cols =
        describedColumns({QStringLiteral("OS_NO=减免单号"), QStringLiteral("UserSelfNO=自编号"),
                          QStringLiteral("DepartNO=科系代码"), QStringLiteral("ClassNO=班级代码"),
                          QStringLiteral("StudentNO=学号"), QStringLiteral("TaskNO=收费任务"),
                          QStringLiteral("InComeOS_NO=收款单号"), QStringLiteral("TheYear=学年"),
                          QStringLiteral("TheTerm=学期"), QStringLiteral("SumReduceFee=减免合计"),
                          QStringLiteral("CreateMan=开单人"), QStringLiteral("CreateDate=开单日期"),
                          QStringLiteral("CheckID=已审核"), QStringLiteral("CheckMan=审核人"),
                          QStringLiteral("CheckDate=审核日期"), QStringLiteral("CancelID=已作废"),
                          QStringLiteral("Remark=备注")});
    // Index 5 puts the student's name right after StudentNO and before TaskNO.
    cols.insert(5, studentNameColumn(QStringLiteral("姓名")));
    QWidget* detail = createPages(cols);
    DBGridEhMain->setMoneyFields({QStringLiteral("SumReduceFee")});

    auto* form = new QFormLayout;
    const auto edit = [detail](const char* objName, bool readOnly) {
        return fieldEdit(detail, objName, readOnly);
    };
    const auto combo = [detail](const char* objName) { return pickerBox(detail, objName); };
    edtOS_NO = edit("edtOS_NO", true);
    edtUserSelfNO = edit("edtUserSelfNO", false);
    edtTheYear = edit("edtTheYear", true);
    edtTheTerm = edit("edtTheTerm", true);
    edtRemark = edit("edtRemark", false);
    edtTaskName = edit("edtTaskName", true);
    edtTaskName->setAccessibleName(QStringLiteral("任务名称"));
    edtStudentName = edit("edtStudentName", true);
    edtStudentName->setAccessibleName(QStringLiteral("姓名"));
    cbDepartNO = combo("cbDepartNO");
    cbClassNO = combo("cbClassNO");
    cbStudentNO = combo("cbStudentNO");
    cbTaskNO = combo("cbTaskNO");
    rbClassStandard = new QRadioButton(QStringLiteral("全班标准"), detail);
    rbClassStandard->setObjectName(QStringLiteral("rbClassStandard"));
    // The class standard is the default, so taskPicked reads the task's standards unless the
    // student's own are chosen.
    rbClassStandard->setChecked(true);
    rbStudentStandard = new QRadioButton(QStringLiteral("仅此学生应付标准"), detail);
    rbStudentStandard->setObjectName(QStringLiteral("rbStudentStandard"));
    form->addRow(QStringLiteral("减免单号："), edtOS_NO);
    form->addRow(QStringLiteral("自编号："), edtUserSelfNO);
    form->addRow(QStringLiteral("学年："), edtTheYear);
    form->addRow(QStringLiteral("学期："), edtTheTerm);
    form->addRow(QStringLiteral("科系代码："), cbDepartNO);
    form->addRow(QStringLiteral("班级代码："), cbClassNO);
    auto* studentRow = new QHBoxLayout;
    studentRow->addWidget(cbStudentNO);
    studentRow->addWidget(edtStudentName);
    form->addRow(QStringLiteral("学号："), studentRow);
    // the caption of a row of two boxes names the code box
    qobject_cast<QLabel*>(form->labelForField(studentRow))->setBuddy(cbStudentNO);
    auto* taskRow = new QHBoxLayout;
    taskRow->addWidget(cbTaskNO);
    taskRow->addWidget(edtTaskName);
    form->addRow(QStringLiteral("收费任务："), taskRow);
    // the caption of a row of two boxes names the code box
    qobject_cast<QLabel*>(form->labelForField(taskRow))->setBuddy(cbTaskNO);
    auto* standardRow = new QHBoxLayout;
    standardRow->addWidget(rbClassStandard);
    standardRow->addWidget(rbStudentStandard);
    form->addRow(QStringLiteral("标准："), standardRow);
    form->addRow(QStringLiteral("备注："), edtRemark);
    // createPages gives the page an empty QVBoxLayout, so the cast holds; the form is added before
    // createLineGrid appends the grid below it.
    qobject_cast<QVBoxLayout*>(detail->layout())->addLayout(form);
    createLineGrid(detail, QStringLiteral("减免明细"));

    bindEdit(edtUserSelfNO, QStringLiteral("UserSelfNO"));
    bindEdit(edtRemark, QStringLiteral("Remark"));
    connectPickers(cbDepartNO, cbClassNO, cbStudentNO, cbTaskNO, edtTaskName, edtStudentName);

    showApproveButton();
}

void TfmFee_ReduceFee::btnInitSetClick() {
    if (!openDocuments(QStringLiteral("A001"), QStringLiteral(" Select * from fee_Reduce where 1=2 ")))
        return;
    openLines();
    setLineColumns({lineColumn(QStringLiteral("FeeItemNO"), QStringLiteral("收费项目")),
                    itemNameColumn(QStringLiteral("项目名称")),
                    lineColumn(QStringLiteral("NormalFee"), QStringLiteral("参考收费标准"), true),
                    lineColumn(QStringLiteral("ThisReduceFee"), QStringLiteral("本次减免金额")),
                    lineColumn(QStringLiteral("Remark"), QStringLiteral("备注"))},
                   {QStringLiteral("NormalFee"), QStringLiteral("ThisReduceFee")},
                   QStringLiteral("ThisReduceFee"));
    // Only the top-left cell of each change is passed on, so a change spanning several cells is
    // handled for its first cell alone.
    connect(gridDetail->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex&) {
                guarded([&] { lineItemChanged(tl.column(), tl.row()); });
            });
    fillDepartPicker();
    buildTree();
    // The click sets the buttons and fields for the opening state, with no document being edited.
    btnSetBtns->click();
}

// A task picked: the standards of its items, its name, and its year and term into the voucher.
void TfmFee_ReduceFee::taskPicked() {
    const TaskFacts t = writePickedTask();
    // The standards follow the radio choice at the moment of picking; changing the choice later
    // has no effect until a task is picked again, and with the student standard and no student an
    // empty code is bound.
    m_standards = reductionStandards(*connection(), codeOf(cbTaskNO->currentText()),
                                     codeOf(cbStudentNO->currentText()), rbStudentStandard->isChecked());
    // A task that does not exist empties the year and term boxes.
    edtTheYear->setText(t.found ? t.year.toString() : QString());
    edtTheTerm->setText(t.found ? t.term.toString() : QString());
}

// A line's item picked: its standard from the chosen list.
void TfmFee_ReduceFee::lineItemChanged(int column, int row) {
    auto* model = qobject_cast<db::DataSetModel*>(gridDetail->model());
    // Only edits of the FeeItemNO column fill the standard.
    if (!model || model->fieldOfColumn(column) != QLatin1String("FeeItemNO")) return;
    const QString code = model->data(model->index(row, column), Qt::EditRole).toString().trimmed();
    // Codes match regardless of letter case; a code not among m_standards leaves NormalFee as it
    // was.
    for (const ItemStandard& s : m_standards)
        if (s.itemNo.compare(code, Qt::CaseInsensitive) == 0) {
            if (rowFen(*adoDetail, row, QStringLiteral("NormalFee")) == s.standard &&
                !adoDetail->value(row, adoDetail->fieldIndex(QStringLiteral("NormalFee"))).isNull())
                return; // already set: the row's own change signal comes back here
            // setValue writes the current record, so the row is made current first; the write
            // raises dataChanged again, which the check above stops.
            adoDetail->setRecNo(row);
            adoDetail->setValue(QStringLiteral("NormalFee"), s.standard);
            return;
        }
}

void TfmFee_ReduceFee::showDocument() {
    // While m_showing is set the boxes' changes are not written back into the document.
    m_showing = true;
    const auto text = [&](const char* f) { return documentText(QString::fromLatin1(f)); };
    edtOS_NO->setText(text("OS_NO"));
    edtUserSelfNO->setText(text("UserSelfNO"));
    edtTheYear->setText(text("TheYear"));
    edtTheTerm->setText(text("TheTerm"));
    edtRemark->setText(text("Remark"));
    cbDepartNO->setEditText(text("DepartNO"));
    cbClassNO->setEditText(text("ClassNO"));
    cbStudentNO->setEditText(text("StudentNO"));
    edtStudentName->setText(studentName(text("StudentNO")));
    cbTaskNO->setEditText(text("TaskNO"));
    m_showing = false;
}

void TfmFee_ReduceFee::btnSetBtnsClick() {
    TfmFee_VoucherBase::btnSetBtnsClick();
    const bool editing = adoMain->isEditing();
    // A voucher made by the cashier desk belongs to its receipt.
    if (!documentText(QStringLiteral("InComeOS_NO")).isEmpty()) btnEdit->setEnabled(false);
    // Delete stays disabled for every voucher, in step with the rules' deleteGuard.
    btnDelete->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{edtUserSelfNO, edtRemark, cbDepartNO, cbClassNO,
                                                      cbStudentNO, cbTaskNO})
        w->setEnabled(editing);
    // The choice of standard can be changed only while no document is being edited, the reverse of
    // the fields above.
    rbClassStandard->setEnabled(!editing);
    rbStudentStandard->setEnabled(!editing);
}

void TfmFee_ReduceFee::btnNewClick() {
    // The previous voucher's standards are dropped, so the new voucher's lines get none until a
    // task is picked.
    m_standards.clear();
    newVoucher();
}

void TfmFee_ReduceFee::btnSaveClick() {
    // A line still being edited is posted first so its values are in adoDetail when the extra
    // writes read the lines.
    if (adoDetail->isEditing()) adoDetail->post();
    // Cleared so that a failed save leaves no number behind.
    m_savedNumber.clear();
    if (!saveMain({QStringLiteral("数据已成功保存！"), QStringLiteral("保存"),
                   QStringLiteral("保存数据时失败！原因:\r")})) {
        // After a refusal the focus goes to the missing student first, then the missing task, in
        // the same order as the required check.
        if (hasDocument()) {
            if (documentText(QStringLiteral("StudentNO")).isEmpty())
                cbStudentNO->setFocus();
            else if (documentText(QStringLiteral("TaskNO")).isEmpty())
                cbTaskNO->setFocus();
        }
        return;
    }
    // For a new voucher this is the number drawn during the save, so the list returns to the
    // voucher just saved.
    reloadList(m_savedNumber);
}

void TfmFee_ReduceFee::btnCheckClick() {
    // The approval goes through fee_Reduce, and the clerk's message names the document as "减免单".
    approveCurrent(QStringLiteral("fee_Reduce"), QStringLiteral("减免单"));
}

} // namespace tavu::fees
