#pragma once

// The records that the stand-ins of the outside libraries (connection, rights, user check) fill in
// and that the rest of the system reads.

#include <QString>
#include <cstdint>

namespace tavu {

// A user's rights on one module window.
struct TmyUserFlag {
    QString FlagCode;
    int32_t CanNew = 0;
    int32_t CanEdit = 0;
    int32_t CanDelete = 0;
    int32_t CanSeek = 0;
    int32_t CanPrint = 0;
    int32_t CanExport = 0;
    int32_t CanCheck = 0;
    int32_t NoRight = 0;
    QString ExtraInfo;
    QString FormName;
};

// The database information of a connection index.
struct TmyDBInfo {
    QString ConnStr; // connection text (never holds a password); empty means failure
    int32_t DBType = 0;
    QString DBName;
    QString ErrText;
};

// The result of the user check at login.
struct TmyAccountInfo {
    QString UserCode;
    QString RealName;
    int32_t ErrCode = 0;
    QString ErrText;
    int32_t Reserved = 0;
    int32_t IsOK = 0;
};

// True when the code is "admin" in any letter case (the built-in administrator).
inline bool isAdminUser(const QString& userCode) {
    return userCode.trimmed().compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
}

} // namespace tavu
