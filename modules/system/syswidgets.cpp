/*
 * Builds the widget pieces shared by the system windows: a fixed-height title label painted with
 * its own palette, and a right-aligned button row added to a dialog's layout. The buttons are
 * parented to the dialog, and the row wires Close to reject and the optional Help to openHelp.
 */
#include "modules/system/syswidgets.h"

#include "modules/system/syshelp.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace tavu::sys {

QLabel* bandTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFixedHeight(24);
    // Without automatic background filling, the Window colour set below would not be painted
    // behind the text.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(57, 148, 231));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

void addDialogButtons(QDialog* dialog, QBoxLayout* lay, QPushButton*& btnOK, QPushButton*& btnClose,
                      QPushButton** btnHelp) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), dialog);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭"), dialog);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    QObject::connect(btnClose, &QPushButton::clicked, dialog, &QDialog::reject);
    // With a null btnHelp no help button is made and nothing is written through the pointer.
    if (btnHelp) {
        *btnHelp = new QPushButton(QStringLiteral("帮助"), dialog);
        (*btnHelp)->setObjectName(QStringLiteral("btnHelp"));
        buttons->addWidget(*btnHelp);
        QObject::connect(*btnHelp, &QPushButton::clicked, dialog, [dialog] { openHelp(dialog); });
    }
    lay->addLayout(buttons);
}

} // namespace tavu::sys
