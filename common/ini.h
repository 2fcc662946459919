#pragma once

#include <QString>

namespace tavu {

// Settings files in the Windows profile format. Section and key names match without regard to
// letter case, the first match wins, and a writer never creates a missing file. Files are written
// in UTF-8 and read as UTF-8, or as GBK when a file is not valid UTF-8. Every call reads the file
// anew; nothing is cached between calls.
bool OpenIni(const QString& fileName);
QString ReadIniStr(const QString& fileName, const QString& section, const QString& key, const QString& def);
bool WriteIniStr(const QString& fileName, const QString& section, const QString& key, const QString& value);
int ReadIniInt(const QString& fileName, const QString& section, const QString& key, int def);
bool WriteIniInt(const QString& fileName, const QString& section, const QString& key, int value);

// The parsed contents of one settings file, for callers that read or write many keys at once.
class IniFile {
public:
    // Loads the file; an unreadable or missing file gives an empty object with exists() false.
    explicit IniFile(const QString& fileName);
    bool exists() const { return m_exists; }
    QString read(const QString& section, const QString& key, const QString& def = {}) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    void write(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);
    // Writes the file back (UTF-8, CRLF line ends kept as LF). False when it cannot be written.
    bool save() const;
    // The file lines as they will be saved.
    QString text() const;

private:
    QString m_fileName;
    QStringList m_lines;
    bool m_exists = false;
};

} // namespace tavu
