#pragma once

#include <QString>
#include <QStringList>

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
    // Writes the file back in UTF-8, line ends as the file had them, replacing it atomically.
    // False when it cannot be written or did not exist when loaded (a writer never creates a file).
    bool save() const;
    // The file lines as they will be saved.
    QString text() const;

private:
    int findSection(const QString& section) const;
    int sectionEnd(int headerLine) const;
    int findKey(int headerLine, const QString& key) const;

    QString m_fileName;
    QStringList m_lines;
    bool m_exists = false;
    QString m_eol = QStringLiteral("\n");
    bool m_bom = false;
    bool m_finalNewline = true;
};

} // namespace tavu
