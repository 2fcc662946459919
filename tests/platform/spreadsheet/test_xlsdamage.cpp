// Damaged .xls files: one byte changed at chosen places of a sound workbook. Whatever the damage, the
// reader never brings the program down and never hands back part of a sheet: it refuses the file
// with a message, or reads every cell the sound file has.

#include "platform/spreadsheet/firstsheet.h"
#include "platform/spreadsheet/xlsreader.h"
#include "tests/support/sheetfiles.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace tavu;
using test::XCell;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

quint16 le16(const QByteArray& b, qint64 at) {
    return static_cast<quint16>(static_cast<uchar>(b[at]) | (static_cast<uchar>(b[at + 1]) << 8));
}

void set16(QByteArray& b, qint64 at, quint16 v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
void set32(QByteArray& b, qint64 at, quint32 v) {
    set16(b, at, static_cast<quint16>(v & 0xFFFF));
    set16(b, at + 2, static_cast<quint16>(v >> 16));
}

// A record of the workbook stream, by its offset in the file.
struct Rec {
    quint16 id;
    qint64 at; // the record's header in the file
    quint16 length;
};

// The test writer puts the workbook stream right after the compound file's 512-byte header, and so
// does gnumeric, in one run of sectors.
constexpr qint64 kStream = 512;

QVector<Rec> records(const QByteArray& file) {
    QVector<Rec> out;
    for (qint64 pos = kStream; pos + 4 <= file.size();) {
        const Rec r{le16(file, pos), pos, le16(file, pos + 2)};
        if (r.id == 0 && r.length == 0) break; // the padding after the last record
        out << r;
        pos += 4 + r.length;
    }
    return out;
}

// A file written by the test writer without the records of these kinds: the workbook stream keeps
// its length, what is taken out is made up with padding.
QByteArray without(const QByteArray& sound, std::initializer_list<quint16> kinds) {
    QByteArray b = sound.left(kStream);
    qint64 end = kStream;
    for (const Rec& r : records(sound)) {
        end = r.at + 4 + r.length;
        if (std::find(kinds.begin(), kinds.end(), r.id) == kinds.end())
            b.append(sound.mid(r.at, 4 + r.length));
    }
    b.append(QByteArray(end - b.size(), '\0'));
    b.append(sound.mid(end));
    return b;
}

// The positions of the cells holding a value.
QSet<QPair<int, int>> shape(const sheet::Sheet& s) {
    QSet<QPair<int, int>> out;
    for (int r = 1; r <= s.rowCount(); ++r)
        for (const auto& [c, text] : s.rowCells(r))
            out.insert({r, c});
    return out;
}

// A sound workbook: 600 students with long names, so that the shared strings run over into
// CONTINUE records, numbers and a date column.
test::XRows soundRows() {
    test::XRows rows{{XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名")),
                      XCell::t(QStringLiteral("成绩")), XCell::t(QStringLiteral("出生日期"))}};
    for (int i = 1; i <= 600; ++i)
        rows.append({XCell::t(QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'))),
                     XCell::t(QStringLiteral("学生姓名第%1号同学").arg(i)), XCell::n(60 + i % 40 + 0.5),
                     XCell::date(38000 + i)});
    return rows;
}

class XlsDamage : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("sound.xls"));
        ASSERT_TRUE(test::writeXls(path, soundRows()));
        sound = readAll(path);
        const sheet::ReadResult r = sheet::readFirstSheet(path);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        soundShape = shape(*r.sheet);
        ASSERT_EQ(soundShape.size(), 601 * 4);
        recs = records(sound);
    }
    // Reads a copy of the sound file with one byte set.
    sheet::ReadResult readWith(qint64 offset, char value) {
        QByteArray bytes = sound;
        bytes[offset] = value;
        const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
        writeAll(damaged, bytes);
        return sheet::readFirstSheet(damaged);
    }
    const Rec& first(quint16 id, int skip = 0) {
        for (const Rec& r : recs)
            if (r.id == id && skip-- == 0) return r;
        ADD_FAILURE() << "no record " << id;
        return recs.first();
    }

    QTemporaryDir dir;
    QString path;
    QByteArray sound;
    QSet<QPair<int, int>> soundShape;
    QVector<Rec> recs;
};

} // namespace

TEST_F(XlsDamage, BrokenRecordsAreRefusedWithAMessage) {
    const Rec& sst = first(0x00FC);
    const Rec& cont = first(0x003C);
    const Rec& dims = first(0x0200);
    const Rec& label = first(0x00FD, 10);
    const Rec& number = first(0x0203, 10);
    const Rec& row = first(0x0208, 40);
    const Rec& last = recs[recs.size() - 3]; // the last row's last cell (then DBCELL and EOF)
    ASSERT_EQ(last.id, 0x0203);
    ASSERT_GT(sst.length, 8000); // the table runs over into CONTINUE records
    const qint64 firstString = sst.at + 4 + 8;
    const struct {
        const char* name;
        qint64 offset;
        char value;
    } cases[] = {
        {"a string's option byte says rich text", firstString + 2, '\x09'},
        {"a string's option byte says phonetic data", firstString + 2, '\x05'},
        {"a string's option byte says narrow characters", firstString + 2, '\x00'},
        {"a string's option byte with reserved bits", firstString + 2, '\xF1'},
        {"a string's length", firstString + 1, '\x7F'},
        {"the number of strings", sst.at + 4 + 4, '\x7F'},
        {"a CONTINUE record's kind", cont.at, '\x3D'},
        {"a CONTINUE record's length", cont.at + 3, '\x7F'},
        {"a CONTINUE record's length, a little short", cont.at + 2,
         static_cast<char>(static_cast<uchar>(sound[cont.at + 2]) - 2)},
        {"the option byte of the first string in a CONTINUE record", cont.at + 4 + 2, '\x08'},
        {"the sheet ends before the last rows", dims.at + 4 + 4, '\x10'},
        {"the sheet's columns end before the last column", dims.at + 4 + 10, '\x02'},
        {"a shared string's number", label.at + 4 + 9, '\x40'},
        {"a cell record's length", number.at + 2, '\x30'},
        {"a cell's row beyond the sheet", number.at + 4 + 1, '\x7F'},
        {"a cell moved onto another", number.at + 4, static_cast<char>(sound[number.at + 4] - 1)},
        {"a cell record swallowing the next 32 rows", number.at + 3, '\x08'},
        // One row record running 14 bytes into the next: the rest of the sheet is read out of step.
        {"a row record's length, 0x10 to 0x1E", row.at + 2, '\x1E'},
        {"a row record's last column", row.at + 4 + 4, '\x02'},
        {"a row record of another row", row.at + 4, static_cast<char>(sound[row.at + 4] + 1)},
        {"a cell record turned into a record of another kind", number.at + 1, '\x00'},
        {"the sheet's last cell turned into a record of another kind", last.at + 1, '\x00'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sheet::ReadResult r = readWith(c.offset, c.value);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("文件已损坏或不是 Excel 电子表格")))
            << r.error.toStdString();
    }
}

TEST_F(XlsDamage, AnyByteOfTheSharedStringsIsReadWholeOrRefused) {
    // Bytes spread over the shared strings and their CONTINUE records, read by the reader's own
    // work in this process: a crash here is a check that let a damaged table through.
    const Rec& sst = first(0x00FC);
    qint64 end = sst.at + 4 + sst.length;
    for (const Rec& r : recs)
        if (r.id == 0x003C && r.at == end) end = r.at + 4 + r.length;
    ASSERT_GT(end, sst.at + 4 + sst.length);
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    int refused = 0;
    int read = 0;
    for (qint64 at = sst.at; at < end; at += 37) {
        for (const char value : {'\x00', '\xFF', static_cast<char>(sound[at] ^ 0x08)}) {
            if (value == sound[at]) continue;
            SCOPED_TRACE(at);
            QByteArray bytes = sound;
            bytes[at] = value;
            writeAll(damaged, bytes);
            const sheet::ReadResult r = sheet::readXlsHere(damaged, {});
            if (!r.ok()) {
                ++refused;
                EXPECT_FALSE(r.error.isEmpty());
            } else {
                ++read;
                EXPECT_EQ(shape(*r.sheet), soundShape); // a text may differ, never the cells read
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

// Each byte from `from` to `to` of a sound file set to other values one at a time, the file read by
// the reader's own work in this process: how many files were refused, how many read as the sound
// file reads, and the files read otherwise.
struct Sweep {
    int refused = 0, read = 0;
    QStringList partial; // "offset=value (cells)"
};

Sweep sweepBytes(const QByteArray& sound, qint64 from, qint64 to, const QSet<QPair<int, int>>& soundShape,
                 bool wholeRowsMayMove, const QSet<qint64>& unknowable = {}) {
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    Sweep out;
    for (qint64 at = from; at < to; ++at) {
        if (unknowable.contains(at)) continue;
        const char was = sound[at];
        for (const char value : {static_cast<char>(was ^ 0x01), static_cast<char>(was ^ 0x0E),
                                 static_cast<char>(was ^ 0x80), '\x00', '\xFF'}) {
            if (value == was) continue;
            QByteArray bytes = sound;
            bytes[at] = value;
            writeAll(damaged, bytes);
            const sheet::ReadResult r = sheet::readXlsHere(damaged, {});
            if (!r.ok()) {
                ++out.refused;
                EXPECT_TRUE(r.error.startsWith(QStringLiteral("文件已损坏或不是 Excel 电子表格")))
                    << r.error.toStdString();
                continue;
            }
            const QSet<QPair<int, int>> cells = shape(*r.sheet);
            // Where a ROW record gives the sheet's whole width, a cell moved into an empty place of
            // its row (a damaged column) leaves nothing to tell it by: it still may not be lost.
            if (cells == soundShape || (wholeRowsMayMove && cells.size() == soundShape.size())) {
                ++out.read;
                continue;
            }
            out.partial << QStringLiteral("0x%1=0x%2 (%3 cells)")
                               .arg(at, 0, 16)
                               .arg(static_cast<uchar>(value), 2, 16, QLatin1Char('0'))
                               .arg(cells.size());
        }
    }
    return out;
}

// Every byte of a small workbook's cell area (its row records, cells and block ends) set to other
// values one at a time: each file is read whole, every cell of the sound file in its place, or
// refused; never part of it. Once a plain workbook, once with the shapes spreadsheet programs give:
// numbers as RK records, formulas whose stored result is a text of one byte a character, formatted
// empty cells, rows ending early and an empty row.
TEST(XlsDamageSweep, EveryByteOfTheCellAreaReadsWholeOrIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.xls"));
    test::XRows plain{{XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名")),
                       XCell::t(QStringLiteral("成绩")), XCell::t(QStringLiteral("入学日期"))}};
    for (int i = 1; i <= 40; ++i)
        plain.append({XCell::t(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))),
                      XCell::t(QStringLiteral("学生%1").arg(i)), XCell::n(50 + i), XCell::date(44000 + i)});
    test::XRows real{{XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("成绩")),
                      XCell::t(QStringLiteral("入学日期")), XCell::t(QStringLiteral("备注"))}};
    int realCells = 4;
    for (int i = 1; i <= 14; ++i) {
        if (i == 7) {
            real.append(QVector<XCell>());
            continue;
        }
        QVector<XCell> row{XCell::n(2024000 + i, QStringLiteral("0")), XCell::n(i % 2 ? 60 + i : 60.25 + i),
                           XCell::date(44000 + i)};
        realCells += 3;
        if (i % 3 == 0) {
            row << XCell::formulaText(QStringLiteral("\"night\""), QStringLiteral("night"));
            ++realCells;
        } else if (i % 3 == 1) {
            row << XCell::blank();
        }
        real.append(row);
    }
    test::XlsShape realShape;
    realShape.rkNumbers = true;
    const struct {
        const char* name;
        const test::XRows& rows;
        test::XlsShape shape;
        int cells;
    } books[] = {{"plain", plain, {}, 41 * 4}, {"real shapes", real, realShape, realCells}};
    for (const auto& book : books) {
        SCOPED_TRACE(book.name);
        ASSERT_TRUE(test::writeXls(path, book.rows, book.shape));
        const QByteArray sound = readAll(path);
        const sheet::ReadResult whole = sheet::readXlsHere(path, {});
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        const QSet<QPair<int, int>> soundShape = shape(*whole.sheet);
        ASSERT_EQ(soundShape.size(), book.cells);
        qint64 from = -1, to = -1;
        for (const Rec& r : records(sound)) {
            if (r.id == 0x0208 && from < 0) from = r.at;
            if (r.id == 0x00D7) to = r.at + 4 + r.length;
        }
        ASSERT_GT(from, 0);
        ASSERT_GT(to, from);
        const Sweep s = sweepBytes(sound, from, to, soundShape, false);
        EXPECT_TRUE(s.partial.isEmpty())
            << s.partial.size()
            << " files read in part: " << s.partial.mid(0, 20).join(QStringLiteral(", ")).toStdString();
        EXPECT_GT(s.refused, 0);
        EXPECT_GT(s.read, 0);
    }
}

// The same for every byte of the sheet of files a spreadsheet program wrote (gnumeric, BIFF8 and
// BIFF7), from the sheet's start to its last row block: refused, or every cell read.
TEST(XlsDamageSweep, SpreadsheetProgramsFilesLoseNoCell) {
    for (const char* name : {"gnumeric-formats.xls", "gnumeric-formats-biff7.xls"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral(TAVU_SHEET_DATA_DIR "/") + QLatin1String(name);
        const QByteArray sound = readAll(path);
        const sheet::ReadResult whole = sheet::readXlsHere(path, {});
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        // The sheet's records: from its BOF record (the second one) to its last block end.
        qint64 from = -1, to = -1;
        int bofs = 0;
        for (const Rec& r : records(sound)) {
            if (r.id == 0x0809 && ++bofs == 2) from = r.at;
            if (r.id == 0x00D7) to = r.at + 4 + r.length;
        }
        ASSERT_GT(from, 0);
        ASSERT_GT(to, from);
        // A logical FALSE whose record's kind turns into a text cell's (BOOLERR 0x0205 into LABEL
        // 0x0204) is a sound text cell without a text: nothing tells it from one.
        QSet<qint64> unknowable;
        for (const Rec& r : records(sound))
            if (r.id == 0x0205 && sound[r.at + 4 + 6] == 0 && sound[r.at + 4 + 7] == 0) unknowable << r.at;
        const Sweep s = sweepBytes(sound, from, to, shape(*whole.sheet), true, unknowable);
        EXPECT_TRUE(s.partial.isEmpty())
            << s.partial.size()
            << " files read in part: " << s.partial.mid(0, 20).join(QStringLiteral(", ")).toStdString();
        EXPECT_GT(s.refused, 0);
        EXPECT_GT(s.read, 0);
    }
}

// What other writers leave out or write otherwise is still read whole: row records that give no
// columns, and a sheet without row records, blocks or index.
TEST(XlsDamageSweep, OtherWritersLayoutsAreRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    test::XRows rows{{XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名"))}};
    for (int i = 1; i <= 70; ++i)
        rows.append({XCell::t(QStringLiteral("S%1").arg(i)), XCell::t(QStringLiteral("学生%1").arg(i))});
    ASSERT_TRUE(test::writeXls(path, rows));
    const QByteArray sound = readAll(path);
    const QVector<Rec> recs = records(sound);
    const struct {
        const char* name;
        std::function<QByteArray()> make;
    } cases[] = {
        {"row records without columns",
         [&] {
             QByteArray b = sound;
             for (const Rec& r : recs)
                 if (r.id == 0x0208) std::memset(b.data() + r.at + 4 + 2, 0, 4);
             return b;
         }},
        {"no row records, blocks or index",
         [&] {
             return without(sound, {0x0208, 0x00D7, 0x020B});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString other = dir.filePath(QStringLiteral("other.xls"));
        writeAll(other, c.make());
        const sheet::ReadResult r = sheet::readFirstSheet(other);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.sheet->rowCount(), 71);
        EXPECT_EQ(r.sheet->cell(71, 2), QStringLiteral("学生70"));
    }

    // Without blocks or index, the ROW records giving the sheet's whole width: a last row shorter than
    // the sheet is whole.
    rows.last() << XCell::t(QStringLiteral("备注"));
    rows.append({XCell::t(QStringLiteral("S71"))});
    test::XlsShape whole;
    whole.wholeSheetRows = true;
    ASSERT_TRUE(test::writeXls(path, rows, whole));
    writeAll(path, without(readAll(path), {0x00D7, 0x020B}));
    const sheet::ReadResult r = sheet::readFirstSheet(path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.sheet->rowCount(), 72);
    EXPECT_EQ(r.sheet->cell(71, 3), QStringLiteral("备注"));
    EXPECT_EQ(r.sheet->cell(72, 1), QStringLiteral("S71"));
}

namespace {

QString dataFile(const char* name) {
    return QStringLiteral(TAVU_SHEET_DATA_DIR "/") + QLatin1String(name);
}

// The records of a file's first sheet (the second BOF to its EOF).
QVector<Rec> firstSheetRecords(const QByteArray& file) {
    QVector<Rec> out;
    int bofs = 0;
    for (const Rec& r : records(file)) {
        if (r.id == 0x0809) ++bofs;
        if (bofs == 2) out << r;
        if (bofs == 2 && r.id == 0x000A) break;
    }
    return out;
}

bool isCell(quint16 id) {
    return id == 0x0203 || id == 0x027E || id == 0x00FD || id == 0x0204 || id == 0x0205 || id == 0x0006 ||
           id == 0x0201 || id == 0x00BD || id == 0x00BE;
}

} // namespace

// A workbook keeps its first sheet by the first entry of its list of sheets (BOUNDSHEET) and by that
// sheet's start (its BOF record, as long as the workbook's own). Either damaged, the file is refused,
// never read from the sheet after it (a school's class 2 taken for class 1): every value of each byte
// of the entry's kind and of the BOF's length, in workbooks of every writer.
TEST(XlsSheetList, TheFirstSheetIsNeverTakenFromAnother) {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.xls"));
    ASSERT_TRUE(test::writeXls(own, soundRows().mid(0, 40)));
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    for (const QString& path :
         {dataFile("xlwt-2-text.xls"), dataFile("xlwt-40-numbers.xls"), dataFile("gnumeric-formats.xls"),
          dataFile("gnumeric-formats-biff7.xls"), own}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray sound = readAll(path);
        ASSERT_TRUE(sheet::readXlsHere(path, {}).ok());
        const QVector<Rec> recs = records(sound);
        const auto entry =
            std::find_if(recs.begin(), recs.end(), [](const Rec& r) { return r.id == 0x0085; });
        const QVector<Rec> sheetRecs = firstSheetRecords(sound);
        ASSERT_NE(entry, recs.end());
        ASSERT_FALSE(sheetRecs.isEmpty());
        int refused = 0;
        for (const qint64 at :
             {entry->at, entry->at + 1, sheetRecs.first().at + 2, sheetRecs.first().at + 3}) {
            for (int value = 0; value < 256; ++value) {
                if (char(value) == sound[at]) continue;
                QByteArray bytes = sound;
                bytes[at] = char(value);
                writeAll(damaged, bytes);
                const sheet::ReadResult r = sheet::readXlsHere(damaged, {});
                EXPECT_FALSE(r.ok()) << "byte " << at << " made " << value << ": "
                                     << (r.ok() ? r.sheet->cell(1, 1).toStdString() : "");
                refused += !r.ok();
            }
        }
        EXPECT_EQ(refused, 4 * 255);
    }
    // Through the helper program too: the entry's kind lost, and the BOF's length running into the
    // sixth of 40 sheets.
    const QByteArray sound = readAll(dataFile("xlwt-40-numbers.xls"));
    const QVector<Rec> recs = records(sound);
    const qint64 entry =
        std::find_if(recs.begin(), recs.end(), [](const Rec& r) { return r.id == 0x0085; })->at;
    const qint64 bof = firstSheetRecords(sound).first().at;
    for (const auto& [at, value] : {std::pair<qint64, char>{entry, '\x00'}, {bof + 3, '\x0E'}}) {
        QByteArray bytes = sound;
        bytes[at] = value;
        writeAll(damaged, bytes);
        const sheet::ReadResult r = sheet::readFirstSheet(damaged);
        EXPECT_FALSE(r.ok()) << at;
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("文件已损坏或不是 Excel 电子表格")))
            << r.error.toStdString();
    }
}

// The records of a sheet before its cells, its settings, as xlwt writes them in workbooks of 2 and 40
// sheets: the length of any of them damaged to any value runs the walk out of step, and the file is
// refused or read whole; never read as an empty sheet, a sheet without its first rows, or the cells
// of a later sheet. (Where the format fixes a record's length, or its content fills it, nothing else
// tells a length that runs over whole records: the records after it stay in step.)
TEST(XlsDamageSweep, ASettingsRecordsLengthNeverHasAnotherPartRead) {
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    for (const char* name : {"xlwt-2-text.xls", "xlwt-40-numbers.xls"}) {
        SCOPED_TRACE(name);
        const QByteArray sound = readAll(dataFile(name));
        const sheet::ReadResult whole = sheet::readXlsHere(dataFile(name), {});
        ASSERT_TRUE(whole.ok());
        const QSet<QPair<int, int>> soundShape = shape(*whole.sheet);
        int refused = 0;
        for (const Rec& r : firstSheetRecords(sound)) {
            if (r.id == 0x0208) break; // the cells begin
            if (r.id == 0x0809) continue;
            for (const qint64 at : {r.at + 2, r.at + 3}) {
                for (int value = 0; value < 256; ++value) {
                    if (char(value) == sound[at]) continue;
                    QByteArray bytes = sound;
                    bytes[at] = char(value);
                    writeAll(damaged, bytes);
                    const sheet::ReadResult read = sheet::readXlsHere(damaged, {});
                    refused += !read.ok();
                    if (read.ok()) {
                        EXPECT_EQ(shape(*read.sheet), soundShape) << "byte " << at << " made " << value;
                    }
                }
            }
        }
        EXPECT_GT(refused, 0);
    }
}

// A sheet without row blocks (xlwt writes none) ends at its last cell. That cell's kind damaged (to
// 0x0000, or any one byte of it to any value) is refused, as the same damage between cells is, or
// the sheet is read whole: a value is never dropped. The same for the cell before it, for the last
// cells of gnumeric's sheets in row blocks, and (0x0000) of a sheet of nothing but its cells.
TEST(XlsDamageSweep, TheLastCellOfASheetIsNeverDropped) {
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    // A sheet of nothing but its cells, without row records, blocks or index.
    const QString bare = dir.filePath(QStringLiteral("bare.xls"));
    ASSERT_TRUE(test::writeXls(bare, soundRows().mid(0, 30)));
    writeAll(bare, without(readAll(bare), {0x0208, 0x00D7, 0x020B}));
    for (const QString& path :
         {dataFile("xlwt-2-text.xls"), dataFile("xlwt-40-empty.xls"), dataFile("gnumeric-formats.xls"),
          dataFile("gnumeric-formats-biff7.xls"), bare}) {
        SCOPED_TRACE(path.toStdString());
        // Without row records nothing tells the last cell from a record of a kind the reader does not
        // know: only the kind no record has.
        const bool sweep = path != bare;
        const QByteArray sound = readAll(path);
        const sheet::ReadResult whole = sheet::readXlsHere(path, {});
        ASSERT_TRUE(whole.ok());
        const QSet<QPair<int, int>> soundShape = shape(*whole.sheet);
        QVector<Rec> cells;
        for (const Rec& r : firstSheetRecords(sound))
            if (isCell(r.id)) cells << r;
        ASSERT_GE(cells.size(), 2);
        for (const Rec& cell : {cells.last(), cells[cells.size() - 2]}) {
            QByteArray bytes = sound;
            set16(bytes, cell.at, 0x0000);
            writeAll(damaged, bytes);
            const sheet::ReadResult r = sheet::readXlsHere(damaged, {});
            EXPECT_FALSE(r.ok()) << "the cell at " << cell.at << " made 0x0000";
            for (const qint64 at : {cell.at, cell.at + 1}) {
                if (!sweep) break;
                for (int value = 0; value < 256; ++value) {
                    if (char(value) == sound[at]) continue;
                    bytes = sound;
                    bytes[at] = char(value);
                    writeAll(damaged, bytes);
                    const sheet::ReadResult one = sheet::readXlsHere(damaged, {});
                    EXPECT_TRUE(!one.ok() || shape(*one.sheet) == soundShape)
                        << "byte " << at << " made " << value << ": " << shape(*one.sheet).size() << " cells";
                }
            }
        }
    }
}

namespace {

// A workbook of two row blocks with what each check of the reader looks at: shared strings, number
// formats, runs of numbers (MULRK) and of formatted empty cells (MULBLANK), formulas with a text
// result, rows with a gap, and a second block whose first row holds only formatted empty cells.
test::XRows checkedRows() {
    test::XRows rows{{XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("科系代码")),
                      XCell::t(QStringLiteral("班级代码")), XCell::t(QStringLiteral("备注")),
                      XCell::t(QStringLiteral("成绩"))}};
    for (int i = 1; i <= 40; ++i) {
        if (i == 32) {
            rows.append({XCell{}, XCell::blank(), XCell::blank()});
            continue;
        }
        XCell remark = i % 4 == 0
                           ? XCell::formulaText(QStringLiteral("\"走\"&\"读\""), QStringLiteral("走读"))
                       : i % 4 == 1 ? XCell{}
                                    : XCell::t(QStringLiteral("备注%1").arg(i));
        rows.append({XCell::t(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))),
                     XCell::n(i % 3 ? 1 : 2, QStringLiteral("000")), XCell::n(101, QStringLiteral("0000")),
                     remark, XCell::n(60.125 + i)});
    }
    return rows;
}

} // namespace

// Each check of the .xls reader has a damage of its own that it alone refuses, so that a slip in
// one check shows even where another would refuse the file too: the check's own reason is asserted.
TEST(XlsChecks, EachCheckRefusesItsOwnDamage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    test::XlsShape shape;
    shape.rkNumbers = true;
    ASSERT_TRUE(test::writeXls(path, checkedRows(), shape));
    const QByteArray sound = readAll(path);
    const sheet::ReadResult whole = sheet::readXlsHere(path, {});
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    ASSERT_EQ(whole.sheet->cell(3, 2), QStringLiteral("001"));
    ASSERT_EQ(whole.sheet->cell(5, 4), QStringLiteral("走读"));
    const QVector<Rec> recs = records(sound);
    const auto nth = [&](quint16 id, int skip = 0) -> Rec {
        for (const Rec& r : recs)
            if (r.id == id && skip-- == 0) return r;
        ADD_FAILURE() << "no record " << id;
        return recs.first();
    };
    const auto after = [&](const Rec& r) {
        for (qsizetype i = 0; i + 1 < recs.size(); ++i)
            if (recs[i].at == r.at) return recs[i + 1];
        return r;
    };
    // The records the cases damage.
    const Rec font = nth(0x0031), codePage = nth(0x0042), format = nth(0x041E), xf = nth(0x00E0);
    const Rec sst = nth(0x00FC), boundSheet = nth(0x0085), dims = nth(0x0200);
    const Rec sheetBof = nth(0x0809, 1), sheetEof = recs.last();
    const Rec row0 = nth(0x0208), row1 = nth(0x0208, 1), row3 = nth(0x0208, 3);
    const Rec firstDbCell = nth(0x00D7), lastDbCell = nth(0x00D7, 1);
    const Rec mulrk = nth(0x00BD), formula = nth(0x0006), string = after(formula), label = nth(0x00FD, 7);
    ASSERT_EQ(sheetEof.id, 0x000A);
    ASSERT_EQ(string.id, 0x0207);
    // The last cell before the last block's end, and the row with a gap (row 2: S001 has no remark).
    const Rec lastCell = [&] {
        for (qsizetype i = 1; i < recs.size(); ++i)
            if (recs[i].at == lastDbCell.at) return recs[i - 1];
        return recs.first();
    }();
    ASSERT_EQ(lastCell.id, 0x0203);
    const Rec gapRowFirst = nth(0x00FD, 5 + 0); // "S001", after the five titles
    ASSERT_EQ(le16(sound, gapRowFirst.at + 4), 1);
    const Rec number = nth(0x0203, 3);

    const struct {
        const char* check;
        std::function<void(QByteArray&)> damage;
        const char* says;
        sheet::Limits limits = {};
    } cases[] = {
        {"the workbook stream",
         [&](QByteArray& b) {
             b.replace(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16),
                       QByteArray("W\0o\0r\0k\0b\0o\0o\0x\0", 16));
         },
         "找不到工作簿数据"},
        {"a record's length beyond the stream", [&](QByteArray& b) { set16(b, font.at + 2, 0xFFFF); },
         "超出了文件"},
        {"no end record", [&](QByteArray& b) { set16(b, sheetEof.at, 0x0000); }, "缺少结束记录"},
        {"the workbook's BOF", [&](QByteArray& b) { set16(b, recs.first().at + 4 + 2, 0x0006); },
         "工作簿的开始记录无效"},
        {"a password", [&](QByteArray& b) { set16(b, codePage.at, 0x002F); }, "工作簿设有密码"},
        {"the sheet list", [&](QByteArray& b) { set16(b, boundSheet.at + 2, 4); }, "工作表目录记录无效"},
        {"a number format", [&](QByteArray& b) { set16(b, format.at + 4 + 2, 0x00FF); }, "数字格式记录无效"},
        {"a cell format", [&](QByteArray& b) { set16(b, xf.at + 2, 2); }, "单元格格式记录无效"},
        {"the shared strings' counts",
         [&](QByteArray& b) {
             // the table ends after its first count; the rest of its record becomes a record of its own
             set16(b, sst.at + 2, 4);
             set16(b, sst.at + 8, 0x00EF);
             set16(b, sst.at + 10, static_cast<quint16>(sst.length - 8));
         },
         "共享字符串表不完整"},
        {"a shared string", [&](QByteArray& b) { b[sst.at + 4 + 8 + 2] = '\xF1'; }, "第 1 个字符串无效"},
        {"the number of shared strings",
         [&](QByteArray& b) { set32(b, sst.at + 4 + 4, le16(sound, sst.at + 8) - 1); },
         "长度与其中的字符串对不上"},
        {"too many shared strings", [](QByteArray&) {}, "共享字符串超过 2 个",
         [] {
             sheet::Limits l;
             l.maxSharedStrings = 2;
             return l;
         }()},
        {"the first sheet's place", [&](QByteArray& b) { set32(b, boundSheet.at + 4, 0x7FFFFFF0); },
         "找不到第一个工作表"},
        {"the first sheet's BOF", [&](QByteArray& b) { set16(b, sheetBof.at + 4 + 2, 0x0020); },
         "第一个工作表的开始记录无效"},
        {"a ROW record's length", [&](QByteArray& b) { set16(b, row1.at + 2, 18); }, "行记录的长度 18 无效"},
        {"a second ROW record of a row",
         [&](QByteArray& b) { set16(b, row1.at + 4, le16(sound, row0.at + 4)); }, "第 1 行有不止一个行记录"},
        {"the DIMENSIONS record's length",
         [&](QByteArray& b) {
             // it runs over the whole cell table: the sheet would read as empty
             set16(b, dims.at + 2,
                   static_cast<quint16>(dims.length + (lastDbCell.at + 4 + lastDbCell.length) -
                                        (dims.at + 4 + dims.length)));
         },
         "工作表的大小记录的长度"},
        {"the DIMENSIONS record's length, one byte of it", [&](QByteArray& b) { b[dims.at + 3] = '\x01'; },
         "工作表的大小记录的长度 270 无效"},
        {"the DIMENSIONS record's columns", [&](QByteArray& b) { b[dims.at + 4 + 11] = '\x01'; },
         "工作表的大小记录无效（"},
        {"too many rows", [](QByteArray&) {}, "超过 10 行",
         [] {
             sheet::Limits l;
             l.maxRows = 10;
             return l;
         }()},
        {"a formula's text", [&](QByteArray& b) { set16(b, string.at + 4, le16(sound, string.at + 4) - 1); },
         "的公式结果记录无效"},
        {"a cell record's length", [&](QByteArray& b) { set16(b, number.at + 2, 15); },
         "的单元格记录长度 15 无效"},
        {"a formula's tokens beyond its record",
         [&](QByteArray& b) { set16(b, formula.at + 4 + 20, le16(sound, formula.at + 4 + 20) + 1); },
         "的单元格记录长度"},
        {"a formula record running over its text",
         [&](QByteArray& b) { set16(b, formula.at + 2, formula.length + 4 + string.length); },
         "的单元格记录长度"},
        {"a run of numbers",
         [&](QByteArray& b) {
             set16(b, mulrk.at + 4 + mulrk.length - 2, le16(sound, mulrk.at + 4 + mulrk.length - 2) + 1);
         },
         "的多单元格记录无效"},
        {"a cell beyond the DIMENSIONS record",
         [&](QByteArray& b) { set16(b, dims.at + 4 + 4, le16(sound, dims.at + 8) - 1); },
         "在工作表的大小记录之外"},
        {"no DIMENSIONS record", [&](QByteArray& b) { set16(b, dims.at, 0x02F0); }, "工作表中缺少大小记录"},
        {"two records of one cell",
         [&](QByteArray& b) { set16(b, label.at + 4 + 2, le16(sound, label.at + 4 + 2) - 1); },
         "有不止一个单元格记录"},
        {"a shared string's number", [&](QByteArray& b) { set32(b, label.at + 4 + 6, 0x4000); },
         "超出了共享字符串表"},
        {"a formula result's kind", [&](QByteArray& b) { b[formula.at + 4 + 6] = '\x05'; },
         "的公式结果类型 5 无效"},
        {"a record running over a block's end",
         [&](QByteArray& b) {
             set16(b, lastCell.at,
                   0x003C); // a CONTINUE record where the last cell was, to the end of the block
             set16(b, lastCell.at + 2, lastCell.length + 4 + lastDbCell.length);
         },
         "记录之间对不上"},
        {"a block end running over the next block's first row",
         [&](QByteArray& b) { set16(b, firstDbCell.at + 2, firstDbCell.length + 20); }, "记录之间对不上"},
        {"a cell out of its row's order", [&](QByteArray& b) { set16(b, gapRowFirst.at + 4 + 2, 3); },
         "不在它的行块中应在的位置"},
        {"a row with values but no ROW record", [&](QByteArray& b) { b[row3.at + 4 + 1] = '\x01'; },
         "第 4 行的单元格有数据，却没有行记录"},
        {"a cell beyond its ROW record's columns", [&](QByteArray& b) { set16(b, row1.at + 4 + 4, 2); },
         "超出了行记录所写的第 1–2 列"},
        {"a cell before its ROW record's columns", [&](QByteArray& b) { set16(b, row1.at + 4 + 2, 1); },
         "超出了行记录所写的第 2–5 列"},
        {"another kind of record among the cells", [&](QByteArray& b) { b[number.at + 1] = '\x00'; },
         "单元格记录之间有一个类型为 0x0003 的记录"},
    };
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        QByteArray bytes = sound;
        c.damage(bytes);
        writeAll(damaged, bytes);
        const sheet::ReadResult r = sheet::readXlsHere(damaged, c.limits);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
    }

    // A text cell of BIFF7 (one byte a character in the workbook's code page) fills its record.
    const QString biff7 = QStringLiteral(TAVU_SHEET_DATA_DIR "/gnumeric-remarks-biff7.xls");
    QByteArray old = readAll(biff7);
    const Rec text = [&] {
        for (const Rec& r : records(old))
            if (r.id == 0x0204) return r;
        return Rec{};
    }();
    ASSERT_EQ(text.id, 0x0204);
    set16(old, text.at + 4 + 6, le16(old, text.at + 4 + 6) - 1);
    writeAll(damaged, old);
    const sheet::ReadResult r = sheet::readXlsHere(damaged, {});
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("第 1 行第 1 列的单元格记录长度"))) << r.error.toStdString();
}

TEST(XlsReader, ACrashOrAHangOfTheReaderBecomesAMessage) {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.xls"));
    ASSERT_TRUE(test::writeXls(book, {{XCell::t(QStringLiteral("学号"))}, {XCell::t(QStringLiteral("S1"))}}));
    const auto standIn = [&](const char* name, const QByteArray& script) {
        const QString p = dir.filePath(QString::fromLatin1(name));
        writeAll(p, script);
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return p;
    };
    struct Reset {
        ~Reset() { sheet::setXlsReaderProgram({}); }
    } reset;
    sheet::Limits quick;
    quick.maxSeconds = 2;
    const struct {
        const char* name;
        QString program;
        const char* says;
    } cases[] = {
        {"crash", standIn("crash.sh", "#!/bin/sh\nkill -SEGV $$\n"), "已中止读取"},
        {"hang", standIn("hang.sh", "#!/bin/sh\nexec sleep 30\n"), "2 秒"},
        {"half an answer", standIn("half.sh", "#!/bin/sh\nprintf 'TXL2'\n"), "没有给出完整的结果"},
        {"missing", dir.filePath(QStringLiteral("none")), "无法启动"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet::setXlsReaderProgram(c.program);
        const sheet::ReadResult r = sheet::readFirstSheet(book, quick);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
    }
    sheet::setXlsReaderProgram({});
    const sheet::ReadResult r = sheet::readFirstSheet(book);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.sheet->cell(2, 1), QStringLiteral("S1"));
}
