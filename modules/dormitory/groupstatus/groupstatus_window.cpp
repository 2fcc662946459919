/*
 * Shows the residents of rm_RoomMan on a detail tab and their count per room on a group tab, for
 * whatever node is chosen in a tree whose shape follows the view combo. btnInitSetClick sets the
 * read-only rights and builds the tree. Changing the view rebuilds it. buildTree selects the first
 * top item and calls TreeView1Change. That call turns the node into a GroupChoice, builds both
 * statements and reopens adoMain and adoGroup with shared parameters. Export writes whichever tab
 * is showing.
 */
#include "modules/dormitory/groupstatus/groupstatus_window.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/dormitory/dorm_rules.h"
#include "modules/dormitory/dormtrees.h"
#include "modules/dormitory/hulvane_windows.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::hulvane {

namespace {

// Every column is read-only. The title is read as UTF-8 and the field name as Latin-1.
db::ColumnSpec col(const char* field, const char* title) {
    db::ColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.readOnly = true;
    return c;
}

// The accessible name is the label without its full-width colon, so "科系代码：" gives "科系代码".
QLineEdit* codeBox(QWidget* parent, QBoxLayout* row, const char* label, const char* name) {
    row->addWidget(new QLabel(QString::fromUtf8(label), parent));
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAccessibleName(QString::fromUtf8(label).remove(QStringLiteral("：")));
    e->setMaximumWidth(140);
    row->addWidget(e);
    return e;
}

} // namespace

Tfmrm_GroupStatus::Tfmrm_GroupStatus(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("房间分组查询/统计"), parent) {
    lbName->hide();
    lbCode->hide();
    // The top band's layout must be a QBoxLayout; otherwise the cast yields null.
    auto* top = qobject_cast<QBoxLayout*>(pnRight_TopBand->layout());
    top->addWidget(new QLabel(QStringLiteral("视图："), pnRight_TopBand));
    cbView = new QComboBox(pnRight_TopBand);
    cbView->setObjectName(QStringLiteral("cbView"));
    cbView->setAccessibleName(QStringLiteral("视图"));
    cbView->addItems(
        {QStringLiteral("楼宇--宿舍"), QStringLiteral("科系--专业--班级"), QStringLiteral("科系--班级")});
    top->addWidget(cbView);
    edtDepartNO = codeBox(pnRight_TopBand, top, "科系代码：", "edtDepartNO");
    edtMajorNO = codeBox(pnRight_TopBand, top, "专业代码：", "edtMajorNO");
    edtClassNO = codeBox(pnRight_TopBand, top, "班级代码：", "edtClassNO");
    top->addStretch();

    // Created without a connection; setConnection supplies it later.
    adoGroup = new db::DataSet(nullptr, this);
    pcPages = new QTabWidget(m_gridHost);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    db::ColumnSpec sex = col("RoomSex", "楼宇性别");
    // RoomSex is shown through roomSexText; the stored code is not changed.
    sex.display = [](const QVariant& v) -> QVariant { return roomSexText(v.toString()); };
    createMainGrid({col("RoomBuildNO", "楼宇代码"), col("RoomNO", "宿舍代码"), sex, col("BedNO", "床位号"),
                    col("StudentNO", "学号"), col("StudentName", "姓名"), col("ClassNO", "班级代码"),
                    col("Sex", "性别")});
    DBGridEhMain->setGridReadOnly(true);
    DBGridEhMain->setFooter(QStringLiteral("RoomBuildNO"), DataGrid::FooterKind::Text,
                            QStringLiteral("合计人数"));
    // Each detail row is one resident, so counting RoomNO gives the total headcount.
    DBGridEhMain->setFooter(QStringLiteral("RoomNO"), DataGrid::FooterKind::Count);
    // The main grid moves from the host layout into tab 0. btnExportClick relies on index 0 being
    // the detail tab and index 1 the group tab.
    m_gridHostLayout->removeWidget(DBGridEhMain);
    pcPages->addTab(DBGridEhMain, QStringLiteral("明细表"));
    gridGroup = new DataGrid(pcPages);
    gridGroup->setObjectName(QStringLiteral("gridGroup"));
    gridGroup->setAccessibleName(QStringLiteral("分组统计表"));
    gridGroup->setDataSet(adoGroup,
                          {col("RoomBuildNO", "楼宇代码"), col("RoomNO", "宿舍代码"), col("SumRec", "小计")});
    gridGroup->setGridReadOnly(true);
    gridGroup->setFooter(QStringLiteral("RoomBuildNO"), DataGrid::FooterKind::Text,
                         QStringLiteral("合计人数"));
    // The sum of SumRec equals the detail count because both statements share one condition.
    gridGroup->setFooter(QStringLiteral("SumRec"), DataGrid::FooterKind::Sum);
    pcPages->addTab(gridGroup, QStringLiteral("分组统计表"));
    m_gridHostLayout->addWidget(pcPages);
    pcPages->setCurrentIndex(0);

    // The window only reads, so the editing buttons are hidden here and disabled again in
    // btnSetBtnsClick.
    for (QToolButton* b : {btnNew, btnEdit, btnDelete, btnSave, btnCancel})
        b->hide();
    connect(cbView, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { buildTree(); }); });
}

void Tfmrm_GroupStatus::setConnection(db::Connection* conn) {
    TMBFM_TreeBaseInfo::setConnection(conn);
    // adoGroup belongs to this window, so it needs the connection passed on separately.
    adoGroup->setConnection(conn);
}

GroupView Tfmrm_GroupStatus::view() const {
    // The indexes follow the order of the three items added to cbView; any other index falls back
    // to the room view.
    switch (cbView->currentIndex()) {
    case 1:
        return GroupView::DepartMajorClass;
    case 2:
        return GroupView::DepartClass;
    default:
        return GroupView::Rooms;
    }
}

void Tfmrm_GroupStatus::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    // No rights of its own: the program checked them before loading the module. The window only
    // reads, searches and exports.
    TmyUserFlag flag;
    flag.CanSeek = flag.CanPrint = flag.CanExport = 1;
    flag.FormName = objectName();
    setUserFlag(flag);
    buildTree();
}

void Tfmrm_GroupStatus::buildTree() {
    // Without a connection no tree is built and no grid is loaded.
    if (!connection()) return;
    switch (view()) {
    case GroupView::Rooms:
        BuildRoomTree(TreeView1, *connection(), QStringLiteral("所有宿舍"));
        break;
    case GroupView::DepartMajorClass:
        BuildDeptTreeAllClasses(TreeView1, connection(), 4, QStringLiteral("所有科系"), false);
        break;
    case GroupView::DepartClass:
        BuildDeptTreeAllClasses(TreeView1, connection(), 2, QStringLiteral("所有科系"), false);
        break;
    }
    // TreeView1Change is called directly so both grids reload for the new tree whether or not
    // setCurrentItem reported a change.
    if (TreeView1->topLevelItemCount() > 0) TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    TreeView1Change(TreeView1->currentItem());
}

GroupChoice Tfmrm_GroupStatus::choiceOf(QTreeWidgetItem* node) const {
    GroupChoice c;
    c.view = view();
    const int depth = nodeDepth(node);
    // The codes of the node and of its parents, from the top down.
    QStringList codes;
    // The loop stops at the item with no parent, so the top node's code is left out. Example: room
    // R101 under building B1 under the top node gives codes {"B1","R101"}, depth 2,
    // GroupNode::Room.
    for (QTreeWidgetItem* n = node; n && n->parent(); n = n->parent())
        codes.prepend(nodeCode(n));
    switch (c.view) {
    case GroupView::Rooms:
        if (depth >= 1) c.roomBuildNo = codes.value(0);
        if (depth >= 2) c.roomNo = codes.value(1);
        c.node = depth == 0 ? GroupNode::Root : depth == 1 ? GroupNode::Building : GroupNode::Room;
        break;
    case GroupView::DepartMajorClass:
        // QStringList::value gives an empty string past the end, so a shallower node leaves the
        // lower codes empty.
        c.departNo = codes.value(0);
        c.majorNo = codes.value(1);
        c.classNo = codes.value(2);
        c.node = depth == 0   ? GroupNode::Root
                 : depth == 1 ? GroupNode::Department
                 : depth == 2 ? GroupNode::Major
                              : GroupNode::Class;
        break;
    case GroupView::DepartClass:
        c.departNo = codes.value(0);
        c.classNo = codes.value(1);
        c.node = depth == 0 ? GroupNode::Root : depth == 1 ? GroupNode::Department : GroupNode::Class;
        break;
    }
    return c;
}

void Tfmrm_GroupStatus::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    const GroupChoice c = choiceOf(node);
    edtDepartNO->setText(c.departNo);
    edtMajorNO->setText(c.majorNo);
    edtClassNO->setText(c.classNo);
    // The rights are read again on every node change.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    const GroupQueries q = groupQueries(c, rights.sql, rights.params);
    // Both datasets get the same parameter map. Only names that appear in the statement as ":name"
    // are bound.
    for (auto [ds, sql] : {std::pair{adoMain, q.detailSql}, std::pair{adoGroup, q.groupSql}}) {
        // Closing and clearing first keeps the previous node's statement and bindings from
        // carrying over.
        ds->close();
        ds->clearParams();
        ds->setCommandText(sql);
        for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
            if (sql.contains(QLatin1Char(':') + it.key())) ds->setParam(it.key(), it.value());
        OpenWithMsg(*ds);
    }
    // Goes through the base's button refresh, which ends in this class's override that disables
    // editing again.
    btnSetBtns->click();
}

void Tfmrm_GroupStatus::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    for (QToolButton* b : {btnNew, btnEdit, btnDelete, btnSave, btnCancel})
        b->setEnabled(false);
}

void Tfmrm_GroupStatus::btnExportClick() {
    // Nothing is exported until the detail set is open, even when the group tab is showing.
    if (!adoMain->isOpen()) return;
    const bool groups = pcPages->currentIndex() == 1;
    ExportGrid(groups ? gridGroup : DBGridEhMain,
               windowTitle() + QStringLiteral("_") + pcPages->tabText(pcPages->currentIndex()), true, true);
}

QWidget* openGroupStatus(HostScreen* host, db::Connection* conn) {
    // An open window of this key is returned as it stands, not brought forward.
    return openWindowInPlace<Tfmrm_GroupStatus>(host, conn);
}

} // namespace tavu::hulvane
