/*
 * Tests a file format made of a four-byte little-endian signed length followed by zlib's stream of
 * the content at the default level, packed and expanded by yzip and driven in batches by the
 * yarvex window. Expected bytes are built on their own with zlib, so each packed file is compared
 * byte for byte. The tests cover round trips, refusal of malformed files with the target left as
 * it was, the size limit, bounded memory, target naming, refusal to expand a file onto itself, the
 * window's batch results, and writes that stop part-way. The memory test reads Linux's /proc files
 * and is skipped where the peak cannot be reset.
 */
#include "tools/zip/yarvex_window.h"
#include "tools/zip/yzip.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace tavu;

namespace {

// A file that cannot be opened gives a marker instead of an empty array, so a missing file never
// compares equal to empty content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT here returns from this helper only, and the calling test goes on.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// A fixed seed gives the same bytes on every run, and bounded(256) gives each byte a value from 0
// to 255.
QByteArray randomBytes(qsizetype n, quint32 seed) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = static_cast<char>(g.bounded(256));
    return b;
}

// zlib's own stream for a content at the default level.
QByteArray zlibStream(const QByteArray& content) {
    // compressBound gives the worst-case size, compress2 lowers len to the bytes it actually
    // wrote, and the resize trims the spare tail.
    uLongf len = compressBound(static_cast<uLong>(content.size()));
    QByteArray out(static_cast<qsizetype>(len), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                        reinterpret_cast<const Bytef*>(content.constData()),
                        static_cast<uLong>(content.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(static_cast<qsizetype>(len));
    return out;
}

// For example, a length of 1000 (0x3E8) is written as the bytes E8 03 00 00.
QByteArray header(qint32 length) {
    QByteArray h(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(length, h.data());
    return h;
}

} // namespace

TEST(Yarvex, RoundTripsKeepEveryByteAndWriteZlibsOwnStream) {
    // Spaced numbers below 977 that compress well, followed by 3 MiB of random bytes that do not,
    // so one file exercises both kinds of data.
    QByteArray large;
    for (int i = 0; i < 300000; ++i)
        large += QByteArray::number(i % 977) + ' ';
    large += randomBytes(3 << 20, 7);
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"small", QByteArray("学籍 abc\n")},
        {"binary", randomBytes(4096, 1) + QByteArray(64, '\0')},
        {"large", large},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".bin"));
        writeAll(src, c.content);
        // Packing appends ".YZip" to the full source name, extension included.
        const QString packed = yzip::targetName(src, true);
        ASSERT_EQ(packed, src + QStringLiteral(".YZip"));
        QString why;
        ASSERT_TRUE(yzip::compressFile(src, packed, &why)) << why.toStdString();
        const QByteArray file = readAll(packed);
        // The packed file must equal the length header plus compress2's output exactly, so the
        // packer must emit one stream at the same level.
        EXPECT_EQ(file, header(static_cast<qint32>(c.content.size())) + zlibStream(c.content));
        EXPECT_EQ(static_cast<unsigned char>(file.at(4)), 0x78); // zlib header, default level
        EXPECT_EQ(static_cast<unsigned char>(file.at(5)), 0x9c);

        const QString back = dir.filePath(QStringLiteral("out_") + QString::fromLatin1(c.name));
        ASSERT_TRUE(yzip::decompressFile(packed, back, &why)) << why.toStdString();
        EXPECT_EQ(readAll(back), c.content);
    }
    // An empty file: the length 0 and zlib's stream of no data.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("empty.bin.YZip"))).left(4), QByteArray(4, '\0'));
}

TEST(Yarvex, MalformedFilesAreRefusedAndTheTargetIsNotWritten) {
    const QByteArray content = QByteArray("abcdefghij").repeated(100);
    const QByteArray stream = zlibStream(content);
    const qint32 n = static_cast<qint32>(content.size());
    // Each case breaks the format in one way: too short for a header, a length that is negative,
    // off by one, or 0x7fffffff for a 1000-byte stream, a cut or damaged stream, data that is not
    // zlib, or trailing bytes.
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"empty file", QByteArray()},
        {"three bytes", QByteArray("\x01\x00\x00", 3)},
        {"length below zero", header(-1) + stream},
        {"length one short", header(n - 1) + stream},
        {"length one long", header(n + 1) + stream},
        {"huge length, tiny stream", header(0x7fffffff) + stream},
        {"truncated stream", header(n) + stream.left(stream.size() - 5)},
        {"checksum damaged", header(n) + stream.left(stream.size() - 1) + char(stream.back() ^ 0x55)},
        {"not zlib", header(n) + QByteArray(40, 'x')},
        {"header only", header(n)},
        {"bytes after the stream", header(n) + stream + QByteArray("junk")},
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        // Checks the in-memory unpack first: it must give no value and a reason.
        EXPECT_FALSE(yzip::unpack(c.file, &why).has_value());
        EXPECT_FALSE(why.isEmpty());
        const QString src = dir.filePath(QStringLiteral("bad.YZip"));
        writeAll(src, c.file);
        // The target is refilled before each case, so a write or truncation made before the
        // failure is noticed would show.
        writeAll(target, "previous");
        EXPECT_FALSE(yzip::decompressFile(src, target));
        EXPECT_EQ(readAll(target), QByteArray("previous"));
    }
    // Only bad.YZip and target may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left behind
}

TEST(Yarvex, ASourceOverTheFormatsLimitIsRefusedUnread) {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over kMaxContent, so the refusal must come from the size alone and no target
        // may be created.
        ASSERT_TRUE(f.resize(yzip::kMaxContent + 1)); // sparse: no disk space used
    }
    QString why;
    EXPECT_FALSE(yzip::compressFile(big, big + QStringLiteral(".YZip"), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(big + QStringLiteral(".YZip")));
}

namespace {

// The resident memory of this process in kB: now, and at its peak since resetPeak.
qint64 memoryKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
// Writing "5" to clear_refs resets the process's peak resident size (VmHWM) to its current size.
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

TEST(Yarvex, MemoryStaysBoundedWhateverTheFileSize) {
    if (!resetPeak()) GTEST_SKIP() << "the peak memory of the process cannot be reset here";
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    // 384 MiB, eight times the 48 MiB allowed growth, so holding the whole file in memory in
    // either direction would fail the test.
    const qint64 size = 384LL << 20;
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size)); // sparse: reads as zeros
    }
    const qint64 before = memoryKb("VmRSS:");
    QString why;
    ASSERT_TRUE(yzip::compressFile(big, big + QStringLiteral(".YZip"), &why)) << why.toStdString();
    // Removing the source lets expansion recreate it at the same path.
    ASSERT_TRUE(QFile::remove(big));
    ASSERT_TRUE(yzip::decompressFile(big + QStringLiteral(".YZip"), big, &why)) << why.toStdString();
    // The peak after both operations less the resident size before them is the growth in kB.
    const qint64 grown = memoryKb("VmHWM:") - before;
    EXPECT_LT(grown, 48 * 1024) << "peak grew by " << grown << " kB";
    EXPECT_EQ(QFileInfo(big).size(), size);
    QFile back(big);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // Reading the last 4 KiB shows that the end of the file was written and holds zeros.
    ASSERT_TRUE(back.seek(size - 4096));
    EXPECT_EQ(back.read(4096), QByteArray(4096, '\0'));
}

TEST(Yarvex, TargetNames) {
    // Packing appends ".YZip"; expanding strips the suffix in any letter case and leaves a name
    // without it unchanged; a folder argument is trimmed and replaces the directory, with or
    // without a trailing slash.
    EXPECT_EQ(yzip::targetName(QStringLiteral("/a/b.txt"), true), QStringLiteral("/a/b.txt.YZip"));
    EXPECT_EQ(yzip::targetName(QStringLiteral("/a/b.txt.YZip"), false), QStringLiteral("/a/b.txt"));
    EXPECT_EQ(yzip::targetName(QStringLiteral("/a/b.txt.yzip"), false), QStringLiteral("/a/b.txt"));
    EXPECT_EQ(yzip::targetName(QStringLiteral("/a/b.txt"), false), QStringLiteral("/a/b.txt"));
    EXPECT_EQ(yzip::targetName(QStringLiteral("/a/b.txt.YZIP"), false, QStringLiteral("  /out ")),
              QStringLiteral("/out/b.txt"));
    EXPECT_EQ(yzip::targetName(QStringLiteral("/a/b.txt"), true, QStringLiteral("/out/")),
              QStringLiteral("/out/b.txt.YZip"));
}

TEST(Yarvex, ExpandingOntoItsOwnSourceFailsAndLeavesItUnchanged) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("notes.txt"));
    // pack returns an optional, taken here as holding a value.
    writeAll(plain, *yzip::pack("hello")); // a valid stream under a name without ".YZip"
    const QByteArray before = readAll(plain);
    EXPECT_FALSE(yzip::decompressFile(plain, plain));
    // The same file reached through "..", and through a link.
    EXPECT_FALSE(yzip::decompressFile(plain, dir.filePath(QStringLiteral("sub/../notes.txt"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    EXPECT_FALSE(yzip::decompressFile(plain, dir.filePath(QStringLiteral("sub/../notes.txt"))));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    // The link is tried as source and as target, so a check on path text alone would not be
    // enough.
    ASSERT_TRUE(QFile::link(plain, link));
    EXPECT_FALSE(yzip::decompressFile(link, plain));
    EXPECT_FALSE(yzip::decompressFile(plain, link));
    EXPECT_EQ(readAll(plain), before);
}

TEST(Yarvex, WindowRunsEveryFileAndGoesOnAfterAFailure) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.dat"));
    const QString damaged = dir.filePath(QStringLiteral("d.YZip"));
    const QString missing = dir.filePath(QStringLiteral("missing.dat"));
    writeAll(a, randomBytes(1000, 3));
    writeAll(damaged, header(5) + QByteArray("nonsense"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));

    // The window starts with compression selected and an output folder ending in '/'.
    yarvex::TfmMain w;
    EXPECT_TRUE(w.compressChoice()->isChecked());
    EXPECT_TRUE(w.folderBox()->text().endsWith(QLatin1Char('/')));
    // The same file listed twice and a missing one give one result each, in list order, and the
    // missing file does not stop the rest; the prefixes read success, file does not exist, and
    // processing failed.
    w.addFiles({a, missing, a});
    w.process();
    ASSERT_EQ(w.resultList()->count(), 3);
    EXPECT_EQ(w.resultList()->item(0)->text(), QStringLiteral("成功：") + a);
    EXPECT_EQ(w.resultList()->item(1)->text(), QStringLiteral("文件不存在：") + missing);
    EXPECT_EQ(w.resultList()->item(2)->text(), QStringLiteral("成功：") + a);

    // Expand into the output folder: the damaged file fails, the next one still runs.
    w.fileList()->clear();
    w.addFiles({damaged, a + QStringLiteral(".YZip")});
    w.expandChoice()->setChecked(true);
    w.useFolderOption()->setChecked(true);
    // The folder text is trimmed and given a trailing '/' when processed.
    w.folderBox()->setText(QStringLiteral("  ") + dir.filePath(QStringLiteral("out")) + QStringLiteral(" "));
    w.process();
    EXPECT_EQ(w.folderBox()->text(), dir.filePath(QStringLiteral("out/")));
    ASSERT_EQ(w.resultList()->count(), 5);
    EXPECT_EQ(w.resultList()->item(3)->text(), QStringLiteral("处理失败：") + damaged);
    EXPECT_EQ(w.resultList()->item(4)->text(), QStringLiteral("成功：") + a + QStringLiteral(".YZip"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("out/a.dat"))), readAll(a));
    // The damaged file would have expanded to out/d; a failure must leave nothing there.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/d"))));
}

// A compression or expansion whose writing stops part-way (a full disk) fails with the reason, and a
// target written before stays as it was, with no temporary file beside it.
TEST(Yarvex, AWriteThatStopsPartWayKeepsTheEarlierTarget) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("a.bin"));
    writeAll(src, randomBytes(3 << 20, 5));
    const QString packed = src + QStringLiteral(".YZip");
    ASSERT_TRUE(yzip::compressFile(src, packed));
    const QString back = dir.filePath(QStringLiteral("back.bin"));
    writeAll(back, "an earlier copy");
    const QByteArray earlierPack = readAll(packed);
    // 0 makes the first write fail; 2 MiB stops part-way through the roughly 3 MiB of compressed
    // or expanded output.
    for (const qint64 stopAt : {qint64(0), qint64(2) << 20}) {
        SCOPED_TRACE(stopAt);
        // The fault is given the bytes written so far and the size of the next write, and is true
        // while their sum stays within stopAt; with 2 MiB, a write that would cross it is refused.
        const yzip::WriteFault full = [stopAt](qint64 written, qint64 n) { return written + n <= stopAt; };
        QString why;
        EXPECT_FALSE(yzip::compressFile(src, packed, &why, full));
        // The prefix reads "error writing the target file".
        EXPECT_TRUE(why.startsWith(QStringLiteral("写入目标文件出错"))) << why.toStdString();
        EXPECT_EQ(readAll(packed), earlierPack);
        why.clear();
        EXPECT_FALSE(yzip::decompressFile(packed, back, &why, full));
        EXPECT_TRUE(why.startsWith(QStringLiteral("写入目标文件出错"))) << why.toStdString();
        EXPECT_EQ(readAll(back), QByteArray("an earlier copy"));
        // Only a.bin, a.bin.YZip and back.bin remain; Hidden is included so a dot-named temporary
        // file would also be counted.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
}
