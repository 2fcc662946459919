/*
 * Turns a grid's table (titles, rows, an optional footer row, per-column number and date flags and
 * pixel widths) into an export file in one of five formats, and writes freely placed cell sheets
 * as workbooks. writeGridTable checks the target, then either builds the whole text in memory
 * (CSV, HTML, RTF, plain text) and hands it to writeTextFile, or calls writeXlsx. Both workbook
 * paths, writeXlsx and writeCellSheet, first check every cell against the spreadsheet's
 * cell-length limit and then call writeWorkbook. writeWorkbook fills a constant-memory workbook
 * under a random name beside the target, rewrites the application name in its properties and
 * renames the file into place. Failures are thrown as ExportError with a message for the user, and
 * the target is only replaced once the whole file has been written.
 */
#include "common/grid/gridexport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace tavu {

// The file suffix for each kind, without the dot; exportFileName and the dialog filter use the
// same suffixes.
QString exportExtension(ExportKind kind) {
    switch (kind) {
    case ExportKind::Excel:
        return QStringLiteral("xlsx");
    case ExportKind::Csv:
        return QStringLiteral("csv");
    case ExportKind::Html:
        return QStringLiteral("htm");
    case ExportKind::Rtf:
        return QStringLiteral("rtf");
    case ExportKind::Text:
        return QStringLiteral("txt");
    }
    // Reached only for a value outside the enumeration, which then falls back to the workbook
    // suffix.
    return QStringLiteral("xlsx");
}

QString exportDialogFilter() {
    return QStringLiteral("MS-Excel文件 (*.xlsx);;CSV文件 (*.csv);;Htm网页格式 (*.htm);;Rtf文件 (*.rtf);;"
                          "Txt文本文件 (*.txt)");
}

// Appends the kind's suffix unless the chosen name already ends in it, in any letter case:
// "list.XLSX" stays as it is, while "list" becomes "list.xlsx".
QString exportFileName(const QString& chosen, ExportKind kind) {
    const QString ext = exportExtension(kind);
    if (chosen.right(ext.size()).compare(ext, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + QLatin1Char('.') + ext;
}

namespace {

// The most characters a spreadsheet cell holds.
constexpr int kMaxCellText = 32767;

// Row indexes past the data rows read the footer, so callers can walk rows and footer with one
// index up to lineCount; value() gives an empty string for a missing column.
QString withFooter(const GridTable& t, int row, int col) {
    return row < t.rows.size() ? t.rows[row].value(col) : t.footer.value(col);
}

// Data rows plus one for the footer, which counts only when it has cells.
int lineCount(const GridTable& t) {
    return int(t.rows.size()) + (t.footer.isEmpty() ? 0 : 1);
}

// A number as the grid shows it in a numeric column: digits with an optional minus sign and point.
bool isPlainNumber(const QString& s) {
    // Example: "12", "-0.50" and "007" match, while "1e5", "+3", ".5" and "1,000" do not and so go
    // out as text.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(s).hasMatch();
}

// A plain number a double holds exactly to the last digit (at most 15 digits); longer ones are codes
// such as ID-card or student numbers.
bool holdsEveryDigit(const QString& s) {
    // Counts digits only, so "-123.45" counts 5; an 18-digit code fails and is written as text.
    return std::count_if(s.cbegin(), s.cend(), [](QChar ch) { return ch.isDigit(); }) <= 15;
}

// Whether a cell goes out as a number: numeric columns only, and only values a double holds exactly
// to the digit (longer ones go out as text).
bool exportsAsNumber(const GridTable& t, int col, const QString& s) {
    // Needs all three checks: the column is numeric, the text is a plain number, and no digit
    // would be lost.
    return t.numeric.value(col) && isPlainNumber(s) && holdsEveryDigit(s);
}

// Text a spreadsheet would take for a formula when it opens the file.
bool looksLikeFormula(const QString& s) {
    // Only the first character decides; an empty text is never a formula.
    if (s.isEmpty()) return false;
    switch (s.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// A text a spreadsheet would read as a number it cannot hold to the last digit.
bool looksLikeLongNumber(const QString& s) {
    // Catches long digit strings in text columns, which a spreadsheet would otherwise turn into
    // rounded numbers.
    return isPlainNumber(s) && !holdsEveryDigit(s);
}

// Only cells that are not exported as numbers get the apostrophe, so "-5" in a numeric column
// stays "-5" while "=SUM(A1)" in a text column becomes "'=SUM(A1)".
QString csvField(const QString& raw, bool text) {
    // A text that would run as a formula, or lose digits as a number, is marked as text with a leading
    // apostrophe.
    const QString s =
        text && (looksLikeFormula(raw) || looksLikeLongNumber(raw)) ? QLatin1Char('\'') + raw : raw;
    // A field is quoted only when it holds a comma, a quote or a line break; anything else goes
    // out bare.
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    // Inner quotes are doubled inside the surrounding quotes: a,"b" becomes "a,""b""".
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Tabs and line breaks would split columns or rows in the tab-separated text, so each of them
// becomes one space.
QString textField(QString s) {
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Appends the RTF form of each UTF-16 unit. Braces and backslashes get escaped, and breaks and
// tabs become RTF control words. Other control characters become spaces and ASCII goes through as
// it is.
void rtfEscape(QByteArray& out, const QString& s) {
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves any old file untouched.
void writeTextFile(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("无法写入文件“%1”：%2").arg(nativePath(path), f.errorString()));
    // The error text is read before cancelWriting, which could change it.
    if (f.write(data) != data.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        throw ExportError(QStringLiteral("写入文件“%1”时出错：%2").arg(nativePath(path), why));
    }
    if (!f.commit())
        throw ExportError(QStringLiteral("写入文件“%1”时出错：%2").arg(nativePath(path), f.errorString()));
}

// A new empty file beside the target, created the way any new file is (so it gets the mode the
// umask gives); removed again unless released.
class SiblingTempFile {
public:
    // Tries up to 100 random hidden names in the target's folder. O_EXCL makes each attempt create
    // a file that did not exist, so an existing name just moves on to the next attempt. Any other
    // open error is thrown at once.
    explicit SiblingTempFile(const QString& target) {
        const QFileInfo fi(target);
        for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
            const QString name =
                fi.absolutePath() + QStringLiteral("/.export-%1.xlsx")
                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            const QByteArray native = QFile::encodeName(name);
            // Mode 0666 passes through the process umask; fstat then reads back the mode a new
            // file gets here.
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                throw ExportError(QStringLiteral("无法写入文件“%1”：%2")
                                      .arg(nativePath(target), QString::fromLocal8Bit(std::strerror(errno))));
            }
            struct stat st {};
            // When fstat fails, the 0644 default in m_mode stays.
            if (::fstat(fd, &st) == 0) m_mode = st.st_mode & 07777;
            ::close(fd);
            m_path = name;
        }
        // All 100 names were taken.
        if (m_path.isEmpty()) throw ExportError(QStringLiteral("无法写入文件“%1”").arg(nativePath(target)));
    }
    // Removes the temporary file unless commitTo has renamed it, so a throw anywhere during the
    // export leaves no stray file.
    ~SiblingTempFile() {
        if (!m_path.isEmpty()) QFile::remove(m_path);
    }
    SiblingTempFile(const SiblingTempFile&) = delete;
    SiblingTempFile& operator=(const SiblingTempFile&) = delete;

    const QString& path() const { return m_path; }
    mode_t freshMode() const { return m_mode; }
    // Puts the finished file in the target's place with the mode of the file it replaces, or the
    // mode a new file gets.
    void commitTo(const QString& target) {
        const QByteArray from = QFile::encodeName(m_path);
        const QByteArray to = QFile::encodeName(target);
        struct stat st {};
        // An existing target keeps its own permission bits; a new target gets the umask-derived
        // mode recorded at creation.
        const mode_t mode = ::stat(to.constData(), &st) == 0 ? (st.st_mode & 07777) : m_mode;
        ::chmod(from.constData(), mode);
        // The temporary file sits in the same folder as the target, so rename replaces the target
        // in one step.
        if (::rename(from.constData(), to.constData()) != 0)
            throw ExportError(QStringLiteral("写入文件“%1”时出错：%2")
                                  .arg(nativePath(target), QString::fromLocal8Bit(std::strerror(errno))));
        // Clearing the path hands the file over, so the destructor does not delete the renamed
        // target.
        m_path.clear();
    }

private:
    QString m_path;
    mode_t m_mode = 0644;
};

// Writes this program's name into the workbook's properties (the writer library puts another
// vendor's there).
void setApplicationName(const QString& file, const QString& path) {
    // Falls back to a fixed name when the application has not set one.
    const QString name = QCoreApplication::applicationName().isEmpty()
                             ? QStringLiteral("Tavu学生学籍管理系统")
                             : QCoreApplication::applicationName();
    const auto fail = [&](const QString& why) {
        return ExportError(QStringLiteral("写入电子表格文件“%1”时出错：%2").arg(nativePath(path), why));
    };
    int err = 0;
    // Opens the finished workbook (an xlsx is a zip archive) to edit one entry in place.
    zip_t* zip = zip_open(QFile::encodeName(file).constData(), 0, &err);
    if (!zip) throw fail(QStringLiteral("无法打开压缩包（%1）").arg(err));
    // zip_discard closes the archive without writing, so every failure below leaves the file as
    // the workbook writer left it.
    const auto discard = [&] { zip_discard(zip); };
    const char* entry = "docProps/app.xml";
    const zip_int64_t index = zip_name_locate(zip, entry, 0);
    zip_stat_t st;
    zip_stat_init(&st);
    // The entry must exist and report its size, because the buffer below is sized from it.
    if (index < 0 || zip_stat_index(zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        discard();
        throw fail(QStringLiteral("缺少文档属性"));
    }
    QByteArray xml(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t* in = zip_fopen_index(zip, zip_uint64_t(index), 0);
    // A short read counts as a failure, the same as a failed open.
    const bool read = in && zip_fread(in, xml.data(), st.size) == zip_int64_t(st.size);
    if (in) zip_fclose(in);
    if (!read) {
        discard();
        throw fail(QStringLiteral("无法读取文档属性"));
    }
    // Only the text between the first opening tag and the first closing tag is replaced; all other
    // bytes of the entry stay as they were.
    const qsizetype open = xml.indexOf("<Application>");
    const qsizetype close = xml.indexOf("</Application>");
    if (open < 0 || close < open) {
        discard();
        throw fail(QStringLiteral("文档属性格式不对"));
    }
    const qsizetype from = open + qsizetype(qstrlen("<Application>"));
    // The name is escaped, so a name with "<" or "&" cannot break the XML.
    xml.replace(from, close - from, name.toHtmlEscaped().toUtf8());
    // With the last argument 0, libzip does not take ownership of the buffer and reads it only at
    // zip_close, so xml has to live until zip_close below, which it does.
    zip_source_t* src = zip_source_buffer(zip, xml.constData(), zip_uint64_t(xml.size()), 0);
    if (!src || zip_file_replace(zip, zip_uint64_t(index), src, 0) != 0) {
        if (src) zip_source_free(src);
        const QString why = QString::fromUtf8(zip_strerror(zip));
        discard();
        throw fail(why);
    }
    // The replaced entry is written at close; a failing close is discarded, and its error text is
    // read first.
    if (zip_close(zip) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        discard();
        throw fail(why);
    }
}

// A column's screen width in pixels as a spreadsheet column width (characters of the default font).
double sheetColumnWidth(int pixels) {
    // Uses the default-font conversion of about 7 pixels per character plus 5 pixels of padding,
    // clamped to the 1–255 range a spreadsheet allows: 75 pixels gives (75 − 5) / 7 = 10
    // characters.
    return std::clamp((pixels - 5) / 7.0, 1.0, 255.0);
}

// The one workbook writer: a workbook of one worksheet, written in row order (constant memory)
// under a temporary name beside the target and put in its place when complete. fill writes the
// cells and reports the first writer error through check.
using CheckFn = std::function<void(lxw_error)>;
// Order matters here: the workbook must be closed before its properties can be edited as a zip,
// and only the edited file is renamed over the target.
void writeWorkbook(const QString& path,
                   const std::function<void(lxw_workbook*, lxw_worksheet*, const CheckFn&)>& fill) {
    SiblingTempFile tmp(path);
    const QByteArray nativeTmp = QFile::encodeName(tmp.path());
    lxw_workbook_options options{};
    // In constant-memory mode each row is flushed once a later row is written, so fill has to
    // write rows in ascending order.
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    // The library's own scratch files go to the system temporary folder; tmpDir must outlive
    // workbook_close.
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* wb = workbook_new_opt(nativeTmp.constData(), &options);
    if (!wb) throw ExportError(QStringLiteral("无法建立电子表格文件“%1”").arg(nativePath(path)));
    lxw_error err = LXW_NO_ERROR;
    // Keeps only the first error; later ones are often caused by it.
    const CheckFn check = [&err](lxw_error e) {
        if (err == LXW_NO_ERROR) err = e;
    };
    if (lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr))
        fill(wb, ws, check);
    else
        err = LXW_ERROR_MEMORY_MALLOC_FAILED;
    // The workbook is always closed, even after a fill error, so its file handle is released; a
    // close error counts only when fill reported none.
    const lxw_error closed = workbook_close(wb);
    if (err == LXW_NO_ERROR) err = closed;
    if (err != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("写入电子表格文件“%1”时出错：%2")
                              .arg(nativePath(path), QString::fromUtf8(lxw_strerror(err))));
    setApplicationName(tmp.path(), path);
    tmp.commitTo(path);
}

// The message names the row (or footer) and column, the length found and the limit, and points the
// user to CSV or text export.
QString tooLongCellText(const QString& where, const QString& column, qsizetype size) {
    return QStringLiteral("%1“%2”栏的内容有%3个字符，超过了电子表格一个单元格最多能存放的%4个字符，"
                          "不能完整导出到电子表格文件。请改为导出CSV或文本文件。")
        .arg(where, column)
        .arg(size)
        .arg(kMaxCellText);
}

// Writes the titles as row 0 in bold, then the data rows, then the footer in bold as the last row.
void writeXlsx(const QString& path, const GridTable& t) {
    const int cols = int(t.titles.size());
    const int lines = lineCount(t);
    // A cell holds at most 32,767 characters: a longer text cannot go into the workbook whole.
    for (int r = 0; r < lines; ++r)
        for (int c = 0; c < cols; ++c)
            if (const QString s = withFooter(t, r, c); s.size() > kMaxCellText) {
                // Row numbers are 1-based for the user; anything past the data rows is the footer.
                const QString where =
                    r < t.rows.size() ? QStringLiteral("第%1行").arg(r + 1) : QStringLiteral("合计行");
                throw ExportError(tooLongCellText(where, t.titles.value(c), s.size()));
            }

    writeWorkbook(path, [&](lxw_workbook* wb, lxw_worksheet* ws, const CheckFn& report) {
        // A local copy of the first error, so that the loops below stop writing after it while
        // report still passes it up to writeWorkbook.
        lxw_error err = LXW_NO_ERROR;
        const auto check = [&](lxw_error e) {
            report(e);
            if (err == LXW_NO_ERROR) err = e;
        };
        lxw_format* bold = workbook_add_format(wb);
        format_set_bold(bold);
        lxw_format* dateFormat = workbook_add_format(wb);
        format_set_num_format(dateFormat, "yyyy-mm-dd");
        QHash<int, lxw_format*> decimals;
        // One number format per count of decimals, made once and reused: 2 gives "0.00", so
        // "12.50" shows its trailing zero.
        const auto decimalFormat = [&](int d) {
            if (!decimals.contains(d)) {
                lxw_format* f = workbook_add_format(wb);
                const QByteArray pattern = "0." + QByteArray(d, '0');
                format_set_num_format(f, pattern.constData());
                decimals.insert(d, f);
            }
            return decimals.value(d);
        };
        {
            // Columns with no width, or a zero one, keep the sheet's default width.
            for (int c = 0; c < cols; ++c)
                if (const int px = t.widths.value(c); px > 0)
                    check(
                        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheetColumnWidth(px), nullptr));
            // Freezes the title row so it stays visible while scrolling.
            worksheet_freeze_panes(ws, 1, 0);
            for (int c = 0; c < cols && err == LXW_NO_ERROR; ++c)
                check(worksheet_write_string(ws, 0, lxw_col_t(c), t.titles[c].toUtf8().constData(), bold));
            for (int r = 0; r < lines && err == LXW_NO_ERROR; ++r) {
                const bool footer = r >= t.rows.size();
                const lxw_row_t row = lxw_row_t(r + 1);
                for (int c = 0; c < cols && err == LXW_NO_ERROR; ++c) {
                    const QString s = withFooter(t, r, c);
                    // Empty cells are skipped rather than written blank.
                    if (s.isEmpty()) continue;
                    const lxw_col_t col = lxw_col_t(c);
                    if (exportsAsNumber(t, c, s)) {
                        const int dot = s.indexOf(QLatin1Char('.'));
                        // The decimals are counted from the text: "-3.125" has its point at index
                        // 2 and size 6, so d = 3.
                        const int d = dot < 0 ? 0 : int(s.size()) - dot - 1;
                        // Integers take no format, except in the footer, where they are bold.
                        lxw_format* f = d > 0 ? decimalFormat(d) : (footer ? bold : nullptr);
                        check(worksheet_write_number(ws, row, col, s.toDouble(), f));
                        continue;
                    }
                    // Footer cells in date columns always go out as text.
                    if (t.dates.value(c) && !footer) {
                        const QDate day = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
                        // Spreadsheet days start in 1900; earlier dates stay as the grid shows them.
                        if (day.isValid() && day >= QDate(1900, 3, 1)) {
                            lxw_datetime dt{day.year(), day.month(), day.day(), 0, 0, 0.0};
                            check(worksheet_write_datetime(ws, row, col, &dt, dateFormat));
                            continue;
                        }
                    }
                    // Anything that is neither a number nor a convertible date goes out as text,
                    // bold in the footer.
                    check(worksheet_write_string(ws, row, col, s.toUtf8().constData(),
                                                 footer ? bold : nullptr));
                }
            }
        }
    });
}

// Rejects an empty or blank name, a missing parent folder, and a path that is itself a folder,
// before any file is made.
void checkTarget(const QString& path) {
    if (path.trimmed().isEmpty()) throw ExportError(QStringLiteral("没有指定文件名。"));
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists())
        throw ExportError(
            QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(fi.absolutePath())));
    if (fi.isDir())
        throw ExportError(QStringLiteral("“%1”是一个文件夹。").arg(QDir::toNativeSeparators(path)));
}

// Only real numeric values count; a QString of digits, a bool or a null value is written as text.
bool isNumberValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Column letters of a 1-based column number ("A", "J", "AA").
QString columnLetters(int column) {
    // Base-26 without a zero digit: 27 gives (27 − 1) % 26 = 0, so 'A', then c = 26 / 26 = 1,
    // which gives another 'A': "AA"; 26 gives 'Z' and then stops.
    QString s;
    for (int c = column; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// RTF page layout, in twips: A4 with 2 cm margins.
constexpr int kA4Short = 11906;
// The long side of A4 in twips; it is the page width in landscape.
constexpr int kA4Long = 16838;
// 2 cm in twips, on all four sides.
constexpr int kMargin = 1134;
// The space between a cell's border and its text, on each side.
constexpr int kCellGap = 60;
constexpr int kWidestColumnUnits = 40; // a longer text wraps inside its cell

// The width of a text in half-width character units (a Chinese character takes two).
int textUnits(const QString& s) {
    // The widest of the text's lines; measuring stops as soon as the cap is reached, because a
    // longer text cannot widen the column further.
    int best = 0;
    int line = 0;
    for (qsizetype i = 0; i < s.size() && std::max(best, line) < kWidestColumnUnits; ++i) {
        const char32_t u = s.at(i).unicode();
        if (u == '\n') {
            best = std::max(best, line);
            line = 0;
            continue;
        }
        // A surrogate pair is one character: its low half is skipped and the pair counts as two
        // units.
        if (QChar::isHighSurrogate(u)) {
            ++i;
            line += 2;
        } else {
            // Code points from U+1100 upward, which include CJK, count as two units; everything
            // below counts as one.
            line += u >= 0x1100 ? 2 : 1;
        }
    }
    return std::min(std::max(best, line), kWidestColumnUnits);
}

// The RTF page and its columns. Sizes are in twips, and the font size is in half points, as RTF
// writes it.
struct RtfLayout {
    bool landscape = false;
    int fontHalfPoints = 20;
    // Holds one cumulative right edge per column, counted from the left margin and never past the
    // usable width.
    QVector<int> right; // each column's right edge
    int pageWidth = kA4Short;
    int pageHeight = kA4Long;
};

// Sizes the columns from their contents: portrait when the table fits, landscape when it does not,
// then a smaller font, and at last narrower columns whose texts wrap.
RtfLayout rtfLayout(const GridTable& t) {
    // Each column starts at two units, so an empty column still has some width.
    const int cols = int(t.titles.size());
    QVector<int> units(cols, 2);
    const int lines = lineCount(t);
    for (int c = 0; c < cols; ++c) {
        units[c] = std::max(units[c], textUnits(t.titles[c]));
        // Stops scanning the rows once a column reaches the cap.
        for (int r = 0; r < lines && units[c] < kWidestColumnUnits; ++r)
            units[c] = std::max(units[c], textUnits(withFooter(t, r, c)));
    }
    // One half-width character is half the font size: fs20 (10 pt) gives 100 twips.
    const auto widthAt = [&](int fs, int c) { return units[c] * fs * 5 + 2 * kCellGap + 40; };
    const auto totalAt = [&](int fs) {
        int sum = 0;
        for (int c = 0; c < cols; ++c)
            sum += widthAt(fs, c);
        return sum;
    };
    RtfLayout l;
    // The usable widths are 11906 − 2268 = 9638 twips in portrait and 16838 − 2268 = 14570 in
    // landscape.
    const int portrait = kA4Short - 2 * kMargin;
    const int landscape = kA4Long - 2 * kMargin;
    int avail = portrait;
    if (totalAt(l.fontHalfPoints) > portrait) {
        l.landscape = true;
        l.pageWidth = kA4Long;
        l.pageHeight = kA4Short;
        avail = landscape;
        // In landscape the font shrinks in 1-point steps, from 10 pt down to no less than 7 pt,
        // until the table fits.
        while (l.fontHalfPoints > 14 && totalAt(l.fontHalfPoints) > avail)
            l.fontHalfPoints -= 2;
    }
    // The max with 1 keeps the division below safe for a table with no columns.
    const int total = std::max(1, totalAt(l.fontHalfPoints));
    // When even the smallest font does not fit, every column shrinks by the same ratio and long
    // texts wrap.
    const double scale = total > avail ? double(avail) / total : 1.0;
    int edge = 0;
    for (int c = 0; c < cols; ++c) {
        // Each column keeps at least one twip; min below keeps rounding from pushing the last edge
        // past the margin.
        edge += std::max(1, int(widthAt(l.fontHalfPoints, c) * scale));
        l.right << std::min(edge, avail);
    }
    return l;
}

} // namespace

// Writes comma-separated lines ending in CRLF: titles, then rows, then the footer when it has
// cells.
QString csvText(const GridTable& t) {
    QString out;
    const auto line = [&](const QStringList& cells) {
        QStringList q;
        for (int c = 0; c < cells.size(); ++c)
            q << csvField(cells[c], !exportsAsNumber(t, c, cells[c]));
        out += q.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(t.titles);
    for (const QStringList& r : t.rows)
        line(r);
    if (!t.footer.isEmpty()) line(t.footer);
    return out;
}

// Writes tab-separated lines ending in CRLF, in the same order as csvText, with no quoting or
// marking.
QString plainText(const GridTable& t) {
    QString out;
    const auto line = [&](const QStringList& cells) {
        QStringList q;
        for (const QString& c : cells)
            q << textField(c);
        out += q.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    };
    line(t.titles);
    for (const QStringList& r : t.rows)
        line(r);
    if (!t.footer.isEmpty()) line(t.footer);
    return out;
}

// Writes one HTML table: the titles in thead, the rows in tbody and the footer in tfoot.
QString htmlText(const GridTable& t, const QString& title) {
    QString out;
    // Cells of class "t" are text to a spreadsheet program: codes keep their leading zeros and long
    // digit strings, and a text beginning with "=" stays a text. Cells of class "d" are dates shown
    // as the grid shows them.
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           title.toHtmlEscaped() +
           QStringLiteral("</title>\n<style>\n.t { mso-number-format:\"\\@\"; }\n"
                          ".d { mso-number-format:\"yyyy\\-mm\\-dd\"; }\n</style>\n</head>\n<body>\n");
    out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<thead><tr>");
    for (const QString& h : t.titles)
        out += QStringLiteral("<th>") + h.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr></thead>\n<tbody>\n");
    const auto row = [&](const QStringList& cells) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < t.titles.size(); ++c) {
            const QString s = cells.value(c);
            // Numbers are right-aligned with no class, so a spreadsheet reads them as numbers.
            if (exportsAsNumber(t, c, s))
                out += QStringLiteral("<td align=\"right\">");
            else if (t.numeric.value(c) && s.isEmpty())
                out += QStringLiteral("<td align=\"right\">");
            else if (t.dates.value(c) && !looksLikeFormula(s))
                out += QStringLiteral("<td class=\"d\">");
            else
                out += QStringLiteral("<td class=\"t\">");
            out += s.toHtmlEscaped() + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    };
    for (const QStringList& r : t.rows)
        row(r);
    out += QStringLiteral("</tbody>\n");
    if (!t.footer.isEmpty()) {
        out += QStringLiteral("<tfoot>\n");
        row(t.footer);
        out += QStringLiteral("</tfoot>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out;
}

QByteArray rtfText(const GridTable& t) {
    const RtfLayout l = rtfLayout(t);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n";
    const QByteArray w = QByteArray::number(l.pageWidth);
    const QByteArray h = QByteArray::number(l.pageHeight);
    const QByteArray m = QByteArray::number(kMargin);
    // The page size is given both for the document and again for the section, the latter in the
    // \pgwsxn/\pghsxn words.
    out += "\\paperw" + w + "\\paperh" + h + "\\margl" + m + "\\margr" + m + "\\margt" + m + "\\margb" + m;
    if (l.landscape) out += "\\landscape";
    out += "\r\n\\sectd";
    if (l.landscape) out += "\\lndscpsxn";
    out += "\\pgwsxn" + w + "\\pghsxn" + h + "\r\n";
    out += "\\uc1\\f0\\fs" + QByteArray::number(l.fontHalfPoints) + "\r\n";
    const int cols = int(t.titles.size());
    // Each row repeats its cell definitions with borders on all four sides, the right edges coming
    // from the layout.
    const auto row = [&](const QStringList& cells, bool bold, bool header) {
        out += "\\trowd\\trgaph" + QByteArray::number(kCellGap);
        if (header) out += "\\trhdr"; // repeated at the top of every page
        for (int c = 0; c < cols; ++c)
            out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                   QByteArray::number(l.right[c]);
        out += "\r\n";
        for (int c = 0; c < cols; ++c) {
            out += "\\pard\\intbl";
            // Numeric columns are right-aligned, except in the bold title and footer rows, which
            // are left-aligned.
            out += t.numeric.value(c) && !bold ? "\\qr " : "\\ql ";
            if (bold) out += "{\\b ";
            rtfEscape(out, cells.value(c));
            if (bold) out += "}";
            out += "\\cell\r\n";
        }
        out += "\\row\r\n";
    };
    // The title row is bold and marked as the header; the footer is bold only.
    row(t.titles, true, true);
    for (const QStringList& r : t.rows)
        row(r, false, false);
    if (!t.footer.isEmpty()) row(t.footer, true, false);
    out += "\\pard\\par\r\n}\r\n";
    return out;
}

// Writes cells placed at 1-based row and column positions, each with its own bold and frame flags,
// into a single-sheet workbook.
void writeCellSheet(const QString& path, const CellSheet& sheet) {
    checkTarget(path);
    // Row order, then column order, the later of two cells at one place holding.
    std::map<std::pair<int, int>, const SheetCell*> placed;
    // Rejects any position outside 1..1048576 rows and 1..16384 columns, the spreadsheet's bounds,
    // before anything is written.
    for (const SheetCell& c : sheet.cells) {
        if (c.row < 1 || c.column < 1 || c.row > 1048576 || c.column > 16384)
            throw ExportError(
                QStringLiteral("单元格位置超出了电子表格的范围（第%1行第%2列）。").arg(c.row).arg(c.column));
        // The map is ordered by row and then by column, which gives the row order the
        // constant-memory writer needs; a later cell at the same place replaces an earlier one.
        placed[{c.row, c.column}] = &c;
    }
    // Only text values are checked against the cell limit; numbers are written as numbers.
    for (const auto& [at, c] : placed)
        if (!isNumberValue(c->value) && c->value.toString().size() > kMaxCellText)
            throw ExportError(
                QStringLiteral("单元格%1的内容有%2个字符，超过了电子表格一个单元格最多能存放的%3个字符。")
                    .arg(columnLetters(at.second) + QString::number(at.first))
                    .arg(c->value.toString().size())
                    .arg(kMaxCellText));
    writeWorkbook(path, [&](lxw_workbook* wb, lxw_worksheet* ws, const CheckFn& check) {
        // One format per flag combination, indexed as bold = 1 and framed = 2 (3 for both), each
        // made the first time it is needed.
        lxw_format* formats[4] = {nullptr, nullptr, nullptr, nullptr};
        const auto formatOf = [&](const SheetCell& c) -> lxw_format* {
            const int i = (c.bold ? 1 : 0) | (c.framed ? 2 : 0);
            if (i == 0) return nullptr;
            if (!formats[i]) {
                formats[i] = workbook_add_format(wb);
                if (c.bold) format_set_bold(formats[i]);
                if (c.framed) format_set_border(formats[i], LXW_BORDER_THIN);
            }
            return formats[i];
        };
        for (int col = 0; col < sheet.columnWidths.size(); ++col)
            if (const double w = sheet.columnWidths[col]; w > 0)
                check(worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), std::min(w, 255.0), nullptr));
        for (const auto& [at, c] : placed) {
            // Positions are 1-based here, while the writer counts from 0.
            const lxw_row_t row = lxw_row_t(at.first - 1);
            const lxw_col_t col = lxw_col_t(at.second - 1);
            lxw_format* f = formatOf(*c);
            if (isNumberValue(c->value)) {
                check(worksheet_write_number(ws, row, col, c->value.toDouble(), f));
            } else if (const QString s = c->value.toString(); !s.isEmpty()) {
                check(worksheet_write_string(ws, row, col, s.toUtf8().constData(), f));
            } else if (f) {
                check(worksheet_write_blank(ws, row, col, f));
            }
        }
    });
}

// Every kind checks the target first; CSV, HTML and plain text are written as UTF-8, and RTF as
// the bytes rtfText builds.
void writeGridTable(ExportKind kind, const QString& path, const GridTable& table, const QString& title) {
    checkTarget(path);
    switch (kind) {
    case ExportKind::Excel:
        writeXlsx(path, table);
        return;
    case ExportKind::Csv:
        // The byte-order mark tells spreadsheet programs the file is UTF-8.
        writeTextFile(path, "\xEF\xBB\xBF" + csvText(table).toUtf8());
        return;
    case ExportKind::Html:
        writeTextFile(path, htmlText(table, title).toUtf8());
        return;
    case ExportKind::Rtf:
        writeTextFile(path, rtfText(table));
        return;
    case ExportKind::Text:
        writeTextFile(path, plainText(table).toUtf8());
        return;
    }
}

} // namespace tavu
