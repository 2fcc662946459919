#pragma once

#include "common/help.h"

#include <QString>
#include <QWidget>

namespace tavu::sys {

// "帮助": the help window at the page of the dialog it is called from.
inline void openHelp(QWidget* dialog) {
    showHelp(dialog->objectName(), dialog);
}

} // namespace tavu::sys
