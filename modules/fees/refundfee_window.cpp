/*
 * The refund voucher window: the header form and lines grid are built on the voucher base, and the
 * refund rules are installed at construction. btnLoad opens the student picker with the document's
 * task and class. The picker's callback, addLines, appends the picked lines to adoDetail while the
 * voucher is being edited. Save runs the maintenance save, whose extraWrites fill m_savedNumber
 * and m_counts. The list is then reloaded at that number and the saved and skipped counts are
 * reported.
 */
#include "modules/fees/refundfee_window.h"

#include "common/core/maintenance.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/reducefee_rules.h"
#include "modules/fees/refundpicker_dialog.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavu::fees {

TfmFee_MoreRefundFee::TfmFee_MoreRefundFee(QWidget* parent)
    : TfmFee_VoucherBase(QString::fromLatin1(kWindowKey), QStringLiteral("费用退回"),
                         QStringLiteral("fee_RefundDetail"), parent) {
    // The rules hold adoDetail by reference and the addresses of m_savedNumber and m_counts, which
    // all live as long as the window.
    applyRefundRules(useTable(core::table(QStringLiteral("fee_Refund")), QStringLiteral("Student.Dat")),
                     *adoDetail, &m_savedNumber, &m_counts);
    QWidget* detail = createPages(describedColumns(
        {QStringLiteral("OS_NO=退款单号"), QStringLiteral("TheYear=学年"), QStringLiteral("TheTerm=学期"),
         QStringLiteral("SumRefundFee=退款合计"), QStringLiteral("CreateMan=开单人"),
         QStringLiteral("CreateDate=开单日期"), QStringLiteral("CheckID=已审核"),
         QStringLiteral("CheckMan=审核人"), QStringLiteral("CheckDate=审核日期"),
         QStringLiteral("CancelID=已作废"), QStringLiteral("Remark=备注")}));
    DBGridEhMain->setMoneyFields({QStringLiteral("SumRefundFee")});

    auto* detailLay = qobject_cast<QVBoxLayout*>(detail->layout());
    auto* form = new QFormLayout;
    const auto edit = [detail](const char* objName, bool readOnly) {
        return fieldEdit(detail, objName, readOnly);
    };
    const auto combo = [detail](const char* objName) { return pickerBox(detail, objName); };
    edtOS_NO = edit("edtOS_NO", true);
    edtUserSelfNO = edit("edtUserSelfNO", false);
    edtRemark = edit("edtRemark", false);
    edtTaskName = edit("edtTaskName", true);
    edtTaskName->setAccessibleName(QStringLiteral("任务名称"));
    cbDepartNO = combo("cbDepartNO");
    cbClassNO = combo("cbClassNO");
    cbTaskNO = combo("cbTaskNO");
    form->addRow(QStringLiteral("减免单号："), edtOS_NO);
    form->addRow(QStringLiteral("用户自编号："), edtUserSelfNO);
    form->addRow(QStringLiteral("科系代码："), cbDepartNO);
    form->addRow(QStringLiteral("班级代码："), cbClassNO);
    auto* taskRow = new QHBoxLayout;
    taskRow->addWidget(cbTaskNO);
    taskRow->addWidget(edtTaskName);
    form->addRow(QStringLiteral("收费任务："), taskRow);
    // the caption of a row of two boxes names the code box
    qobject_cast<QLabel*>(form->labelForField(taskRow))->setBuddy(cbTaskNO);
    form->addRow(QStringLiteral("备注："), edtRemark);
    detailLay->addLayout(form);
    btnLoad = new QPushButton(QStringLiteral("加载学生名单到表格..."), detail);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    detailLay->addWidget(btnLoad, 0, Qt::AlignLeft);
    createLineGrid(detail, QStringLiteral("退款明细"));

    bindEdit(edtUserSelfNO, QStringLiteral("UserSelfNO"));
    bindEdit(edtRemark, QStringLiteral("Remark"));
    connectPickers(cbDepartNO, cbClassNO, nullptr, cbTaskNO, edtTaskName, nullptr);
    connect(btnLoad, &QPushButton::clicked, this, [this] { guarded([this] { openPicker(); }); });

    showApproveButton();
}

void TfmFee_MoreRefundFee::btnInitSetClick() {
    // The condition 1=2 opens the table with its columns and no rows.
    if (!openDocuments(QStringLiteral("A001"), QStringLiteral(" Select * from fee_Refund where 1=2 ")))
        return;
    openLines();
    // The history columns are filled only by addLines from the picker. Only ThisRefundFee decides
    // whether a line is stored at save.
    setLineColumns({lineColumn(QStringLiteral("StudentNO"), QStringLiteral("学号")),
                    studentNameColumn(QStringLiteral("姓名")),
                    lineColumn(QStringLiteral("FeeItemNO"), QStringLiteral("收费项目")),
                    itemNameColumn(QStringLiteral("项目名称")),
                    lineColumn(QStringLiteral("ThisManNormalFee"), QStringLiteral("本人标准金额")),
                    lineColumn(QStringLiteral("BeforeReduceFee"), QStringLiteral("已减免金额"), true),
                    lineColumn(QStringLiteral("BeforeFactFee"), QStringLiteral("已缴纳金额"), true),
                    lineColumn(QStringLiteral("BeforeRefundFee"), QStringLiteral("已退还金额"), true),
                    lineColumn(QStringLiteral("ThisRefundFee"), QStringLiteral("本次退款")),
                    lineColumn(QStringLiteral("Remark"), QStringLiteral("备注"))},
                   {QStringLiteral("ThisManNormalFee"), QStringLiteral("BeforeReduceFee"),
                    QStringLiteral("BeforeFactFee"), QStringLiteral("BeforeRefundFee"),
                    QStringLiteral("ThisRefundFee")},
                   QStringLiteral("ThisRefundFee"));
    fillDepartPicker();
    buildTree();
    // Clicking btnSetBtns sets the enabled state for the freshly opened, non-editing data sets.
    btnSetBtns->click();
}

void TfmFee_MoreRefundFee::showDocument() {
    // m_showing is raised while the widgets are filled from the document, so handlers that check
    // it do not write the values back.
    m_showing = true;
    const auto text = [&](const char* f) { return documentText(QString::fromLatin1(f)); };
    edtOS_NO->setText(text("OS_NO"));
    edtUserSelfNO->setText(text("UserSelfNO"));
    edtRemark->setText(text("Remark"));
    cbDepartNO->setEditText(text("DepartNO"));
    cbClassNO->setEditText(text("ClassNO"));
    cbTaskNO->setEditText(text("TaskNO"));
    m_showing = false;
}

void TfmFee_MoreRefundFee::openPicker() {
    // The task is read from the document, not the combo box, so a code still being typed and not
    // yet written does not count.
    const QString task = documentText(QStringLiteral("TaskNO"));
    if (task.isEmpty()) {
        ErrMsg(QStringLiteral("请先选择[收费任务]！"));
        return;
    }
    // The dialog is modal and stays open after each confirm, so addLines may be called several
    // times before exec returns.
    TfmFee_AddDataToRefundFee dlg(
        connection(), task, documentText(QStringLiteral("ClassNO")),
        [this](const QVector<RefundPickLine>& lines) { addLines(lines); }, this);
    dlg.exec();
}

void TfmFee_MoreRefundFee::addLines(const QVector<RefundPickLine>& lines) {
    // Lines picked while the voucher is only browsed are dropped.
    if (!adoMain->isEditing()) return;
    if (adoDetail->isEditing()) adoDetail->post();
    // The empty first line of a new voucher makes room for the picked ones.
    if (adoDetail->rowCount() == 1 && rowText(*adoDetail, 0, QStringLiteral("FeeItemNO")).isEmpty() &&
        rowText(*adoDetail, 0, QStringLiteral("StudentNO")).isEmpty()) {
        adoDetail->setRecNo(0);
        adoDetail->remove();
    }
    // ThisRefundFee is left unset, so these lines are stored only after the clerk enters a refund
    // above 0.
    const QString no = documentText(QStringLiteral("OS_NO"));
    for (const RefundPickLine& l : lines) {
        adoDetail->append();
        adoDetail->setValue(QStringLiteral("OS_NO"), no);
        adoDetail->setValue(QStringLiteral("StudentNO"), l.studentNo);
        adoDetail->setValue(QStringLiteral("FeeItemNO"), l.itemNo);
        adoDetail->setValue(QStringLiteral("ThisManNormalFee"), l.due);
        adoDetail->setValue(QStringLiteral("BeforeReduceFee"), l.reduced);
        adoDetail->setValue(QStringLiteral("BeforeFactFee"), l.paid);
        adoDetail->setValue(QStringLiteral("BeforeRefundFee"), l.refunded);
        adoDetail->post();
    }
}

void TfmFee_MoreRefundFee::btnSetBtnsClick() {
    TfmFee_VoucherBase::btnSetBtnsClick();
    const bool editing = adoMain->isEditing();
    // Delete stays disabled in every state, just as the rules' deleteGuard refuses every delete.
    btnDelete->setEnabled(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtUserSelfNO, edtRemark, cbDepartNO, cbClassNO, cbTaskNO, btnLoad})
        w->setEnabled(editing);
}

void TfmFee_MoreRefundFee::btnNewClick() {
    newVoucher();
}

void TfmFee_MoreRefundFee::btnSaveClick() {
    // The line being edited is posted first so the save includes it.
    if (adoDetail->isEditing()) adoDetail->post();
    // The outputs are cleared first so a failed save cannot report the numbers of an earlier save.
    m_savedNumber.clear();
    m_counts = {};
    const core::Result r = maintenance().save();
    // On a refusal or an error the buttons are refreshed and the voucher stays in edit for
    // correction.
    if (r.outcome == core::Result::Outcome::Refused && r.refusal) {
        showRefusal(r.refusal);
        btnSetBtns->click();
        return;
    }
    if (!r.done()) {
        btnSetBtns->click();
        ErrMsg(QStringLiteral("保存数据时失败！原因:\r") + r.error);
        return;
    }
    // The list is reloaded and placed on the saved voucher, which for a new voucher is its newly
    // drawn number.
    reloadList(m_savedNumber);
    MsgBox(QStringLiteral("数据已成功保存！其中：\r\r共") + QString::number(m_counts.saved) +
               QStringLiteral("条记录被保存(退回金额>0) ") + QStringLiteral("\r") + QStringLiteral("共") +
               QString::number(m_counts.skipped) + QStringLiteral("条记录被跳过(退回金额<=0) "),
           QStringLiteral("保存"));
}

void TfmFee_MoreRefundFee::btnCheckClick() {
    approveCurrent(QStringLiteral("fee_Refund"), QStringLiteral("退款单"));
}

} // namespace tavu::fees
