#include "modules/system/rightsgrids.h"

#include "modules/system/sysrules.h"

namespace tavu::sys {

namespace {

db::ColumnSpec rightColumn(const QString& field, const QString& title, const std::function<bool()>& isAdmin) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.width = 48;
    c.alignment = Qt::AlignCenter;
    c.display = [isAdmin](const QVariant& v) -> QVariant { return rightCellText(v, isAdmin && isAdmin()); };
    return c;
}

db::ColumnSpec textColumn(const QString& field, const QString& title, int width) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    c.width = width;
    return c;
}

} // namespace

QVector<db::ColumnSpec> moduleRightsColumns(const std::function<bool()>& isAdmin) {
    QVector<db::ColumnSpec> cols;
    cols << textColumn(QStringLiteral("PrgModName_CN"), QStringLiteral("功能名称"), 200);
    const QStringList titles = {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
                                QStringLiteral("查找"), QStringLiteral("打印"), QStringLiteral("导出"),
                                QStringLiteral("审核")};
    for (int i = 0; i < 7; ++i)
        cols << rightColumn(kRightColumns[i], titles[i], isAdmin);
    return cols;
}

QVector<db::ColumnSpec> departRightsColumns(const std::function<bool()>& isAdmin) {
    QVector<db::ColumnSpec> cols;
    cols << rightColumn(QStringLiteral("CanAccess"), QStringLiteral("允许访问"), isAdmin);
    cols << textColumn(QStringLiteral("DepartNO"), QStringLiteral("科系代码"), 70);
    cols << textColumn(QStringLiteral("DepartName"), QStringLiteral("科系名称"), 180);
    return cols;
}

} // namespace tavu::sys
