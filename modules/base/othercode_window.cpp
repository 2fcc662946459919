/*
 * Builds the other-code window, which has a list of code types on the left and, on the right, a
 * read-only type-code field above the grid of bs_OtherCode rows. Choosing a list entry writes its
 * type code into edtTypeID, reopens the query with that code as the TypeID parameter, and
 * refreshes the buttons. New rows take their TypeID from the same field. The rules attached to the
 * table read the field, trimmed, when a save or delete runs. The type list is disabled and greyed
 * whenever the data set is not browsing, so the shown type cannot change in the middle of an edit.
 */
#include "modules/base/othercode_window.h"

#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/base/prandel_windows.h"
#include "platform/db/dataset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavu::prandel {

namespace {

// Both type tables use this code for 政治面貌, the one list whose save and delete also rewrite
// bs_League through applyOtherCodeRules.
const QString kLeague = QStringLiteral("LEAGUE");

} // namespace

// The order here is the order of rows in ListMain, and chooseType maps a row index straight back
// to this vector; for example, row 4 is LEAGUE.
CodeListTypes schoolCodeListTypes() {
    return {
        {QStringLiteral("健康状况"), QStringLiteral("BODY")},
        {QStringLiteral("学历"), QStringLiteral("XUELI")},
        {QStringLiteral("离校类别"), QStringLiteral("OUTTYPE")},
        {QStringLiteral("家属关系"), QStringLiteral("JIASHU")},
        {QStringLiteral("政治面貌"), kLeague},
        {QStringLiteral("学生奖励"), QStringLiteral("AWARD")},
        {QStringLiteral("学生处分"), QStringLiteral("PUNISH")},
        {QStringLiteral("担任职务"), QStringLiteral("STUPOS")},
        {QStringLiteral("贫困等级"), QStringLiteral("PINKUN")},
        {QStringLiteral("就业方向"), QStringLiteral("JOBDIR")},
        {QStringLiteral("电脑类型"), QStringLiteral("COMPUTER")},
        {QStringLiteral("考核方式"), QStringLiteral("KHFS")},
    };
}

// A shorter set of seven types with the same codes as the school set; only the BODY caption
// differs.
CodeListTypes bureauCodeListTypes() {
    return {
        {QStringLiteral("身体状况"), QStringLiteral("BODY")},
        {QStringLiteral("学历"), QStringLiteral("XUELI")},
        {QStringLiteral("离校类别"), QStringLiteral("OUTTYPE")},
        {QStringLiteral("家属关系"), QStringLiteral("JIASHU")},
        {QStringLiteral("政治面貌"), kLeague},
        {QStringLiteral("学生奖励"), QStringLiteral("AWARD")},
        {QStringLiteral("学生处分"), QStringLiteral("PUNISH")},
    };
}

Tfmbs_OtherCode::Tfmbs_OtherCode(const CodeListTypes& types, QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("其它代码"), parent), m_types(types) {
    // The list of types on the left, the chosen type's rows on the right.
    auto* body = new QWidget(pnClient);
    body->setObjectName(QStringLiteral("pnBody"));
    auto* h = new QHBoxLayout(body);
    h->setContentsMargins(0, 0, 0, 0);
    ListMain = new QListWidget(body);
    ListMain->setObjectName(QStringLiteral("ListMain"));
    ListMain->setAccessibleName(QStringLiteral("代码类别"));
    ListMain->setFixedWidth(140);
    // One item per entry in m_types order, so a list row equals its index in m_types.
    for (const auto& t : m_types)
        ListMain->addItem(t.first);
    h->addWidget(ListMain);
    auto* right = new QWidget(body);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    auto* lb = new QLabel(QStringLiteral("系统识别码"), right);
    edtTypeID = new QLineEdit(right);
    edtTypeID->setObjectName(QStringLiteral("edtTypeID"));
    edtTypeID->setReadOnly(true);
    lb->setBuddy(edtTypeID);
    top->addWidget(lb);
    top->addWidget(edtTypeID);
    top->addStretch();
    v->addLayout(top);
    auto* host = new QWidget(right);
    // The order matters: body goes into the grid host layout inherited from the base before
    // m_gridHost and m_gridHostLayout are pointed at the inner host on the right panel.
    m_gridHostLayout->addWidget(body);
    m_gridHost = host;
    m_gridHostLayout = new QVBoxLayout(host);
    m_gridHostLayout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(host, 1);
    h->addWidget(right, 1);

    // The listType callback is evaluated when a save or delete runs, so it sees whatever type is
    // shown at that moment, not the type shown at construction.
    applyOtherCodeRules(useTable(core::table(QStringLiteral("bs_OtherCode"))),
                        [this] { return edtTypeID->text().trimmed(); });
    createMainGrid(describedColumns({
        QStringLiteral("Code=代码"),
        QStringLiteral("Name=名称"),
        QStringLiteral("Remark=备注"),
    }));
    // Each new row is stamped with the shown type; btnNewClick refuses to add rows while the field
    // is blank.
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        ds.setValue(QStringLiteral("TypeID"), edtTypeID->text());
    };

    // A click and a double click do the same thing: both translate the item back to its row index
    // and show that type.
    const auto choose = [this](QListWidgetItem* item) {
        guarded([this, item] { chooseType(ListMain->row(item)); });
    };
    connect(ListMain, &QListWidget::itemClicked, this, choose);
    connect(ListMain, &QListWidget::itemDoubleClicked, this, choose);
}

void Tfmbs_OtherCode::btnInitSetClick() {
    TMBFM_BaseInfo::btnInitSetClick();
    initRights(QStringLiteral("A007"));
    // Opened with no type: an empty list until a type is chosen.
    adoMain->close();
    adoMain->clearParams();
    // The command text and parameter set here stay in place afterwards; chooseType only swaps the
    // TypeID parameter and reopens.
    adoMain->setCommandText(
        QStringLiteral("Select  *  from bs_OtherCode Where  TypeID=:TypeID  Order by Code"));
    adoMain->setParam(QStringLiteral("TypeID"), QString());
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_OtherCode::chooseType(int index) {
    // Out-of-range rows are ignored. A change is also refused while a row is being edited, because
    // reopening would drop the unsaved edit.
    if (index < 0 || index >= m_types.size() || adoMain->isEditing()) return;
    const QString type = m_types[index].second;
    // Sets the list selection explicitly, so a direct call from code keeps the list in step with
    // the grid.
    ListMain->setCurrentRow(index);
    edtTypeID->setText(type);
    adoMain->close();
    adoMain->setParam(QStringLiteral("TypeID"), type);
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_OtherCode::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    // Outside browsing (inserting or editing), the list is disabled and its background set to grey
    // (192,192,192); in browse mode it takes the window's normal base colour again.
    const bool browsing = adoMain->isBrowsing();
    ListMain->setEnabled(browsing);
    QPalette p = ListMain->palette();
    p.setColor(QPalette::Base, browsing ? palette().color(QPalette::Base) : QColor(192, 192, 192));
    ListMain->setPalette(p);
}

void Tfmbs_OtherCode::btnNewClick() {
    // A field holding only blanks counts as no type chosen, which matches the trimmed value the
    // rules read.
    if (edtTypeID->text().trimmed().isEmpty()) {
        ErrMsg(QStringLiteral("请先选择类别！"));
        return;
    }
    TMBFM_BaseInfo::btnNewClick();
}

void Tfmbs_OtherCode::btnSaveClick() {
    saveMain();
}

void Tfmbs_OtherCode::btnDeleteClick() {
    deleteCurrent(QStringLiteral("确认删除当前记录吗？"), QStringLiteral("删除时出错！原因：\n"));
}

} // namespace tavu::prandel
