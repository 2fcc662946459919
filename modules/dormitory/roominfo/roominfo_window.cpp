/*
 * Window over bs_Room, filtered by the building chosen in the tree. TreeView1Change puts the
 * chosen building into the read-only edits, and openRooms reloads the rooms with that building as
 * a parameter, or all rooms when it is empty. Grid columns are set in btnInitSetClick, after the
 * rights check, because their department lookups need the connection and the user's department
 * filter. New, edit and delete require a chosen building. The extra button opens a dialog that
 * copies room telephones into student records.
 */
#include "modules/dormitory/roominfo/roominfo_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/dormitory/dorm_maint.h"
#include "modules/dormitory/dorm_rules.h"
#include "modules/dormitory/dormtrees.h"
#include "modules/dormitory/hulvane_windows.h"
#include "modules/dormitory/roominfo/roominfo_rules.h"
#include "modules/dormitory/roominfo/updateroomtelno.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::hulvane {

TfmRm_RoomInfo::TfmRm_RoomInfo(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("房间与床位信息"), parent) {
    applyRoomInfoRules(useTable(core::table(QStringLiteral("bs_Room")), QStringLiteral("RoomInfo.Dat")));
    // Names and sexes are completed before the core checks the row.
    const auto check = adoMain->beforePost;
    adoMain->beforePost = [check](db::DataSet& ds) {
        completeRoomRow(ds);
        if (check) check(ds);
    };
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        // A new room takes the building currently shown in the building edit.
        ds.setValue(QStringLiteral("RoomBuildNO"), edtRoomBuildNO->text().trimmed());
    };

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
    btnUpdateTelNO = new QToolButton(pnRight_TopBand);
    btnUpdateTelNO->setObjectName(QStringLiteral("btnUpdateTelNO"));
    btnUpdateTelNO->setText(QStringLiteral("更新学籍卡宿舍信息..."));
    auto* note =
        new QLabel(QStringLiteral("所有房间编号必须唯一。\n房间性别: T=男    F=女  "), pnRight_TopBand);
    note->setObjectName(QStringLiteral("lbNote"));
    // Positions 1, 3 and 4 put each edit after its label and the note after the code edit,
    // assuming the band starts with lbName and lbCode. If the band's layout is not a box layout,
    // none of these widgets is placed.
    if (auto* top = qobject_cast<QBoxLayout*>(pnRight_TopBand->layout())) {
        top->insertWidget(1, edtRoomBuildName);
        top->insertWidget(3, edtRoomBuildNO);
        top->insertWidget(4, note);
        top->addWidget(btnUpdateTelNO);
    }
    // Errors from the dialog go to guarded rather than escaping the slot.
    connect(btnUpdateTelNO, &QToolButton::clicked, this, [this] { guarded([this] { updateTelNOClick(); }); });
    // The real columns come later, from btnInitSetClick.
    createMainGrid({});
}

QVector<db::ColumnSpec> TfmRm_RoomInfo::roomColumns() {
    QVector<db::ColumnSpec> cols = describedColumns({
        QStringLiteral("RoomBuildNO=建筑体代码"),
        QStringLiteral("DepartNO=科系代码"),
        QStringLiteral("DepartName_CN=科系名称"),
        QStringLiteral("RoomNO=房间编号"),
        QStringLiteral("RoomName=房间名称"),
        QStringLiteral("RoomSex=房间性别"),
        QStringLiteral("BedNum=床位数"),
        QStringLiteral("TelNO=电话"),
        QStringLiteral("Remark=备注"),
    });
    // The departments the user may see: codes to pick from, and their names beside them.
    QVector<QPair<QVariant, QString>> codes, names;
    // Without a connection both lookups stay empty.
    if (connection()) {
        const DeptRightsFilter rights = DepartRightsSQL(false);
        db::Command c(*connection(),
                      QStringLiteral("Select DepartNO, DepartName from bs_Depart where DepartNO in ") +
                          rights.sql + QStringLiteral(" Order by DepartNO"));
        rights.bindTo(c);
        c.exec();
        while (c.next()) {
            const QString code = c.value(0).toString().trimmed();
            // For the code column each code maps to itself; for the name column it maps to its
            // name.
            codes.append({code, code});
            names.append({code, c.value(1).toString().trimmed()});
        }
    }
    for (db::ColumnSpec& s : cols) {
        if (s.field == QLatin1String("RoomBuildNO")) s.readOnly = true;
        // These two columns are matched by title, not by field.
        if (s.title == QStringLiteral("科系代码")) {
            s.kind = db::ColumnSpec::Kind::LookUp;
            s.lookUp = codes;
        } else if (s.title == QStringLiteral("科系名称")) {
            // DepartName_CN holds the department code (see openRooms), so this lookup displays the
            // name for that code.
            s.kind = db::ColumnSpec::Kind::LookUp;
            s.lookUp = names;
            s.readOnly = true;
        } else if (s.field == QLatin1String("RoomSex")) {
            // Stored sexes are shown through roomSexText; the stored value itself is left as it
            // is.
            s.display = [](const QVariant& v) -> QVariant { return roomSexText(v.toString()); };
        }
    }
    return cols;
}

void TfmRm_RoomInfo::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    // Clearing the building first makes the first load list every room.
    edtRoomBuildNO->clear();
    edtRoomBuildName->clear();
    if (!initRights(QString::fromLatin1(kRightsKey), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
        m_initOk = false;
        return;
    }
    DBGridEhMain->setColumns(roomColumns());
    BuildClassTree(
        TreeView1, *connection(), QStringLiteral("select * from bs_RoomBuild Order by RoomBuildNO"),
        QStringLiteral("RoomBuildNO"), QStringLiteral("RoomBuildName"), QStringLiteral("所有宿舍"));
    openRooms();
    m_initOk = true;
}

void TfmRm_RoomInfo::openRooms() {
    adoMain->close();
    adoMain->clearParams();
    // The department's name beside its code (a column of the list only, never written).
    QString sql = QStringLiteral(" select r.*, r.DepartNO as DepartName_CN from bs_Room r Where 1=1 ");
    const QString build = edtRoomBuildNO->text().trimmed();
    if (!build.isEmpty()) {
        sql += QStringLiteral(" and  r.RoomBuildNO=:RoomBuildNO ");
        // The building code goes in as a bound parameter, never spliced into the text.
        adoMain->setParam(QStringLiteral("RoomBuildNO"), build);
    }
    adoMain->setCommandText(sql + QStringLiteral(" Order by r.RoomBuildNO,r.RoomNO"));
    OpenWithMsg(*adoMain);
    btnSetBtns->click();
}

void TfmRm_RoomInfo::TreeView1Change(QTreeWidgetItem* node) {
    edtRoomBuildNO->clear();
    edtRoomBuildName->clear();
    // Only a node with a parent chooses a building; a top node clears the choice, so every room is
    // listed.
    if (node && node->parent()) {
        edtRoomBuildNO->setText(nodeCode(node));
        edtRoomBuildName->setText(BracketPart(node->text(0), 2));
    }
    openRooms();
}

void TfmRm_RoomInfo::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    lockTreeWhilePending(TreeView1, *adoMain);
    // The telephone button follows the New button's state.
    btnUpdateTelNO->setEnabled(btnNew->isEnabled());
}

void TfmRm_RoomInfo::btnNewClick() {
    if (edtRoomBuildNO->text().trimmed().isEmpty()) {
        ErrMsg(QStringLiteral("请先选择宿舍楼代码!"));
        return;
    }
    TMBFM_TreeBaseInfo::btnNewClick();
}

void TfmRm_RoomInfo::btnEditClick() {
    if (edtRoomBuildNO->text().trimmed().isEmpty()) {
        ErrMsg(QStringLiteral("请先选择宿舍楼代码!"));
        return;
    }
    TMBFM_TreeBaseInfo::btnEditClick();
}

void TfmRm_RoomInfo::btnSaveClick() {
    saveMain();
}

void TfmRm_RoomInfo::btnDeleteClick() {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    // Deleting is refused without a chosen building, even when rows are listed.
    if (edtRoomBuildNO->text().trimmed().isEmpty()) {
        ErrMsg(QStringLiteral("为防止用户误删除数据，请先选择楼宇，再选择宿舍，然后执行删除操作！\n"
                              "即：删除数据时，必须保证文本框[楼宇代码]不为空！"));
        return;
    }
    deleteCurrent(
        QStringLiteral(
            "数据删除会将无法恢复！\n并且，此房间里住宿人员占用的床位信息也不会保留。\n确认删除吗？"),
        QStringLiteral("SQL 语句执行失败!出错原因：\n"));
}

void TfmRm_RoomInfo::updateTelNOClick() {
    // With no current row the dialog gets an empty room code and keeps its first room.
    const QString room = adoMain->isOpen() && !adoMain->isEmpty()
                             ? rowText(*adoMain, adoMain->recNo(), QStringLiteral("RoomNO"))
                             : QString();
    Tfmrm_UpdateRoomTelNO dlg(connection(), this);
    // start fills the pickers before chooseRoom, which looks the room up among them. search then
    // lists that room before the dialog is shown modally.
    dlg.start();
    dlg.chooseRoom(room);
    dlg.search();
    dlg.exec();
}

QWidget* openRoomInfo(HostScreen* host, db::Connection* conn) {
    return openWindow<TfmRm_RoomInfo>(host, conn);
}

} // namespace tavu::hulvane
