#pragma once

// The rules and statements of the system management windows, kept apart from the windows so that
// each can be used and checked on its own.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

namespace tavu::db {
class Connection;
}
namespace tavu::core {
class Maintenance;
}

namespace tavu::sys {

// The text a rights cell shows: "√" for 1, nothing for 0 or empty, the number otherwise; "√"
// everywhere for the administrator.
QString rightCellText(const QVariant& stored, bool admin);

// Why a typed user code cannot be used (empty when it can): empty, or holding "/", "\\", "..", or
// control characters (it becomes part of the user's folder name).
QString userCodeProblem(const QString& trimmedCode);

// A failed step: the text shown to the user (the step's message, a line break and the reason).
struct StepError {
    QString text;
};

// The seven rights of one module, in the order CanNew, CanEdit, CanDelete, CanSeek, CanPrint,
// CanExport, CanCheck.
struct ModuleRight {
    QString module;
    std::array<int, 7> rights{};
};
inline const QStringList kRightColumns = {QStringLiteral("CanNew"),    QStringLiteral("CanEdit"),
                                          QStringLiteral("CanDelete"), QStringLiteral("CanSeek"),
                                          QStringLiteral("CanPrint"),  QStringLiteral("CanExport"),
                                          QStringLiteral("CanCheck")};

struct DepartGrant {
    QString departNo;
    int canAccess = 0;
};

// A grid value as a right: empty and non-numbers count 0.
int rightValue(const QVariant& v);

// True when a user row with this code exists (letter case ignored).
bool userExists(db::Connection& conn, const QString& userId);

// What the users window saves beside the user's row of sy_Users: the password typed in the dialog
// (unset when none was typed) and the rows of its two rights grids.
struct UserRightsRows {
    std::function<std::optional<QString>()> newPassword;
    std::function<QVector<ModuleRight>()> rights;
    std::function<QVector<DepartGrant>()> grants;
};

// The rules of the users window over sy_Users. A code is required and may not hold path characters
// (userCodeProblem), a new user's code may not be used already (any letter case, "当前用户代码已经存在！").
// In the save's transaction, after the user's row: a typed password stored as a salted hash (without
// one a user with no password gets the hash of the empty password, a stored hash stays), then his
// module rights (rows whose rights sum above 0, module codes in capitals) and department grants
// (CanAccess above 0) replace the stored ones. The administrator cannot be deleted ("此用户是系统管理员!
// 不能删除!"); a delete takes the user's rows of sy_UsersFlagList and sy_UsersFlagInDepart with it.
void applyUserRules(core::Maintenance& m, UserRightsRows rows);

// Replaces all module rights and department grants of the target by those of the source ("admin"
// as source: every module with every right, every department). Source and target are compared
// without regard to letter case; equal codes are refused with "目标用户不能与来源用户相同!".
// One transaction (a savepoint inside the caller's); throws StepError after rolling back what it did.
void copyRights(db::Connection& conn, const QString& fromUser, const QString& toUser);

// One row of the module-list update file.
struct NewModuleRow {
    QString newCode;
    QString oldCode;
    QVariantMap values; // PrgModName_CN, FlagCode, ColItemNO, RowItemNO, IsHide, SoftType
};

// The update file in the program folder: "NewPrgMod.mdb", else "NewPrgMod.dat"; empty when neither.
QString moduleUpdateFile(const QString& programFolder);
// Reads the table NewPrgMod of an update file. Throws StepError with a readable text.
QVector<NewModuleRow> readModuleUpdateFile(const QString& path);
// Renames and adds modules row by row (no transaction; a failed row does not stop the others) and
// returns the report lines. progress is called after each row.
QStringList applyModuleUpdate(db::Connection& conn, const QVector<NewModuleRow>& rows,
                              const std::function<void(int done)>& progress = {});

// The filter of one log with its bound values.
struct LogFilter {
    QString where; // begins with " And " for each condition, empty for none
    QVariantMap params;
};
// What the log viewer's controls ask for; an unset optional is an unticked box.
struct LogQuery {
    std::optional<QString> userId;
    std::optional<QString> hostName;
    std::optional<QString> hostIP;
    std::optional<std::pair<QDate, QDate>> days; // from the first day's start to the end of the second
    std::optional<QString> mouldNo;
};
LogFilter userLogFilter(const LogQuery& q);
LogFilter dataLogFilter(const LogQuery& q);

// The log options of the settings window: option 1 to 4 and its number for each of the two logs.
struct LogOption {
    int option = 4;
    int records = 10000; // number of option 3
    int days = 60;       // number of option 4
};
inline const QString kUserLogOption = QStringLiteral("UserLogSaveOption");
inline const QString kDataLogOption = QStringLiteral("DataLogSaveOption");
// Reads one LogConfig row: no row gives option 4; "1"/"2" those options; "3"/"4" with their number
// (10000 / 60 when not a number); any other value leaves opt unchanged.
void readLogOption(db::Connection& conn, const QString& paraName, LogOption& opt);
// Writes both LogConfig rows in the open transaction of the caller (ParaValue2 empty for options
// 1 and 2).
void writeLogOptions(db::Connection& conn, const LogOption& userLog, const LogOption& dataLog);

} // namespace tavu::sys
