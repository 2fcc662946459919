/*
 * Tests the data-clear tool in two parts. The first part covers the special wipe password, which
 * is kept only as a hash in SystemSet.ini. The second covers the TfmSy_DataClear window: its
 * partial wipe of ticked tables and its complete wipe through a fixed list of statements. The
 * DataClear fixture runs for each database kind in TAVU_DB_KINDS. It points TAVU_PROGRAM_DIR at a
 * temporary folder whose settings file holds the hash of the test phrase, then builds a database
 * where the wipe tables hold 1, 2, 3… rows. A scripted prompter records every message box, so
 * tests can read the texts shown and queue answers to confirmation questions before the window
 * asks them. TearDown drops the database before it restores the environment variable.
 */
#include "main/dataclear.h"
#include "main/wipepassword.h"
#include "platform/db/connection.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/password.h"
#include "schema/schema.h"
#include "schema/setup.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using namespace tavu;
using tavu::test::PrompterScope;

namespace {

// The phrase the first-run setup accepts by default, as
// FirstRunWritesTheSpecialPasswordAsAHashOnce checks. The fixture writes its hash itself, so the
// DataClear tests can open the wipe without running that setup.
const QString kPassword = QStringLiteral("plumtreeharborwinds");

// The fixture is parameterised by db::DbKind, and INSTANTIATE_TEST_SUITE_P at the end runs every
// TEST_P once per kind.
class DataClear : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        // The previous value is kept so that TearDown can put it back; without this, later tests
        // would read settings from a deleted temporary folder.
        m_oldProgram = qgetenv("TAVU_PROGRAM_DIR");
        qputenv("TAVU_PROGRAM_DIR", QFile::encodeName(m_program.path()));
        // The settings folder must exist before the file inside it can be opened for writing.
        QDir(m_program.path()).mkpath(QStringLiteral("SysConFig"));
        QFile f(m_program.filePath(QStringLiteral("SysConFig/SystemSet.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the hash goes into the file, the same form prepareFileInstallation writes, so the
        // window checks typed text against a hash.
        f.write(QStringLiteral("[Security]\nDataClearPassword=%1\n").arg(hashPassword(kPassword)).toUtf8());
        f.close();
        // The database is built last, after the program folder and its password setting are in
        // place.
        freshDatabase();
    }
    // This can run again in the middle of a test, as EachTickedBoxEmptiesItsTableOnly does for
    // each case. Resetting first drops the old database before the new one is made.
    void freshDatabase() {
        m_db.reset();
        m_db = std::make_unique<test::TestDatabase>(GetParam());
        // sy_SystemSet is emptied and given exactly one row, so schoolName() reads a known value
        // from a single row.
        schema::ensureSchema(conn(), schema::DbRole::Account);
        conn().exec(QStringLiteral("delete from sy_SystemSet"));
        conn().exec(QStringLiteral("insert into sy_SystemSet (SchoolName) values ('旧学校')"));
        // The status-change tables belong to the status records: made here only for this test.
        int rows = 1;
        // The row count grows per table: the first wipe table gets 1 row (RowID 0), the second 2
        // rows (0 and 1), the third 3, and so on. An untouched table therefore keeps a count that
        // differs from its neighbours.
        for (const WipeTable& t : wipeTables()) {
            const QString table = QLatin1String(t.table);
            if (!conn().hasTable(table))
                conn().exec(QStringLiteral("create table %1 (RowID integer)").arg(table));
            for (int i = 0; i < rows; ++i)
                conn().exec(QStringLiteral("insert into %1 (RowID) values (%2)").arg(table).arg(i));
            // m_rows records each table's count so tests can compare a kept table with exactly
            // what was inserted.
            m_rows[table] = rows++;
        }
        // A single student lets tests see that the partial wipe keeps bs_Student and the complete
        // wipe empties it.
        conn().exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName) values ('S1', '甲')"));
    }
    // The database goes first, while the program folder it may refer to still exists.
    void TearDown() override {
        m_db.reset();
        qputenv("TAVU_PROGRAM_DIR", m_oldProgram);
    }
    db::Connection& conn() { return m_db->conn(); }
    // The table name is joined into the SQL as is; callers pass only the test's own table names.
    int count(const QString& table) {
        return conn().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    QString schoolName() {
        return conn().scalar(QStringLiteral("select SchoolName from sy_SystemSet")).toString();
    }
    QString schoolIni() {
        return ReadIniStr(programFile(QStringLiteral("SysConFig/School.Ini")), QStringLiteral("School"),
                          QStringLiteral("Name"), QStringLiteral("<none>"));
    }

    QTemporaryDir m_program;
    QByteArray m_oldProgram;
    std::unique_ptr<test::TestDatabase> m_db;
    // Maps a wipe table to the number of rows freshDatabase put into it.
    std::map<QString, int> m_rows;
    // Used through -> to read shown() and lastText() and to queue answer() or clear() the record
    // of message boxes.
    PrompterScope prompts;
};

} // namespace

// Not a fixture test, so it points TAVU_PROGRAM_DIR at its own folder and puts the old value back
// at the end.
TEST(DataClearSetting, FirstRunWritesTheSpecialPasswordAsAHashOnce) {
    QTemporaryDir dir;
    const QByteArray old = qgetenv("TAVU_PROGRAM_DIR");
    qputenv("TAVU_PROGRAM_DIR", QFile::encodeName(dir.path()));
    schema::prepareFileInstallation(dir.path());
    // The file is looked up with findFileNoCase rather than by a fixed path, to get whatever name
    // prepareFileInstallation gave it.
    const QString file = findFileNoCase(dir.path(), QStringLiteral("SysConFig/SystemSet.ini"));
    const QString stored =
        ReadIniStr(file, QStringLiteral("Security"), QStringLiteral("DataClearPassword"), {});
    EXPECT_TRUE(isPasswordHash(stored));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The raw bytes are searched for part of the phrase, so a plain-text copy anywhere in the
        // file would fail the test.
        EXPECT_FALSE(f.readAll().contains("plumtree"));
    }
    EXPECT_TRUE(wipePasswordMatches(kPassword));
    // Matching is exact: a different case, a trailing space and an empty string are all refused.
    EXPECT_FALSE(wipePasswordMatches(QStringLiteral("PLUMTREEHARBORWINDS")));
    EXPECT_FALSE(wipePasswordMatches(kPassword + QLatin1Char(' ')));
    EXPECT_FALSE(wipePasswordMatches(QString()));
    // A changed setting stays as the school set it.
    const QString mine = hashPassword(QStringLiteral("other"));
    ASSERT_TRUE(WriteIniStr(file, QStringLiteral("Security"), QStringLiteral("DataClearPassword"), mine));
    // A second first-run step must keep the value already in the file rather than write the
    // default again.
    schema::prepareFileInstallation(dir.path());
    EXPECT_EQ(ReadIniStr(file, QStringLiteral("Security"), QStringLiteral("DataClearPassword"), {}), mine);
    EXPECT_FALSE(wipePasswordMatches(kPassword));
    // With the settings file gone there is no stored hash, so even the default phrase is refused.
    QFile::remove(file);
    EXPECT_FALSE(wipePasswordMatches(kPassword)); // no setting: nothing matches
    qputenv("TAVU_PROGRAM_DIR", old);
}

// An office sets its own phrase: only its salted hash is kept, the other settings stay, the old
// phrase no longer opens the wipe; an empty phrase is refused and changes nothing; a program folder
// without the settings file gets one.
TEST(DataClearSetting, AnOfficeSetsItsOwnPassword) {
    QTemporaryDir dir;
    const QByteArray old = qgetenv("TAVU_PROGRAM_DIR");
    qputenv("TAVU_PROGRAM_DIR", QFile::encodeName(dir.path()));
    const QString mine = QStringLiteral("我校 Wipe-2024");
    // An empty return string means the phrase was accepted; a refusal returns the message instead.
    EXPECT_EQ(setWipePassword(dir.path(), mine), QString());
    EXPECT_TRUE(wipePasswordMatches(mine));

    schema::prepareFileInstallation(dir.path()); // a later first-run step keeps the office's phrase
    EXPECT_TRUE(wipePasswordMatches(mine));
    const QString file = findFileNoCase(dir.path(), QStringLiteral("SysConFig/SystemSet.ini"));
    // An unrelated key is written first, so the next password change can be shown to keep other
    // settings.
    ASSERT_TRUE(
        WriteIniStr(file, QStringLiteral("ADWeb"), QStringLiteral("DelayTimes"), QStringLiteral("7")));
    const QString other = QStringLiteral("another phrase");
    EXPECT_EQ(setWipePassword(dir.path(), other), QString());
    EXPECT_TRUE(wipePasswordMatches(other));
    EXPECT_FALSE(wipePasswordMatches(mine));
    EXPECT_FALSE(wipePasswordMatches(kPassword));
    EXPECT_EQ(ReadIniStr(file, QStringLiteral("ADWeb"), QStringLiteral("DelayTimes"), {}),
              QStringLiteral("7"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is decoded as UTF-8 before it is searched for the phrase.
        EXPECT_FALSE(QString::fromUtf8(f.readAll()).contains(other));
    }
    EXPECT_TRUE(isPasswordHash(
        ReadIniStr(file, QStringLiteral("Security"), QStringLiteral("DataClearPassword"), {})));

    // The empty phrase gets the refusal message back, and the previous phrase still matches
    // afterwards.
    EXPECT_EQ(setWipePassword(dir.path(), QString()), QStringLiteral("特殊密码不能为空，未作修改。"));
    EXPECT_TRUE(wipePasswordMatches(other));
    qputenv("TAVU_PROGRAM_DIR", old);
}

// The rename is ticked with a new name and the suspend table is ticked, so any wrong-password leak
// would show in the school name, School.Ini or xj_Suspend.
TEST_P(DataClear, WrongPasswordRenamesNothingAndDeletesNothing) {
    TfmSy_DataClear w(&conn());
    EXPECT_EQ(w.schoolNameBox()->text(), QStringLiteral("旧学校"));
    w.box(QStringLiteral("chkSchoolName"))->setChecked(true);
    w.schoolNameBox()->clear();
    // The new name is typed key by key into the cleared box rather than set in one call.
    QTest::keyClicks(w.schoolNameBox(), QStringLiteral("New School"));
    w.box(QStringLiteral("chkSuspend"))->setChecked(true);
    // Each wrong input gets the same wrong-password message, one message box per attempt.
    for (const QString& typed :
         {QString(), QStringLiteral("PLUMTREEHARBORWINDS"), QStringLiteral("plumtree")}) {
        w.passwordBox()->setText(typed);
        w.deleteCommon();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("特殊密码不正确!"));
    }
    // Three boxes in all means no confirmation question was asked after a wrong password.
    EXPECT_EQ(prompts->shown().size(), 3u);
    EXPECT_EQ(schoolName(), QStringLiteral("旧学校"));
    EXPECT_EQ(schoolIni(), QStringLiteral("<none>"));
    EXPECT_EQ(count(QStringLiteral("xj_Suspend")), m_rows["xj_Suspend"]);

    // Right password: the school is renamed before the question; answered no, nothing is deleted.
    w.passwordBox()->setText(kPassword);
    // The queued "no" answers the confirmation question that deleteCommon asks next.
    prompts->answer(false);
    w.deleteCommon();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("清空数据后将无法恢复,确认吗?"));
    EXPECT_EQ(schoolName(), QStringLiteral("New School"));
    // The rename lands in both the database and School.Ini even though the wipe itself was
    // declined.
    EXPECT_EQ(schoolIni(), QStringLiteral("New School"));
    EXPECT_EQ(count(QStringLiteral("xj_Suspend")), m_rows["xj_Suspend"]);
}

// Each case ticks a different set of boxes and checks every wipe table: a ticked table ends with 0
// rows, and an unticked one keeps its m_rows count.
TEST_P(DataClear, EachTickedBoxEmptiesItsTableOnly) {
    // These strings must match WipeTable::box values, since the loops compare them with t.box.
    const std::vector<std::set<QString>> cases = {
        {"chkTurnSchool_Out"},
        {"chkTurnSchool_IN", "chkBorOut", "chkSuspend"},
        {"chkTurnClass", "chkBorIn", "chkFailGrade", "chkDropOut"},
    };
    for (const auto& ticked : cases) {
        // Each case starts from a new database because the previous case emptied tables. The
        // window is built afterwards, so it gets the new connection.
        freshDatabase();
        TfmSy_DataClear w(&conn());
        w.passwordBox()->setText(kPassword);
        for (const WipeTable& t : wipeTables())
            w.box(QLatin1String(t.box))->setChecked(ticked.count(QLatin1String(t.box)) > 0);
        prompts->answer(true);
        w.deleteCommon();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功清空!"));
        EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("数据清空"));
        for (const WipeTable& t : wipeTables()) {
            const QString table = QLatin1String(t.table);
            // Streaming t.box names the box whose table came out wrong.
            EXPECT_EQ(count(table), ticked.count(QLatin1String(t.box)) ? 0 : m_rows[table]) << t.box;
        }
        // bs_Student is not among the partial wipe tables, so its single student stays.
        EXPECT_EQ(count(QStringLiteral("bs_Student")), 1);
        EXPECT_EQ(schoolName(), QStringLiteral("旧学校")); // not ticked: not renamed
    }
}

// Before the right password the statement list stays hidden and deleteAll only reports the wrong
// password. After it, any text but the exact word yes is ignored without a message. Only then does
// the fixed statement list run.
TEST_P(DataClear, CompleteWipeNeedsThePasswordAndExactlyYes) {
    TfmSy_DataClear w(&conn());
    w.show();
    EXPECT_TRUE(w.statementList()->isHidden());
    EXPECT_TRUE(w.statementList()->isReadOnly());
    w.yesBox()->setText(QStringLiteral("yes"));
    w.deleteAll();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("特殊密码不正确!"));
    EXPECT_EQ(count(QStringLiteral("bs_Student")), 1);

    // Typing the right password is what makes the statement list visible.
    QTest::keyClicks(w.passwordBox(), kPassword);
    EXPECT_FALSE(w.statementList()->isHidden());
    // Earlier messages are dropped so that the later empty() checks see only what deleteAll shows.
    prompts->clear();
    // These cover other letter cases, a leading space, and a longer text that contains yes; none
    // of them is the exact word.
    for (const char* word : {"YES", "Yes", " yes", "在此输入 yes 才能删除!"}) {
        w.yesBox()->setText(QLatin1String(word));
        w.deleteAll();
    }
    EXPECT_TRUE(prompts->shown().empty());
    EXPECT_EQ(count(QStringLiteral("bs_Student")), 1);

    // bs_ExamType's count is kept because its statement is marked "**", which is logged but not
    // run.
    const int examTypes = count(QStringLiteral("bs_ExamType"));
    // A category of the school's own and a graduation: the reserved categories stay (002, lost to an
    // earlier wipe, is written back), the graduation goes with its class.
    conn().exec(
        QStringLiteral("insert into fee_FeeRevertByStyle (StyleNO, StyleName) values ('003', '其他')"));
    conn().exec(QStringLiteral("delete from fee_FeeRevertByStyle where StyleNO='002'"));
    conn().exec(QStringLiteral("insert into bs_Class (ClassNO, DepartNO) values ('C1', '001')"));
    conn().exec(
        QStringLiteral("insert into xj_Graduate (DepartNO, ClassNO, ManNum) values ('001', 'C1', 30)"));
    w.yesBox()->setText(QStringLiteral("yes"));
    w.deleteAll();
    EXPECT_TRUE(prompts->shown().empty());
    // The list holds one line per entry of wipeStatements(), each followed by "----[OK]" or
    // "----[ERR]".
    const QStringList lines = w.statementList()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), wipeStatements().size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = wipeStatements()[i];
        SCOPED_TRACE(line.toStdString());
        // The table is the third space-separated word. For example, "delete from bs_Student" gives
        // bs_Student. A "**delete from …" line also yields its table, but it fails the startsWith
        // test below.
        const QString table = line.section(QLatin1Char(' '), 2, 2).trimmed();
        // A delete is expected to succeed only where its table exists, and an insert always.
        // Anything else, including a delete of a missing table, must log ERR.
        const bool shouldRun = (line.startsWith(QLatin1String("delete from ")) && conn().hasTable(table)) ||
                               line.startsWith(QLatin1String("insert into "));
        EXPECT_EQ(lines[i], line + (shouldRun ? QStringLiteral("----[OK]") : QStringLiteral("----[ERR]")));
    }
    EXPECT_TRUE(lines.contains(QStringLiteral("**delete from bs_ExamType----[ERR]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("delete from bs_Student----[OK]")));
    EXPECT_EQ(count(QStringLiteral("bs_Student")), 0);
    EXPECT_EQ(count(QStringLiteral("xj_Suspend")), 0);
    EXPECT_EQ(count(QStringLiteral("bs_ExamType")), examTypes); // a "**" line empties nothing
    QStringList categories;
    // A plain QSqlQuery on the same database reads both columns in StyleNO order, so the expected
    // list has a fixed order.
    QSqlQuery q(conn().db());
    ASSERT_TRUE(
        q.exec(QStringLiteral("select StyleNO, StyleName from fee_FeeRevertByStyle order by StyleNO")));
    while (q.next())
        categories << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    EXPECT_EQ(categories,
              (QStringList{QStringLiteral("001=行政事业性收费"), QStringLiteral("002=非行政事业性收费")}));
    EXPECT_EQ(count(QStringLiteral("xj_Graduate")), 0);
    // Tables that nothing defines are not made by the wipe.
    EXPECT_FALSE(conn().hasTable(QStringLiteral("bs_Tables")));
    // A second run runs the same fixed statements again.
    w.deleteAll();
    // The tables kept their structure after the first run, so each statement gets the same status
    // and the text repeats line for line.
    EXPECT_EQ(w.statementList()->toPlainText().split(QLatin1Char('\n')), lines);
}

// One instance of the suite per entry of TAVU_DB_KINDS, named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, DataClear, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
