#pragma once

#include <QDateTime>
#include <QString>

namespace tavu {

namespace db {
class Connection;
}

// Database kind from "DBConfig.Ini" [DataBaseType] IsSQLServer: 1 → 64, 0 or missing → 128, else 0.
int GetDBType();
// The server's current date and time on either database kind; the local clock on any failure or kind 0.
QDateTime GetServerNow(db::Connection* conn);
// Sets gUserPath, gMyConfigFile and gPrgPath for gUserID. Creates nothing.
void InitUserPaths();
// The per-user folder of a user code: common data folder + "/TavuXJ/" + code + "@TAVU".
QString userFolderOf(const QString& userCode);
// Shell folder by its Windows number; 35 (common application data) is the common data folder,
// any other number the user's home folder.
QString SpecialFolder(int csidl);
// "(未登记学校名称[未找到配置文件])", "([未登记学校名])" or the stored name.
QString GetSchoolName();
// Version text of the given file, else of the program folder's "Ver.Ini", else "版本文件丢失！".
QString GetPrgVersion(const QString& versionFile);
// True when the file exists or was created with its one-line comment header (folders made as needed).
bool EnsureConfigFile(const QString& fileName, bool create);
// Writes an empty file (creating or emptying it); false when it cannot be written.
bool CreateEmptyFile(const QString& fileName);
int GetThisYear();
// Plays the key sound of one character ("point.wav" for "."), without waiting; silent on any failure.
void PlayWav(QChar ch, const QString& folder = {});
// Pads with blanks to the width: on the left for mode 1, on the right otherwise.
QString PadStr(const QString& text, int width, int mode);
// Mode 1: the part between the first "[" and the first "]"; mode 2: the part before the first "[".
QString BracketPart(const QString& text, int mode);
// Copies a file in blocks of 2048 bytes; on failure shows "文件复制失败！原因:" and returns false.
bool CopyFileBlocks(const QString& source, const QString& target);

} // namespace tavu
