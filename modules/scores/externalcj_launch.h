#pragma once

// Both score-entry windows fill a score column from a spreadsheet file through the import window
// of libNoxtel.so, loaded at run time from the program folder.

#include <QString>

namespace tavu {
struct HostScreen;
namespace db {
class Connection;
}
} // namespace tavu

namespace tavu::scores {

// Loads libNoxtel.so by absolute path from the program folder (once; it stays loaded), makes sure
// the logged-in user's settings file exists and calls "Load_ExternalCJ" with the logged-in user's
// code, the sheet number, the score column and its course name. Every failure is shown; the result
// is true when the import window was called.
bool launchExternalCJ(HostScreen* host, db::Connection* conn, const QString& functionName,
                      const QString& ksno, const QString& scoreField, const QString& courseName);

} // namespace tavu::scores
