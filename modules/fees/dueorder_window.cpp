/*
 * Shows and edits the students' due orders on top of TfmFee_VoucherBase, with fee_DueOrder as the
 * master table, adoDetail for the lines of one order, and adoReportView for a read-only flat list
 * of all lines joined with their headers. Either the tree node or a task picked in lvTask decides
 * which orders load. reloadList opens the master, then openLines, openReport and showDocument
 * follow, and btnSetBtns refreshes the buttons. A picked task overrides the node filter until
 * nodeChanged clears it. Every query is limited to the user's departments through DepartRightsSQL.
 * New orders cannot be made here. Save and delete go through the base with the rules from
 * applyDueOrderRules.
 */
#include "modules/fees/dueorder_window.h"

#include "common/basewin/flowlayout.h"
#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/fees/dueorder_rules.h"
#include "modules/fees/feecommon.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::fees {

namespace {

// The clause "where 1=1" lets openReport append conditions that each start with "and". Its later
// filter on b.DepartNO drops any line that has no matching header, even though the join is an
// outer join.
const QString kDetailSql = QStringLiteral(
    "Select a.*, b.CreateMan, b.CreateDate, b.CheckID, b.CheckMan, b.CheckDate, b.TheYear, b.TheTerm "
    "from fee_DueOrderDetail a left outer join fee_DueOrder b on a.TaskNO=b.TaskNO and "
    "a.StudentNO=b.StudentNO "
    "where 1=1 ");

} // namespace

TfmFee_DueOrder::TfmFee_DueOrder(QWidget* parent)
    : TfmFee_VoucherBase(QString::fromLatin1(kWindowKey), QStringLiteral("应收款"),
                         QStringLiteral("fee_DueOrderDetail"), parent) {
    adoReportView = new db::DataSet(nullptr, this);
    adoReportView->setObjectName(QStringLiteral("adoReportView"));
    // adoDetail is passed by reference and captured by the save rules, so it must stay alive as
    // long as the window. The creator's name is fixed to gUserRealName as it stands at
    // construction.
    applyDueOrderRules(useTable(core::table(QStringLiteral("fee_DueOrder")), QStringLiteral("Student.Dat")),
                       *adoDetail, gUserRealName);

    // The task list below the tree.
    auto* left = qobject_cast<QVBoxLayout*>(pnLeft_Band->layout());
    auto* taskCaption = new QLabel(QStringLiteral("收费任务列表"), pnLeft_Band);
    lvTask = new QTreeWidget(pnLeft_Band);
    lvTask->setObjectName(QStringLiteral("lvTask"));
    lvTask->setAccessibleName(QStringLiteral("收费任务列表"));
    lvTask->setRootIsDecorated(false);
    lvTask->setHeaderLabels({QStringLiteral("任务单号"), QStringLiteral("任务名称"), QStringLiteral("学年"),
                             QStringLiteral("学期")});
    cbDesc = new QCheckBox(QStringLiteral("降序排列"), pnLeft_Band);
    cbDesc->setObjectName(QStringLiteral("cbDesc"));
    cbDesc->setChecked(true);
    left->addWidget(taskCaption);
    left->addWidget(lvTask, 1);
    left->addWidget(cbDesc);
    // A mouse click and keyboard activation both pick the task. Each pick reloads the orders.
    connect(lvTask, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { guarded([&] { pickTask(it); }); });
    connect(lvTask, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* it) { guarded([&] { pickTask(it); }); });
    // Changing the sort direction only refills the task list. A task that was already picked stays
    // in force.
    connect(cbDesc, &QCheckBox::toggled, this, [this] { guarded([this] { fillTasks(); }); });

    // The current order, the view and the sort.
    // One row that wraps onto a second line when the window is narrow.
    delete pnRight_TopBand->layout();
    auto* top = new FlowLayout(pnRight_TopBand);
    pnRight_TopBand->setMinimumHeight(0);
    pnRight_TopBand->setMaximumHeight(QWIDGETSIZE_MAX);
    edtDepartNO = headerEdit("edtDepartNO", pnRight_TopBand, codeSample(3));
    edtClassNO = headerEdit("edtClassNO", pnRight_TopBand, codeSample(15));
    edtTaskNO = headerEdit("edtTaskNO", pnRight_TopBand, codeSample(14));
    edtStudentNO = headerEdit("edtStudentNO", pnRight_TopBand, codeSample(15));
    edtStudentName = headerEdit("edtStudentName", pnRight_TopBand, nameSample(4));
    edtStudentName->setAccessibleName(QStringLiteral("姓名"));
    cbView = new QComboBox(pnRight_TopBand);
    cbView->setObjectName(QStringLiteral("cbView"));
    cbView->setAccessibleName(QStringLiteral("视图"));
    cbView->addItems({QStringLiteral("主-从表视图"), QStringLiteral("完全明细表视图")});
    cbSort = new QComboBox(pnRight_TopBand);
    cbSort->setObjectName(QStringLiteral("cbSort"));
    cbSort->addItems({QStringLiteral("1. 按学号"), QStringLiteral("2. 按收费任务")});
    // Entries without a caption, the name field and the view combo, get no label. They sit
    // directly after the preceding control.
    for (auto [text, w] : std::initializer_list<std::pair<const char*, QWidget*>>{{"科系：", edtDepartNO},
                                                                                  {"班级：", edtClassNO},
                                                                                  {"收费任务：", edtTaskNO},
                                                                                  {"学号：", edtStudentNO},
                                                                                  {nullptr, edtStudentName},
                                                                                  {nullptr, cbView},
                                                                                  {"表格排序：", cbSort}}) {
        if (text) {
            auto* caption = new QLabel(QString::fromUtf8(text), pnRight_TopBand);
            caption->setBuddy(w);
            top->addWidget(caption);
        }
        top->addWidget(w);
    }
    auto* note = new QLabel(QStringLiteral("[应收款] 可在 [收费任务]  中批次产生 。"), pnRight_TopBand);
    note->setObjectName(QStringLiteral("lbNote"));
    top->addWidget(note);
    // Switching the view only re-runs btnSetBtns, which shows either the page control or the full
    // detail grid.
    connect(cbView, &QComboBox::activated, this, [this] { guarded([this] { btnSetBtns->click(); }); });
    connect(cbSort, &QComboBox::activated, this, [this] { guarded([this] { reloadList(); }); });

    // Master view: the orders on "浏览", the lines of one order on "明细"; beside it the full detail.
    QVector<db::ColumnSpec> cols =
        describedColumns({QStringLiteral("TaskNO=收费任务"), QStringLiteral("TheYear=学年"),
                          QStringLiteral("TheTerm=学期"), QStringLiteral("DepartNO=科系代码"),
                          QStringLiteral("ClassNO=班级代码"), QStringLiteral("StudentNO=学号"),
                          QStringLiteral("SumThisManNormalFee=应收合计"), QStringLiteral("CreateMan=开单人"),
                          QStringLiteral("CreateDate=开单日期"), QStringLiteral("CheckMan=审核人"),
                          QStringLiteral("CheckDate=审核日期"), QStringLiteral("Remark=备注")});
    // Position 6 falls right after StudentNO, which is the sixth entry at index 5. The student
    // name therefore appears beside the student number.
    cols.insert(6, studentNameColumn(QStringLiteral("姓名")));
    QWidget* detail = createPages(cols);
    DBGridEhMain->setMoneyFields({QStringLiteral("SumThisManNormalFee")});
    gridReport = new DataGrid(m_gridHost);
    gridReport->setObjectName(QStringLiteral("gridReport"));
    gridReport->setAccessibleName(QStringLiteral("完全明细表"));
    gridReport->setGridReadOnly(true);
    gridReport->hide();
    m_gridHostLayout->addWidget(gridReport);
    detail->layout()->setContentsMargins(0, 0, 0, 0);
    createLineGrid(detail, QStringLiteral("应收款明细"));

    // New orders come only from task generation. btnSetBtnsClick also keeps this button disabled.
    btnNew->hide();
    layoutToolButtons();
}

// m_reportSql must be set before openReport runs. The condition 1=2 opens the master empty, giving
// it its structure without loading any rows.
void TfmFee_DueOrder::btnInitSetClick() {
    m_reportSql = kDetailSql;
    adoReportView->setConnection(connection());
    if (!openDocuments(QStringLiteral("A001"), QStringLiteral(" Select * from fee_DueOrder where 1=2 ")))
        return;
    const db::ColumnSpec itemName = itemNameColumn(QStringLiteral("收费项目名称"));
    openLines();
    setLineColumns({lineColumn(QStringLiteral("FeeItemNO"), QStringLiteral("收费项目")), itemName,
                    lineColumn(QStringLiteral("NormalFee"), QStringLiteral("参考标准金额"), true),
                    lineColumn(QStringLiteral("ThisManNormalFee"), QStringLiteral("本人应收金额")),
                    lineColumn(QStringLiteral("Remark"), QStringLiteral("备注"))},
                   {QStringLiteral("NormalFee"), QStringLiteral("ThisManNormalFee")},
                   QStringLiteral("ThisManNormalFee"));
    // Only the top-left cell of a changed range is checked. The connection goes to the model the
    // grid holds after setLineColumns.
    connect(gridDetail->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex&) { checkItem(tl.column(), tl.row()); });
    openReport();
    gridReport->setDataSet(
        adoReportView, {lineColumn(QStringLiteral("TaskNO"), QStringLiteral("收费任务"), true),
                        lineColumn(QStringLiteral("StudentNO"), QStringLiteral("学号"), true),
                        studentNameColumn(QStringLiteral("姓名")),
                        lineColumn(QStringLiteral("FeeItemNO"), QStringLiteral("收费项目"), true), itemName,
                        lineColumn(QStringLiteral("NormalFee"), QStringLiteral("参考标准金额"), true),
                        lineColumn(QStringLiteral("ThisManNormalFee"), QStringLiteral("本人应收金额"), true),
                        lineColumn(QStringLiteral("TheYear"), QStringLiteral("学年"), true),
                        lineColumn(QStringLiteral("TheTerm"), QStringLiteral("学期"), true),
                        lineColumn(QStringLiteral("CreateMan"), QStringLiteral("开单人"), true),
                        lineColumn(QStringLiteral("CreateDate"), QStringLiteral("开单日期"), true),
                        lineColumn(QStringLiteral("Remark"), QStringLiteral("备注"), true)});
    gridReport->setMoneyFields({QStringLiteral("NormalFee"), QStringLiteral("ThisManNormalFee")});
    buildTree();
    // Both combos are reset to their first entries before btnSetBtns applies the view.
    cbView->setCurrentIndex(0);
    cbSort->setCurrentIndex(0);
    btnSetBtns->click();
}

// The picked task is cleared first, so reloadList filters by the new node instead of the old task.
void TfmFee_DueOrder::nodeChanged() {
    m_pickedTask.clear();
    reloadList();
    fillTasks();
}

// The orders of the node (or of the picked task), always inside the user's departments.
void TfmFee_DueOrder::reloadList(const QString&) {
    if (!connection()) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    QString sql = QStringLiteral("select * from fee_DueOrder where DepartNO in ") + rights.sql;
    // The set is closed and its parameters cleared before new ones are bound, so nothing from the
    // previous filter lingers. nodeCondition may add parameters of its own.
    adoMain->close();
    adoMain->clearParams();
    // A picked task ignores both the node and the sort combo, and always orders by task and then
    // by student.
    if (!m_pickedTask.isEmpty()) {
        sql += QStringLiteral(" and TaskNO=:TaskNO order by TaskNO, StudentNO");
        adoMain->setParam(QStringLiteral("TaskNO"), m_pickedTask);
    } else {
        sql += nodeCondition(*adoMain);
        sql += cbSort->currentIndex() == 1 ? QStringLiteral(" order by DepartNO, ClassNO, TaskNO, StudentNO")
                                           : QStringLiteral(" order by DepartNO, ClassNO, StudentNO, TaskNO");
    }
    rights.bindTo(*adoMain);
    // If the master fails to open, the lines, the report and the header fields keep their old
    // state.
    if (!openMain(sql)) return;
    openLines();
    openReport();
    showDocument();
    btnSetBtns->click();
}

// The filter is the picked task first. Otherwise it is the department at node level 1 or the class
// at level 2. At any other level only the department rights apply.
void TfmFee_DueOrder::openReport() {
    if (!connection()) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    QString sql = m_reportSql + QStringLiteral(" and b.DepartNO in ") + rights.sql;
    adoReportView->close();
    adoReportView->clearParams();
    if (!m_pickedTask.isEmpty()) {
        sql += QStringLiteral(" and a.TaskNO=:TaskNO ");
        adoReportView->setParam(QStringLiteral("TaskNO"), m_pickedTask);
    } else if (m_nodeLevel == 1) {
        sql += QStringLiteral(" and b.DepartNO=:DepartNO ");
        adoReportView->setParam(QStringLiteral("DepartNO"), m_nodeDepart);
    } else if (m_nodeLevel == 2) {
        sql += QStringLiteral(" and b.ClassNO=:ClassNO ");
        adoReportView->setParam(QStringLiteral("ClassNO"), m_nodeClass);
    }
    sql += QStringLiteral(" order by b.DepartNO, b.ClassNO, b.StudentNO, a.TaskNO, a.IndexNO");
    rights.bindTo(*adoReportView);
    adoReportView->setCommandText(sql);
    try {
        adoReportView->open();
    } catch (const std::exception& e) {
        // The error box includes the full SQL text. The error is not rethrown, so the report
        // simply stays closed.
        ErrMsg(QStringLiteral("adoReportView打开失败！原因如下：\r") + core::errorTextOf(e) +
               QStringLiteral("\r") + sql);
    }
}

// The tasks of the node's department and class, inside the user's departments.
void TfmFee_DueOrder::fillTasks() {
    // Tasks without a department also pass the rights test. Once the node names a department,
    // though, the equality condition that follows excludes them.
    lvTask->clear();
    if (!connection()) return;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    QString sql =
        QStringLiteral("Select TaskNO, TaskName, TheYear, TheTerm From fee_Task Where (DepartNO in ") +
        rights.sql + QStringLiteral(" or DepartNO is null or DepartNO = '') ");
    QVariantMap params;
    if (!m_nodeDepart.isEmpty()) {
        sql += QStringLiteral(" and DepartNO=:DepartNO ");
        params.insert(QStringLiteral("DepartNO"), m_nodeDepart);
    }
    if (!m_nodeClass.isEmpty()) {
        sql += QStringLiteral(" and ClassNO=:ClassNO ");
        params.insert(QStringLiteral("ClassNO"), m_nodeClass);
    }
    sql += QStringLiteral(" Order by TaskNO ") + (cbDesc->isChecked() ? QStringLiteral(" Desc ") : QString());
    db::Command c(*connection(), sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        c.bind(it.key(), it.value());
    rights.bindTo(c);
    c.exec();
    while (c.next()) {
        auto* it = new QTreeWidgetItem(lvTask);
        // Cells are trimmed, so the task number read back by pickTask carries no padding.
        for (int i = 0; i < 4; ++i)
            it->setText(i, c.value(i).toString().trimmed());
    }
    // Making the first task current does not emit itemClicked or itemActivated. No task is picked
    // until the user chooses one.
    if (lvTask->topLevelItemCount() > 0) lvTask->setCurrentItem(lvTask->topLevelItem(0));
}

// A pick is ignored while the master record is being edited. This prevents a reload from
// discarding the changes.
void TfmFee_DueOrder::pickTask(QTreeWidgetItem* item) {
    if (!item || adoMain->isEditing()) return;
    m_pickedTask = item->text(0);
    reloadList();
    // The field is set after reloadList because showDocument, inside reloadList, may have put the
    // current order's task there.
    edtTaskNO->setText(m_pickedTask);
}

// The lines follow the current order's TaskNO and StudentNO and are ordered by IndexNO, which is
// the numbering the save writes.
void TfmFee_DueOrder::openLines() {
    openLinesOf(
        QStringLiteral("select * from fee_DueOrderDetail Where TaskNO=:TaskNO and StudentNO=:StudentNO "
                       "order by TaskNO, IndexNO"),
        {QStringLiteral("TaskNO"), QStringLiteral("StudentNO")});
}

void TfmFee_DueOrder::showDocument() {
    const auto text = [&](const char* f) { return documentText(QString::fromLatin1(f)); };
    edtDepartNO->setText(text("DepartNO"));
    edtClassNO->setText(text("ClassNO"));
    // With no current order, the task field still shows the picked task.
    edtTaskNO->setText(hasDocument() ? text("TaskNO") : m_pickedTask);
    edtStudentNO->setText(text("StudentNO"));
    edtStudentName->setText(studentName(text("StudentNO")));
}

// Only the FeeItemNO column is checked. An empty code or a known code clears the remembered
// unknown code.
void TfmFee_DueOrder::checkItem(int column, int row) {
    if (!adoDetail->isOpen() || gridDetail->isHidden()) return;
    auto* model = qobject_cast<db::DataSetModel*>(gridDetail->model());
    if (!model || model->fieldOfColumn(column) != QLatin1String("FeeItemNO")) return;
    const QString code = model->data(model->index(row, column), Qt::EditRole).toString().trimmed();
    if (code.isEmpty() || !itemName(code).isEmpty()) {
        m_unknownItem.clear();
        return;
    }
    // A change elsewhere in the row reports the whole row: say it once per typed code.
    const QString unknown = QString::number(row) + QLatin1Char('|') + code;
    if (unknown == m_unknownItem) return;
    m_unknownItem = unknown;
    ErrMsg(QStringLiteral("对不起，没有这个收费项目！"));
    gridDetail->setCurrentIndex(model->index(row, column));
    gridDetail->setFocus();
}

bool TfmFee_DueOrder::isEditingDocument() const {
    // A pending line change counts as editing, even when the master record itself is only
    // browsing.
    return adoMain->isEditing() || adoDetail->hasPendingChanges();
}

void TfmFee_DueOrder::btnSetBtnsClick() {
    TfmFee_VoucherBase::btnSetBtnsClick();
    const bool editing = isEditingDocument();
    const bool browsing =
        adoMain->isBrowsing() && !adoMain->hasPendingChanges() && !adoDetail->hasPendingChanges();
    const bool has = adoMain->isOpen() && !adoMain->isEmpty();
    // The full detail view, index 1, disables Edit and Delete and hides the pages in favour of the
    // report grid.
    const bool full = cbView->currentIndex() == 1;
    btnNew->setEnabled(false);
    btnEdit->setEnabled(browsing && has && !full && m_flag.CanEdit);
    btnDelete->setEnabled(browsing && has && !full && m_flag.CanDelete);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    PageControl1->setVisible(!full);
    gridReport->setVisible(full);
    // The view, the sort and the task list are locked during an edit, because each of them would
    // reload the data.
    cbView->setEnabled(!editing);
    cbSort->setEnabled(!editing);
    lvTask->setEnabled(!editing);
}

void TfmFee_DueOrder::btnSaveClick() {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    // A line still being edited is posted first, so the save rules see it in adoDetail.
    if (adoDetail->isEditing()) adoDetail->post();
    // The keys are read before the save because reloadList moves the cursor. locate uses them to
    // return to the saved order.
    const QString task = rowText(*adoMain, adoMain->recNo(), QStringLiteral("TaskNO"));
    const QString student = rowText(*adoMain, adoMain->recNo(), QStringLiteral("StudentNO"));
    if (!saveMain({QStringLiteral("数据已成功保存！"), QStringLiteral("保存"),
                   QStringLiteral("保存数据时失败！原因:\r")}))
        return;
    reloadList();
    adoMain->locate({QStringLiteral("TaskNO"), QStringLiteral("StudentNO")}, {task, student});
    openLines();
    showDocument();
    btnSetBtns->click();
}

void TfmFee_DueOrder::btnDeleteClick() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    // Deleting removes the whole order together with its lines through the cascade. Afterwards
    // only the lines, the report, the header fields and the buttons are refreshed.
    if (deleteCurrent(QStringLiteral("警告：当前操作表示删除整张单据，确认删除吗？如果您是想删除从表中的一条"
                                     "数据，请通过[修改]按钮实现。"),
                      QStringLiteral("删除失败!原因:\r"))) {
        openLines();
        openReport();
        showDocument();
        btnSetBtns->click();
    }
}

} // namespace tavu::fees
