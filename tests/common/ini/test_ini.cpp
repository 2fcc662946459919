// Settings files: Windows profile rules, encodings, and writers that never create a file.
#include "platform/settings/ini.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavu;

namespace {

// Each test gets a fresh temporary folder that is removed with its contents afterwards, and every
// helper defaults to Test.Ini inside it.
class IniTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name = QStringLiteral("Test.Ini")) const { return dir.filePath(name); }

    // Opening WriteOnly truncates, so put replaces the file's bytes entirely.
    void put(const QByteArray& bytes, const QString& name = QStringLiteral("Test.Ini")) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes(const QString& name = QStringLiteral("Test.Ini")) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// For a missing file every reader returns its default, every writer and IniFile::save return
// false, and the folder stays empty.
TEST_F(IniTest, MissingFileGivesDefaultsAndWritersCreateNothing) {
    const QString p = path(QStringLiteral("Nope.Ini"));
    EXPECT_FALSE(OpenIni(p));
    EXPECT_EQ(ReadIniStr(p, "A", "B", "dflt"), "dflt");
    EXPECT_EQ(ReadIniStr(p, "A", "B", QString()), QString());
    EXPECT_EQ(ReadIniInt(p, "A", "B", 7), 7);
    EXPECT_FALSE(WriteIniStr(p, "A", "B", "x"));
    EXPECT_FALSE(WriteIniInt(p, "A", "B", 1));
    EXPECT_FALSE(IniFile(p).save());
    EXPECT_FALSE(QFile::exists(p));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The first write appends a new section after the header-only content. The second, spelled in
// other case, updates that same entry and keeps the spelling already stored.
TEST_F(IniTest, SectionAndKeyNamesIgnoreLetterCase) {
    put("#header\n");
    ASSERT_TRUE(WriteIniStr(path(), "Ime", "AutoOpenIme", "1"));
    EXPECT_EQ(ReadIniStr(path(), "IME", "AutoOpenIME", "0"), "1");
    ASSERT_TRUE(WriteIniStr(path(), "IME", "AUTOOPENIME", "2"));
    EXPECT_EQ(bytes(), "#header\n[Ime]\nAutoOpenIme=2\n"); // the existing entry, spelled as stored
    EXPECT_TRUE(OpenIni(path()));
}

// Only the first [S] is used, and inside it the first k. Writes change only that line, and
// sections() and keys() list first occurrences only, so they give S and other, and k alone.
TEST_F(IniTest, FirstSectionAndFirstKeyWin) {
    put("[S]\nk=first\nK=second\n[other]\nk=o\n[s]\nk=third\n");
    EXPECT_EQ(ReadIniStr(path(), "s", "k", ""), "first");
    EXPECT_EQ(ReadIniStr(path(), "S", "new", "d"), "d"); // not looked up in the later [s]
    ASSERT_TRUE(WriteIniStr(path(), "s", "K", "changed"));
    EXPECT_EQ(bytes(), "[S]\nk=changed\nK=second\n[other]\nk=o\n[s]\nk=third\n");

    const IniFile ini(path());
    EXPECT_EQ(ini.sections(), QStringList({"S", "other"}));
    EXPECT_EQ(ini.keys("s"), QStringList({"k"}));
}

// Lines starting with ; or # are comments, and a line without an equals sign is skipped, so
// neither gives a key.
TEST_F(IniTest, BlanksAroundNamesAndValuesAreTrimmedInnerBlanksKept) {
    put("  [ My Sec ]  \n  Some Key  =   a  b   \n;k=commented\n#k=also comment\nno equals sign\n");
    EXPECT_EQ(ReadIniStr(path(), "my sec", "some key", "d"), "a  b");
    EXPECT_EQ(ReadIniStr(path(), "my sec", "k", "d"), "d");
    EXPECT_EQ(ReadIniStr(path(), "my sec", "no equals sign", "d"), "d");
}

// A new key goes after its section's last entry and before the blank line, a new section is
// appended at the end, and the file's CRLF ending is used for new lines.
TEST_F(IniTest, UntouchedLinesKeptByteForByteAndNewEntriesPlaced) {
    // CRLF line ends, a comment header, comments, blank lines and odd spacing all survive.
    const QByteArray before = "#此文件由Tavu软件自动建立。时间：2024-01-02 03:04:05\r\n"
                              "[A]\r\n"
                              "; a comment\r\n"
                              "x = 1  \r\n"
                              "\r\n"
                              "[B]\r\n"
                              "y=2\r\n";
    put(before);
    ASSERT_TRUE(WriteIniStr(path(), "a", "z", "new"));
    ASSERT_TRUE(WriteIniStr(path(), "C", "w", "3"));
    // The integer replaces "y=2" as the text -5, and the stored key name "y" is kept.
    ASSERT_TRUE(WriteIniInt(path(), "b", "Y", -5));
    EXPECT_EQ(bytes(), "#此文件由Tavu软件自动建立。时间：2024-01-02 03:04:05\r\n"
                       "[A]\r\n"
                       "; a comment\r\n"
                       "x = 1  \r\n"
                       "z=new\r\n"
                       "\r\n"
                       "[B]\r\n"
                       "y=-5\r\n"
                       "[C]\r\n"
                       "w=3\r\n");
    EXPECT_EQ(ReadIniStr(path(), "a", "X", ""), "1");
}

// A final line break is added before the new key is appended, and an empty file receives both the
// section and the key.
TEST_F(IniTest, FileWithoutFinalLineBreakOrEmpty) {
    put("[A]\nx=1");
    ASSERT_TRUE(WriteIniStr(path(), "A", "y", "2"));
    EXPECT_EQ(bytes(), "[A]\nx=1\ny=2\n");

    put("", QStringLiteral("Empty.Ini"));
    ASSERT_TRUE(WriteIniStr(path("Empty.Ini"), "S", "k", "v"));
    EXPECT_EQ(bytes("Empty.Ini"), "[S]\nk=v\n");
}

// " -3 " trims to -3 and "0x1F" reads as hex 31. Trailing letters, empty text, a missing key and
// 99999999999, which is beyond int, all give the default 42.
TEST_F(IniTest, ReadIniIntTakesOnlyNumbers) {
    put("[N]\na=12\nb= -3 \nc=abc\nd=\ne=12abc\nf=0x1F\ng=99999999999\n");
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"a", 12}, {"b", -3}, {"c", 42}, {"d", 42},
                 {"e", 42}, {"f", 31}, {"g", 42}, {"missing", 42}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniInt(path(), "N", c.key, 42), c.expected) << c.key;
}

// A GB18030 file is decoded when read. Any write saves the whole file again as UTF-8, keeping CRLF
// line ends and the comment line.
TEST_F(IniTest, GbkFileIsReadAndRewrittenAsUtf8) {
    QStringEncoder gbk("GB18030");
    ASSERT_TRUE(gbk.isValid());
    const QString school = QStringLiteral("测试学校");
    const QByteArray raw =
        gbk(QStringLiteral("[School]\r\nName=") + school + QStringLiteral("\r\n;注释\r\n"));
    put(raw);
    // Guards that the test data really differs from its UTF-8 form.
    ASSERT_NE(raw, (QStringLiteral("[School]\r\nName=") + school).toUtf8()); // really not UTF-8
    EXPECT_EQ(ReadIniStr(path(), "school", "name", ""), school);

    ASSERT_TRUE(WriteIniStr(path(), "School", "Addr", QStringLiteral("北京")));
    EXPECT_EQ(bytes(), QStringLiteral("[School]\r\nName=测试学校\r\n;注释\r\nAddr=北京\r\n").toUtf8());
    EXPECT_EQ(ReadIniStr(path(), "School", "Name", ""), school);
}

// The byte order mark survives a rewrite at the start of the file.
TEST_F(IniTest, Utf8ByteOrderMarkIsKept) {
    put("\xEF\xBB\xBF[S]\nk=学\n");
    EXPECT_EQ(ReadIniStr(path(), "S", "k", ""), QStringLiteral("学"));
    ASSERT_TRUE(WriteIniStr(path(), "S", "k", QStringLiteral("校")));
    EXPECT_EQ(bytes(), QStringLiteral("\uFEFF[S]\nk=校\n").toUtf8());
}

// Reads and writes under another letter case reach the existing file, and no second file appears.
TEST_F(IniTest, FileNameFoundRegardlessOfLetterCase) {
    put("[DataBaseType]\nIsSQLServer=1\n", QStringLiteral("DBConfig.ini"));
    const QString asked = path(QStringLiteral("DBConFig.Ini"));
    EXPECT_TRUE(OpenIni(asked));
    EXPECT_EQ(ReadIniInt(asked, "DataBaseType", "IsSQLServer", 0), 1);
    ASSERT_TRUE(WriteIniInt(asked, "DataBaseType", "IsSQLServer", 0));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"DBConfig.ini"}));
    EXPECT_EQ(bytes(QStringLiteral("DBConfig.ini")), "[DataBaseType]\nIsSQLServer=0\n");
}

// After writing a value that holds line breaks, neither a [T] section nor its key can be read
// back, and S stays the only section.
TEST_F(IniTest, LineBreaksInAValueCannotAddKeys) {
    put("[S]\n");
    ASSERT_TRUE(WriteIniStr(path(), "S", "k", "a\n[T]\r\nevil=1"));
    EXPECT_EQ(ReadIniStr(path(), "T", "evil", "none"), "none");
    EXPECT_EQ(IniFile(path()).sections(), QStringList({"S"}));
}

// removeKey matches names without regard to case and returns false once the key is gone.
// removeSection drops the header with its keys, while the empty [C] is kept.
TEST_F(IniTest, RemoveKeyAndSection) {
    put("[A]\nx=1\ny=2\n[B]\nz=3\n[C]\n");
    IniFile ini(path());
    EXPECT_TRUE(ini.removeKey("a", "X"));
    EXPECT_FALSE(ini.removeKey("a", "x"));
    ini.removeSection("b");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(bytes(), "[A]\ny=2\n[C]\n");
}

} // namespace
