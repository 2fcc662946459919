/*
 * Lists the rooms of bs_Room, all of them or those of the building chosen in the tree, one row per
 * room, and builds each bed's text in the query by joining that bed's student number to
 * bs_Student. btnInitSetClick reads the stored settings, checks rights, fills the tree and opens
 * the list; choosing a node and every electricity or update command reopen it through openRooms,
 * which also rebuilds the grid columns. Only the leader and reading columns can be edited and
 * written back. Moving to a row of another room empties rm_TempRoomMan.
 */
#include "modules/dormitory/roomman2/roomman2_window.h"

#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/dormitory/dorm_maint.h"
#include "modules/dormitory/dorm_rules.h"
#include "modules/dormitory/dormtrees.h"
#include "modules/dormitory/hulvane_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::hulvane {

namespace {

// The text a bed column shows: the invalid-bed text beyond the room's bed count, nothing for a free
// bed, the student's name, or "(无此学号:" + number + ")" for a number that is no student's.
QString bedShowSql(int k) {
    // The CASE tests run in order, so a bed beyond the room's bed count shows the invalid text
    // even when a number is stored: k = 5 with BedNum 4 gives 4 < 5, and a NULL BedNum counts as
    // 0, making every bed invalid. Each column has its own parameter :Invalid<k>, all bound to the
    // same text by openRooms.
    const QString no = QStringLiteral("r.NO%1").arg(k);
    return QStringLiteral(", CASE WHEN COALESCE(r.BedNum,0) < %1 THEN :Invalid%1 "
                          "WHEN %2 IS NULL OR %2 = '' THEN '' "
                          "WHEN s%1.StudentNO IS NOT NULL THEN COALESCE(s%1.StudentName, '') "
                          "ELSE '(无此学号:' || %2 || ')' END as ShowNO%1")
        .arg(k)
        .arg(no);
}

} // namespace

Tfmrm_RoomManStyle2::Tfmrm_RoomManStyle2(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey),
                         QStringLiteral("房间入住人员信息(风格2,含用电管理)"), parent) {
    core::Maintenance& m = useTable(core::table(QStringLiteral("bs_Room")), QStringLiteral("RoomStyle2.Dat"));
    // Only the room leader and the readings are written; the rest of the row is shown.
    adoMain->setUpdateColumns({QStringLiteral("RoomManagerName"), QStringLiteral("LastElecNum"),
                               QStringLiteral("ThisElecNum"), QStringLiteral("FactElecNum")});
    m.duplicateKeyField = QStringLiteral("RoomNO");
    m.duplicateKeyCaption = QStringLiteral("房间编号");
    auto* prompt = new QLabel(QStringLiteral("修改：只对[寝室长]及用电数据栏位有效。"), pnQXPrompt);
    prompt->setObjectName(QStringLiteral("lbPrompt"));

    lbName->setText(QStringLiteral("楼宇名称"));
    lbCode->setText(QStringLiteral("楼宇代码"));
    edtRoomBuildName = new QLineEdit(pnRight_TopBand);
    edtRoomBuildName->setObjectName(QStringLiteral("edtRoomBuildName"));
    edtRoomBuildName->setReadOnly(true);
    edtRoomBuildNO = new QLineEdit(pnRight_TopBand);
    edtRoomBuildNO->setObjectName(QStringLiteral("edtRoomBuildNO"));
    edtRoomBuildNO->setReadOnly(true);
    lbName->setBuddy(edtRoomBuildName);
    lbCode->setBuddy(edtRoomBuildNO);
    spinBedWidth = new QSpinBox(pnRight_TopBand);
    spinBedWidth->setObjectName(QStringLiteral("spinBedWidth"));
    spinBedWidth->setRange(1, 500);
    spinBedWidth->setValue(RoomSettings::kDefaultBedFieldWidth);
    auto* widthLabel = new QLabel(QStringLiteral("[NO*]宽度："), pnRight_TopBand);
    widthLabel->setBuddy(spinBedWidth);
    btnUpdateData = new QToolButton(pnRight_TopBand);
    btnUpdateData->setObjectName(QStringLiteral("btnUpdateData"));
    btnUpdateData->setText(QStringLiteral("更新数据..."));
    btnElec = new QToolButton(pnRight_TopBand);
    btnElec->setObjectName(QStringLiteral("btnElec"));
    btnElec->setText(QStringLiteral("宿舍用电处理>>"));
    btnElec->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnElec);
    menu->setObjectName(QStringLiteral("pmElec"));
    QAction* calc = menu->addAction(QStringLiteral("计算实际用电"));
    calc->setObjectName(QStringLiteral("mnCalcElec"));
    QAction* roll = menu->addAction(QStringLiteral("[本月用电]转为[上月用电]"));
    roll->setObjectName(QStringLiteral("mnRollElec"));
    QAction* clear = menu->addAction(QStringLiteral("实际用电清空"));
    clear->setObjectName(QStringLiteral("mnClearElec"));
    btnElec->setMenu(menu);
    // Each index counts the widgets already inserted, so the order of these calls matters; if the
    // band's layout is not a box layout, the new widgets are created but not placed.
    if (auto* top = qobject_cast<QBoxLayout*>(pnRight_TopBand->layout())) {
        top->insertWidget(1, edtRoomBuildName);
        top->insertWidget(3, edtRoomBuildNO);
        top->insertWidget(4, widthLabel);
        top->insertWidget(5, spinBedWidth);
        top->addWidget(btnUpdateData);
        top->addWidget(btnElec);
    }
    // The grid starts with no columns; applyColumns sets them when the rooms are opened.
    createMainGrid({});

    connect(calc, &QAction::triggered, this, [this] { guarded([this] { calcFactElec(); }); });
    connect(roll, &QAction::triggered, this, [this] { guarded([this] { rollElecOver(); }); });
    connect(clear, &QAction::triggered, this, [this] { guarded([this] { clearFactElec(); }); });
    connect(btnUpdateData, &QToolButton::clicked, this, [this] { guarded([this] { updateBedColumns(); }); });
    // Changing the width resizes the bed columns at once, but only leaving the box stores the
    // width.
    connect(spinBedWidth, &QSpinBox::valueChanged, this, [this](int w) { applyBedWidth(w); });
    connect(spinBedWidth, &QSpinBox::editingFinished, this, [this] { guarded([this] { storeBedWidth(); }); });
    // Each change of the current row calls clearWorkTable, which acts only when the room number
    // changes.
    connect(adoMain, &db::DataSet::currentChanged, this,
            [this](int) { guarded([this] { clearWorkTable(); }); });
}

void Tfmrm_RoomManStyle2::applyColumns() {
    QStringList fields{QStringLiteral("RoomBuildNO"),
                       QStringLiteral("RoomNO"),
                       QStringLiteral("RoomName"),
                       QStringLiteral("BedNum"),
                       QStringLiteral("RoomManagerName=寝室长"),
                       QStringLiteral("LastElecNum=上次电表读数"),
                       QStringLiteral("ThisElecNum=本次电表读数"),
                       QStringLiteral("FactElecNum=实际用电数")};
    // The fixed columns come first, then the bed columns, then the trailing room fields.
    QVector<db::ColumnSpec> cols = describedColumns(fields);
    // Only the first maxBedNum bed columns get a grid column: with maxBedNum 8, ShowNO1 to ShowNO8
    // are shown and the rest of the query's bed columns stay hidden.
    for (int k = 1; k <= m_settings.maxBedNum; ++k) {
        db::ColumnSpec c;
        c.field = QStringLiteral("ShowNO%1").arg(k);
        c.title = bedColumnName(k);
        c.readOnly = true;
        c.width = spinBedWidth->value();
        cols << c;
    }
    cols << describedColumns({QStringLiteral("RoomSex"), QStringLiteral("HadManNumNow"),
                              QStringLiteral("TelNO"), QStringLiteral("ClassNO"), QStringLiteral("Remark")});
    const QStringList editable{QStringLiteral("RoomManagerName"), QStringLiteral("LastElecNum"),
                               QStringLiteral("ThisElecNum"), QStringLiteral("FactElecNum")};
    for (db::ColumnSpec& c : cols) {
        // Bed columns stay read-only; every other column is editable only if it is one of the four
        // columns the data set writes back.
        if (!c.field.startsWith(QLatin1String("ShowNO"))) c.readOnly = !editable.contains(c.field);
        if (c.field == QLatin1String("RoomSex"))
            c.display = [](const QVariant& v) -> QVariant { return roomSexText(v.toString()); };
    }
    DBGridEhMain->setColumns(cols);
    // The stored width is applied once more, by header title, after the new columns are set.
    applyBedWidth(spinBedWidth->value());
}

void Tfmrm_RoomManStyle2::applyBedWidth(int width) {
    // Returns early when the grid or its model is not there yet, because the width box can signal
    // before any rooms are opened.
    if (!DBGridEhMain || !DBGridEhMain->model()) return;
    QAbstractItemModel* model = DBGridEhMain->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        // Bed columns are found by their header text, not by field name, so a renamed or unusual
        // title is left at its own width.
        if (title.startsWith(QLatin1String("NO")) && BedColumnValid(title, kBedColumnCount))
            DBGridEhMain->setColumnWidth(c, width);
    }
}

void Tfmrm_RoomManStyle2::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    edtRoomBuildNO->clear();
    edtRoomBuildName->clear();
    // Settings that cannot be read, or are not whole numbers, leave the defaults.
    m_settings = readRoomSettings(*connection());
    if (!initRights(QString::fromLatin1(kRightsKey), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
        m_initOk = false;
        // Without rights, the tree is not built and no rooms are opened, and initOk stays false.
        return;
    }
    btnNew->setVisible(false);
    btnDelete->setVisible(false);
    layoutToolButtons();
    BuildClassTree(
        TreeView1, *connection(), QStringLiteral("select * from bs_RoomBuild\n Order by RoomBuildNO"),
        QStringLiteral("RoomBuildNO"), QStringLiteral("RoomBuildName"), QStringLiteral("所有宿舍"));
    {
        // Blocked so that setting the stored width does not run applyBedWidth now; the next
        // openRooms applies the width through applyColumns.
        const QSignalBlocker block(spinBedWidth);
        spinBedWidth->setValue(m_settings.bedFieldWidth);
    }
    openRooms();
    // initOk becomes true only after the first open has been made.
    m_initOk = true;
}

void Tfmrm_RoomManStyle2::openRooms() {
    QString show, joins;
    // One CASE column and one left join aliased s<k> are added for each of the kBedColumnCount
    // beds, whatever maxBedNum is.
    for (int k = 1; k <= kBedColumnCount; ++k) {
        show += bedShowSql(k);
        joins += QStringLiteral(" left join bs_Student s%1 on s%1.StudentNO = r.NO%1").arg(k);
    }
    // The "1=1" condition lets the building filter be appended with " and".
    QString sql = QStringLiteral("Select r.*") + show + QStringLiteral(" from  bs_Room r") + joins +
                  QStringLiteral("  Where 1=1 ");
    // Closing and clearing the parameters first ensures that none from the previous building
    // remain bound.
    adoMain->close();
    adoMain->clearParams();
    for (int k = 1; k <= kBedColumnCount; ++k)
        adoMain->setParam(QStringLiteral("Invalid%1").arg(k), m_settings.unabledBed);
    const QString build = edtRoomBuildNO->text().trimmed();
    // An empty building code, as after choosing the root node, lists every room.
    if (!build.isEmpty()) {
        sql += QStringLiteral(" and  r.RoomBuildNO=:RoomBuildNO ");
        adoMain->setParam(QStringLiteral("RoomBuildNO"), build);
    }
    adoMain->setCommandText(sql + QStringLiteral(" Order by r.RoomBuildNO,r.RoomNO"));
    // On the first open, when the grid model has no columns yet, they are set before the data
    // arrives.
    if (DBGridEhMain->dataModel() && DBGridEhMain->dataModel()->columns().isEmpty()) applyColumns();
    OpenWithMsg(*adoMain);
    applyColumns();
    // Clicking btnSetBtns refreshes the button states for the newly opened data.
    btnSetBtns->click();
}

void Tfmrm_RoomManStyle2::TreeView1Change(QTreeWidgetItem* node) {
    edtRoomBuildNO->clear();
    edtRoomBuildName->clear();
    // Only depth-1 nodes set the building filter; any other node leaves both fields empty and
    // lists every room.
    if (nodeDepth(node) == 1) {
        edtRoomBuildNO->setText(nodeCode(node));
        edtRoomBuildName->setText(BracketPart(node->text(0), 2));
    }
    openRooms();
}

void Tfmrm_RoomManStyle2::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    lockTreeWhilePending(TreeView1, *adoMain);
    btnNew->setEnabled(false);
    // The update and electricity buttons are enabled exactly when editing is.
    btnUpdateData->setEnabled(btnEdit->isEnabled());
    btnElec->setEnabled(btnEdit->isEnabled());
}

void Tfmrm_RoomManStyle2::btnSaveClick() {
    saveMain();
}

void Tfmrm_RoomManStyle2::clearWorkTable() {
    // No-op on a closed or empty data set or without a connection.
    if (!adoMain->isOpen() || adoMain->isEmpty() || !connection()) return;
    const QString room = adoMain->value(QStringLiteral("RoomNO")).toString();
    // Moving between rows with the same room number leaves the table alone; m_lastRoom starts
    // empty, so the first row with a room number clears it.
    if (room == m_lastRoom) return;
    m_lastRoom = room;
    // The table is counted first and the delete runs only when it has rows.
    if (connection()->scalar(QStringLiteral("select count(*) from rm_TempRoomMan")).toInt() > 0)
        connection()->exec(QStringLiteral(" delete from rm_TempRoomMan "));
}

void Tfmrm_RoomManStyle2::calcFactElec() {
    const int at = adoMain->recNo();
    try {
        // Runs over every row of bs_Room, not only the listed building: ThisElecNum 1250 and
        // LastElecNum 1180 give 70, and a NULL reading gives NULL.
        connection()->exec(QStringLiteral("Update bs_Room set FactElecNum = ThisElecNum - LastElecNum "));
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("计算失败！原因：\n") + e.text());
        return;
    }
    openRooms();
    // The previous row is selected again only if it still exists after reopening.
    if (at >= 0 && at < adoMain->rowCount()) adoMain->setRecNo(at);
    MsgBox(QStringLiteral("实际用电数已计算完毕！"), QStringLiteral("计算"));
}

void Tfmrm_RoomManStyle2::rollElecOver() {
    if (!Ask(QStringLiteral("请注意：执行本操作后系统将完成下列操作：\n1.把当前表格所示的[本月用电]"
                            "数据转移到[上月用电]。\n"
                            "2.清空[本月用电]栏位上的数据。\n确认操作请按[是]，否则点[否]。"),
             QStringLiteral("操作确认"), true))
        return;
    // One statement: LastElecNum takes the old ThisElecNum before ThisElecNum is set to NULL, for
    // every room in bs_Room.
    connection()->exec(QStringLiteral("Update bs_Room set LastElecNum=ThisElecNum,ThisElecNum=NULL"));
    openRooms();
    MsgBox(QStringLiteral("操作已成功！"), kCaptionInfo);
}

void Tfmrm_RoomManStyle2::clearFactElec() {
    if (!Ask(QStringLiteral("请注意：执行本操作后系统将清空[实际用电]一栏的数据！\n操作成功后，不能再恢复！\n"
                            "确认操作请按[是]，否则点[否]。"),
             QStringLiteral("操作确认")))
        return;
    // Empties FactElecNum for every room in bs_Room, not only the listed ones.
    connection()->exec(QStringLiteral("Update bs_Room set FactElecNum=NULL"));
    openRooms();
    MsgBox(QStringLiteral("操作已成功！"), kCaptionInfo);
}

void Tfmrm_RoomManStyle2::updateBedColumns() {
    runUpdateRoomStyle2(this, connection());
    // The list is reread so that the bed columns show the newly copied values.
    openRooms();
}

void Tfmrm_RoomManStyle2::storeBedWidth() {
    if (!connection()) return;
    // Stores the width under the same name that readRoomSettings reads as bedFieldWidth, so the
    // next start of the window uses it.
    WriteIniStrToDB(*connection(), kRoomIniFile, kRoomSection, kBedNOFieldWidthIdent,
                    QString::number(spinBedWidth->value()));
}

QWidget* openRoomManStyle2(HostScreen* host, db::Connection* conn) {
    return openWindowInPlace<Tfmrm_RoomManStyle2>(host, conn);
}

} // namespace tavu::hulvane
