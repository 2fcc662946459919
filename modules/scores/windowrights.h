#pragma once

// What the rights of a score window allow beyond opening it: writing (rebuilding, computing and
// storing totals or ranks) needs the new or the edit right, printing the print right, exporting the
// export right. The buttons follow them and each action checks them again before it runs.

#include "platform/records.h"

#include <QString>

namespace tavu::ovelti {

inline bool mayWrite(const TmyUserFlag& f) {
    return f.NoRight == 0 && (f.CanNew != 0 || f.CanEdit != 0);
}
inline bool mayPrint(const TmyUserFlag& f) {
    return f.NoRight == 0 && f.CanPrint != 0;
}
inline bool mayExport(const TmyUserFlag& f) {
    return f.NoRight == 0 && f.CanExport != 0;
}

inline const QString kNoWriteRight =
    QStringLiteral("对不起，您在当前模块中没有新增或修改数据的权限，不能重新生成或写入数据！");
inline const QString kNoPrintRight = QStringLiteral("对不起，您在当前模块中没有打印的权限！");
inline const QString kNoExportRight = QStringLiteral("对不起，您在当前模块中没有导出数据的权限！");

} // namespace tavu::ovelti
