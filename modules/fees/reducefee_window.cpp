#include "modules/fees/reducefee_window.h"

#include "modules/fees/feepickers.h"

#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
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

TfmFee_ReduceFee::TfmFee_ReduceFee(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("费用减免"), parent) {
    adoDetail = new db::DataSet(nullptr, this);
    adoDetail->setObjectName(QStringLiteral("adoDetail"));
    adoDetail->setUpdateTable(QStringLiteral("fee_ReduceDetail"), {QStringLiteral("RowID")});
    applyReductionRules(useTable(core::table(QStringLiteral("fee_Reduce")), QStringLiteral("Student.Dat")),
                        *adoDetail, &m_savedNumber);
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
    db::ColumnSpec name = column(QStringLiteral("StudentNO"), QStringLiteral("姓名"), true);
    name.display = [this](const QVariant& v) -> QVariant {
        return m_studentNames.value(v.toString().trimmed().toLower());
    };
    cols.insert(5, name);
    createMainGrid(cols);
    DBGridEhMain->setMoneyFields({QStringLiteral("SumReduceFee")});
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
    edtTheYear = edit("edtTheYear", true);
    edtTheTerm = edit("edtTheTerm", true);
    edtRemark = edit("edtRemark", false);
    edtTaskName = edit("edtTaskName", true);
    edtStudentName = edit("edtStudentName", true);
    cbDepartNO = combo("cbDepartNO");
    cbClassNO = combo("cbClassNO");
    cbStudentNO = combo("cbStudentNO");
    cbTaskNO = combo("cbTaskNO");
    rbClassStandard = new QRadioButton(QStringLiteral("全班标准"), detail);
    rbClassStandard->setObjectName(QStringLiteral("rbClassStandard"));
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
    auto* taskRow = new QHBoxLayout;
    taskRow->addWidget(cbTaskNO);
    taskRow->addWidget(edtTaskName);
    form->addRow(QStringLiteral("收费任务："), taskRow);
    auto* standardRow = new QHBoxLayout;
    standardRow->addWidget(rbClassStandard);
    standardRow->addWidget(rbStudentStandard);
    form->addRow(QStringLiteral("标准："), standardRow);
    form->addRow(QStringLiteral("备注："), edtRemark);
    detailLay->addLayout(form);
    gridDetail = new DataGrid(detail);
    gridDetail->setObjectName(QStringLiteral("gridDetail"));
    gridDetail->setAccessibleName(QStringLiteral("减免明细"));
    detailLay->addWidget(gridDetail, 1);

    connect(edtUserSelfNO, &QLineEdit::textEdited, this,
            [this](const QString& t) { guarded([&] { writeField(QStringLiteral("UserSelfNO"), t); }); });
    connect(edtRemark, &QLineEdit::textEdited, this,
            [this](const QString& t) { guarded([&] { writeField(QStringLiteral("Remark"), t); }); });
    connect(cbDepartNO, &QComboBox::currentTextChanged, this,
            [this] { guarded([this] { departChanged(); }); });
    connect(cbClassNO, &QComboBox::currentTextChanged, this, [this] { guarded([this] { classChanged(); }); });
    connect(cbStudentNO, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        guarded([&] {
            if (m_showing) return;
            writeField(QStringLiteral("StudentNO"), codeOf(t).isEmpty() ? QVariant() : QVariant(codeOf(t)));
            edtStudentName->setText(m_studentNames.value(codeOf(t).toLower()));
        });
    });
    connect(cbTaskNO, &QComboBox::currentTextChanged, this, [this] { guarded([this] { taskChanged(); }); });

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

void TfmFee_ReduceFee::btnInitSetClick() {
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
        adoMain->setCommandText(QStringLiteral(" Select * from fee_Reduce where 1=2 "));
        adoMain->open();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("打开数据集时失败！\r") + QStringLiteral("\r") + core::errorTextOf(e));
        return;
    }
    db::ColumnSpec itemName = column(QStringLiteral("FeeItemNO"), QStringLiteral("项目名称"), true);
    itemName.display = [this](const QVariant& v) -> QVariant {
        return m_itemNames.value(v.toString().trimmed().toLower());
    };
    openLines();
    gridDetail->setDataSet(adoDetail,
                           {column(QStringLiteral("FeeItemNO"), QStringLiteral("收费项目")), itemName,
                            column(QStringLiteral("NormalFee"), QStringLiteral("参考收费标准"), true),
                            column(QStringLiteral("ThisReduceFee"), QStringLiteral("本次减免金额")),
                            column(QStringLiteral("Remark"), QStringLiteral("备注"))});
    gridDetail->setMoneyFields({QStringLiteral("NormalFee"), QStringLiteral("ThisReduceFee")});
    connect(gridDetail->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex&) {
                guarded([&] { lineItemChanged(tl.column(), tl.row()); });
            });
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

void TfmFee_ReduceFee::TreeView1Change(QTreeWidgetItem* node) {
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
void TfmFee_ReduceFee::reloadList(const QString& keep) {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    QString sql = QStringLiteral("select * from fee_Reduce where DepartNO in ") + rights.sql;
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
    adoMain->setCommandText(sql + QStringLiteral(" order by OS_NO"));
    adoMain->open();
    if (!keep.isEmpty()) adoMain->locate(QStringLiteral("OS_NO"), keep);
    openLines();
    showVoucher();
    btnSetBtns->click();
}

void TfmFee_ReduceFee::openLines() {
    if (!connection()) return;
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    adoDetail->close();
    adoDetail->clearParams();
    adoDetail->setCommandText(
        QStringLiteral("select * from fee_ReduceDetail where OS_NO=:OS_NO order by RowID"));
    adoDetail->setParam(QStringLiteral("OS_NO"),
                        has ? rowText(*adoMain, adoMain->recNo(), QStringLiteral("OS_NO")) : QString());
    adoDetail->open();
}

void TfmFee_ReduceFee::writeField(const QString& field, const QVariant& value) {
    if (m_showing || !adoMain->isEditing()) return;
    adoMain->setValue(field, value);
}

void TfmFee_ReduceFee::departChanged() {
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

void TfmFee_ReduceFee::classChanged() {
    if (m_showing) return;
    const QString cls = codeOf(cbClassNO->currentText());
    writeField(QStringLiteral("ClassNO"), cls.isEmpty() ? QVariant() : QVariant(cls));
    m_showing = true;
    fillCodeCombo(
        connection(), cbStudentNO,
        QStringLiteral(
            "Select StudentNO, StudentName from bs_Student where ClassNO=:ClassNO order by StudentNO"),
        {{QStringLiteral("ClassNO"), cls}});
    fillCodeCombo(
        connection(), cbTaskNO,
        QStringLiteral("select TaskNO, TaskName from fee_Task where ClassNO=:ClassNO order by CreateDate "
                       "desc, TaskNO desc"),
        {{QStringLiteral("ClassNO"), cls}});
    m_showing = false;
}

// A task picked: the standards of its items, its name, and its year and term into the voucher.
void TfmFee_ReduceFee::taskChanged() {
    if (m_showing || !adoMain->isEditing()) return;
    const QString task = codeOf(cbTaskNO->currentText());
    writeField(QStringLiteral("TaskNO"), task.isEmpty() ? QVariant() : QVariant(task));
    m_standards = reductionStandards(*connection(), task, codeOf(cbStudentNO->currentText()),
                                     rbStudentStandard->isChecked());
    db::Command c(*connection(),
                  QStringLiteral("select TaskName, TheYear, TheTerm from fee_Task where TaskNO=:TaskNO"));
    c.bind(QStringLiteral("TaskNO"), task);
    c.exec();
    const bool found = c.next();
    edtTaskName->setText(found ? c.value(0).toString().trimmed() : QString());
    writeField(QStringLiteral("TheYear"), found ? c.value(1) : QVariant());
    writeField(QStringLiteral("TheTerm"), found ? c.value(2) : QVariant());
    edtTheYear->setText(found ? c.value(1).toString() : QString());
    edtTheTerm->setText(found ? c.value(2).toString() : QString());
}

// A line's item picked: its standard from the chosen list.
void TfmFee_ReduceFee::lineItemChanged(int column, int row) {
    auto* model = qobject_cast<db::DataSetModel*>(gridDetail->model());
    if (!model || model->fieldOfColumn(column) != QLatin1String("FeeItemNO")) return;
    const QString code = model->data(model->index(row, column), Qt::EditRole).toString().trimmed();
    for (const ItemStandard& s : m_standards)
        if (s.itemNo.compare(code, Qt::CaseInsensitive) == 0) {
            if (rowFen(*adoDetail, row, QStringLiteral("NormalFee")) == s.standard &&
                !adoDetail->value(row, adoDetail->fieldIndex(QStringLiteral("NormalFee"))).isNull())
                return; // already set: the row's own change signal comes back here
            adoDetail->setRecNo(row);
            adoDetail->setValue(QStringLiteral("NormalFee"), s.standard);
            return;
        }
}

void TfmFee_ReduceFee::showVoucher() {
    m_showing = true;
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    const auto text = [&](const char* f) {
        return has ? rowText(*adoMain, adoMain->recNo(), QString::fromLatin1(f)) : QString();
    };
    edtOS_NO->setText(text("OS_NO"));
    edtUserSelfNO->setText(text("UserSelfNO"));
    edtTheYear->setText(text("TheYear"));
    edtTheTerm->setText(text("TheTerm"));
    edtRemark->setText(text("Remark"));
    cbDepartNO->setEditText(text("DepartNO"));
    cbClassNO->setEditText(text("ClassNO"));
    cbStudentNO->setEditText(text("StudentNO"));
    edtStudentName->setText(m_studentNames.value(text("StudentNO").toLower()));
    cbTaskNO->setEditText(text("TaskNO"));
    m_showing = false;
}

void TfmFee_ReduceFee::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    const bool editing = adoMain->isEditing();
    const bool browsing = adoMain->isBrowsing() && !adoMain->hasPendingChanges();
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    const bool open =
        has && rowText(*adoMain, adoMain->recNo(), QStringLiteral("CheckID")) != QLatin1String("T");
    const bool fromDesk =
        has && !rowText(*adoMain, adoMain->recNo(), QStringLiteral("InComeOS_NO")).isEmpty();
    btnEdit->setEnabled(browsing && open && !fromDesk && m_flag.CanEdit);
    btnDelete->setEnabled(false);
    btnCheck->setEnabled(browsing && open && m_flag.CanCheck);
    PageControl1->setCurrentIndex(editing ? 1 : 0);
    gridDetail->setGridReadOnly(!editing);
    for (QWidget* w : std::initializer_list<QWidget*>{edtUserSelfNO, edtRemark, cbDepartNO, cbClassNO,
                                                      cbStudentNO, cbTaskNO})
        w->setEnabled(editing);
    rbClassStandard->setEnabled(!editing);
    rbStudentStandard->setEnabled(!editing);
}

void TfmFee_ReduceFee::btnNewClick() {
    if (!adoMain->isOpen()) return;
    adoMain->append();
    adoMain->setValue(QStringLiteral("OS_NO"), kNewVoucherNo);
    adoMain->setValue(QStringLiteral("CreateMan"), gUserRealName);
    adoMain->setValue(QStringLiteral("CreateDate"), QDateTime::currentDateTime());
    adoMain->setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
    adoMain->setValue(QStringLiteral("CancelID"), QStringLiteral("F"));
    if (!m_nodeDepart.isEmpty()) adoMain->setValue(QStringLiteral("DepartNO"), m_nodeDepart);
    if (!m_nodeClass.isEmpty()) adoMain->setValue(QStringLiteral("ClassNO"), m_nodeClass);
    m_standards.clear();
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

void TfmFee_ReduceFee::btnEditClick() {
    TMBFM_TreeBaseInfo::btnEditClick();
    showVoucher();
    btnSetBtns->click();
}

void TfmFee_ReduceFee::btnCancelClick() {
    if (adoDetail->isEditing()) adoDetail->cancel();
    adoDetail->cancelUpdates();
    TMBFM_TreeBaseInfo::btnCancelClick();
    openLines();
    showVoucher();
    btnSetBtns->click();
}

void TfmFee_ReduceFee::btnSaveClick() {
    if (adoDetail->isEditing()) adoDetail->post();
    m_savedNumber.clear();
    if (!saveMain({QStringLiteral("数据已成功保存！"), QStringLiteral("保存"),
                   QStringLiteral("保存数据时失败！原因:\r")})) {
        if (adoMain->isOpen() && !adoMain->isEmpty()) {
            const bool noStudent = rowText(*adoMain, adoMain->recNo(), QStringLiteral("StudentNO")).isEmpty();
            const bool noTask = rowText(*adoMain, adoMain->recNo(), QStringLiteral("TaskNO")).isEmpty();
            if (noStudent)
                cbStudentNO->setFocus();
            else if (noTask)
                cbTaskNO->setFocus();
        }
        return;
    }
    reloadList(m_savedNumber);
}

void TfmFee_ReduceFee::btnCheckClick() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    const QString no = rowText(*adoMain, adoMain->recNo(), QStringLiteral("OS_NO"));
    if (rowText(*adoMain, adoMain->recNo(), QStringLiteral("CheckID")) == QLatin1String("T")) return;
    if (SetDocumentCheckState(*connection(), QStringLiteral("fee_Reduce"), no, QStringLiteral("F"),
                              gUserRealName))
        reloadList(no);
    btnSetBtns->click();
}

} // namespace tavu::fees
