#pragma once

// The data wipe's special password of an installation: an office sets its own with
//   Orbalis --set-wipe-password
// which asks for the new phrase twice on the terminal (not shown while typed; read from the first
// line of the standard input when that is no terminal) and keeps only its salted hash.

#include <QString>

namespace tavu {

inline const char* const kSetWipePasswordOption = "--set-wipe-password";

// Replaces [Security] DataClearPassword of "SysConFig/SystemSet.ini" in the program folder with the
// salted hash of the phrase (the folder and the file are made when missing). Returns the reason of
// a refusal or failure in Chinese, empty when the phrase was set. An empty phrase is refused.
QString setWipePassword(const QString& programDir, const QString& phrase);

// The command-line step: asks for the phrase, sets it for programDir and tells the outcome on the
// terminal. Returns the program's exit code (0 when set).
int runSetWipePasswordCommand(const QString& programDir);

} // namespace tavu
