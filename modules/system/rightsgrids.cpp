/*
 * Builds the column layouts and the pair of stacked grids that show one user's module rights and
 * department grants. Both layouts give the grant columns a display function that turns stored
 * values into check marks through rightCellText, while the name and code columns stay read-only
 * text; addRightsGrids then puts each layout on its data set in a titled pane of a new vertical
 * splitter.
 */
#include "modules/system/rightsgrids.h"

#include "common/grid/datagrid.h"
#include "modules/system/sysrules.h"
#include "modules/system/syswidgets.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace tavu::sys {

namespace {

db::ColumnSpec rightColumn(const QString& field, const QString& title, const std::function<bool()>& isAdmin) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    // No fixed width: a column width given here also becomes the title's size hint, whose zero
    // height would leave the grid without its title row. The grid fits the columns to their titles.
    c.alignment = Qt::AlignCenter;
    // isAdmin is copied into the lambda and asked on every call, so an empty function counts as
    // not administrator, and a change in its answer shows without building new columns.
    c.display = [isAdmin](const QVariant& v) -> QVariant { return rightCellText(v, isAdmin && isAdmin()); };
    return c;
}

db::ColumnSpec textColumn(const QString& field, const QString& title) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    return c;
}

} // namespace

QVector<db::ColumnSpec> moduleRightsColumns(const std::function<bool()>& isAdmin) {
    QVector<db::ColumnSpec> cols;
    cols << textColumn(QStringLiteral("PrgModName_CN"), QStringLiteral("功能名称"));
    const QStringList titles = {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
                                QStringLiteral("查找"), QStringLiteral("打印"), QStringLiteral("导出"),
                                QStringLiteral("审核")};
    // The titles follow kRightColumns by index, so the first seven entries of that table must be
    // the same rights in the same order.
    for (int i = 0; i < 7; ++i)
        cols << rightColumn(kRightColumns[i], titles[i], isAdmin);
    return cols;
}

QVector<db::ColumnSpec> departRightsColumns(const std::function<bool()>& isAdmin) {
    QVector<db::ColumnSpec> cols;
    cols << rightColumn(QStringLiteral("CanAccess"), QStringLiteral("允许访问"), isAdmin);
    cols << textColumn(QStringLiteral("DepartNO"), QStringLiteral("科系代码"));
    cols << textColumn(QStringLiteral("DepartName"), QStringLiteral("科系名称"));
    return cols;
}

namespace {

DataGrid* addRightsPane(QSplitter* right, const QString& title, const QString& gridName, db::DataSet* ds,
                        const QVector<db::ColumnSpec>& columns) {
    // The pane is a child of the splitter, so panes stack in call order: module rights on top,
    // department grants below.
    auto* pane = new QWidget(right);
    auto* lay = new QVBoxLayout(pane);
    lay->setContentsMargins(0, 0, 0, 0);
    // The five leading spaces indent the title text inside its band.
    lay->addWidget(bandTitle(QStringLiteral("     ") + title, pane));
    auto* grid = new DataGrid(pane);
    grid->setObjectName(gridName);
    grid->setAccessibleName(title);
    grid->setDataSet(ds, columns);
    lay->addWidget(grid);
    return grid;
}

} // namespace

RightsGrids addRightsGrids(QSplitter* split, db::DataSet* moduleRights, db::DataSet* departRights,
                           const std::function<bool()>& isAdmin) {
    auto* right = new QSplitter(Qt::Vertical, split);
    RightsGrids g;
    g.GridFlag = addRightsPane(right, QStringLiteral("模块访问权清单"), QStringLiteral("GridFlag"),
                               moduleRights, moduleRightsColumns(isAdmin));
    g.DBGridEhDepart =
        addRightsPane(right, QStringLiteral("科系访问权清单"), QStringLiteral("DBGridEhDepart"), departRights,
                      departRightsColumns(isAdmin));
    return g;
}

} // namespace tavu::sys
