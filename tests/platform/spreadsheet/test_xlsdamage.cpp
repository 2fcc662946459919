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

// A record of the workbook stream, by its offset in the file.
struct Rec {
    quint16 id;
    qint64 at; // the record's header in the file
    quint16 length;
};

// The test writer puts the workbook stream right after the compound file's 512-byte header.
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

// Every byte of a small workbook's cell area (its row records, cells and block ends) set to other
// values one at a time: each file is read whole, every cell of the sound file in its place, or
// refused; never part of it.
TEST(XlsDamageSweep, EveryByteOfTheCellAreaReadsWholeOrIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.xls"));
    test::XRows rows{{XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名")),
                      XCell::t(QStringLiteral("成绩")), XCell::t(QStringLiteral("入学日期"))}};
    for (int i = 1; i <= 40; ++i)
        rows.append({XCell::t(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))),
                     XCell::t(QStringLiteral("学生%1").arg(i)), XCell::n(50 + i), XCell::date(44000 + i)});
    ASSERT_TRUE(test::writeXls(path, rows));
    const QByteArray sound = readAll(path);
    const sheet::ReadResult whole = sheet::readXlsHere(path, {});
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    const QSet<QPair<int, int>> soundShape = shape(*whole.sheet);
    ASSERT_EQ(soundShape.size(), 41 * 4);
    qint64 from = -1, to = -1;
    for (const Rec& r : records(sound)) {
        if (r.id == 0x0208 && from < 0) from = r.at;
        if (r.id == 0x00D7) to = r.at + 4 + r.length;
    }
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from);
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    int refused = 0, read = 0;
    QStringList partial;
    for (qint64 at = from; at < to; ++at) {
        const char was = sound[at];
        for (const char value : {static_cast<char>(was ^ 0x01), static_cast<char>(was ^ 0x0E),
                                 static_cast<char>(was ^ 0x80), '\x00', '\xFF'}) {
            if (value == was) continue;
            QByteArray bytes = sound;
            bytes[at] = value;
            writeAll(damaged, bytes);
            const sheet::ReadResult r = sheet::readXlsHere(damaged, {});
            if (!r.ok()) {
                ++refused;
                EXPECT_TRUE(r.error.startsWith(QStringLiteral("文件已损坏或不是 Excel 电子表格")))
                    << r.error.toStdString();
            } else if (shape(*r.sheet) != soundShape) {
                partial << QStringLiteral("0x%1=0x%2 (%3 cells)")
                               .arg(at, 0, 16)
                               .arg(static_cast<uchar>(value), 2, 16, QLatin1Char('0'))
                               .arg(shape(*r.sheet).size());
            } else {
                ++read;
            }
        }
    }
    EXPECT_TRUE(partial.isEmpty()) << partial.size() << " files read in part: "
                                   << partial.mid(0, 20).join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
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
             // The workbook stream keeps its length: what is taken out is made up with padding.
             QByteArray b = sound.left(kStream);
             qint64 end = kStream;
             for (const Rec& r : recs) {
                 end = r.at + 4 + r.length;
                 if (r.id != 0x0208 && r.id != 0x00D7 && r.id != 0x020B)
                     b.append(sound.mid(r.at, 4 + r.length));
             }
             b.append(QByteArray(end - b.size(), '\0'));
             b.append(sound.mid(end));
             return b;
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
        {"half an answer", standIn("half.sh", "#!/bin/sh\nprintf 'TXL1'\n"), "没有给出完整的结果"},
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
