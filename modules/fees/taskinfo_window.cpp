/*
 * The fee task window: a header form for year, term, range, class and name; a grid of fee items
 * with their standard amounts; a department and class tree that filters the list; and a button
 * that opens due generation for an approved task. A tree change runs nodeChanged, which reloads
 * the list and the class choices. Both end in showDocument, which copies the current row into the
 * widgets while m_showing is raised so change handlers ignore it. Edits are written through
 * writeField and bindEdit. proposeName keeps a generated name in step with class, year and term
 * until the clerk types one of his own. Save goes through saveMain under the rules from
 * applyTaskRules, then reloads at m_savedNumber.
 */
#include "modules/fees/taskinfo_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/fees/createdue_dialog.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"
#include "modules/fees/feepickers.h"
#include "modules/fees/feetasks.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::fees {

namespace {

// Null is tested before the value because a null converts to 0. 1 means one class, 2 means one
// student, and any other value, 0 included, shows as unlimited.
QString rangeText(const QVariant& v) {
    const int r = v.toInt();
    if (v.isNull()) return QStringLiteral("不限定对象");
    if (r == 1) return QStringLiteral("指定一个班级");
    if (r == 2) return QStringLiteral("指定一个学生");
    return QStringLiteral("不限定对象");
}

} // namespace

TfmFee_TaskInfo::TfmFee_TaskInfo(QWidget* parent)
    : TfmFee_VoucherBase(QString::fromLatin1(kWindowKey), QStringLiteral("收费任务"),
                         QStringLiteral("fee_TaskDetail"), parent) {
    applyTaskRules(useTable(core::table(QStringLiteral("fee_Task")), QStringLiteral("Student.Dat")),
                   *adoDetail, &m_savedNumber);

    // The picked department and class, and the generation button.
    auto* top = qobject_cast<QHBoxLayout*>(pnRight_TopBand->layout());
    edtDepartNO = headerEdit("edtDepartNO", pnRight_TopBand, codeSample(3));
    edtDepartName = headerEdit("edtDepartName", pnRight_TopBand, nameSample(7));
    edtClassNO = headerEdit("edtClassNO", pnRight_TopBand, codeSample(15));
    edtClassName = headerEdit("edtClassName", pnRight_TopBand, nameSample(10));
    btnCreateDue = new QPushButton(QStringLiteral("生成学生应收款单..."), pnRight_TopBand);
    btnCreateDue->setObjectName(QStringLiteral("btnCreateDue"));
    top->insertWidget(0, new QLabel(QStringLiteral("科系："), pnRight_TopBand));
    top->insertWidget(1, edtDepartNO);
    top->insertWidget(2, edtDepartName);
    top->insertWidget(3, new QLabel(QStringLiteral("班级："), pnRight_TopBand));
    top->insertWidget(4, edtClassNO);
    top->insertWidget(5, edtClassName);
    top->addWidget(btnCreateDue);
    connect(btnCreateDue, &QPushButton::clicked, this, [this] { guarded([this] { createDues(); }); });

    // Pages: the list, and one task with its lines.
    QVector<db::ColumnSpec> cols =
        describedColumns({QStringLiteral("TaskNO=任务单号"), QStringLiteral("TaskName=任务名称"),
                          QStringLiteral("TheYear=学年"), QStringLiteral("TheTerm=学期"),
                          QStringLiteral("GetFeeRangeID=收费范围"), QStringLiteral("ClassNO=班级代码"),
                          QStringLiteral("SumFee=合计金额"), QStringLiteral("CreateMan=开单人"),
                          QStringLiteral("CreateDate=开单日期"), QStringLiteral("CheckMan=审核人"),
                          QStringLiteral("CheckDate=审核日期"), QStringLiteral("CheckID=已审核"),
                          QStringLiteral("CreatedDueID=已生成应收款"), QStringLiteral("Remark=备注")});
    // Only the GetFeeRangeID column gets a display function; the others show their stored values.
    for (db::ColumnSpec& c : cols)
        if (c.field == QLatin1String("GetFeeRangeID"))
            c.display = [](const QVariant& v) -> QVariant { return rangeText(v); };
    QWidget* detail = createPages(cols);
    DBGridEhMain->setMoneyFields({QStringLiteral("SumFee")});

    auto* detailLay = qobject_cast<QVBoxLayout*>(detail->layout());
    auto* form = new QFormLayout;
    edtTheYear = new QLineEdit(detail);
    edtTheYear->setObjectName(QStringLiteral("edtTheYear"));
    // The year accepts only whole numbers from 0 to 9999.
    edtTheYear->setValidator(new QIntValidator(0, 9999, edtTheYear));
    cbTheTerm = termBox(detail, "cbTheTerm", true);
    cbRange = new QComboBox(detail);
    cbRange->setObjectName(QStringLiteral("cbRange"));
    cbRange->addItem(QStringLiteral("指定一个班级"), 1);
    cbRange->addItem(QStringLiteral("不限定对象"), 0);
    cbClassNO = new QComboBox(detail);
    cbClassNO->setObjectName(QStringLiteral("cbClassNO"));
    cbClassNO->setEditable(true);
    cbClassNO->setCompleter(nullptr); // a typed code is kept as typed, never completed into another
    edtTaskName = new QLineEdit(detail);
    edtTaskName->setObjectName(QStringLiteral("edtTaskName"));
    edtUserSelfNO = new QLineEdit(detail);
    edtUserSelfNO->setObjectName(QStringLiteral("edtUserSelfNO"));
    edtRemark = new QLineEdit(detail);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    form->addRow(QStringLiteral("学年："), edtTheYear);
    form->addRow(QStringLiteral("学期："), cbTheTerm);
    form->addRow(QStringLiteral("收费范围："), cbRange);
    form->addRow(QStringLiteral("班级："), cbClassNO);
    form->addRow(QStringLiteral("任务名称："), edtTaskName);
    form->addRow(QStringLiteral("自编号码："), edtUserSelfNO);
    form->addRow(QStringLiteral("备注："), edtRemark);
    detailLay->addLayout(form);
    createLineGrid(detail, QStringLiteral("收费任务明细"));

    // The name follows the class, year and term while it is still the proposed one.
    connect(edtTheYear, &QLineEdit::textEdited, this, [this](const QString& t) {
        guarded([&] {
            // Clearing the box stores null rather than 0, so the save's empty-year check still
            // catches it.
            writeField(QStringLiteral("TheYear"), t.trimmed().isEmpty() ? QVariant() : QVariant(t.toInt()));
            proposeName();
        });
    });
    connect(cbTheTerm, &QComboBox::activated, this, [this] {
        guarded([this] {
            writeField(QStringLiteral("TheTerm"), cbTheTerm->currentData());
            proposeName();
        });
    });
    connect(cbRange, &QComboBox::activated, this, [this] {
        guarded([this] {
            writeField(QStringLiteral("GetFeeRangeID"), cbRange->currentData());
            // Any range other than one class clears ClassNO, and btnSetBtns then disables the
            // class box.
            if (cbRange->currentData().toInt() != 1) writeField(QStringLiteral("ClassNO"), QVariant());
            btnSetBtns->click();
        });
    });
    // Items read "code name", and only the part before the first space is stored: "0101 会计1班"
    // stores "0101". Changes made while m_showing is raised come from filling the box and are
    // ignored.
    connect(cbClassNO, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (m_showing) return;
        guarded([&] {
            const QString code = t.section(QLatin1Char(' '), 0, 0).trimmed();
            writeField(QStringLiteral("ClassNO"), code.isEmpty() ? QVariant() : QVariant(code));
            proposeName();
        });
    });
    bindEdit(edtTaskName, QStringLiteral("TaskName"));
    connect(edtTaskName, &QLineEdit::returnPressed, this, [this] { guarded([this] { proposeName(); }); });
    // Entering the empty name field proposes the name.
    edtTaskName->installEventFilter(this);
    bindEdit(edtUserSelfNO, QStringLiteral("UserSelfNO"));
    bindEdit(edtRemark, QStringLiteral("Remark"));

    showApproveButton();
}

bool TfmFee_TaskInfo::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed to the base, so normal focus handling goes on.
    if (watched == edtTaskName && event->type() == QEvent::FocusIn) guarded([this] { proposeName(); });
    return TfmFee_VoucherBase::eventFilter(watched, event);
}

void TfmFee_TaskInfo::btnInitSetClick() {
    if (!openDocuments(QStringLiteral("A005"), QStringLiteral(" Select * from fee_Task where 1=2 "))) return;
    QVector<QPair<QVariant, QString>> codes;
    // The item's code serves as both the value and the text of each lookup entry.
    for (const auto& [code, name] : items())
        codes.append({code, code});
    db::ColumnSpec item = lineColumn(QStringLiteral("FeeItemNO"), QStringLiteral("收费项目代码"));
    item.kind = db::ColumnSpec::Kind::LookUp;
    item.lookUp = codes;
    openLines();
    setLineColumns({item, itemNameColumn(QStringLiteral("收费项目名称")),
                    lineColumn(QStringLiteral("NormalFee"), QStringLiteral("收费标准金额")),
                    lineColumn(QStringLiteral("Remark"), QStringLiteral("备注"))},
                   {QStringLiteral("NormalFee")}, QStringLiteral("NormalFee"));
    buildTree();
    btnSetBtns->click();
}

void TfmFee_TaskInfo::nodeChanged() {
    // The values of the picked node are shown in the top band before the list and class choices
    // are reloaded.
    edtDepartNO->setText(m_nodeDepart);
    edtDepartName->setText(m_nodeDepartName);
    edtClassNO->setText(m_nodeClass);
    edtClassName->setText(m_nodeClassName);
    reloadList();
    fillClasses();
}

void TfmFee_TaskInfo::reloadList(const QString& keepTask) {
    adoMain->close();
    adoMain->clearParams();
    // The parameters are cleared before nodeCondition adds its own, so the previous node's values
    // never linger.
    QString sql = QStringLiteral("select *  from fee_Task where 1=1 ") + nodeCondition(*adoMain);
    // At the root, the list shows the tasks of the user's departments, tasks with no department,
    // and tasks whose range is 0.
    if (m_nodeLevel == 0) {
        // The root: the tasks of the user's departments and the tasks for every class.
        const DeptRightsFilter rights = DepartRightsSQL(false);
        sql += QStringLiteral(" and (DepartNO in ") + rights.sql +
               QStringLiteral(" or DepartNO is null or DepartNO = '' or GetFeeRangeID = 0) ");
        rights.bindTo(*adoMain);
    }
    if (!openMain(sql + QStringLiteral(" order by DepartNO,ClassNO, TaskNO"))) return;
    // The list is placed on a task only when a number is given; otherwise the data set's current
    // row after opening is kept.
    if (!keepTask.isEmpty()) adoMain->locate(QStringLiteral("TaskNO"), keepTask);
    openLines();
    showDocument();
}

void TfmFee_TaskInfo::fillClasses() {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    m_showing = true;
    // Only classes not marked graduated, of the node's department and within the user's rights,
    // are listed. m_showing keeps the refill from writing ClassNO, and showDocument then selects
    // the document's class in the new list.
    fillCodeCombo(
        m_nodeDepart.isEmpty() ? nullptr : connection(), cbClassNO,
        QStringLiteral("Select ClassNO, ClassName from bs_Class where (IsGraduated = 0 or IsGraduated "
                       "is Null) and DepartNO = :DepartNO and DepartNO in ") +
            rights.sql + QStringLiteral(" order by ClassNO"),
        rights.merged({{QStringLiteral("DepartNO"), m_nodeDepart}}));
    m_showing = false;
    showDocument();
}

void TfmFee_TaskInfo::openLines() {
    openLinesOf(QStringLiteral("select * from fee_TaskDetail Where TaskNO=:TaskNO order by TaskNO, RowID"),
                {QStringLiteral("TaskNO")});
}

void TfmFee_TaskInfo::showDocument() {
    m_showing = true;
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    // An empty value shows empty (never as "0").
    const auto text = [&](const char* f) { return documentText(QString::fromLatin1(f)); };
    edtTheYear->setText(text("TheYear"));
    const QString term = text("TheTerm");
    // An empty term selects the first entry, and a term not found in the box also falls back to
    // index 0.
    cbTheTerm->setCurrentIndex(term.isEmpty() ? 0 : std::max(0, cbTheTerm->findData(term.toInt())));
    // Only range 1 selects 指定一个班级 (index 0); every other value, a stored 2 included, shows 不限定对象.
    cbRange->setCurrentIndex(has && adoMain->value(QStringLiteral("GetFeeRangeID")).toInt() == 1 ? 0 : 1);
    const QString cls = text("ClassNO");
    // The class is matched by code case-insensitively, and the last match wins; a code not in the
    // list is shown as text.
    int at = -1;
    for (int i = 0; i < cbClassNO->count(); ++i)
        if (cbClassNO->itemText(i).section(QLatin1Char(' '), 0, 0).compare(cls, Qt::CaseInsensitive) == 0)
            at = i;
    if (at >= 0)
        cbClassNO->setCurrentIndex(at);
    else
        cbClassNO->setEditText(cls);
    edtTaskName->setText(text("TaskName"));
    // The proposal is worked out from the stored values, so a stored name equal to it counts as
    // proposed and follows later edits.
    m_proposedName = currentProposal();
    edtUserSelfNO->setText(text("UserSelfNO"));
    edtRemark->setText(text("Remark"));
    m_showing = false;
}

QString TfmFee_TaskInfo::currentProposal() const {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return {};
    const int row = adoMain->recNo();
    const QString cls = rowText(*adoMain, row, QStringLiteral("ClassNO"));
    const QString year = rowText(*adoMain, row, QStringLiteral("TheYear"));
    const QString term = rowText(*adoMain, row, QStringLiteral("TheTerm"));
    // Only a whole name is proposed: class, year and term known.
    if (cls.isEmpty() || year.isEmpty() || term.isEmpty()) return {};
    return proposedTaskName(cls, year, term);
}

void TfmFee_TaskInfo::proposeName() {
    if (!adoMain->isEditing()) return;
    // A name the clerk typed himself stays; an empty one or the one proposed before follows.
    const QString shown = edtTaskName->text().trimmed();
    // Example: the proposal was "A" and the box shows "A", so it is replaced; if the clerk typed
    // "B", it stays.
    if (!shown.isEmpty() && shown != m_proposedName) return;
    const QString name = currentProposal();
    // Nothing is written when there is no proposal or the shown name already matches it.
    if (name.isEmpty() || name == shown) return;
    adoMain->setValue(QStringLiteral("TaskName"), name);
    m_proposedName = name;
    // m_showing is raised while the text is set, so handlers that check it do not treat the change
    // as typing.
    m_showing = true;
    edtTaskName->setText(name);
    m_showing = false;
}

void TfmFee_TaskInfo::btnSetBtnsClick() {
    TfmFee_VoucherBase::btnSetBtnsClick();
    const bool editing = adoMain->isEditing();
    // Browsing counts only when no changes are pending, so delete and due generation wait until a
    // save.
    const bool browsing = adoMain->isBrowsing() && !adoMain->hasPendingChanges();
    const bool has = hasDocument();
    btnDelete->setEnabled(browsing && has && m_flag.CanDelete && !isApproved());
    // Dues can be generated only for an approved task whose lines are open, and only with the
    // right to create.
    btnCreateDue->setEnabled(browsing && has && adoDetail->isOpen() && m_flag.CanNew && isApproved());
    for (QWidget* w : {static_cast<QWidget*>(edtTheYear), static_cast<QWidget*>(cbTheTerm),
                       static_cast<QWidget*>(cbRange), static_cast<QWidget*>(edtTaskName),
                       static_cast<QWidget*>(edtUserSelfNO), static_cast<QWidget*>(edtRemark)})
        w->setEnabled(editing);
    // The class box is enabled only while editing a task whose range is one class.
    const bool oneClass = has && adoMain->value(QStringLiteral("GetFeeRangeID")).toInt() == 1;
    cbClassNO->setEnabled(editing && oneClass);
}

void TfmFee_TaskInfo::btnNewClick() {
    if (!adoMain->isOpen()) return;
    adoMain->append();
    // kNewTaskNo is held until the save assigns a number. The range defaults to one class, taking
    // the tree's class when one is picked.
    adoMain->setValue(QStringLiteral("TaskNO"), kNewTaskNo);
    adoMain->setValue(QStringLiteral("CreateMan"), gUserRealName);
    adoMain->setValue(QStringLiteral("CreateDate"), QDateTime::currentDateTime());
    adoMain->setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
    adoMain->setValue(QStringLiteral("CreatedDueID"), QStringLiteral("F"));
    adoMain->setValue(QStringLiteral("GetFeeRangeID"), 1);
    adoMain->setValue(QStringLiteral("TheYear"), GetThisYear());
    if (!m_nodeClass.isEmpty()) adoMain->setValue(QStringLiteral("ClassNO"), m_nodeClass);
    openLines();
    // One empty line is appended so that the grid is ready for the first item.
    adoDetail->append();
    showDocument();
    btnSetBtns->click();
    // The year proposed is the current one; what is typed replaces it.
    edtTheYear->setFocus(Qt::OtherFocusReason);
    edtTheYear->selectAll();
}

void TfmFee_TaskInfo::btnSaveClick() {
    if (adoDetail->isEditing()) adoDetail->post();
    // Year and term are required only when the task itself is being edited.
    if (adoMain->isEditing() && (rowText(*adoMain, adoMain->recNo(), QStringLiteral("TheYear")).isEmpty() ||
                                 rowText(*adoMain, adoMain->recNo(), QStringLiteral("TheTerm")).isEmpty())) {
        ErrMsg(QStringLiteral("[学年]和[学期]不可为空！请输入值！"));
        edtTheYear->setFocus();
        return;
    }
    m_savedNumber.clear();
    const SaveTexts texts{QStringLiteral("数据已成功保存！"), QStringLiteral("保存"),
                          QStringLiteral("保存数据时失败！原因:\r")};
    // Also when only the lines changed: the core's save checks them, holds them against the database
    // and writes them without a row of the task to send.
    if (!saveMain(texts)) return;
    reloadList(m_savedNumber);
    btnSetBtns->click();
    focusList();
}

void TfmFee_TaskInfo::btnDeleteClick() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    const QString task = documentText(QStringLiteral("TaskNO"));
    const QString name = documentText(QStringLiteral("TaskName")).trimmed();
    // The task name is added to the warning only when it is not empty.
    const QString named = QStringLiteral("任务单号：") + task +
                          (name.isEmpty() ? QString() : QStringLiteral("，任务名称：") + name);
    if (deleteCurrent(
            QStringLiteral("警告：当前操作表示删除整张单据（") + named +
                QStringLiteral("），确认删除吗？如果您是想删除从表中的一条数据，请通过[修改]按钮实现。"),
            QStringLiteral("删除失败!原因:\r"))) {
        // After the delete, the lines are reopened and the form refilled for whichever task is now
        // current.
        openLines();
        showDocument();
        btnSetBtns->click();
        MsgBox(QStringLiteral("收费任务[") + task + QStringLiteral("]已删除！"), QStringLiteral("删除"));
    }
    // Focus returns to the list whether or not the delete went ahead.
    focusList();
}

void TfmFee_TaskInfo::btnEditClick() {
    TfmFee_VoucherBase::btnEditClick();
    if (!adoMain->isEditing()) return;
    edtTheYear->setFocus(Qt::OtherFocusReason);
    edtTheYear->selectAll();
}

void TfmFee_TaskInfo::btnCheckClick() {
    approveCurrent(QStringLiteral("fee_Task"), QStringLiteral("收费任务"));
}

void TfmFee_TaskInfo::createDues() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    const int row = adoMain->recNo();
    // A task that already has dues is regenerated only after the clerk confirms.
    if (rowText(*adoMain, row, QStringLiteral("CreatedDueID")) == QLatin1String("T") &&
        !Ask(QStringLiteral("此收费任务已生成过[学生应收款]，是否重新生成？"), kCaptionAsk))
        return;
    DueTask task;
    task.taskNo = rowText(*adoMain, row, QStringLiteral("TaskNO"));
    task.year = rowText(*adoMain, row, QStringLiteral("TheYear")).toInt();
    task.term = rowText(*adoMain, row, QStringLiteral("TheTerm")).toInt();
    {
        Tfmfee_CreateDueFee dlg(connection(), this);
        // The range, class and department are passed as stored in the task row, not as shown in
        // the form.
        dlg.setTask(task, rowText(*adoMain, row, QStringLiteral("GetFeeRangeID")).toInt(),
                    rowText(*adoMain, row, QStringLiteral("ClassNO")),
                    rowText(*adoMain, row, QStringLiteral("DepartNO")));
        dlg.exec();
    }
    // The list is reloaded and placed on the same task, so it shows what the dialog stored.
    reloadList(task.taskNo);
    btnSetBtns->click();
    focusList();
}

} // namespace tavu::fees
