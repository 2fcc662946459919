// The storage operations of score sheets on both databases.

#include "common/core/scorerules.h"
#include "common/globals.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/transaction.h"
#include "tests/modules/scores/oveltifixture.h"

#include <barrier>
#include <thread>
#include <vector>

namespace tavu::test {
namespace {

using namespace tavu::ovelti;

// Fixture for the store functions: one sheet key (class C01, year 2026, term 1, exam E1) and
// helpers that build a sheet under it and read back its main row. Each test runs once per database
// kind through the test parameter.
class StoreTest : public OveltiTest {
protected:
    // Every helper uses this key; a test that needs another sheet builds its own SheetKey with a
    // different class or term.
    const SheetKey key{QStringLiteral("C01"), 2026, 1, QStringLiteral("E1")};

    // Creates the main row and fills in the class's students in one committed transaction, so
    // later look-ups and other connections can see the sheet. With all three flags set,
    // SheetRowsAndStudents finds rows in ks_CJDetail, ks_CJDetail_XueF and ks_CJDetail_JiD.
    QString makeSheet(const QString& ksno = QStringLiteral("KSD01/26010001"), const QString& depart = "D01") {
        db::Transaction tx(conn());
        CreateSheetRow(conn(), ksno, depart, key, QString(), QStringLiteral("期中考试"));
        FillSheetStudents(conn(), ksno, depart, key.classNo, {true, true, true});
        tx.commit();
        return ksno;
    }
    // Builds the NoteArgs that the note tests share: sheet number, department D01, the fixture key
    // and the exam name. Course, pass mark and grading system are left for the caller to set.
    NoteArgs notes(const QString& ksno) {
        NoteArgs a;
        a.ksno = ksno;
        a.departNo = QStringLiteral("D01");
        a.key = key;
        a.examName = QStringLiteral("期中考试");
        return a;
    }
    // Reads one column of a sheet's main row and trims it, so a blank or null column compares
    // equal to an empty QString. The column name is spliced into the SQL, so only fixed names from
    // the tests are passed.
    QString column(const QString& ksno, const QString& c) {
        return scalar(QStringLiteral("select %1 from ks_CJMain where KSNO=:k").arg(c), {{"k", ksno}})
            .toString()
            .trimmed();
    }
    // Gives every score column of the sheet but the last `leaveFree` a course code of its own.
    void fillColumns(const QString& ksno, int leaveFree) {
        // The codes X0, X1, … match no planned course. With 40 columns and leaveFree 2, Score1 to
        // Score38 are taken and Score39 and Score40 stay free.
        const QStringList cols = ScoreColumnsOf(conn(), QStringLiteral("ks_CJMain"));
        for (int i = 0; i < cols.size() - leaveFree; ++i)
            conn().exec(QStringLiteral("update ks_CJMain set %1=:c where KSNO=:k").arg(cols[i]),
                        {{"c", QStringLiteral("X%1").arg(i)}, {"k", ksno}});
    }
};

// The sheet look-up uses only class, year, term and exam, so a sheet made under department D02 is
// found with the key. With no sheet, FindSheet gives an empty string and FindSheetNumber gives
// kNotFound.
TEST_P(StoreTest, SheetIsFoundWhateverItsDepartment) {
    EXPECT_EQ(FindSheet(conn(), key), QString());
    EXPECT_EQ(FindSheetNumber(conn(), key), kNotFound);
    makeSheet(QStringLiteral("KSD02/26010001"), QStringLiteral("D02"));
    EXPECT_EQ(FindSheet(conn(), key), QStringLiteral("KSD02/26010001"));
    EXPECT_EQ(FindSheetNumber(conn(), key), QStringLiteral("KSD02/26010001"));
    // Term 2 of the same class and exam is another key and finds nothing.
    EXPECT_EQ(FindSheet(conn(), {QStringLiteral("C01"), 2026, 2, QStringLiteral("E1")}), QString());
    // the column look-up, unlike the sheet look-up, is bound to the department
    EXPECT_EQ(FindCourseColumn(conn(), QStringLiteral("D01"), key, QStringLiteral("K01"), false), QString());
}

// Both databases must report the same 40 score columns for the main and detail tables. Score1
// comes first whatever case the database stores the names in.
TEST_P(StoreTest, ScoreColumnsAndWordsOnBothDatabases) {
    const QStringList cols = ScoreColumnsOf(conn(), QStringLiteral("ks_CJMain"));
    ASSERT_EQ(cols.size(), 40);
    EXPECT_EQ(cols.first().toUpper(), QStringLiteral("SCORE1"));
    EXPECT_EQ(core::scores::scoreColumns(conn(), QStringLiteral("ks_CJMain")), cols);
    EXPECT_EQ(core::scores::scoreColumns(conn(), QStringLiteral("ks_CJDetail")).size(), 40);
    // The column name is matched without regard to case: "score7" resolves to the seventh reported
    // column, quoted by the connection's dialect.
    EXPECT_EQ(
        core::scores::quotedScoreColumn(conn(), QStringLiteral("ks_CJDetail"), QStringLiteral("score7")),
        conn().dialect().quoteIdentifier(
            core::scores::scoreColumns(conn(), QStringLiteral("ks_CJDetail"))[6]));
    // The special words map to their negative codes, and spaces around the word are ignored.
    EXPECT_EQ(core::scores::parseScore(QStringLiteral("缺考"))->toInt(), -901);
    EXPECT_EQ(core::scores::parseScore(QStringLiteral(" 作弊 "))->toInt(), -903);
}

// Each of the three students of C01 gets one row in every detail table, and every ks_CJDetail row
// starts with IsEditID 'T'.
TEST_P(StoreTest, SheetRowsAndStudents) {
    const QString ks = makeSheet();
    for (const char* t : {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where KSNO=:k").arg(QString::fromLatin1(t)),
                        {{"k", ks}}),
                  3)
            << t;
    EXPECT_EQ(count("select count(*) from ks_CJDetail where KSNO=:k and IsEditID='T'", {{"k", ks}}), 3);
    EXPECT_EQ(column(ks, "Score1"), QString());

    // a class without students: nothing inserted, no failure
    db::Transaction tx(conn());
    // C02 has no students, so FillSheetStudents inserts nothing and must still not throw. The main
    // row is created anyway and keeps K01 in Score1.
    const SheetKey empty{QStringLiteral("C02"), 2026, 1, QStringLiteral("E1")};
    CreateSheetRow(conn(), QStringLiteral("KSD01/26010002"), "D01", empty, QStringLiteral("K01"), "x");
    EXPECT_NO_THROW(
        FillSheetStudents(conn(), QStringLiteral("KSD01/26010002"), "D01", "C02", {true, true, true}));
    tx.commit();
    EXPECT_EQ(count("select count(*) from ks_CJDetail where KSNO='KSD01/26010002'"), 0);
    EXPECT_EQ(column(QStringLiteral("KSD01/26010002"), "Score1"), QStringLiteral("K01"));
}

// The caller's own update comes before the failing call and must survive it. On PostgreSQL, a
// failed statement inside a transaction would otherwise leave the whole transaction unusable until
// rollback.
TEST_P(StoreTest, AFailingStepTakesBackOnlyItsOwnWrites) {
    const QString ks = makeSheet();
    db::Transaction tx(conn());
    conn().exec(QStringLiteral("update bs_Class set ClassName='改过' where ClassNO='C01'"));
    try {
        // Reuses ks, the number makeSheet already committed, so the insert collides with it. The
        // StoreError text begins with the step's label followed by its reason.
        CreateSheetRow(conn(), ks, "D01", key, QString(), "x"); // the number is taken
        FAIL() << "a second row of the same number was inserted";
    } catch (const StoreError& e) {
        EXPECT_TRUE(
            e.text().startsWith(QStringLiteral("#1成绩主表初始化时出错[写注册信息到成绩主表]！原因：\r")))
            << e.text().toStdString();
    }
    // the caller's transaction is still usable (PostgreSQL too) and keeps its own work
    EXPECT_EQ(scalar("select ClassName from bs_Class where ClassNO='C01'").toString(),
              QStringLiteral("改过"));
    tx.commit();
    // Still exactly one main row after the commit: the duplicate left nothing behind.
    EXPECT_EQ(count("select count(*) from ks_CJMain"), 1);
}

TEST_P(StoreTest, OneCourseNote) {
    const QString ks = makeSheet();
    addPlan("C01", 2026, 1, "K02");
    gUserID = QStringLiteral("admin");
    NoteArgs a = notes(ks);
    a.courseNo = QStringLiteral("K02");
    a.passMark = 72;
    // An empty grading system is stored as 'A'. The note also starts with CHK_ID 'F', CourseTypeID
    // 'A', the given pass mark, and no input time.
    a.gradingSystem = QString();
    db::Transaction tx(conn());
    AddCourseNote(conn(), a);
    tx.commit();
    // CourseInSheet matches the course code without regard to case, so "k02" finds the K02 note.
    EXPECT_TRUE(CourseInSheet(conn(), ks, QStringLiteral("k02")));
    EXPECT_FALSE(CourseInSheet(conn(), ks, QStringLiteral("K03")));
    EXPECT_EQ(scalar("select JiFenZhi_ID from ks_CJNote where KSNO=:k", {{"k", ks}}).toString(),
              QStringLiteral("A"));
    EXPECT_EQ(scalar("select CHK_ID from ks_CJNote where KSNO=:k", {{"k", ks}}).toString(),
              QStringLiteral("F"));
    EXPECT_EQ(scalar("select CourseTypeID from ks_CJNote where KSNO=:k", {{"k", ks}}).toString(),
              QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(scalar("select PassedScore from ks_CJNote where KSNO=:k", {{"k", ks}}).toDouble(), 72.0);
    EXPECT_TRUE(scalar("select Input_DateTime from ks_CJNote where KSNO=:k", {{"k", ks}}).isNull());
}

// Each planned course of the sheet's class, year and term that has no note gets one, and its code
// is returned. K04 is planned for term 2 and is skipped.
TEST_P(StoreTest, PlannedCoursesGetNotesAndColumns) {
    const QString ks = makeSheet();
    // K01 already sits in a column (stored in lower case) without a note
    conn().exec(QStringLiteral("update ks_CJMain set Score2='k01' where KSNO=:k"), {{"k", ks}});
    for (const char* c : {"K01", "K02", "K03"})
        addPlan("C01", 2026, 1, QString::fromLatin1(c));
    addPlan("C01", 2026, 2, "K04"); // another term
    const QStringList added = AddPlannedCourseNotes(conn(), notes(ks));
    EXPECT_EQ(added, (QStringList{"K01", "K02", "K03"}));
    EXPECT_EQ(count("select count(*) from ks_CJNote where KSNO=:k", {{"k", ks}}), 3);
    // All three new notes share the same defaults: KHFS_ID 'T', JiFenZhi_ID 'A', CHK_ID 'F' and a
    // null pass mark.
    EXPECT_EQ(count("select count(*) from ks_CJNote where KSNO=:k and KHFS_ID='T' and JiFenZhi_ID='A' and "
                    "CHK_ID='F' and PassedScore is null",
                    {{"k", ks}}),
              3);
    // K01 keeps its column; K02 takes Score1, K03 the first free column after it (Score3)
    EXPECT_EQ(column(ks, "Score1"), QStringLiteral("K02"));
    EXPECT_EQ(column(ks, "Score2"), QStringLiteral("k01"));
    EXPECT_EQ(column(ks, "Score3"), QStringLiteral("K03"));
    // Both column look-ups return the name in upper case (SCORE2) whatever case the code is stored
    // in. FindCourseColumn with false only looks up.
    EXPECT_EQ(CourseColumnOfSheet(conn(), ks, QStringLiteral("K01")), QStringLiteral("SCORE2"));
    EXPECT_EQ(FindCourseColumn(conn(), "D01", key, QStringLiteral("K03"), false), QStringLiteral("SCORE3"));

    // every planned course noted: nothing inserted, no column changes
    EXPECT_TRUE(AddPlannedCourseNotes(conn(), notes(ks)).isEmpty());
    EXPECT_EQ(count("select count(*) from ks_CJNote where KSNO=:k", {{"k", ks}}), 3);
    EXPECT_EQ(column(ks, "Score4"), QString());
}

// With only Score39 and Score40 free, K01 and K02 take them in that order. K03 still gets a note
// (three names returned) but no column, so its column look-up is empty.
TEST_P(StoreTest, MorePlannedCoursesThanFreeColumns) {
    const QString ks = makeSheet();
    fillColumns(ks, 2);
    for (const char* c : {"K01", "K02", "K03"})
        addPlan("C01", 2026, 1, QString::fromLatin1(c));
    EXPECT_EQ(AddPlannedCourseNotes(conn(), notes(ks)).size(), 3);
    EXPECT_EQ(CourseColumnOfSheet(conn(), ks, "K01"), QStringLiteral("SCORE39"));
    EXPECT_EQ(CourseColumnOfSheet(conn(), ks, "K02"), QStringLiteral("SCORE40"));
    EXPECT_EQ(CourseColumnOfSheet(conn(), ks, "K03"), QString());
}

// Allocating (true) with only Score40 free writes K05 there and returns SCORE40. With no free
// column left, allocating K04 returns kOut, and a plain look-up of the unplaced K04 on the full
// sheet also returns kOut rather than an empty string.
TEST_P(StoreTest, AllocatingOnAFullSheetGivesOut) {
    const QString ks = makeSheet();
    fillColumns(ks, 1);
    EXPECT_EQ(FindCourseColumn(conn(), "D01", key, "K05", true), QStringLiteral("SCORE40"));
    EXPECT_EQ(column(ks, "Score40"), QStringLiteral("K05"));
    EXPECT_EQ(FindCourseColumn(conn(), "D01", key, "K04", true), kOut);
    EXPECT_EQ(FindCourseColumn(conn(), "D01", key, "K04", false), kOut);
}

// S4 joins C01 after the sheet was made; S9 belongs to another class and department and must not
// join. Each table gains one row on the first call and none on the repeat. The joined row has a
// null IsEditID, unlike the rows FillSheetStudents writes.
TEST_P(StoreTest, NewStudentsJoinOnce) {
    const QString ks = makeSheet();
    addStudent("C01", "S4", 4);
    addStudent("C09", "S9", 1, "D02");
    for (const QString& t : {kDetailTable, kCreditTable, kGradePointTable}) {
        EXPECT_EQ(AddNewStudents(conn(), "C01", ks, t), 1) << t.toStdString();
        EXPECT_EQ(AddNewStudents(conn(), "C01", ks, t), 0) << t.toStdString();
    }
    EXPECT_EQ(count("select count(*) from ks_CJDetail where KSNO=:k", {{"k", ks}}), 4);
    EXPECT_TRUE(scalar("select IsEditID from ks_CJDetail where StudentNO='S4'").isNull());
    // A table name other than the three detail tables is refused with StoreError.
    EXPECT_THROW(AddNewStudents(conn(), "C01", ks, QStringLiteral("ks_CJDetail; drop table bs_Student")),
                 StoreError);
}

// Several clerks opening the same new exams at the same moment, each on a connection of his own:
// every exam gets one sheet, which all of them open.
TEST_P(StoreTest, ClerksOpeningOneNewExamAtOnceShareOneSheet) {
    // Runs on PostgreSQL only. Four threads, each with its own connection, meet at the barrier
    // before every exam, so all of them call FindOrCreateSheet for the same new key at once. The
    // twelve exams cover years 2030 to 2035 with terms 1 and 2; for example e = 5 gives 2032, term
    // 2.
    if (GetParam() != db::DbKind::PostgreSQL) GTEST_SKIP() << "the file database has one writer at a time";
    constexpr int kClerks = 4;
    constexpr int kExams = 12;
    std::barrier start(kClerks);
    std::vector<std::vector<OpenedSheet>> opened(kClerks);
    std::vector<std::string> failures(kClerks);
    std::vector<std::thread> clerks;
    for (int c = 0; c < kClerks; ++c)
        clerks.emplace_back([&, c] {
            // Counted before the barrier wait. After a failure during exam e, arrived is e + 1, so
            // the drop stands in for this clerk's arrival at exam e + 1 and every later one. After
            // the last exam there is no phase left to drop.
            int arrived = 0; // exams whose start this clerk has reached
            try {
                const auto own = database().connect();
                // A lock wait longer than 10s becomes an error recorded in failures, so the join
                // at the end cannot hang.
                own->exec(QStringLiteral("set lock_timeout = '10s'"));
                for (int e = 0; e < kExams; ++e) {
                    const SheetKey exam{QStringLiteral("C01"), 2030 + e / 2, 1 + e % 2, QStringLiteral("E1")};
                    ++arrived;
                    start.arrive_and_wait();
                    db::Transaction tx(*own);
                    opened[c].push_back(FindOrCreateSheet(*own, exam, QStringLiteral("D01"),
                                                          QStringLiteral("期中考试"), QString(),
                                                          {true, true, false}));
                    tx.commit();
                }
            } catch (const std::exception& ex) {
                // An exception escaping a std::thread would terminate the process, so the message
                // is kept and asserted on the main thread.
                failures[c] = ex.what();
                // the others must not wait for this clerk at the next exam
                if (arrived < kExams) start.arrive_and_drop();
            }
        });
    for (std::thread& t : clerks)
        t.join();
    for (int c = 0; c < kClerks; ++c)
        ASSERT_TRUE(failures[c].empty()) << "clerk " << c << ": " << failures[c];
    // One main row and three detail rows per exam. For each exam, every clerk got the same sheet
    // number and exactly one of them reports having created it.
    EXPECT_EQ(count("select count(*) from ks_CJMain"), kExams);
    EXPECT_EQ(count("select count(distinct KSNO) from ks_CJDetail"), kExams);
    EXPECT_EQ(count("select count(*) from ks_CJDetail"), kExams * 3); // S1..S3 once per sheet
    for (int e = 0; e < kExams; ++e) {
        int made = 0;
        for (int c = 0; c < kClerks; ++c) {
            EXPECT_EQ(opened[c][e].ksno, opened[0][e].ksno) << "exam " << e << " clerk " << c;
            made += opened[c][e].created ? 1 : 0;
        }
        EXPECT_EQ(made, 1) << "exam " << e;
    }
}

// A write that has read the audit marks holds them until it ends: an audit set meanwhile waits.
TEST_P(StoreTest, AnAuditWaitsForTheScoresBeingWritten) {
    // Runs on PostgreSQL only. While conn's transaction is open after auditedCoursesOf has read
    // the note, the auditor's update of that row waits past its 500ms lock_timeout and fails with
    // DbError. After the commit the same update goes through, and K01 reads as audited.
    if (GetParam() != db::DbKind::PostgreSQL) GTEST_SKIP() << "the file database has one writer at a time";
    const QString ks = makeSheet();
    // The note starts unaudited ('F'), so the first read inside the transaction finds no audited
    // course.
    conn().exec("insert into ks_CJNote (KSNO, CourseNO, CHK_ID) values (:k, 'K01', 'F')", {{"k", ks}});
    const auto auditor = database().connect();
    auditor->exec(QStringLiteral("set lock_timeout = '500ms'"));
    const QString audit = QStringLiteral("update ks_CJNote set CHK_ID='T' where KSNO=:k");
    {
        db::Transaction tx(conn());
        EXPECT_TRUE(core::scores::auditedCoursesOf(conn(), ks).isEmpty());
        EXPECT_THROW(auditor->exec(audit, {{"k", ks}}), db::DbError);
        tx.commit();
    }
    auditor->exec(audit, {{"k", ks}});
    EXPECT_EQ(core::scores::auditedCoursesOf(conn(), ks), QStringList{QStringLiteral("K01")});
}

INSTANTIATE_TEST_SUITE_P(Db, StoreTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
