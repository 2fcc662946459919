#include "modules/fees/refundfee_window.h"

#include "modules/fees/feepickers.h"

#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"
#include "modules/fees/reducefee_rules.h"
#include "modules/fees/refundpicker_dialog.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::fees {

namespace {

db::ColumnSpec column(const QString& field, const QString& title, bool readOnly = false) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = readOnly;
    return c;
}

} // namespace

TfmFee_MoreRefundFee::TfmFee_MoreRefundFee(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("费用退回"), parent) {
    adoDetail = new db::DataSet(nullptr, this);
    adoDetail->setObjectName(QStringLiteral("adoDetail"));
    adoDetail->setUpdateTable(QStringLiteral("fee_RefundDetail"), {QStringLiteral("RowID")});
    applyRefundRules(useTable(core::table(QStringLiteral("fee_Refund")), QStringLiteral("Student.Dat")),
                     *adoDetail, &m_savedNumber, &m_counts);
    lbName->hide();
    lbCode->hide();

    PageControl1 = new QTabWidget(m_gridHost);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* browse = new QWidget(PageControl1);
    auto* browseLay = new QVBoxLayout(browse);
    browseLay->setContentsMargins(0, 0, 0, 0);
    auto* detail = new QWidget(PageControl1);
    PageControl1->addTab(browse, QStringLiteral("浏览"));
    PageControl1->addTab(detail, QStringLiteral("明细"));
    m_gridHostLayout->addWidget(PageControl1);
    QWidget* host = m_gridHost;
    QVBoxLayout* hostLay = m_gridHostLayout;
    m_gridHost = browse;
    m_gridHostLayout = browseLay;
    createMainGrid(describedColumns({QStringLiteral("OS_NO=退款单号"), QStringLiteral("TheYear=学年"),
                                     QStringLiteral("TheTerm=学期"), QStringLiteral("SumRefundFee=退款合计"),
                                     QStringLiteral("CreateMan=开单人"),
                                     QStringLiteral("CreateDate=开单日期"), QStringLiteral("CheckID=已审核"),
                                     QStringLiteral("CheckMan=审核人"), QStringLiteral("CheckDate=审核日期"),
                                     QStringLiteral("CancelID=已作废"), QStringLiteral("Remark=备注")}));
    DBGridEhMain->setMoneyFields({QStringLiteral("SumRefundFee")});
    m_gridHost = host;
    m_gridHostLayout = hostLay;

    auto* detailLay = new QVBoxLayout(detail);
    auto* form = new QFormLayout;
    const auto edit = [detail](const char* objName, bool readOnly) {
        auto* e = new QLineEdit(detail);
        e->setObjectName(QString::fromLatin1(objName));
        e->setReadOnly(readOnly);
        return e;
    };
    const auto combo = [detail](const char* objName) {
        auto* c = new QComboBox(detail);
        c->setObjectName(QString::fromLatin1(objName));
        c->setEditable(true);
        return c;
    };
    edtOS_NO = edit("edtOS_NO", true);
    edtUserSelfNO = edit("edtUserSelfNO", false);
    edtRemark = edit("edtRemark", false);
    edtTaskName = edit("edtTaskName", true);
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
    form->addRow(QStringLiteral("备注："), edtRemark);
    detailLay->addLayout(form);
    btnLoad = new QPushButton(QStringLiteral("加载学生名单到表格..."), detail);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    detailLay->addWidget(btnLoad, 0, Qt::AlignLeft);
    gridDetail = new DataGrid(detail);
    gridDetail->setObjectName(QStringLiteral("gridDetail"));
    gridDetail->setAccessibleName(QStringLiteral("退款明细"));
    detailLay->addWidget(gridDetail, 1);

    connect(edtUserSelfNO, &QLineEdit::textEdited, this,
            [this](const QString& t) { guarded([&] { writeField(QStringLiteral("UserSelfNO"), t); }); });
    connect(edtRemark, &QLineEdit::textEdited, this,
            [this](const QString& t) { guarded([&] { writeField(QStringLiteral("Remark"), t); }); });
    connect(cbDepartNO, &QComboBox::currentTextChanged, this,
            [this] { guarded([this] { departChanged(); }); });
    connect(cbClassNO, &QComboBox::currentTextChanged, this, [this] { guarded([this] { classChanged(); }); });
    connect(cbTaskNO, &QComboBox::currentTextChanged, this, [this] { guarded([this] { taskChanged(); }); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { guarded([this] { openPicker(); }); });

    btnCheck->setText(QStringLiteral("审核"));
    btnCheck->show();
    layoutToolButtons();
    adoMain->afterScroll = [this](db::DataSet&) {
        guarded([this] {
            if (!adoMain->isEditing()) openLines();
            showVoucher();
            btnSetBtns->click();
        });
    };
}

void TfmFee_MoreRefundFee::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    initRights(QStringLiteral("A001"));
    adoDetail->setConnection(connection());
    try {
        m_itemNames.clear();
        m_studentNames.clear();
        db::Command items(*connection(),
                          QStringLiteral("select ItemNO, ItemName from fee_FeeItem order by ItemNO"));
        items.exec();
        while (items.next())
            m_itemNames.insert(items.value(0).toString().trimmed().toLower(),
                               items.value(1).toString().trimmed());
        db::Command students(
            *connection(),
            QStringLiteral("select StudentNO, StudentName from bs_Student order by StudentNO"));
        students.exec();
        while (students.next())
            m_studentNames.insert(students.value(0).toString().trimmed().toLower(),
                                  students.value(1).toString().trimmed());
        adoMain->close();
        adoMain->clearParams();
        adoMain->setCommandText(QStringLiteral(" Select * from fee_Refund where 1=2 "));
        adoMain->open();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("打开数据集时失败！\r") + QStringLiteral("\r") + core::errorTextOf(e));
        return;
    }
    db::ColumnSpec studentName = column(QStringLiteral("StudentNO"), QStringLiteral("姓名"), true);
    studentName.display = [this](const QVariant& v) -> QVariant {
        return m_studentNames.value(v.toString().trimmed().toLower());
    };
    db::ColumnSpec itemName = column(QStringLiteral("FeeItemNO"), QStringLiteral("项目名称"), true);
    itemName.display = [this](const QVariant& v) -> QVariant {
        return m_itemNames.value(v.toString().trimmed().toLower());
    };
    openLines();
    gridDetail->setDataSet(adoDetail,
                           {column(QStringLiteral("StudentNO"), QStringLiteral("学号")), studentName,
                            column(QStringLiteral("FeeItemNO"), QStringLiteral("收费项目")), itemName,
                            column(QStringLiteral("ThisManNormalFee"), QStringLiteral("本人标准金额")),
                            column(QStringLiteral("BeforeReduceFee"), QStringLiteral("已减免金额"), true),
                            column(QStringLiteral("BeforeFactFee"), QStringLiteral("已缴纳金额"), true),
                            column(QStringLiteral("BeforeRefundFee"), QStringLiteral("已退还金额"), true),
                            column(QStringLiteral("ThisRefundFee"), QStringLiteral("本次退款")),
                            column(QStringLiteral("Remark"), QStringLiteral("备注"))});
    gridDetail->setMoneyFields({QStringLiteral("ThisManNormalFee"), QStringLiteral("BeforeReduceFee"),
                                QStringLiteral("BeforeFactFee"), QStringLiteral("BeforeRefundFee"),
                                QStringLiteral("ThisRefundFee")});
    const DeptRightsFilter rights = DepartRightsSQL(false);
    m_showing = true;
    fillCodeCombo(connection(), cbDepartNO,
                  QStringLiteral("select DepartNO, DepartName from bs_Depart where DepartNO in ") +
                      rights.sql + QStringLiteral(" order by DepartNO"),
                  rights.params);
    m_showing = false;
    try {
        BuildDeptTree(TreeView1, connection(), 2, QStringLiteral("所有系/学部"), false, 2);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("初始化窗体对象时失败！原因如下：\r\r") + core::errorTextOf(e));
    }
    btnSetBtns->click();
}

void TfmFee_MoreRefundFee::TreeView1Change(QTreeWidgetItem* node) {
    if (!node) return;
    m_nodeLevel = 0;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++m_nodeLevel;
    m_nodeDepart.clear();
    m_nodeClass.clear();
    if (m_nodeLevel >= 1)
        m_nodeDepart =
            (m_nodeLevel == 1 ? node : node->parent())->data(0, kNodeCodeRole).toString().trimmed();
    if (m_nodeLevel == 2) m_nodeClass = node->data(0, kNodeCodeRole).toString().trimmed();
    reloadList();
    TMBFM_TreeBaseInfo::TreeView1Change(node);
}

// The vouchers of the node, always inside the user's departments.
void TfmFee_MoreRefundFee::reloadList(const QString& keep) {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    QString sql = QStringLiteral("select * from fee_Refund where DepartNO in ") + rights.sql;
    adoMain->close();
    adoMain->clearParams();
    if (m_nodeLevel == 1) {
        sql += QStringLiteral(" and DepartNO=:DepartNO ");
        adoMain->setParam(QStringLiteral("DepartNO"), m_nodeDepart);
    } else if (m_nodeLevel == 2) {
        sql += QStringLiteral(" and ClassNO=:ClassNO ");
        adoMain->setParam(QStringLiteral("ClassNO"), m_nodeClass);
    }
    rights.bindTo(*adoMain);
    sql += QStringLiteral(" order by OS_NO");
    adoMain->setCommandText(sql);
    try {
        adoMain->open();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("adoMain打开失败！原因如下：\r") + core::errorTextOf(e) + QStringLiteral("\r") +
               sql);
        return;
    }
    if (!keep.isEmpty()) adoMain->locate(QStringLiteral("OS_NO"), keep);
    openLines();
    showVoucher();
    btnSetBtns->click();
}

void TfmFee_MoreRefundFee::openLines() {
    if (!connection()) return;
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    adoDetail->close();
    adoDetail->clearParams();
    adoDetail->setCommandText(
        QStringLiteral("Select * from fee_RefundDetail Where OS_NO=:OS_NO order by RowID"));
    adoDetail->setParam(QStringLiteral("OS_NO"),
                        has ? rowText(*adoMain, adoMain->recNo(), QStringLiteral("OS_NO")) : QString());
    adoDetail->open();
}

void TfmFee_MoreRefundFee::writeField(const QString& field, const QVariant& value) {
    if (m_showing || !adoMain->isEditing()) return;
    adoMain->setValue(field, value);
}

void TfmFee_MoreRefundFee::departChanged() {
    if (m_showing) return;
    const QString dep = codeOf(cbDepartNO->currentText());
    writeField(QStringLiteral("DepartNO"), dep.isEmpty() ? QVariant() : QVariant(dep));
    m_showing = true;
    fillCodeCombo(
        connection(), cbClassNO,
        QStringLiteral("Select ClassNO, ClassName from bs_Class where (IsGraduated = 0 or IsGraduated is "
                       "Null) and DepartNO=:DepartNO order by ClassNO"),
        {{QStringLiteral("DepartNO"), dep}});
    m_showing = false;
}

void TfmFee_MoreRefundFee::classChanged() {
    if (m_showing) return;
    const QString cls = codeOf(cbClassNO->currentText());
    writeField(QStringLiteral("ClassNO"), cls.isEmpty() ? QVariant() : QVariant(cls));
    m_showing = true;
    fillCodeCombo(
        connection(), cbTaskNO,
        QStringLiteral("select TaskNO, TaskName from fee_Task where ClassNO=:ClassNO order by CreateDate "
                       "desc, TaskNO desc"),
        {{QStringLiteral("ClassNO"), cls}});
    m_showing = false;
}

void TfmFee_MoreRefundFee::taskChanged() {
    if (m_showing || !adoMain->isEditing()) return;
    const QString task = codeOf(cbTaskNO->currentText());
    writeField(QStringLiteral("TaskNO"), task.isEmpty() ? QVariant() : QVariant(task));
    db::Command c(*connection(),
                  QStringLiteral("select TaskName, TheYear, TheTerm from fee_Task where TaskNO=:TaskNO"));
    c.bind(QStringLiteral("TaskNO"), task);
    c.exec();
    const bool found = c.next();
    edtTaskName->setText(found ? c.value(0).toString().trimmed() : QString());
    writeField(QStringLiteral("TheYear"), found ? c.value(1) : QVariant());
    writeField(QStringLiteral("TheTerm"), found ? c.value(2) : QVariant());
}

void TfmFee_MoreRefundFee::showVoucher() {
    m_showing = true;
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    const auto text = [&](const char* f) {
        return has ? rowText(*adoMain, adoMain->recNo(), QString::fromLatin1(f)) : QString();
    };
    edtOS_NO->setText(text("OS_NO"));
    edtUserSelfNO->setText(text("UserSelfNO"));
    edtRemark->setText(text("Remark"));
    cbDepartNO->setEditText(text("DepartNO"));
    cbClassNO->setEditText(text("ClassNO"));
    cbTaskNO->setEditText(text("TaskNO"));
    m_showing = false;
}

void TfmFee_MoreRefundFee::openPicker() {
    const QString task = rowText(*adoMain, adoMain->recNo(), QStringLiteral("TaskNO"));
    if (task.isEmpty()) {
        ErrMsg(QStringLiteral("请先选择[收费任务]！"));
        return;
    }
    TfmFee_AddDataToRefundFee dlg(
        connection(), task, rowText(*adoMain, adoMain->recNo(), QStringLiteral("ClassNO")),
        [this](const QVector<RefundPickLine>& lines) { addLines(lines); }, this);
    dlg.exec();
}

void TfmFee_MoreRefundFee::addLines(const QVector<RefundPickLine>& lines) {
    if (!adoMain->isEditing()) return;
    if (adoDetail->isEditing()) adoDetail->post();
    // The empty first line of a new voucher makes room for the picked ones.
    if (adoDetail->rowCount() == 1 && rowText(*adoDetail, 0, QStringLiteral("FeeItemNO")).isEmpty() &&
        rowText(*adoDetail, 0, QStringLiteral("StudentNO")).isEmpty()) {
        adoDetail->setRecNo(0);
        adoDetail->remove();
    }
    for (const RefundPickLine& l : lines) {
        adoDetail->append();
        adoDetail->setValue(QStringLiteral("OS_NO"),
                            rowText(*adoMain, adoMain->recNo(), QStringLiteral("OS_NO")));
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
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    const bool editing = adoMain->isEditing();
    const bool browsing = adoMain->isBrowsing() && !adoMain->hasPendingChanges();
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    const bool open =
        has && rowText(*adoMain, adoMain->recNo(), QStringLiteral("CheckID")) != QLatin1String("T");
    btnDelete->setEnabled(false);
    btnCheck->setEnabled(browsing && open && m_flag.CanCheck);
    PageControl1->setCurrentIndex(editing ? 1 : 0);
    gridDetail->setGridReadOnly(!editing);
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtUserSelfNO, edtRemark, cbDepartNO, cbClassNO, cbTaskNO, btnLoad})
        w->setEnabled(editing);
}

void TfmFee_MoreRefundFee::btnNewClick() {
    if (!adoMain->isOpen()) return;
    adoMain->append();
    adoMain->setValue(QStringLiteral("OS_NO"), kNewVoucherNo);
    adoMain->setValue(QStringLiteral("CreateMan"), gUserRealName);
    adoMain->setValue(QStringLiteral("CreateDate"), QDateTime::currentDateTime());
    adoMain->setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
    adoMain->setValue(QStringLiteral("CancelID"), QStringLiteral("F"));
    if (!m_nodeDepart.isEmpty()) adoMain->setValue(QStringLiteral("DepartNO"), m_nodeDepart);
    if (!m_nodeClass.isEmpty()) adoMain->setValue(QStringLiteral("ClassNO"), m_nodeClass);
    openLines();
    adoDetail->append();
    showVoucher();
    btnSetBtns->click();
    m_showing = true;
    fillCodeCombo(
        connection(), cbClassNO,
        QStringLiteral("Select ClassNO, ClassName from bs_Class where (IsGraduated = 0 or IsGraduated is "
                       "Null) and DepartNO=:DepartNO order by ClassNO"),
        {{QStringLiteral("DepartNO"), m_nodeDepart}});
    m_showing = false;
    classChanged();
}

void TfmFee_MoreRefundFee::btnEditClick() {
    TMBFM_TreeBaseInfo::btnEditClick();
    showVoucher();
    btnSetBtns->click();
}

void TfmFee_MoreRefundFee::btnCancelClick() {
    if (adoDetail->isEditing()) adoDetail->cancel();
    adoDetail->cancelUpdates();
    TMBFM_TreeBaseInfo::btnCancelClick();
    openLines();
    showVoucher();
    btnSetBtns->click();
}

void TfmFee_MoreRefundFee::btnSaveClick() {
    if (adoDetail->isEditing()) adoDetail->post();
    m_savedNumber.clear();
    m_counts = {};
    const SaveTexts texts{QStringLiteral("数据已成功保存！"), QStringLiteral("保存"),
                          QStringLiteral("保存数据时失败！原因:\r")};
    const core::Result r = maintenance().save();
    if (r.outcome == core::Result::Outcome::Refused && r.refusal) {
        showRefusal(r.refusal);
        btnSetBtns->click();
        return;
    }
    if (!r.done()) {
        btnSetBtns->click();
        ErrMsg(texts.failurePrefix + r.error);
        return;
    }
    reloadList(m_savedNumber);
    MsgBox(QStringLiteral("数据已成功保存！其中：\r\r共") + QString::number(m_counts.saved) +
               QStringLiteral("条记录被保存(退回金额>0) ") + QStringLiteral("\r") + QStringLiteral("共") +
               QString::number(m_counts.skipped) + QStringLiteral("条记录被跳过(退回金额<=0) "),
           QStringLiteral("保存"));
}

void TfmFee_MoreRefundFee::btnCheckClick() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    const QString no = rowText(*adoMain, adoMain->recNo(), QStringLiteral("OS_NO"));
    if (rowText(*adoMain, adoMain->recNo(), QStringLiteral("CheckID")) == QLatin1String("T")) return;
    if (SetDocumentCheckState(*connection(), QStringLiteral("fee_Refund"), no, QStringLiteral("F"),
                              gUserRealName))
        reloadList(no);
    btnSetBtns->click();
}

} // namespace tavu::fees
