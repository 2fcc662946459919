/*
 * Reads and writes Windows-style profile files and keeps their text as lines, so comments, blank
 * lines and unknown lines survive a rewrite. The constructor resolves the path, decodes the bytes
 * as UTF-8 or else GB18030, and records the byte-order mark, the line ending and whether the text
 * ended with a break. Each lookup parses lines anew with parseLine: findSection finds the first
 * matching header, sectionEnd finds the next header, and findKey searches between the two. write,
 * removeKey and removeSection change m_lines only in memory; save puts them on disk, and only for
 * a file that existed when loaded. Each free function loads a fresh IniFile per call.
 */
#include "platform/settings/ini.h"

#include "platform/settings/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tavu {

namespace {

// The file as it lies on disk: a name that differs only in letter case from the one asked for
// is the same settings file.
QString resolveIniPath(const QString& fileName) {
    if (fileName.isEmpty()) return {};
    const QFileInfo fi(fileName);
    // An existing name is used as given. Otherwise a match that differs only in letter case is
    // looked for in the same folder. When none exists, the name is kept as given, so the file
    // still counts as missing.
    if (fi.exists()) return fileName;
    const QString found = findFileNoCase(fi.absolutePath(), fi.fileName());
    return QFileInfo::exists(found) ? found : fileName;
}

bool isIniFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// GBK (as its superset GB18030) through iconv, for a Qt built without the converters.
QString decodeGbkIconv(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    // Without the converter, each byte becomes one Latin-1 character.
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    // Output starts at twice the input plus 16 bytes and doubles whenever it runs short.
    QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
    char* inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        // A successful call converts all remaining input, so the loop ends.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
        // The write offset is saved before the resize because the resize may move the buffer.
        if (errno == E2BIG) {
            const qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
        } else {
            // A byte that is not GBK either: keep going after it, as a replacement character.
            ++inPtr;
            --inLeft;
            // Makes room for the three bytes of the replacement character.
            if (outLeft < 3) {
                const qsizetype used = outPtr - out.data();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = static_cast<size_t>(out.size() - used);
            }
            const char repl[] = "\xEF\xBF\xBD";
            std::copy(repl, repl + 3, outPtr);
            outPtr += 3;
            outLeft -= 3;
        }
    }
    iconv_close(cd);
    out.resize(outPtr - out.data());
    return QString::fromUtf8(out);
}

// UTF-8 when the bytes are valid UTF-8, otherwise GBK.
QString decodeSettings(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Bytes that happen to be valid UTF-8, such as plain ASCII, are always read as UTF-8.
    if (!utf8.hasError()) return text;
    // Qt's own GB18030 decoder is used when the build has it, and iconv otherwise.
    QStringDecoder gbk("GB18030");
    if (gbk.isValid()) return gbk(bytes);
    return decodeGbkIconv(bytes);
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, blanks on both sides trimmed
};

// One line by the rules of Windows profile files: "[name]" starts a section, "name=value" is a
// key, lines starting with ";" or "#" and anything else are kept but mean nothing.
ParsedLine parseLine(const QString& line) {
    ParsedLine p;
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) return p;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        p.kind = LineKind::Section;
        // A header without "]" still counts, taking the rest of the line as its name. Text after
        // the first "]" is ignored.
        p.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return p;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // A line with no "=" is not a key.
    if (eq <= 0) return p;
    p.name = t.left(eq).trimmed();
    if (p.name.isEmpty()) return p;
    p.kind = LineKind::Key;
    // The value is everything after the first "=", so "k = a=b " gives name "k" and value "a=b".
    p.value = t.mid(eq + 1).trimmed();
    return p;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value is one line of the file: a line break in it would start new keys or sections.
QString oneLine(QString value) {
    // "\r\n" is replaced first, so it becomes one space, not two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(resolveIniPath(fileName)) {
    if (!isIniFile(m_fileName)) return;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return;
    m_exists = true;
    // The byte-order mark is removed before decoding and remembered, so save() writes it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    const QString text = decodeSettings(bytes);
    const qsizetype firstLf = text.indexOf(QLatin1Char('\n'));
    // The line ending is judged by the first break alone: "\r\n" when it follows "\r". A file that
    // begins with "\n" keeps "\n".
    if (firstLf > 0 && text.at(firstLf - 1) == QLatin1Char('\r')) m_eol = QStringLiteral("\r\n");
    // An empty file leaves no lines at all, not one empty line.
    if (text.isEmpty()) return;
    // "a\r\nb\r\n" splits into ["a\r","b\r",""]. The empty last piece is dropped and
    // m_finalNewline is set, then each "\r" is chopped, giving ["a","b"].
    m_lines = text.split(QLatin1Char('\n'));
    m_finalNewline = text.endsWith(QLatin1Char('\n'));
    if (m_finalNewline) m_lines.removeLast();
    for (QString& line : m_lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
}

// Only the first matching header is found, so keys in a later duplicate section are never read or
// written.
int IniFile::findSection(const QString& section) const {
    const QString want = section.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        const ParsedLine p = parseLine(m_lines.at(i));
        if (p.kind == LineKind::Section && sameName(p.name, want)) return i;
    }
    return -1;
}

int IniFile::sectionEnd(int headerLine) const {
    for (int i = headerLine + 1; i < m_lines.size(); ++i)
        if (parseLine(m_lines.at(i)).kind == LineKind::Section) return i;
    // The last section runs to the end of the file. Lines before the first header belong to no
    // section.
    return static_cast<int>(m_lines.size());
}

int IniFile::findKey(int headerLine, const QString& key) const {
    const QString want = key.trimmed();
    const int end = sectionEnd(headerLine);
    for (int i = headerLine + 1; i < end; ++i) {
        const ParsedLine p = parseLine(m_lines.at(i));
        if (p.kind == LineKind::Key && sameName(p.name, want)) return i;
    }
    return -1;
}

QString IniFile::read(const QString& section, const QString& key, const QString& def) const {
    const int s = findSection(section);
    if (s < 0) return def;
    const int k = findKey(s, key);
    return k < 0 ? def : parseLine(m_lines.at(k)).value;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const QString& line : m_lines) {
        const ParsedLine p = parseLine(line);
        // Names that differ only in letter case are listed once, in their first spelling.
        if (p.kind == LineKind::Section && !out.contains(p.name, Qt::CaseInsensitive)) out << p.name;
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const int s = findSection(section);
    if (s < 0) return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const ParsedLine p = parseLine(m_lines.at(i));
        if (p.kind == LineKind::Key && !out.contains(p.name, Qt::CaseInsensitive)) out << p.name;
    }
    return out;
}

void IniFile::write(const QString& section, const QString& key, const QString& value) {
    const QString sec = oneLine(section.trimmed());
    const QString k = oneLine(key.trimmed());
    const QString v = oneLine(value);
    const int s = findSection(sec);
    if (s < 0) {
        // A missing section is added at the end of the file with the key, and the file is set to
        // end with a line break.
        m_lines << QLatin1Char('[') + sec + QLatin1Char(']') << k + QLatin1Char('=') + v;
        m_finalNewline = true;
        return;
    }
    const int found = findKey(s, k);
    if (found >= 0) {
        // The existing key keeps its spelling and its place; blanks around "=" are dropped.
        m_lines[found] = parseLine(m_lines.at(found)).name + QLatin1Char('=') + v;
        return;
    }
    // A new key goes after the last line of the section that is not blank.
    int at = sectionEnd(s);
    // For ["[a]","x=1","","[b]"], sectionEnd gives 3 and at steps back to 2, so "y=2" is inserted
    // before the blank line. In an all-blank section the key goes right after the header.
    while (at > s + 1 && m_lines.at(at - 1).trimmed().isEmpty())
        --at;
    m_lines.insert(at, k + QLatin1Char('=') + v);
    // When the new key is now the last line, the file is set to end with a line break.
    if (at == m_lines.size() - 1) m_finalNewline = true;
}

bool IniFile::removeKey(const QString& section, const QString& key) {
    const int s = findSection(section);
    if (s < 0) return false;
    const int k = findKey(s, key);
    if (k < 0) return false;
    // Only the first matching key is removed; a later duplicate in the same section then becomes
    // the one found.
    m_lines.removeAt(k);
    return true;
}

void IniFile::removeSection(const QString& section) {
    const int s = findSection(section);
    if (s < 0) return;
    // Removes the header and every line up to the next header, blanks and comments included, for
    // the first matching section only.
    m_lines.remove(s, sectionEnd(s) - s);
}

QString IniFile::text() const {
    QString out = m_lines.join(m_eol);
    // No lines give an empty text even when m_finalNewline is set.
    if (m_finalNewline && !m_lines.isEmpty()) out += m_eol;
    return out;
}

bool IniFile::save() const {
    if (!m_exists) return false;
    // Write through a link to the file it points at, so the link stays a link.
    const QFileInfo fi(m_fileName);
    // A link whose target does not exist gives an empty canonical path and so false.
    const QString target = fi.isSymLink() ? fi.canonicalFilePath() : m_fileName;
    if (target.isEmpty()) return false;
    QSaveFile f(target);
    // When no temporary file can be made next to the target, the file is written in place, which
    // is not atomic.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes = m_bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    bytes += text().toUtf8();
    // A short write cancels the save and leaves the old file as it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool OpenIni(const QString& fileName) {
    // Only checks that the resolved path is a regular file; nothing is read.
    return isIniFile(resolveIniPath(fileName));
}

QString ReadIniStr(const QString& fileName, const QString& section, const QString& key, const QString& def) {
    const IniFile ini(fileName);
    if (!ini.exists()) return def;
    return ini.read(section, key, def);
}

bool WriteIniStr(const QString& fileName, const QString& section, const QString& key, const QString& value) {
    IniFile ini(fileName);
    // A missing file is never created.
    if (!ini.exists()) return false;
    ini.write(section, key, value);
    return ini.save();
}

int ReadIniInt(const QString& fileName, const QString& section, const QString& key, int def) {
    const IniFile ini(fileName);
    if (!ini.exists() || !ini.hasKey(section, key)) return def;
    QString s = ini.read(section, key);
    bool ok = false;
    int value = 0;
    // Decimal, or hexadecimal written as "$1F" or "0x1F".
    if (s.startsWith(QLatin1Char('$')))
        value = s.mid(1).toInt(&ok, 16);
    else if (s.size() > 2 && s.startsWith(QLatin1Char('0')) &&
             (s.at(1) == QLatin1Char('x') || s.at(1) == QLatin1Char('X')))
        value = s.mid(2).toInt(&ok, 16);
    else
        value = s.toInt(&ok, 10);
    // "$1F" and "0x1F" both give 31. A bare "0x" is parsed as decimal and fails. Text that cannot
    // be parsed, or a value out of int range, gives def.
    return ok ? value : def;
}

bool WriteIniInt(const QString& fileName, const QString& section, const QString& key, int value) {
    // The number is written in decimal.
    return WriteIniStr(fileName, section, key, QString::number(value));
}

} // namespace tavu
