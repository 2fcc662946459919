/*
 * Builds the four fee base editors on one shared base. The constructor binds the table.
 * btnInitSetClick checks the rights, reopens adoMain with the editor's list statement and only
 * then lets a subclass open its look-ups. Save and delete go through the base-class helpers with
 * fixed messages. The category and ticket kind editors get their grid columns at construction. The
 * item and ticket batch editors get theirs in openLookups, because the pick lists and the
 * read-only name columns come from rows read there. Every data set is opened through openNamed,
 * which turns a failure into a message and a false result.
 */
#include "modules/fees/feebase_windows.h"

#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/fees/feebase_rules.h"
#include "modules/fees/feecommon.h"
#include "platform/db/dataset.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavu::fees {

namespace {

// Gives one pair per row in row order: the trimmed code as the value and "code name" as the text,
// so code 001 with name 行政 gives (001, "001 行政"). An empty data set gives an empty list.
QVector<QPair<QVariant, QString>> lookUpOf(db::DataSet& ds, const QString& code, const QString& name) {
    QVector<QPair<QVariant, QString>> out;
    for (int r = 0; r < ds.rowCount(); ++r)
        out.append({rowText(ds, r, code), rowText(ds, r, code) + QStringLiteral(" ") + rowText(ds, r, name)});
    return out;
}

} // namespace

FeeBaseEditor::FeeBaseEditor(const QString& key, const QString& caption, const QString& table,
                             const QString& listSql, const QString& deleteQuestion, QWidget* parent)
    : TMBFM_BaseInfo(key, caption, parent), m_listSql(listSql), m_deleteQuestion(deleteQuestion) {
    useTable(core::table(table), QStringLiteral("Depart.Dat"));
}

void FeeBaseEditor::btnInitSetClick() {
    // When the rights check fails, nothing is opened and btnSetBtns is not clicked, so the window
    // keeps whatever it showed before.
    if (!initRightsOrStop(QStringLiteral("A001"))) return;
    adoMain->close();
    // The list statements take no parameters, so any parameters left from an earlier command are
    // cleared before the text is set.
    adoMain->clearParams();
    adoMain->setCommandText(m_listSql);
    // Look-ups are opened only after the main rows opened. After a failed main open the grid keeps
    // the columns it got at construction.
    if (openNamed(*adoMain, QStringLiteral("adoMain"))) openLookups();
    // Clicked whether or not the open succeeded, so the buttons follow the state the open left
    // behind.
    btnSetBtns->click();
}

// Closing first makes each call a fresh read of the statement, also for a data set that is already
// open. Only std::exception is caught; anything else passes through to the caller.
bool FeeBaseEditor::openNamed(db::DataSet& ds, const QString& name) {
    try {
        ds.close();
        ds.open();
        return true;
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("数据集打开失败！表名：") + name + QStringLiteral("\r") +
               QStringLiteral("原因：") + QStringLiteral("\r") + core::errorTextOf(e));
        return false;
    }
}

void FeeBaseEditor::btnSaveClick() {
    saveMain(SaveTexts{QStringLiteral("恭喜您！数据已成功保存！"), QStringLiteral("保存"),
                       QStringLiteral("保存数据时失败!原因:\r")});
}

void FeeBaseEditor::btnDeleteClick() {
    // Acts only on a browsing, non-empty data set. A row being edited or inserted has to be saved
    // or cancelled first, and an empty table has nothing to delete.
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrent(m_deleteQuestion, QStringLiteral("删除失败!原因:\r"));
}

// ---------------------------------------------------------------------------------------------

TfmFee_FeeRevertByStyle::TfmFee_FeeRevertByStyle(QWidget* parent)
    : FeeBaseEditor(QString::fromLatin1(kWindowKey), QStringLiteral("费用归属种类"),
                    QStringLiteral("fee_FeeRevertByStyle"),
                    QStringLiteral("select * from  fee_FeeRevertByStyle\r\n order by  StyleNO"),
                    QStringLiteral("数据成功删除后，无法再恢复。确认删除吗？"), parent) {
    applyCategoryRules(maintenance());
    // A text-only reminder placed in the title panel. It names the two category codes the rest of
    // the system reserves.
    auto* reserved = new QLabel(
        QStringLiteral("以下为系统保留类别，不要修改： \n001=行政事业性收费\n002=非行政事业性收费"), pnTitle);
    reserved->setObjectName(QStringLiteral("lbReserved"));
    reserved->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = reserved->font();
    small.setPixelSize(11);
    small.setBold(false);
    reserved->setFont(small);
    // The label gets a place in the layout only when pnTitle's layout is a QHBoxLayout. Otherwise
    // it stays a child of pnTitle with no layout position.
    if (auto* l = qobject_cast<QHBoxLayout*>(pnTitle->layout())) l->addWidget(reserved);
    createMainGrid(describedColumns(
        {QStringLiteral("StyleNO=代码"), QStringLiteral("StyleName=名称"), QStringLiteral("Remark=备注")}));
}

// ---------------------------------------------------------------------------------------------

TfmFee_FeeItem::TfmFee_FeeItem(QWidget* parent)
    : FeeBaseEditor(QString::fromLatin1(kWindowKey), QStringLiteral("收费项目"),
                    QStringLiteral("fee_FeeItem"),
                    QStringLiteral("select  *  from fee_FeeItem \r\norder by  ItemNO"),
                    QStringLiteral("确认删除吗？"), parent) {
    applyItemRules(maintenance());
    // Created without a connection. openLookups gives it the window's connection before each open.
    adoStyle = new db::DataSet(nullptr, this);
    adoStyle->setObjectName(QStringLiteral("adoStyle"));
    // No columns are given here. openLookups sets them once the categories are read, because the
    // category column's pick list comes from those rows.
    createMainGrid();
}

void TfmFee_FeeItem::openLookups() {
    adoStyle->setConnection(connection());
    adoStyle->close();
    adoStyle->setCommandText(QStringLiteral("select * from  fee_FeeRevertByStyle\r\n order by  StyleNO"));
    // When the categories cannot be opened, the grid keeps the columns createMainGrid gave it.
    if (!openNamed(*adoStyle, QStringLiteral("adoStyle"))) return;
    QVector<db::ColumnSpec> cols = describedColumns({QStringLiteral("StyleNO=类别代码")});
    // StyleNO becomes a choice among the codes of the stored categories.
    cols[0].kind = db::ColumnSpec::Kind::LookUp;
    cols[0].lookUp = lookUpOf(*adoStyle, QStringLiteral("StyleNO"), QStringLiteral("StyleName"));
    // The pick list then shows the bare code instead of the "code name" text lookUpOf built. The
    // name is shown by the read-only column added next.
    for (auto& p : cols[0].lookUp)
        p.second = p.first.toString();
    // The category's name beside its code, looked up, not stored.
    db::ColumnSpec name;
    name.field = QStringLiteral("StyleNO");
    name.title = QStringLiteral("归属类别名");
    name.readOnly = true;
    // The keys are lower-cased codes, and the display trims and lower-cases the cell value, so a
    // cell "a01 " still finds category A01. An unknown code shows an empty value, the QHash::value
    // default.
    QHash<QString, QString> names;
    for (int r = 0; r < adoStyle->rowCount(); ++r)
        names.insert(rowText(*adoStyle, r, QStringLiteral("StyleNO")).toLower(),
                     rowText(*adoStyle, r, QStringLiteral("StyleName")));
    // names is captured by value. A category added later shows its name only after openLookups
    // runs again.
    name.display = [names](const QVariant& v) -> QVariant {
        return names.value(v.toString().trimmed().toLower());
    };
    cols << name;
    // The column order is: category code, category name, then the item's own columns.
    cols << describedColumns({QStringLiteral("ItemNO=项目代码"), QStringLiteral("ItemName=费用名称"),
                              QStringLiteral("Remark=备注")});
    DBGridEhMain->setColumns(cols);
}

// ---------------------------------------------------------------------------------------------

TfmFee_TicketStyle::TfmFee_TicketStyle(QWidget* parent)
    : FeeBaseEditor(QString::fromLatin1(kWindowKey), QStringLiteral("票据类型"),
                    QStringLiteral("fee_TicketStyle"),
                    QStringLiteral("select * from fee_TicketStyle order by TicketStyleCode"),
                    QStringLiteral("数据成功删除后，无法再恢复。确认删除吗？"), parent) {
    applyTicketStyleRules(maintenance());
    createMainGrid(
        describedColumns({QStringLiteral("TicketStyleCode=票据类型代码"),
                          QStringLiteral("TicketStyleName=票据类型名"), QStringLiteral("Remark=备注")}));
}

// ---------------------------------------------------------------------------------------------

TfmFee_TicketStore::TfmFee_TicketStore(QWidget* parent)
    : FeeBaseEditor(QString::fromLatin1(kWindowKey), QStringLiteral("票据库存及领用"),
                    QStringLiteral("fee_TicketStore"),
                    QStringLiteral("select * from fee_TicketStore\r\n order by TicketStyleCode, StartCode"),
                    QStringLiteral("警告：数据删除后无法再恢复！确认删除吗？"), parent) {
    applyTicketStoreRules(maintenance());
    adoStyle = new db::DataSet(nullptr, this);
    adoStyle->setObjectName(QStringLiteral("adoStyle"));
    adoUsers = new db::DataSet(nullptr, this);
    adoUsers->setObjectName(QStringLiteral("adoUsers"));
    createMainGrid();
    // Read-only help placed under the grid. It explains with two examples how a receipt number
    // range is split into prefix, start number, end number and digit length.
    auto* help = new QPlainTextEdit(m_gridHost);
    help->setObjectName(QStringLiteral("mmHelp"));
    help->setAccessibleName(QStringLiteral("发票号码段的设置方法"));
    help->setReadOnly(true);
    help->setMaximumHeight(110);
    help->setPlainText(QStringLiteral(
        "假设有一本发票，号码段为：J0001至J0099，\n"
        "那么，其前缀字符为：J，开始数字为：1，结束数字为：99，数字段长度为:4。\n"
        "又如有另一本发票，号码段为： 99001至99099，\n"
        "那么可以有两种设置方法：\n"
        "方法1、前缀字符：99，开始数字：1，结束数字：99，数字段长度为：3（推荐用此方法）。\n"
        "方法2、前缀字符：（空白，不需输入），开始数字：99001，结束数字：99099，数字段长度为：5。"));
    m_gridHostLayout->addWidget(help);
}

void TfmFee_TicketStore::openLookups() {
    adoStyle->setConnection(connection());
    adoStyle->close();
    adoStyle->setCommandText(QStringLiteral("select * from fee_TicketStyle order by TicketStyleCode"));
    adoUsers->setConnection(connection());
    adoUsers->close();
    adoUsers->setCommandText(
        QStringLiteral("Select UserID, RealName, IsEnabled from sy_Users order by UserID"));
    // The || stops at the first failure, so adoUsers is not opened when adoStyle fails. In either
    // case the grid keeps its construction columns.
    if (!openNamed(*adoStyle, QStringLiteral("adoStyle")) ||
        !openNamed(*adoUsers, QStringLiteral("adoUsers")))
        return;

    QHash<QString, QString> styleNames, realNames;
    QVector<QPair<QVariant, QString>> styles, enabledUsers;
    for (int r = 0; r < adoStyle->rowCount(); ++r) {
        const QString code = rowText(*adoStyle, r, QStringLiteral("TicketStyleCode"));
        styleNames.insert(code.toLower(), rowText(*adoStyle, r, QStringLiteral("TicketStyleName")));
        // Each pick entry shows only the code; the ticket kind's name appears in the read-only
        // column beside it.
        styles.append({code, code});
    }
    for (int r = 0; r < adoUsers->rowCount(); ++r) {
        const QString code = rowText(*adoUsers, r, QStringLiteral("UserID"));
        realNames.insert(code.toLower(), rowText(*adoUsers, r, QStringLiteral("RealName")));
        // Only users whose IsEnabled reads "1" can be picked. realNames holds every user, so a
        // batch already assigned to a disabled user still shows that user's real name.
        if (rowText(*adoUsers, r, QStringLiteral("IsEnabled")) == QLatin1String("1"))
            enabledUsers.append({code, code});
    }
    // names is taken by value and copied into the display lambda, so each read-only column keeps
    // its own map.
    const auto named = [](const QString& field, const QString& title, QHash<QString, QString> names) {
        db::ColumnSpec c;
        c.field = field;
        c.title = title;
        c.readOnly = true;
        // The cell value is trimmed and lower-cased to match the lower-cased keys. A code with no
        // entry shows empty.
        c.display = [names](const QVariant& v) -> QVariant {
            return names.value(v.toString().trimmed().toLower());
        };
        return c;
    };
    QVector<db::ColumnSpec> cols = describedColumns(
        {QStringLiteral("TicketNO=票据识别码(唯一编号)"), QStringLiteral("TicketStyleCode=票据类别号")});
    // Index 1 is TicketStyleCode, the second of the two columns described just above.
    cols[1].kind = db::ColumnSpec::Kind::LookUp;
    cols[1].lookUp = styles;
    cols << named(QStringLiteral("TicketStyleCode"), QStringLiteral("票据类型名"), styleNames);
    cols << describedColumns(
        {QStringLiteral("HeadChar=票据前缀字符"), QStringLiteral("StartNum=开始数字"),
         QStringLiteral("EndNum=结束数字"), QStringLiteral("NextWillUseNum=下次将用数字"),
         QStringLiteral("WholeLen=数字段长度(后缀)"), QStringLiteral("IsPublicID=是否公用票据")});
    // cols.last() is IsPublicID, the last of the six. The reference is used before the next
    // append, which may move the vector's storage.
    db::ColumnSpec& pub = cols.last();
    // The check column reads and writes "T"/"F", the same values applyTicketStoreRules puts into a
    // new row.
    pub.kind = db::ColumnSpec::Kind::Check;
    pub.checkedValue = QStringLiteral("T");
    pub.uncheckedValue = QStringLiteral("F");
    cols << describedColumns({QStringLiteral("PowerByUserID=专用人登录代码")});
    // cols.last() is PowerByUserID, so only enabled users can be picked as the batch's owner.
    cols.last().kind = db::ColumnSpec::Kind::LookUp;
    cols.last().lookUp = enabledUsers;
    cols << named(QStringLiteral("PowerByUserID"), QStringLiteral("系统用户真实姓名"), realNames);
    cols << describedColumns({QStringLiteral("GetTicketMan=领用人"), QStringLiteral("CreateMan=登记人"),
                              QStringLiteral("CreateDate=登记日期"), QStringLiteral("StopUseID=停止使用")});
    // stop is StopUseID, the last of these four. It is configured before anything else is
    // appended.
    db::ColumnSpec& stop = cols.last();
    stop.kind = db::ColumnSpec::Kind::Check;
    stop.checkedValue = QStringLiteral("T");
    stop.uncheckedValue = QStringLiteral("F");
    cols << describedColumns({QStringLiteral("Remark=备注")});
    DBGridEhMain->setColumns(cols);
}

} // namespace tavu::fees
