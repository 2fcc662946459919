#pragma once

// The two rights grids shared by the users window and the my-rights window: every module with the
// user's rights, every department with the user's grant.

#include "platform/db/datasetmodel.h"

#include <QString>
#include <QVector>
#include <functional>

class QSplitter;

namespace tavu {
class DataGrid;
namespace db {
class DataSet;
}
} // namespace tavu

namespace tavu::sys {

// Every module of sy_PrgMod with the rights the user (parameter UserID) holds on it.
inline const QString kModuleRightsSql = QStringLiteral(
    "select A.PrgModName_EN, A.PrgModName_CN, B.UserID, B.CanNew, B.CanEdit, B.CanDelete, B.CanSeek, "
    "B.CanPrint, B.CanExport, B.CanCheck from sy_PrgMod A left outer join sy_UsersFlagList B "
    "on B.PrgModName_EN=A.PrgModName_EN and B.UserID=:UserID "
    "order by A.ColItemNO, A.RowItemNO, A.PrgModName_CN");

// Every department of bs_Depart with the user's (parameter UserID) grant.
inline const QString kDepartRightsSql = QStringLiteral(
    "select A.DepartNO, A.DepartName, B.CanAccess, B.UserID from bs_Depart A left outer join "
    "sy_UsersFlagInDepart B on B.DepartNO=A.DepartNO and B.UserID=:UserID order by A.DepartNO, B.UserID");

// Column layouts; isAdmin tells whether the code shown is the administrator's (every cell "√").
QVector<db::ColumnSpec> moduleRightsColumns(const std::function<bool()>& isAdmin);
QVector<db::ColumnSpec> departRightsColumns(const std::function<bool()>& isAdmin);

// The two grids on the right of a rights window, each under its title band, one over the other in
// a vertical splitter added to split: the module rights (GridFlag on moduleRights) over the
// department grants (DBGridEhDepart on departRights).
struct RightsGrids {
    DataGrid* GridFlag = nullptr;
    DataGrid* DBGridEhDepart = nullptr;
};
RightsGrids addRightsGrids(QSplitter* split, db::DataSet* moduleRights, db::DataSet* departRights,
                           const std::function<bool()>& isAdmin);

} // namespace tavu::sys
