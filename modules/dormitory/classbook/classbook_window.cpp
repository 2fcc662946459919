/*
 * Shows the rooms of bs_Room per building so their booking lists can be edited, and adds a dialog
 * that rebuilds every booking list from the residents. Choosing a tree node reloads adoMain with
 * that building's rooms, or with all rooms at the root. Each reload ends in a button refresh that
 * keeps New and Delete off and the grid read-only outside editing. The auto-update button opens
 * the dialog, whose start button hands the work to rebuildBookings and shows its progress. After
 * the dialog closes, the window re-reads the rooms if nothing is unsaved.
 */
#include "modules/dormitory/classbook/classbook_window.h"

#include "common/core/tabledesc.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/dormitory/classbook/classbook_ops.h"
#include "modules/dormitory/dorm_rules.h"
#include "modules/dormitory/dormtrees.h"
#include "modules/dormitory/hulvane_windows.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::hulvane {

Tfmrm_ClassBookBed::Tfmrm_ClassBookBed(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("班级宿舍预留"), parent) {
    auto* top = qobject_cast<QBoxLayout*>(pnRight_TopBand->layout());
    edtRoomBuildNO = new QLineEdit(pnRight_TopBand);
    edtRoomBuildNO->setObjectName(QStringLiteral("edtRoomBuildNO"));
    edtRoomBuildNO->setReadOnly(true);
    edtRoomBuildNO->setAccessibleName(QStringLiteral("楼宇代码"));
    edtRoomBuildName = new QLineEdit(pnRight_TopBand);
    edtRoomBuildName->setObjectName(QStringLiteral("edtRoomBuildName"));
    edtRoomBuildName->setReadOnly(true);
    edtRoomBuildName->setAccessibleName(QStringLiteral("楼宇名称"));
    // The labels take the read-only fields as buddies, so a label's shortcut moves focus to its
    // field.
    lbCode->setBuddy(edtRoomBuildNO);
    lbName->setBuddy(edtRoomBuildName);
    // The name field goes in at index 1 first, so index 3 for the code field already counts it
    // among the band's widgets.
    top->insertWidget(1, edtRoomBuildName);
    top->insertWidget(3, edtRoomBuildNO);
    btnAutoUpdate = new QToolButton(pnRight_TopBand);
    btnAutoUpdate->setObjectName(QStringLiteral("btnAutoUpdate"));
    btnAutoUpdate->setText(QStringLiteral("自动更新所属班级..."));
    top->addWidget(btnAutoUpdate);
    auto* note = new QLabel(
        QStringLiteral("某房间所属班级多于1个时，班级代码之间用半角分号隔开，如： 001;002;003      "
                       "班级代码最后面不要分号。"),
        pnRight_TopBand);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setWordWrap(true);
    top->addWidget(note, 1);

    useTable(core::table(QStringLiteral("bs_Room")), QStringLiteral("ClassBookBed.Dat"));
    QVector<db::ColumnSpec> cols = describedColumns({
        QStringLiteral("RoomBuildNO=建筑体代码"),
        QStringLiteral("RoomNO=房间编号"),
        QStringLiteral("RoomName=房间名称"),
        QStringLiteral("RoomSex=房间性别"),
        QStringLiteral("HadManNumNow=现居住人数"),
        QStringLiteral("BedNum=床位数"),
        QStringLiteral("TelNO=电话"),
        QStringLiteral("Remark=备注"),
        QStringLiteral("BookedByClassesList=宿舍所属班级代码列表"),
    });
    // RoomSex offers only 男 and 女 as a lookup, while its display runs roomSexText so a stored T or
    // F still reads 男 or 女; the two code columns become read-only.
    for (db::ColumnSpec& c : cols) {
        if (c.field.compare(QLatin1String("RoomSex"), Qt::CaseInsensitive) == 0) {
            c.lookUp = {{QStringLiteral("男"), QStringLiteral("男")},
                        {QStringLiteral("女"), QStringLiteral("女")}};
            c.kind = db::ColumnSpec::Kind::LookUp;
            c.display = [](const QVariant& v) -> QVariant { return roomSexText(v.toString()); };
        }
        // Codes and the bed count belong to the rooms window.
        if (c.field.compare(QLatin1String("RoomBuildNO"), Qt::CaseInsensitive) == 0 ||
            c.field.compare(QLatin1String("RoomNO"), Qt::CaseInsensitive) == 0)
            c.readOnly = true;
    }
    createMainGrid(cols);
    // Rooms are only edited here, not added or removed; btnSetBtnsClick also keeps both buttons
    // disabled at every refresh.
    btnNew->hide();
    btnDelete->hide();
    connect(btnAutoUpdate, &QToolButton::clicked, this, [this] { guarded([this] { autoUpdate(); }); });
}

// A refused right clears m_ok and returns before the tree is built, so initOk() reports false and
// no rooms are read.
void Tfmrm_ClassBookBed::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    edtRoomBuildNO->clear();
    edtRoomBuildName->clear();
    if (!initRights(QStringLiteral("RoomInfo"), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\r系统将强行退出此模块！"));
        m_ok = false;
        return;
    }
    m_ok = true;
    BuildClassTree(
        TreeView1, *connection(), QStringLiteral("select * from bs_RoomBuild Order by RoomBuildNO"),
        QStringLiteral("RoomBuildNO"), QStringLiteral("RoomBuildName"), QStringLiteral("所有宿舍"));
    if (TreeView1->topLevelItemCount() > 0) TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    // Selecting the first node may already have loaded the rooms; they are read here only when
    // adoMain is still closed.
    if (!adoMain->isOpen()) TreeView1Change(TreeView1->currentItem());
    btnSetBtns->click();
}

void Tfmrm_ClassBookBed::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    // Depth 1 is a building node; the root (depth 0) shows all rooms and clears both building
    // fields. For the root the statement is " select * from bs_Room Where 1=1  Order by
    // RoomBuildNO,RoomNO", and the 1=1 lets a building condition join with a plain and.
    const bool onBuilding = nodeDepth(node) == 1;
    edtRoomBuildNO->setText(onBuilding ? nodeCode(node) : QString());
    edtRoomBuildName->setText(onBuilding ? BracketPart(node->text(0), 2).trimmed() : QString());
    QString sql = QStringLiteral(" select * from bs_Room Where 1=1 ");
    // Closing and clearing the parameters first means a building code bound for an earlier node is
    // not left on the statement when the root is chosen.
    adoMain->close();
    adoMain->clearParams();
    if (onBuilding) {
        sql += QStringLiteral(" and  RoomBuildNO=:RoomBuildNO ");
        adoMain->setParam(QStringLiteral("RoomBuildNO"), nodeCode(node));
    }
    adoMain->setCommandText(sql + QStringLiteral(" Order by RoomBuildNO,RoomNO"));
    // A failed open is reported by OpenWithMsg and leaves adoMain closed; the button refresh still
    // runs.
    OpenWithMsg(*adoMain);
    btnSetBtns->click();
}

void Tfmrm_ClassBookBed::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    btnNew->setEnabled(false);
    btnDelete->setEnabled(false);
    // The grid accepts typing only while adoMain is in edit state.
    if (DBGridEhMain) DBGridEhMain->setGridReadOnly(!adoMain->isEditing());
    // Rebuilding the lists is offered exactly when editing is.
    btnAutoUpdate->setEnabled(btnEdit->isEnabled());
}

void Tfmrm_ClassBookBed::btnSaveClick() {
    saveMain();
}

// The dialog is modal. The rooms are re-read afterwards to show the rebuilt lists, but only when
// adoMain is open and holds no unsaved changes, so pending edits are kept; in that case the grid
// still shows the old lists.
void Tfmrm_ClassBookBed::autoUpdate() {
    TfmRm_ClassBookBedAutoUpdate dlg(connection(), this);
    dlg.exec();
    if (adoMain->isOpen() && !adoMain->hasPendingChanges()) adoMain->reopen();
    btnSetBtns->click();
}

TfmRm_ClassBookBedAutoUpdate::TfmRm_ClassBookBedAutoUpdate(db::Connection* conn, QWidget* parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("宿舍所属班级自动更新"));
    resize(520, 380);
    auto* main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("功能描述"), this));
    auto* about = new QPlainTextEdit(this);
    about->setObjectName(QStringLiteral("mmAbout"));
    about->setReadOnly(true);
    about->setPlainText(QStringLiteral("1、系统先查找出当前房间实际入住学生所属班级;\n"
                                       "2、将查得的班级代码作为[宿舍所属班级]更新到宿舍信息中;\n"
                                       "3、在更新前，原有的[宿舍所属班级](含预定)将会被清空。"));
    about->setMaximumHeight(80);
    main->addWidget(about);
    mmStatus = new QPlainTextEdit(this);
    mmStatus->setObjectName(QStringLiteral("mmStatus"));
    mmStatus->setReadOnly(true);
    mmStatus->setAccessibleName(QStringLiteral("更新状态"));
    main->addWidget(mmStatus, 1);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setValue(0);
    main->addWidget(Gauge1);
    auto* buttons = new QHBoxLayout;
    btnStart = new QPushButton(QStringLiteral("开始更新"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnClose);
    main->addLayout(buttons);
    connect(btnStart, &QPushButton::clicked, this, [this] { startUpdate(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfmRm_ClassBookBedAutoUpdate::startUpdate() {
    mmStatus->clear();
    // The start button stays disabled during the run and is enabled again after success or a
    // db::DbError.
    btnStart->setEnabled(false);
    bool ok = true;
    try {
        rebuildBookings(*m_conn, [this](const QString& status, int pos, int count) {
            mmStatus->appendPlainText(status);
            // A count of 0 would make both ends of the bar 0, which QProgressBar shows as a busy
            // indicator; qMax keeps the maximum at least 1.
            Gauge1->setMaximum(qMax(1, count));
            Gauge1->setValue(pos);
            // Every hundredth position lets the status text and gauge repaint while user input
            // stays excluded.
            if (pos % 100 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // Reached only when rebuildBookings returned; a db::DbError instead shows its text and
        // makes the result false.
        MsgBox(QStringLiteral("宿舍实际入住班级信息已成功更新！"), QStringLiteral("更新"));
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
        ok = false;
    }
    btnStart->setEnabled(true);
    return ok;
}

QWidget* openClassBookBed(HostScreen* host, db::Connection* conn) {
    return openWindow<Tfmrm_ClassBookBed>(host, conn);
}

} // namespace tavu::hulvane
