// Database kind, server time, folders, settings files and the small text and file helpers.
#include "common/globals.h"
#include "common/help.h"
#include "common/helpers.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace tavu;

namespace {

// Creates every missing parent folder first, so a test can write a nested path such as
// Sound/point.wav into an empty program folder. ASSERT_TRUE inside a void helper returns only from
// the helper, so a failed open skips the write and the test goes on with the failure recorded.
void putFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Gives the whole file, or an empty array when the file cannot be opened, so a missing file and an
// empty file compare the same. Tests that need to tell them apart check existence separately, as
// the CopyFileBlocks test does with isFile.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test starts with an empty program folder and an empty common data folder.
class HelpersTest : public ::testing::Test {
protected:
    // Cleaning before and after each test means a file written by one test, such as DBConfig.Ini
    // or school.ini, cannot change what GetDBType or GetSchoolName returns in the next one.
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    // Empties both folders but keeps the folders themselves. Real subfolders are removed with
    // their contents, while files and symbolic links are only unlinked, so removal never follows a
    // link. Hidden entries are listed too, so dotfiles do not survive into the next test.
    static void clean() {
        for (const QString& d : {programDir(), commonDataDir()}) {
            QDir dir(d);
            for (const QFileInfo& fi :
                 dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (fi.isDir() && !fi.isSymLink())
                    QDir(fi.absoluteFilePath()).removeRecursively();
                else
                    QFile::remove(fi.absoluteFilePath());
            }
        }
    }
    // Writes a one-key settings file into the program folder. The optional name lets a test store
    // the file under another letter case. The value bytes are appended as given, so an empty value
    // leaves nothing after the equals sign.
    static void setDbConfig(const QByteArray& isSqlServer,
                            const QString& name = QStringLiteral("DBConfig.Ini")) {
        putFile(programDir() + QLatin1Char('/') + name, "[DataBaseType]\nIsSQLServer=" + isSqlServer + "\n");
    }
};

// GetDBType must read the file again on every call: the file changes between calls and each call
// must return the new kind, so a cached first answer would fail from the second case on.
TEST_F(HelpersTest, GetDBTypeFollowsTheSettingAndRereadsIt) {
    // With no settings file at all the kind is 128, the same as for the value "0".
    EXPECT_EQ(GetDBType(), 128); // no file
    // Traced through the table: "1" gives 64, "0" gives 128, "2" and "-1" both give 0, while text
    // that is not a number and an empty value fall back to 128.
    const struct {
        const char* value;
        int kind;
    } cases[] = {{"1", 64}, {"0", 128}, {"2", 0}, {"-1", 0}, {"abc", 128}, {"", 128}};
    for (const auto& c : cases) {
        setDbConfig(c.value);
        EXPECT_EQ(GetDBType(), c.kind) << c.value;
    }
    // A file that has the section but lacks the key also gives 128.
    putFile(programDir() + "/DBConfig.Ini", "[DataBaseType]\nOther=1\n");
    EXPECT_EQ(GetDBType(), 128); // key missing

    // The mixed-case file is removed first, so on a case-sensitive file system the only file left
    // is the all-capitals one, and the lookup can only find it by ignoring letter case.
    QFile::remove(programDir() + "/DBConfig.Ini");
    setDbConfig("1", QStringLiteral("DBCONFIG.INI")); // the file name is matched without regard to case
    EXPECT_EQ(GetDBType(), 64);
}

// Deriving from HelpersTest gives each run an empty program folder, so no DBConfig file steers
// GetServerNow until this test writes one; the earlier checks therefore run with kind 128.
class ServerNowTest : public HelpersTest, public ::testing::WithParamInterface<db::DbKind> {};

TEST_P(ServerNowTest, AsksTheServerAndFallsBackToTheLocalClock) {
    test::TestDatabase tdb(GetParam());
    // Tolerance in whole seconds either way; llabs removes the sign, which depends on which of the
    // two times is later.
    const auto near = [](const QDateTime& a, const QDateTime& b, qint64 secs) {
        return std::llabs(a.secsTo(b)) <= secs;
    };

    // The server time only has to lie within five minutes of the local clock, which allows for
    // drift between this machine and the database server.
    const QDateTime server = GetServerNow(&tdb.conn());
    ASSERT_TRUE(server.isValid());
    EXPECT_TRUE(near(server, QDateTime::currentDateTime(), 300));
    EXPECT_EQ(server.time().msec(), 0); // the server answers in whole seconds; the local clock would not

    if (GetParam() == db::DbKind::PostgreSQL) {
        // Shift the session's time zone by three hours: the answer must move with the server.
        const int localHours = QDateTime::currentDateTime().offsetFromUtc() / 3600;
        const int serverHours = localHours <= 9 ? localHours + 3 : localHours - 3;
        // The PostgreSQL session zone becomes the chosen whole-hour offset, so the server's
        // current time moves while the local clock does not.
        tdb.conn().exec(QStringLiteral("set time zone %1").arg(serverHours));
        // The expected difference in seconds. With local +8 and server +11 it is 3 × 3600 = 10800,
        // and the check then allows two minutes around the shifted local time.
        const qint64 shift = qint64(serverHours - localHours) * 3600;
        EXPECT_TRUE(near(GetServerNow(&tdb.conn()), QDateTime::currentDateTime().addSecs(shift), 120));

        // IsSQLServer=2 makes GetDBType return 0, and for that kind GetServerNow must use the
        // local clock even though the connection is open.
        setDbConfig("2"); // kind 0: the local clock, not the server
        EXPECT_TRUE(near(GetServerNow(&tdb.conn()), QDateTime::currentDateTime(), 5));
    }

    // No connection, or a closed one: the local clock.
    EXPECT_TRUE(near(GetServerNow(nullptr), QDateTime::currentDateTime(), 5));
    // A second connection to the same test database is closed on purpose, so GetServerNow gets a
    // non-null connection whose database is not open and must fall back to the local clock.
    auto other = tdb.connect();
    other->db().close();
    EXPECT_TRUE(near(GetServerNow(other.get()), QDateTime::currentDateTime(), 5));
}

// One suite instance is made for each database kind supplied by TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, ServerNowTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// InitUserPaths only sets globals from gUserID and the common data folder: user "admin" gives
// <common>/TavuXJ/admin@TAVU with MyConFig.Ini inside it. The check on the TavuXJ folder proves
// that nothing is created on disk; making the file is EnsureConfigFile's job.
TEST_F(HelpersTest, InitUserPathsBuildsThePerUserFolderAndCreatesNothing) {
    gUserID = QStringLiteral("admin");
    InitUserPaths();
    EXPECT_EQ(gUserPath, commonDataDir() + "/TavuXJ/admin@TAVU");
    EXPECT_EQ(gMyConfigFile, commonDataDir() + "/TavuXJ/admin@TAVU/MyConFig.Ini");
    EXPECT_EQ(gPrgPath, programDir());
    EXPECT_FALSE(QFileInfo::exists(commonDataDir() + "/TavuXJ"));
    // SpecialFolder with the argument 35 must resolve to the same common data folder that the
    // per-user paths are built on.
    EXPECT_EQ(SpecialFolder(35), commonDataDir());

    // A user code that would lead out of the folder gives no per-user folder at all.
    for (const char* code : {"../x", "a/b", "..", "a\\b"}) {
        // Each code holds a slash, a backslash or a parent reference. For every one of them both
        // globals are cleared rather than built from the code.
        gUserID = QString::fromLatin1(code);
        InitUserPaths();
        EXPECT_TRUE(gUserPath.isEmpty()) << code;
        EXPECT_TRUE(gMyConfigFile.isEmpty()) << code;
    }
    // Resets the global, so later tests do not start with the last rejected code "a\\b".
    gUserID.clear();
}

// With no school file, the text differs from the one given for a file that has no name, so a
// caller can tell the two apart.
TEST_F(HelpersTest, SchoolNameTexts) {
    EXPECT_EQ(GetSchoolName(), QStringLiteral("(未登记学校名称[未找到配置文件])"));
    const QString file = programDir() + "/sysconfig/school.ini"; // found whatever the letter case
    const struct {
        QByteArray content;
        QString expected;
    } cases[] = {
        {"[School]\nName=   \n", QStringLiteral("([未登记学校名])")},
        {"[School]\n", QStringLiteral("([未登记学校名])")},
        {"[school]\nname=第一中学\n", QStringLiteral("第一中学")},
    };
    // A value of blanks only and a missing key give the same text, so whitespace counts as no
    // name. The third case spells the section and key in lower case and is still read.
    for (const auto& c : cases) {
        putFile(file, c.content);
        EXPECT_EQ(GetSchoolName(), c.expected) << c.content.constData();
    }
}

// GetPrgVersion tries the given file first and falls back to ver.ini in the program folder only
// when the given file does not exist. With neither file present, and also for an empty path, it
// returns the version-lost text.
TEST_F(HelpersTest, PrgVersionFromGivenFileElseProgramFolder) {
    const QString lost = QStringLiteral("版本文件丢失！");
    const QString own = programDir() + "/sub/Own.ini";
    EXPECT_EQ(GetPrgVersion(own), lost);
    EXPECT_EQ(GetPrgVersion(QString()), lost);

    // The given file is still missing, so the value comes from ver.ini in the program folder.
    putFile(programDir() + "/ver.ini", "[Ver]\nVer=2.5\n");
    EXPECT_EQ(GetPrgVersion(own), "2.5");
    // Once the given file exists it wins over ver.ini. Section and key case do not matter, and an
    // inner blank stays in the value.
    putFile(own, "[ver]\nver=3.0 Beta\n");
    EXPECT_EQ(GetPrgVersion(own), "3.0 Beta");
    putFile(own, "[ver]\nver=  \n"); // the given file exists, so its blank version is lost
    EXPECT_EQ(GetPrgVersion(own), lost);
}

// With create false a missing file is only reported as false and nothing appears on disk. With
// create true the missing folders are made and a single header line holding the creation time is
// written.
TEST_F(HelpersTest, EnsureConfigFileMakesFoldersAndHeader) {
    // The scope records every prompt raised while it lives, so the test can check that the success
    // path shows none.
    test::PrompterScope prompts;
    const QString file = commonDataDir() + "/TavuXJ/u1@TAVU/MyConFig.Ini";
    EXPECT_FALSE(EnsureConfigFile(file, false));
    EXPECT_FALSE(QFileInfo::exists(file));

    // The lower bound starts one second early and at the end of the test drops its milliseconds,
    // because the stamp holds whole seconds. For example, a clock at 10:00:05.700 gives a bound of
    // 10:00:04.000.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(EnsureConfigFile(file, true));
    const QString text = QString::fromUtf8(fileBytes(file));
    // The header must be the whole file: one comment line with a yyyy-MM-dd HH:mm:ss stamp, ended
    // by a single newline.
    const QRegularExpression header(
        QStringLiteral("^#此文件由Tavu软件自动建立。时间：(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\n$"));
    const auto m = header.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_GE(stamp, before.addMSecs(-before.time().msec()));
    EXPECT_LE(stamp, QDateTime::currentDateTime());

    // The writers now accept the file, and it is left alone by a second call.
    ASSERT_TRUE(WriteIniStr(file, "IME", "AutoOpenIME", "1"));
    const QByteArray written = fileBytes(file);
    // Asking again under a lower-case name must find the existing file, return true even with
    // create set, and leave its bytes exactly as they were.
    EXPECT_TRUE(EnsureConfigFile(QString(file).replace("MyConFig.Ini", "myconfig.ini"), true));
    EXPECT_EQ(fileBytes(file), written);
    // The header stays first, so the writer added its section after it.
    EXPECT_TRUE(written.startsWith("#"));
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_F(HelpersTest, EnsureConfigFileReportsWhatCouldNotBeMade) {
    test::PrompterScope prompts;
    // A regular file stands where a folder is needed, so the folders below it cannot be made.
    putFile(programDir() + "/plain", "x"); // a file where a folder is needed
    const QString file = programDir() + "/plain/SysConFig/School.Ini";
    // Exactly one error prompt must appear. Its text starts with fixed lines that name the
    // attempted file, and the length check below proves that a non-empty reason follows.
    EXPECT_FALSE(EnsureConfigFile(file, true));
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(
        prompts->lastText().startsWith(QStringLiteral("新建立系统配置文件失败!\n试图建立的文件名为：") +
                                       file + QStringLiteral("\n原因：\n")))
        << prompts->lastText().toStdString();
    EXPECT_GT(prompts->lastText().size(), (QStringLiteral("新建立系统配置文件失败!\n试图建立的文件名为：") +
                                           file + QStringLiteral("\n原因：\n"))
                                              .size());
}

// CreateEmptyFile makes a zero-length file or truncates an existing one. A call using other letter
// case reaches the same file rather than adding a second, and the file count of 1 proves it. It
// makes no folders, so a missing parent makes it fail.
TEST_F(HelpersTest, CreateEmptyFileCreatesOrEmpties) {
    const QString file = programDir() + "/SoftVerType.ini";
    ASSERT_TRUE(CreateEmptyFile(file));
    EXPECT_TRUE(QFileInfo(file).isFile());
    putFile(file, "[Style]\nVerType=901\n");
    ASSERT_TRUE(CreateEmptyFile(programDir() + "/softvertype.INI")); // the same file, other letter case
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(QDir(programDir()).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(CreateEmptyFile(programDir() + "/missing/x.ini"));
}

// Mode 1 pads on the left, while modes 2 and 0 pad on the right. A width at or below the length
// returns the text unchanged. Three Chinese characters padded to 5 get two spaces, so the width
// counts characters, not display columns.
TEST_F(HelpersTest, PadStrAndBracketPart) {
    EXPECT_EQ(PadStr("ab", 5, 1), "   ab");
    EXPECT_EQ(PadStr("ab", 5, 2), "ab   ");
    EXPECT_EQ(PadStr("ab", 5, 0), "ab   ");
    EXPECT_EQ(PadStr("ab", 1, 1), "ab");
    EXPECT_EQ(PadStr("ab", 2, 1), "ab");
    EXPECT_EQ(PadStr(QStringLiteral("计算机"), 5, 1), QStringLiteral("  计算机"));

    // Mode 1 gives the text inside the first bracket pair, mode 2 gives the text before it, and
    // mode 3 gives empty here. "A[1]--男[2]" in mode 1 gives "1". "[07]" in mode 2 gives nothing.
    // An unclosed "A[07" gives nothing, and so does "A]x[07]", whose closing bracket comes first.
    // Text without brackets gives empty in both modes, not the whole text.
    const struct {
        const char* text;
        int mode;
        const char* expected;
    } cases[] = {
        {"Computing[03]", 1, "03"},
        {"Computing[03]", 2, "Computing"},
        {"Computing[03]", 3, ""},
        {"Computing", 1, ""},
        {"Computing", 2, ""},
        {"A[1]--男[2]", 1, "1"},
        {"A[1]--男", 2, "A"},
        {"[07]", 2, ""},
        {"A[07", 1, ""},
        {"A]x[07]", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BracketPart(QString::fromUtf8(c.text), c.mode), QString::fromUtf8(c.expected))
            << c.text << " mode " << c.mode;
}

// The source bytes follow i*7 % 256, so a block written in the wrong place would show. The
// 9000-byte target is longer than the 5000-byte source and must end up exactly 5000 bytes long.
TEST_F(HelpersTest, CopyFileBlocksCopiesExactly) {
    test::PrompterScope prompts;
    QTemporaryDir dir;
    QByteArray data;
    for (int i = 0; i < 5000; ++i) // more than two blocks, not a whole number of them
        data.append(char(i * 7 % 256));
    putFile(dir.filePath("src.bin"), data);
    putFile(dir.filePath("old.bin"), QByteArray(9000, 'x'));
    ASSERT_TRUE(CopyFileBlocks(dir.filePath("src.bin"), dir.filePath("old.bin")));
    EXPECT_EQ(fileBytes(dir.filePath("old.bin")), data);

    putFile(dir.filePath("empty.bin"), QByteArray());
    // An empty source must leave the target as an existing file of size zero, not remove it.
    ASSERT_TRUE(CopyFileBlocks(dir.filePath("empty.bin"), dir.filePath("old.bin")));
    EXPECT_TRUE(QFileInfo(dir.filePath("old.bin")).isFile());
    EXPECT_EQ(QFileInfo(dir.filePath("old.bin")).size(), 0);
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_F(HelpersTest, CopyFileBlocksReportsFailures) {
    QTemporaryDir dir;
    putFile(dir.filePath("src.bin"), QByteArray(3000, 'a'));
    const QString prefix = QStringLiteral("文件复制失败！原因:\n");
    // The scope sits inside the lambda, so each call counts only its own prompts, starting from
    // none.
    const auto failsWithMessage = [&](const QString& from, const QString& to) {
        test::PrompterScope prompts;
        EXPECT_FALSE(CopyFileBlocks(from, to)) << to.toStdString();
        ASSERT_EQ(prompts->shown().size(), 1u) << to.toStdString();
        EXPECT_EQ(prompts->shown()[0].caption, QStringLiteral("错误"));
        EXPECT_TRUE(prompts->lastText().startsWith(prefix)) << prompts->lastText().toStdString();
        EXPECT_GT(prompts->lastText().size(), prefix.size());
    };
    failsWithMessage(dir.filePath("src.bin"), dir.filePath("no/such/folder/t.bin")); // target cannot be made
    failsWithMessage(dir.filePath("missing.bin"), dir.filePath("t.bin"));            // no source
    failsWithMessage(dir.filePath("src.bin"), dir.filePath("src.bin"));              // onto itself
    // A failed copy onto itself must leave the source bytes unchanged.
    EXPECT_EQ(fileBytes(dir.filePath("src.bin")), QByteArray(3000, 'a'));
    // /dev/full exists on Linux-like systems; opening it works but writes fail for lack of space,
    // so this case runs only where the device exists.
    if (QFileInfo::exists("/dev/full"))
        failsWithMessage(dir.filePath("src.bin"), QStringLiteral("/dev/full")); // a write that falls short
}

// Players are counted as QSoundEffect objects that are direct children of the application. Each
// started sound adds one, and the loop at the end waits for every one of them to go away.
TEST_F(HelpersTest, PlayWavPlaysOnlyExistingSoundsOfTheFolder) {
    const auto players = [] { return qApp->findChildren<QSoundEffect*>(Qt::FindDirectChildrenOnly).size(); };
    const qsizetype before = players();
    // There is no Sound folder yet, so no player may be created.
    PlayWav(QLatin1Char('5')); // no sound folder: nothing happens
    EXPECT_EQ(players(), before);

    // A minimal wave file: 16-bit mono, 8000 Hz, 800 samples of silence.
    QByteArray wav;
    // The fields are written lowest byte first, the little-endian order that wave headers use.
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char(v >> (8 * i)));
    };
    const auto u16 = [&](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    wav.append("RIFF");
    u32(36 + 1600);
    wav.append("WAVEfmt ");
    // Format chunk size 16, PCM 1, one channel, 8000 Hz, byte rate 8000 × 2 = 16000, block align 2
    // and 16 bits. The data is 1600 bytes, which is 800 two-byte samples or 0.1 s.
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    wav.append("data");
    u32(1600);
    wav.append(QByteArray(1600, '\0'));
    putFile(programDir() + "/Sound/point.wav", wav);
    putFile(programDir() + "/Sound/a.wav", wav);

    // None of these three characters leads to a sound file that exists in the folder, so no player
    // is added.
    PlayWav(QLatin1Char('/'));
    PlayWav(QChar(0x07));
    PlayWav(QLatin1Char('b'));
    EXPECT_EQ(players(), before);

    // Without a sound device nothing is started at all; with one, the players release themselves.
    const bool device = !QMediaDevices::audioOutputs().isEmpty();
    PlayWav(QLatin1Char('.'));                             // "point.wav"
    PlayWav(QLatin1Char('A'));                             // "a.wav", whatever the letter case
    PlayWav(QLatin1Char('a'), programDir() + "\\Sound\\"); // a folder written the old way
    // Three players when an output device exists, none otherwise.
    EXPECT_EQ(players(), before + (device ? 3 : 0));
    // Up to 200 rounds of about 75 ms each, roughly 15 s, for 0.1 s sounds to finish. Deferred
    // deletes are sent explicitly because deleteLater objects are destroyed only from an event
    // loop.
    for (int i = 0; i < 200 && players() > before; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(25);
    }
    EXPECT_EQ(players(), before);
}

} // namespace

// ---------------------------------------------------------------- help pages

TEST(HelpPages, EveryBuiltWindowHasItsPageAndTheIndexReachesThemAll) {
    // clang-format off
    const QStringList windows = {
        QStringLiteral("fmMain"),
        QStringLiteral("fmLogin"),
        QStringLiteral("fmbs_Depart"),
        QStringLiteral("fmbs_Major"),
        QStringLiteral("fmbs_Class"),
        QStringLiteral("fmbs_OtherCode"),
        QStringLiteral("fmbs_Student"),
        QStringLiteral("fmbs_Teacher"),
        QStringLiteral("fmbs_Course"),
        QStringLiteral("fmbs_ExamType"),
        QStringLiteral("fmbs_CalJiDian"),
        QStringLiteral("fmbs_CountInfo"),
        QStringLiteral("fmbs_PropSet"),
        QStringLiteral("fmBs_LicenseSet"),
        QStringLiteral("fmbs_SeekStudent"),
        QStringLiteral("fmbs_DelStudent"),
        QStringLiteral("fmbs_StdXJCard"),
        QStringLiteral("fmbs_UserFieldSetup"),
        QStringLiteral("fmsy_UserFlagSet"),
        QStringLiteral("fmSy_SystemSet"),
        QStringLiteral("fmSy_UserSet"),
        QStringLiteral("fmSy_SysLog"),
        QStringLiteral("fmSy_MyFlag"),
        QStringLiteral("fmSy_CopyFlag"),
        QStringLiteral("fmSy_UpdateMould"),
        QStringLiteral("fmcj_ZHScore"),
        QStringLiteral("fmKS_PropSet"),
        QStringLiteral("fmCJ_GetKCInfo"),
        QStringLiteral("fmKs_ExternalCJ"),
        QStringLiteral("fmbs_ClassCourse"),
        QStringLiteral("fmbs_CopyCourse"),
        QStringLiteral("fmSy_DataClear"),
        QStringLiteral("fmBatchDelete"),
        QStringLiteral("fmcj_OneScore"),
        QStringLiteral("fmCJ_NewOneScoreSet"),
        QStringLiteral("fmrm_RoomParaSet"),
        QStringLiteral("fmRM_RoomBuild"),
        QStringLiteral("fmRm_RoomInfo"),
        QStringLiteral("fmrm_RoomManWHP"),
        QStringLiteral("fmrm_RoomManStyle2"),
        QStringLiteral("fmrm_ClassBookBed"),
        QStringLiteral("fmRm_ClassBookBedAutoUpdate"),
        QStringLiteral("fmrm_UpdateRoomStyle2"),
        QStringLiteral("fmrm_AdjustRoom"),
        QStringLiteral("fmrm_GetbackRoom"),
        QStringLiteral("fmrm_FreeBed"),
        QStringLiteral("fmrm_GroupStatus"),
        QStringLiteral("fmrm_PrintBedCard"),
        QStringLiteral("fmFee_TicketStyle"),
        QStringLiteral("fmFee_TicketStore"),
        QStringLiteral("fmFee_FeeRevertByStyle"),
        QStringLiteral("fmFee_FeeItem"),
        QStringLiteral("fmFee_TaskInfo"),
        QStringLiteral("fmfee_CreateDueFee"),
        QStringLiteral("fmFee_FeeDesk"),
        QStringLiteral("fmFee_SelectTicket"),
        QStringLiteral("fmFee_FeeDeskSeek"),
        QStringLiteral("fmFee_FeeDeskPrintSet"),
        QStringLiteral("fmCJ_SchoolSort"),
        QStringLiteral("fmCJ_MCCompare"),
        QStringLiteral("fmCJ_CET_JSJ"),
        QStringLiteral("fmCJ_BuKaoList"),
        QStringLiteral("fmcj_BuKaoScore"),
        QStringLiteral("fmCJ_BiYeScore"),
        QStringLiteral("fmCJ_ScoreCHK_UnCHK"),
        QStringLiteral("fmCJ_DeleteScore"),
        QStringLiteral("fmcj_ScoreStyle"),
        QStringLiteral("fmCJ_HeCheng"),
        QStringLiteral("fmCJ_HeCheng_More"),
        QStringLiteral("fmKS_ZHScorePRTSet"),
        QStringLiteral("fmcj_PrtCjBoard"),
        QStringLiteral("MBParaSet"),
        QStringLiteral("fmFee_SeekIncomeDetail"),
        QStringLiteral("fmFee_SeekReduceDetail"),
        QStringLiteral("fmFee_SeekRefundDetail"),
        QStringLiteral("fmFee_SeekArrearDetail"),
        QStringLiteral("fmFee_DueOrder"),
        QStringLiteral("fmFee_ReduceFee"),
        QStringLiteral("fmFee_MoreRefundFee"),
        QStringLiteral("fmFee_AddDataToRefundFee"),
        QStringLiteral("fm_ExportData"),
        QStringLiteral("fm_ImportData"),
        QStringLiteral("fmbs_ExportDataToJW"),
        QStringLiteral("fmbs_GetSchoolData"),
        QStringLiteral("fmbs_School"),
        QStringLiteral("fmxj_TurnSchIn"),
        QStringLiteral("fmxj_TurnSchOut"),
        QStringLiteral("fmxj_TurnClass"),
        QStringLiteral("fmxj_BorrIn"),
        QStringLiteral("fmxj_BorrOut"),
        QStringLiteral("fmXj_FailGrade"),
        QStringLiteral("fmXj_DropOut"),
        QStringLiteral("fmXj_Suspend"),
        QStringLiteral("fmxj_Award_Punish"),
        QStringLiteral("fmxj_Resume"),
        QStringLiteral("fmxj_DropOutBack"),
        QStringLiteral("fmXj_Graduate"),
    };
    // clang-format on
    ASSERT_FALSE(tavu::helpWindowNames().isEmpty()); // the pages are built into the program
    // The index is read from the Qt resource tree that is built into the program.
    QFile index(QStringLiteral(":/help/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString indexText = QString::fromUtf8(index.readAll());
    // For every window: helpPageFor gives ":/help/" plus the lower-case name plus ".html", the
    // page opens and holds a title, and the index links to it by the lower-case file name.
    for (const QString& w : windows) {
        const QString page = tavu::helpPageFor(w);
        EXPECT_EQ(page, QStringLiteral(":/help/") + w.toLower() + QStringLiteral(".html")) << w.toStdString();
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
        EXPECT_TRUE(indexText.contains(QStringLiteral("href=\"%1.html\"").arg(w.toLower())))
            << w.toStdString();
    }
    // With every listed window found, equal counts tie the built-in list to this one, so a page
    // added without an entry here changes the size and fails.
    EXPECT_EQ(tavu::helpWindowNames().size(), windows.size());
    // Unknown names and names that try to leave the help folder get the index.
    for (const QString& w : {QStringLiteral("fmNoSuchWindow"), QStringLiteral("../icons/tavu"), QString()})
        EXPECT_EQ(tavu::helpPageFor(w), QStringLiteral(":/help/index.html"));
}

// showHelp parents the help window to the owner and opens the page of the given name. A second
// call with an upper-case name returns the same window and moves it to the new page.
TEST(HelpPages, HelpWindowOpensAtThePageOfTheCallingWindowAndIsReused) {
    QWidget owner;
    owner.setObjectName(QStringLiteral("fmSy_SystemSet"));
    tavu::THelpWindow* w = tavu::showHelp(owner.objectName(), &owner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), &owner);
    EXPECT_TRUE(w->isVisible());
    // The source path is lower case whatever the object name's case, and the text and title checks
    // prove the page content really loaded.
    EXPECT_EQ(w->browser()->source().path(), QStringLiteral("/help/fmsy_systemset.html"));
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("不保存日志")));
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("学校名称-系统参数设置")));
    EXPECT_EQ(tavu::showHelp(QStringLiteral("FMBS_DEPART"), &owner), w);
    EXPECT_EQ(w->browser()->source().path(), QStringLiteral("/help/fmbs_depart.html"));
    EXPECT_FALSE(tavu::programIcon().isNull());
    // The window is closed before the owner leaves scope; QWidget's destructor then deletes it as
    // a child.
    w->close();
}
