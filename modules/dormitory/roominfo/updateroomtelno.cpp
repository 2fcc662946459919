/*
 * Dialog that copies each room's telephone from bs_Room into RoomTelNO of the students living in
 * it. start fills the building and room pickers. search lists the rooms in the chosen scope (all,
 * one building or one room), with every row ticked. runUpdate writes each ticked room's telephone
 * to bs_Student, optionally skipping students of graduated classes. The update button is enabled
 * only after a search has listed rooms, and both handlers run inside a guard that turns errors
 * into messages.
 */
#include "modules/dormitory/roominfo/updateroomtelno.h"

#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::hulvane {

namespace {

// These positions match both the list's columns and the order of search's select list, so one
// index reads a field and writes its cell.
enum Column { ColBuild, ColRoom, ColName, ColTel };

// Each item shows the code, two blanks and the name, and carries the code as data. Errors from the
// statement propagate to the caller.
void fillPicker(QComboBox* box, db::Connection& conn, const QString& sql) {
    box->clear();
    db::Command c(conn, sql);
    c.exec();
    while (c.next()) {
        const QString code = c.value(0).toString().trimmed();
        box->addItem(code + QStringLiteral("  ") + c.value(1).toString().trimmed(), code);
    }
}

} // namespace

Tfmrm_UpdateRoomTelNO::Tfmrm_UpdateRoomTelNO(db::Connection* conn, QWidget* parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fmrm_UpdateRoomTelNO"));
    setWindowTitle(QStringLiteral("学生基本信息宿舍电话更新"));
    rbAll = new QRadioButton(QStringLiteral("所有宿舍"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbBuild = new QRadioButton(QStringLiteral("指定建筑体"), this);
    rbBuild->setObjectName(QStringLiteral("rbBuild"));
    rbRoom = new QRadioButton(QStringLiteral("指定房间"), this);
    rbRoom->setObjectName(QStringLiteral("rbRoom"));
    // The single-room scope is chosen by default.
    rbRoom->setChecked(true);
    cbBuild = new QComboBox(this);
    cbBuild->setObjectName(QStringLiteral("cbBuild"));
    cbRoom = new QComboBox(this);
    cbRoom->setObjectName(QStringLiteral("cbRoom"));
    chkNotGraduated = new QCheckBox(QStringLiteral("不更新已毕业学生"), this);
    chkNotGraduated->setObjectName(QStringLiteral("chkNotGraduated"));
    // Graduated students are skipped unless this is unticked.
    chkNotGraduated->setChecked(true);
    lvRooms = new QTreeWidget(this);
    lvRooms->setObjectName(QStringLiteral("lvRooms"));
    lvRooms->setRootIsDecorated(false);
    lvRooms->setHeaderLabels({QStringLiteral("楼宇号"), QStringLiteral("房间号"), QStringLiteral("房间名称"),
                              QStringLiteral("宿舍电话")});
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setWordWrap(true);
    btnSearch = new QPushButton(QStringLiteral("搜索"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnUpdate = new QPushButton(QStringLiteral("开始更新"), this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* criteria = new QGridLayout;
    criteria->addWidget(rbAll, 0, 0);
    criteria->addWidget(rbBuild, 1, 0);
    criteria->addWidget(cbBuild, 1, 1);
    criteria->addWidget(rbRoom, 2, 0);
    criteria->addWidget(cbRoom, 2, 1);
    criteria->addWidget(chkNotGraduated, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnUpdate);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(lvRooms, 1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(lbStatus);
    layout->addLayout(buttons);
    resize(560, 460);

    // A failing search or update ends in a message instead of an exception leaving the slot.
    const auto guard = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const db::DbError& e) {
            ErrMsg(e.text());
        } catch (const std::exception& e) {
            ErrMsg(QString::fromLocal8Bit(e.what()));
        }
    };
    connect(btnSearch, &QPushButton::clicked, this, [this, guard] { guard([this] { search(); }); });
    connect(btnUpdate, &QPushButton::clicked, this, [this, guard] { guard([this] { runUpdate(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfmrm_UpdateRoomTelNO::start() {
    if (!m_conn) return;
    fillPicker(cbBuild, *m_conn,
               QStringLiteral("select RoomBuildNO, RoomBuildName from bs_RoomBuild\n Order by RoomBuildNO"));
    fillPicker(cbRoom, *m_conn, QStringLiteral("select RoomNO, RoomName from bs_Room Order by RoomNO"));
}

void Tfmrm_UpdateRoomTelNO::chooseRoom(const QString& roomNo) {
    rbRoom->setChecked(true);
    // MatchFixedString compares without letter case. An unknown or empty code leaves the picker as
    // it was, which after start is its first room.
    const int i = cbRoom->findData(roomNo.trimmed(), Qt::UserRole, Qt::MatchFixedString);
    if (i >= 0) cbRoom->setCurrentIndex(i);
}

void Tfmrm_UpdateRoomTelNO::search() {
    lvRooms->clear();
    lbStatus->clear();
    ProgressBar1->setValue(0);
    if (!m_conn) return;
    QString sql = QStringLiteral("Select RoomBuildNO, RoomNO, RoomName, TelNO from bs_Room a where 1=1 ");
    QVariantMap params;
    if (rbBuild->isChecked()) {
        sql += QStringLiteral(" and a.RoomBuildNO=:RoomBuildNO");
        params.insert(QStringLiteral("RoomBuildNO"), cbBuild->currentData().toString());
    } else if (rbRoom->isChecked()) {
        sql += QStringLiteral(" and a.RoomNO=:RoomNO");
        params.insert(QStringLiteral("RoomNO"), cbRoom->currentData().toString());
    } else {
        sql += QStringLiteral(" and 1=1 ");
    }
    sql += QStringLiteral("  order by     RoomBuildNO ,RoomNO ");
    db::Command c(*m_conn, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        c.bind(it.key(), it.value());
    c.exec();
    while (c.next()) {
        auto* item = new QTreeWidgetItem(lvRooms);
        for (int col = ColBuild; col <= ColTel; ++col)
            item->setText(col, c.value(col).toString().trimmed());
        // Every listed room starts ticked; unticking one leaves it out of runUpdate.
        item->setCheckState(0, Qt::Checked);
    }
    // Nothing listed means nothing to update, so the button stays off.
    btnUpdate->setEnabled(lvRooms->topLevelItemCount() > 0);
}

bool Tfmrm_UpdateRoomTelNO::runUpdate() {
    if (!m_conn) return false;
    const int total = lvRooms->topLevelItemCount();
    // A range of at least 0 … 1 keeps the bar out of its busy state when the list is empty.
    ProgressBar1->setRange(0, std::max(total, 1));
    ProgressBar1->setValue(0);
    lbStatus->clear();
    QString sql = QStringLiteral("UPdate bs_Student set RoomTelNO=:RoomTelNO where RoomNO=:RoomNO ");
    // Students whose class is marked graduated in bs_Class are left unchanged.
    if (chkNotGraduated->isChecked())
        sql += QStringLiteral(" and ClassNO not in  ( Select ClassNO from bs_Class Where IsGraduated=1) ");
    int done = 0;
    for (int i = 0; i < total; ++i) {
        QTreeWidgetItem* item = lvRooms->topLevelItem(i);
        // The bar advances for every row, ticked or not.
        ProgressBar1->setValue(i + 1);
        if (item->checkState(0) != Qt::Checked) continue;
        const QString room = item->text(ColRoom);
        const QString tel = item->text(ColTel);
        try {
            // Room and telephone come from the listed cells, so changes made to bs_Room after the
            // search are not seen.
            m_conn->exec(sql, {{QStringLiteral("RoomTelNO"), tel}, {QStringLiteral("RoomNO"), room}});
        } catch (const db::DbError& e) {
            ErrMsg(QStringLiteral("学生信息模块中的[宿舍电话]时出错！\n房间号：") + room +
                   QStringLiteral("\n房间电话：") + tel + QStringLiteral("\n出错原因：\n") + e.text());
            lbStatus->setText(
                QStringLiteral("更新在房间 %1 处停止：此前已更新 %2 个房间，此房间及其后的房间未更新。")
                    .arg(room)
                    .arg(done));
            // The first failing room stops the run, and rooms updated before it keep their new
            // telephone, as the status text reports. With rows 0 … 4, row 1 unticked and row 3
            // failing, done is 2.
            return false;
        }
        ++done;
    }
    // Reached only when every ticked room succeeded.
    ProgressBar1->setValue(ProgressBar1->maximum());
    lbStatus->setText(QStringLiteral("已更新 %1 个房间。").arg(done));
    MsgBox(QStringLiteral("学生信息模块中的[宿舍电话]已更新完毕！"), kCaptionInfo);
    return true;
}

} // namespace tavu::hulvane
