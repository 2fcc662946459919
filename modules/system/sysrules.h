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

// One user as the users window saves him.
struct UserRecord {
    QString userId; // trimmed
    QString realName;
    bool enabled = true;
    bool noLimitForDepart = true;
    std::optional<QString> newPassword; // set only when the password was changed in the dialog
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

// Writes the user, his module rights (rows whose rights sum above 0, module codes in capitals) and
// his department grants (CanAccess above 0) in one transaction. A new password is stored as a
// salted hash; without one an existing user keeps his stored hash and a new user gets the hash of
// the empty password. Throws StepError after rolling back.
void saveUser(db::Connection& conn, const UserRecord& user, const QVector<ModuleRight>& rights,
              const QVector<DepartGrant>& grants);

// Removes the user's rows of sy_Users, sy_UsersFlagList and sy_UsersFlagInDepart in one
// transaction. Throws StepError after rolling back.
void deleteUser(db::Connection& conn, const QString& userId);

// Replaces all module rights and department grants of the target by those of the source ("admin"
// as source: every module with every right, every department). Source and target are compared
// without regard to letter case; equal codes are refused with "目标用户不能与来源用户相同!".
// One transaction; throws StepError after rolling back.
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
