#pragma once

// Widget pieces that the system management windows share.

#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace tavu::sys {

// The blue title band above a pane ("     用户基本信息").
QLabel* bandTitle(const QString& text, QWidget* parent);

// The button row at the foot of a dialog, added to lay: "确定" (btnOK, whose click the dialog
// connects itself), "关闭" (btnClose, which closes the dialog) and, when btnHelp is given, "帮助"
// (btnHelp, which opens the help file).
void addDialogButtons(QDialog* dialog, QBoxLayout* lay, QPushButton*& btnOK, QPushButton*& btnClose,
                      QPushButton** btnHelp = nullptr);

} // namespace tavu::sys
