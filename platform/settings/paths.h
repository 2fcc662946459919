#pragma once

#include <QString>

namespace tavu {

// The program folder: TAVU_PROGRAM_DIR when set, else the folder of the running program. No trailing "/".
QString programDir();
// The common application-data folder: TAVU_DATA_DIR when set, else the writable generic data location.
QString commonDataDir();
// The path of a file inside a folder, matching the file name without regard to letter case
// ("DBConFig.Ini" finds "DBConfig.ini"). When no file matches, folder + "/" + name as given.
// The name may hold sub-folders ("SysConFig/School.Ini"); each part is matched the same way.
QString findFileNoCase(const QString& folder, const QString& name);
// A program-folder file found as findFileNoCase does.
QString programFile(const QString& name);
// True when a code is fit to become part of a file or folder name: no "/", "\\", "..", no control
// characters, not empty after trimming.
bool isSafeFileNamePart(const QString& code);

} // namespace tavu
