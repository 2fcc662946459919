#pragma once

// The entries of libNoxtel.so as its callers see them. The library is loaded by absolute path from
// the program folder and its entries looked up by these exact names. Texts passed in are
// null-terminated UTF-8 (a null pointer is the empty text).

#include "common/moduleentry.h"

#include <QString>

class QApplication;
class QWidget;

namespace tavu::examscores {

inline constexpr const char* kLibraryFile = "libNoxtel.so";
inline constexpr const char* kLoadExternalCJ = "Load_ExternalCJ";
inline constexpr const char* kCountSumScore = "myCountSumScore";
inline constexpr const char* kGetKSNO = "myGetKSNO";

// The import window: host application and screen, the logged-in user's code, a function name (not
// read), the score column, its course name, the sheet number, the connection and the per-user
// settings file. Returns the window, or null (also when the window is open already).
using LoadExternalCJFn = QWidget* (*)(QApplication* app, HostScreen* host, const char* userCode,
                                      const char* functionName, const char* scoreField,
                                      const char* courseName, const char* ksno, db::Connection* conn,
                                      const char* settingsFile);
// Totals (and ranks) of a sheet: mode 11 SumScore/ZMingCi, 22 TempSumScore/TempMingCi.
using CountSumScoreFn = bool (*)(const char* ksno, int reserved, int mode, unsigned char doRank,
                                 db::Connection* conn);
// The first sheet of a year, season, class and exam type, or "NotFound", into *ksno.
using GetKSNOFn = void (*)(QString* ksno, int theYear, const char* theJiDu, const char* classNo,
                           const char* examTypeNo, db::Connection* conn);

} // namespace tavu::examscores
