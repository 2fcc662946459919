/*
 * Dialog for editing the three dormitory settings. start fills the fields with the defaults, then
 * with the stored values; OK writes all three inside one transaction and closes the dialog only
 * when every write succeeded.
 */
#include "modules/dormitory/settings/roomparaset.h"

#include "common/globals.h"
#include "common/msg.h"
#include "modules/dormitory/hulvane_windows.h"
#include "modules/dormitory/roomsettings.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavu::hulvane {

Tfmrm_RoomParaSet::Tfmrm_RoomParaSet(db::Connection* conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("宿舍管理参数设置"));
    // Closing the dialog does not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* box = new QGroupBox(QStringLiteral("请根据您校实际情况设置以下参数"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(box);

    spinMaxBedNum = new QSpinBox(box);
    spinMaxBedNum->setObjectName(QStringLiteral("spinMaxBedNum"));
    // The ranges and the text length match the limits readRoomSettings keeps, so any stored value
    // fits these fields.
    spinMaxBedNum->setRange(1, 20);
    auto* l1 = new QLabel(QStringLiteral("单个房间最大床位数："), box);
    l1->setBuddy(spinMaxBedNum);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(spinMaxBedNum, 0, 1);

    edtUnAbledBed = new QLineEdit(box);
    edtUnAbledBed->setObjectName(QStringLiteral("edtUnAbledBed"));
    edtUnAbledBed->setMaxLength(RoomSettings::kMaxInvalidBedText);
    auto* l2 = new QLabel(QStringLiteral("如果当前床位不可用或是不存在的床位，"), box);
    auto* l3 = new QLabel(QStringLiteral("希望系统以什么字符显示？ (最多10个字符)"), box);
    l3->setBuddy(edtUnAbledBed);
    grid->addWidget(l2, 1, 0, 1, 2);
    grid->addWidget(l3, 2, 0);
    grid->addWidget(edtUnAbledBed, 2, 1);

    spinBedNOFieldWidth = new QSpinBox(box);
    spinBedNOFieldWidth->setObjectName(QStringLiteral("spinBedNOFieldWidth"));
    spinBedNOFieldWidth->setRange(1, 500);
    auto* l4 = new QLabel(QStringLiteral("床位信息(风格2)中，床位信息栏位 [NO**]宽度："), box);
    l4->setBuddy(spinBedNOFieldWidth);
    grid->addWidget(l4, 3, 0);
    grid->addWidget(spinBedNOFieldWidth, 3, 1);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tfmrm_RoomParaSet::start() {
    // The defaults are shown first, so without a connection the dialog still opens with sensible
    // values; it returns true either way.
    const RoomSettings defaults;
    spinMaxBedNum->setValue(defaults.maxBedNum);
    edtUnAbledBed->setText(defaults.unabledBed);
    spinBedNOFieldWidth->setValue(defaults.bedFieldWidth);
    if (!m_conn) return true;
    const RoomSettings s = readRoomSettings(*m_conn);
    spinMaxBedNum->setValue(s.maxBedNum);
    edtUnAbledBed->setText(s.unabledBed);
    spinBedNOFieldWidth->setValue(s.bedFieldWidth);
    return true;
}

void Tfmrm_RoomParaSet::btnOKClick() {
    // Without a connection nothing is written and the dialog stays open.
    if (!m_conn) {
        ErrMsg(QStringLiteral("数据集未设置连接属性！"));
        return;
    }
    try {
        // The user folder is created when it is missing; a failure only shows a warning, and the
        // settings are still stored. An empty path skips this step.
        if (!gUserPath.isEmpty() && !QDir(gUserPath).exists() && !QDir().mkpath(gUserPath)) {
            ErrMsg(QStringLiteral("#1建立用户个人配置文件夹\n") + gUserPath +
                   QStringLiteral("\n失败！原因如下:\n无法建立文件夹。\n"
                                  "请检测您当前的Windows用户是否权限太低，建议升级用户权限为[Administrators]"
                                  "或[Power Users]组用户。"));
        }
        // The three settings are stored together: a refused write keeps every old value, the store
        // has shown why, and the window stays open.
        db::Transaction tx(*m_conn);
        // The && stops at the first refused write, so the later settings are not attempted; each
        // write opens its own transaction inside this one.
        const bool ok =
            WriteIniStrToDB(*m_conn, kRoomIniFile, kRoomSection, kMaxBedNumIdent,
                            QString::number(spinMaxBedNum->value())) &&
            WriteIniStrToDB(*m_conn, kRoomIniFile, kRoomSection, kUnAbledBedIdent, edtUnAbledBed->text()) &&
            WriteIniStrToDB(*m_conn, kRoomIniFile, kRoomSection, kBedNOFieldWidthIdent,
                            QString::number(spinBedNOFieldWidth->value()));
        // Returning before the commit leaves the transaction uncommitted and the dialog open.
        if (!ok) return;
        tx.commit();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("参数设置失败！原因:\n") + e.text());
        return;
    } catch (const std::exception& e) {
        // Other standard exceptions show their what() text, decoded in the local 8-bit encoding.
        ErrMsg(QStringLiteral("参数设置失败！原因:\n") + QString::fromLocal8Bit(e.what()));
        return;
    }
    // Reached only after the commit, so the success message means all three settings were stored.
    MsgBox(QStringLiteral("参数设置成功！"), kCaptionInfo);
    accept();
}

QWidget* openRoomParaSet(HostScreen* host, db::Connection* conn) {
    return runDialog<Tfmrm_RoomParaSet>(host, conn);
}

} // namespace tavu::hulvane
