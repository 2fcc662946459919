#pragma once

#include "common/msg.h"
#include "platform/settings/paths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tavu::sys {

// "帮助": the help file "help/help.chm" of the program folder, opened by the desktop's viewer.
inline void openHelp() {
    const QString chm = programFile(QStringLiteral("help/help.chm"));
    if (!QFileInfo::exists(chm)) {
        ErrMsg(QStringLiteral("系统无法找到 help.chm 帮助文档!"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(chm));
}

} // namespace tavu::sys
