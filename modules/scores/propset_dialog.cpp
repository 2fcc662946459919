/*
 * Shows and saves the ranking style of one score sheet. The constructor builds two radio buttons,
 * reads MingCiStyle from the sheet's row and checks the matching button. btnOKClick writes the
 * choice back in a transaction and closes the dialog with accept. The sheet number is trimmed once
 * and used for both the read and the write.
 */
#include "modules/scores/propset_dialog.h"

#include "common/msg.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavu::ovelti {

TfmKS_PropSet::TfmKS_PropSet(db::Connection& conn, const QString& ksno, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_ksno(ksno.trimmed()) {
    setObjectName(QStringLiteral("fmKS_PropSet"));
    setWindowTitle(QStringLiteral("成绩属性设置"));
    auto* lay = new QVBoxLayout(this);
    lbKSNO = new QLabel(QStringLiteral("考试流水单号：") + m_ksno, this);
    lbKSNO->setObjectName(QStringLiteral("lbKSNO"));
    lay->addWidget(lbKSNO);
    auto* gb = new QGroupBox(QStringLiteral("名次排列风格"), this);
    auto* g = new QVBoxLayout(gb);
    PM_Style1 = new QRadioButton(QStringLiteral("风格1：跳跃排名法 (默认)"), gb);
    PM_Style1->setObjectName(QStringLiteral("PM_Style1"));
    auto* ex1 = new QLabel(QStringLiteral("如左例排名为：1，2，2，2，5"), gb);
    PM_Style2 = new QRadioButton(QStringLiteral("风格2：连续排名法 "), gb);
    PM_Style2->setObjectName(QStringLiteral("PM_Style2"));
    auto* ex2 = new QLabel(QStringLiteral("如左例排名为：1，2，2，2，3"), gb);
    g->addWidget(PM_Style1);
    g->addWidget(ex1);
    g->addWidget(PM_Style2);
    g->addWidget(ex2);
    lay->addWidget(gb);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);

    // A failed read is reported and leaves style empty, so the dialog opens on style 1; any value
    // other than "2" also selects style 1.
    QString style;
    try {
        style = RowValue(SheetRow(m_conn, m_ksno), QStringLiteral("MingCiStyle")).toString().trimmed();
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
    (style == QLatin1String("2") ? PM_Style2 : PM_Style1)->setChecked(true);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Closing rejects the dialog without writing anything.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmKS_PropSet::btnOKClick() {
    try {
        db::Transaction tx(m_conn);
        // Only "1" or "2" is ever written. On a database error the message is shown, commit is
        // skipped, the dialog stays open and accept is not reached.
        db::Command cmd(m_conn, QStringLiteral("Update ks_CJMain set MingCiStyle=:ID Where KSNO=:KSNO"));
        cmd.bind(QStringLiteral("ID"), PM_Style2->isChecked() ? QStringLiteral("2") : QStringLiteral("1"));
        cmd.bind(QStringLiteral("KSNO"), m_ksno);
        cmd.exec();
        tx.commit();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("设置失败！原因：\r") + e.text());
        return;
    }
    MsgBox(QStringLiteral("您的设置已经成功保存！"), QStringLiteral("设置"));
    accept();
}

} // namespace tavu::ovelti
