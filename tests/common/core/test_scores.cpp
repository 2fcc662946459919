// The document-number draw on bs_TableNo and the score rules shared by every score window.

#include "common/core/scorerules.h"
#include "common/core/tableno.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QDateTime>
#include <QThread>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace tavu;
using namespace tavu::test;
namespace sc = tavu::core::scores;

namespace {

// Each test gets a fresh database of the parameter's kind with the account schema built, so the
// counter rows in bs_TableNo exist before a test rewrites them.
class DrawTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        m_db = std::make_unique<TestDatabase>(GetParam());
        // The schema must exist before setCounter runs, because setCounter only updates existing
        // rows: on a missing row its update changes nothing and the test would read stale values.
        schema::ensureSchema(conn(), schema::DbRole::Account);
    }
    db::Connection& conn() { return m_db->conn(); }
    // Puts one counter into a known state. ChangeDate is stored as midnight of the given day.
    // NowNo is the next number handed out. MaxLength is the padding width. The cases below show
    // all three.
    void setCounter(const QString& table, const QDate& changed, int nowNo, int maxLength) {
        conn().exec(QStringLiteral("update bs_TableNo set ChangeDate = :d, NowNo = :n, MaxLength = :m "
                                   "where TableName = :t"),
                    {{QStringLiteral("d"), QDateTime(changed, QTime(0, 0))},
                     {QStringLiteral("n"), nowNo},
                     {QStringLiteral("m"), maxLength},
                     {QStringLiteral("t"), table}});
    }
    // Reads a counter back as (day of last change, next number), using one scalar query per
    // column. ChangeDate is cut to its date so it compares directly with a QDate.
    std::pair<QDate, int> counter(const QString& table) {
        auto q = conn().scalar(QStringLiteral("select NowNo from bs_TableNo where TableName = :t"),
                               {{QStringLiteral("t"), table}});
        auto d = conn().scalar(QStringLiteral("select ChangeDate from bs_TableNo where TableName = :t"),
                               {{QStringLiteral("t"), table}});
        return {d.toDateTime().date(), q.toInt()};
    }
    std::unique_ptr<TestDatabase> m_db;
};

// The counter restarts whenever today's year and month differ from ChangeDate's, in either
// direction. For example, ChangeDate 2026-04-20 with NowNo 37 and today 2026-05-02 gives a new
// month. The number restarts at 1 and the serial is yyyyMM plus 0001, so 2026050001. NowNo becomes
// 2 and ChangeDate becomes today. A restarted number is four digits even when MaxLength is 6.
// Otherwise the number is padded to MaxLength and never cut: 123456 stays whole.
TEST_P(DrawTest, MonthAndYearTurns) {
    struct Case {
        const char* what;
        QDate changed;
        int nowNo;
        int maxLength;
        QDate today;
        const char* serial;
        int nextNo;
        bool restarted;
    };
    const Case cases[] = {
        {"first draw of a new month", {2026, 4, 20}, 37, 4, {2026, 5, 2}, "2026050001", 2, true},
        {"second draw in the month", {2026, 5, 2}, 2, 4, {2026, 5, 9}, "2026050002", 3, false},
        {"december to january", {2026, 12, 31}, 80, 4, {2027, 1, 1}, "2027010001", 2, true},
        {"later year, earlier month", {2027, 3, 1}, 9, 4, {2026, 12, 13}, "2026120001", 2, true},
        {"counter longer than its width",
         {2026, 12, 1},
         123456,
         4,
         {2026, 12, 13},
         "202612123456",
         123457,
         false},
        {"always four digits on restart", {2026, 11, 1}, 5, 6, {2026, 12, 13}, "2026120001", 2, true},
        {"padded to six", {2026, 12, 1}, 5, 6, {2026, 12, 13}, "202612000005", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses the fee_Task row, and setCounter rewrites all three columns first, so
        // no case depends on what the previous case drew.
        setCounter(QStringLiteral("fee_Task"), c.changed, c.nowNo, c.maxLength);
        EXPECT_EQ(core::drawSerial(conn(), QStringLiteral("fee_Task"), c.today),
                  QString::fromLatin1(c.serial));
        const auto [changed, next] = counter(QStringLiteral("fee_Task"));
        EXPECT_EQ(next, c.nextNo);
        // ChangeDate moves to today only on a restart. A draw inside the same month leaves it as
        // it was.
        EXPECT_EQ(changed, c.restarted ? c.today : c.changed);
    }
}

// A table name with no counter row is refused with CounterMissing. A number drawn inside a
// transaction the caller never commits is not consumed.
TEST_P(DrawTest, MissingRowRefusesAndRolledBackCallerGivesNumberBack) {
    EXPECT_THROW(core::drawSerial(conn(), QStringLiteral("no_such_table")), core::CounterMissing);
    // Proves the failed draw leaves the connection outside any transaction.
    EXPECT_FALSE(conn().inTransaction());

    const QDate today(2026, 12, 13);
    setCounter(QStringLiteral("fee_Income"), today, 7, 4);
    {
        // The transaction is destroyed without commit, which rolls the draw's increment back with
        // it. NowNo is 7 again afterwards, and the next draw hands out 2026120007 once more.
        db::Transaction tx(conn());
        EXPECT_EQ(core::drawSerial(conn(), QStringLiteral("fee_Income"), today),
                  QStringLiteral("2026120007"));
        // no commit: the caller's work fails
    }
    EXPECT_EQ(counter(QStringLiteral("fee_Income")).second, 7);
    EXPECT_EQ(core::drawSerial(conn(), QStringLiteral("fee_Income"), today), QStringLiteral("2026120007"));
}

// composeSheetNumber joins "KS", the department code, "/" and the serial without its first two
// digits: 2026120004 with "01" gives KS01/26120004. drawSheetNumber skips a number already used as
// a KSNO in ks_CJMain. Here the counter's 4 would give the existing KS001/26120004, so it draws
// again and gets 5. NowNo ends at 6.
TEST_P(DrawTest, SheetNumberSkipsTakenNumbers) {
    const QDate today(2026, 12, 13);
    EXPECT_EQ(core::composeSheetNumber(QStringLiteral("2026120004"), QStringLiteral("01")),
              QStringLiteral("KS01/26120004"));
    setCounter(QStringLiteral("ks_CJMain"), today, 4, 4);
    conn().exec(QStringLiteral(
        "insert into ks_CJMain (KSNO, ClassNO, DepartNO) values ('KS001/26120004', 'C1', '001')"));
    EXPECT_EQ(core::drawSheetNumber(conn(), QStringLiteral("001"), today), QStringLiteral("KS001/26120005"));
    EXPECT_EQ(counter(QStringLiteral("ks_CJMain")).second, 6);
}

TEST_P(DrawTest, ConcurrentDrawsNeverShareANumber) {
    // The two-connection check needs concurrent writers, so only PostgreSQL runs it.
    if (GetParam() != db::DbKind::PostgreSQL) GTEST_SKIP() << "one writer at a time on the file database";
    auto other = m_db->connect();
    const QDate today = QDate::currentDate();
    setCounter(QStringLiteral("fee_Income"), today, 1, 4);
    // First connection draws inside an open transaction; the second waits on the row lock and
    // must see the first's increment once it commits.
    db::Transaction tx(conn());
    const QString first = core::drawSerial(conn(), QStringLiteral("fee_Income"), today);
    std::atomic<bool> done{false};
    QString second;
    std::thread t([&] {
        second = core::drawSerial(*other, QStringLiteral("fee_Income"), today);
        done = true;
    });
    // The 300 ms pause gives the second thread time to reach the counter row. done still being
    // false shows the thread is blocked. After the commit it proceeds and must read NowNo 2, so it
    // produces yyyyMM0002.
    QThread::msleep(300);
    EXPECT_FALSE(done.load()) << "the second draw must wait for the first transaction";
    tx.commit();
    // The join must come before first and second are compared, because the thread writes second
    // and the join is what makes that write visible here.
    t.join();
    EXPECT_NE(first, second);
    EXPECT_EQ(second,
              QStringLiteral("%1%2").arg(today.toString(QStringLiteral("yyyyMM")), QStringLiteral("0002")));
}

INSTANTIATE_TEST_SUITE_P(Db, DrawTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

TEST(ScoreRules, ColumnsWordsCreditsAndPoints) {
    // The prefix test ignores letter case: "score12" counts. A name that only ends in Score does
    // not count, and neither does a name shorter than Score.
    EXPECT_TRUE(sc::isScoreColumn(QStringLiteral("score12")));
    EXPECT_FALSE(sc::isScoreColumn(QStringLiteral("SumScore")));
    EXPECT_FALSE(sc::isScoreColumn(QStringLiteral("Scor")));

    const QStringList order{QStringLiteral("Score1"), QStringLiteral("Score2"), QStringLiteral("Score3")};
    const QVariantMap row{{QStringLiteral("Score1"), QStringLiteral("c01")},
                          {QStringLiteral("Score2"), QVariant()},
                          {QStringLiteral("Score3"), QStringLiteral("C02")}};
    // courseColumn returns the column, in the given order, whose value equals the course code,
    // ignoring case. freeColumn returns the first column with a null value, or an empty string
    // when every column is filled.
    EXPECT_EQ(sc::courseColumn(order, row, QStringLiteral("C01")), QStringLiteral("Score1"));
    EXPECT_EQ(sc::courseColumn(order, row, QStringLiteral("c02")), QStringLiteral("Score3"));
    EXPECT_EQ(sc::freeColumn(order, row), QStringLiteral("Score2"));
    QVariantMap full = row;
    full[QStringLiteral("Score2")] = QStringLiteral("C03");
    EXPECT_TRUE(sc::freeColumn(order, full).isEmpty());

    struct Word {
        double v;
        const char* word;
    };
    // Thresholds traced by these values: 90 and above is 优, 89.99 falls to 良, 70 is 中, 60 is 及格,
    // and 0 is 不及格. The codes -901, -902 and -903 have their own words. Any other negative value,
    // such as -5, gives an empty word.
    for (const Word& w :
         {Word{95, "优"}, Word{89.99, "良"}, Word{70, "中"}, Word{60, "及格"}, Word{0, "不及格"},
          Word{-901, "缺考"}, Word{-902, "缓考"}, Word{-903, "作弊"}, Word{-5, ""}})
        EXPECT_EQ(sc::gradeWord(w.v), QString::fromUtf8(w.word)) << w.v;
    // Words are shown only when the second argument is true, and the third argument "L" turns them
    // off again. Special codes show their word even with words off. A null score shows as empty.
    EXPECT_EQ(sc::displayScore(QVariant(88.5)), QStringLiteral("88.5"));
    EXPECT_EQ(sc::displayScore(QVariant(88.5), true), QStringLiteral("良"));
    EXPECT_EQ(sc::displayScore(QVariant(88.5), true, QStringLiteral("L")), QStringLiteral("88.5"));
    EXPECT_EQ(sc::displayScore(QVariant(-901), false), QStringLiteral("缺考"));
    EXPECT_TRUE(sc::displayScore(QVariant()).isEmpty());
    EXPECT_EQ(sc::parseScore(QStringLiteral("缓考"))->toDouble(), -902.0);
    EXPECT_FALSE(sc::parseScore(QStringLiteral("abc")).has_value());

    // Full credit is earned from 60 up, and none below 60 or for a null score. A null pass mark
    // falls back to 60. A special code counts as 0.
    EXPECT_EQ(sc::creditEarned(QVariant(59.9), 3), 0.0);
    EXPECT_EQ(sc::creditEarned(QVariant(60), 3), 3.0);
    EXPECT_EQ(sc::creditEarned(QVariant(), 3), 0.0);
    EXPECT_EQ(sc::passMark(QVariant()), 60.0);
    EXPECT_EQ(sc::countedValue(QVariant(-901)), 0.0);
    // The points table is keyed by whole scores, and 89.99 gets 3.9, not 4.0, so the score is not
    // rounded up to 90. Special codes, and 101 which has no entry, give 0.
    const QMap<int, double> points{{89, 3.9}, {90, 4.0}};
    EXPECT_EQ(sc::gradePoint(QVariant(89.99), points), 3.9);
    EXPECT_EQ(sc::gradePoint(QVariant(-901), points), 0.0);
    EXPECT_EQ(sc::gradePoint(QVariant(101), points), 0.0);
}

// One list of score words for entry and import; the range of a grading system keeps the special values.
TEST(ScoreRules, ScoreWordsAndRanges) {
    struct Typed {
        const char* text;
        std::optional<double> value; // nullopt: refused; NaN: no score
    };
    const double none = std::nan("");
    // Outer spaces are trimmed (" 旷考 "), and 旷考 and 舞弊 are accepted as other spellings. Empty text
    // means no score. "8O", "inf", "nan" and a word with an inner space are refused.
    for (const Typed& t :
         {Typed{"缺考", -901}, Typed{" 旷考 ", -901}, Typed{"缓考", -902}, Typed{"作弊", -903},
          Typed{"舞弊", -903}, Typed{"85.5", 85.5}, Typed{"", none}, Typed{"8O", std::nullopt},
          Typed{"inf", std::nullopt}, Typed{"nan", std::nullopt}, Typed{"缺 考", std::nullopt}}) {
        const std::optional<QVariant> v = sc::parseScore(QString::fromUtf8(t.text));
        ASSERT_EQ(v.has_value(), t.value.has_value()) << t.text;
        if (!t.value) continue;
        if (std::isnan(*t.value))
            EXPECT_TRUE(v->isNull()) << t.text;
        else
            EXPECT_EQ(v->toDouble(), *t.value) << t.text;
    }
    // Each word is listed with its other spelling in parentheses, in the order the codes run.
    EXPECT_EQ(sc::scoreWordsText(), QStringLiteral("缺考(旷考)、缓考、作弊(舞弊)"));

    struct Range {
        double v;
        const char* system;
        bool fits;
    };
    // Ranges traced here: system A and the empty system stop at 100, B at 120 and C at 150, and
    // below 0 is out. Special codes -901 to -903 fit any system, while -904 and 850 do not.
    for (const Range& r : {Range{100, "A", true}, Range{100.5, "", false}, Range{120, "B", true},
                           Range{121, "B", false}, Range{150, "C", true}, Range{-0.5, "C", false},
                           Range{-901, "A", true}, Range{-904, "A", false}, Range{850, "A", false}})
        EXPECT_EQ(sc::fitsGradingSystem(r.v, QString::fromLatin1(r.system)), r.fits) << r.v << r.system;
    EXPECT_TRUE(sc::scoreRuleText(QStringLiteral("B")).contains(QStringLiteral("0到120")));
}

TEST(ScoreRules, RanksOfBothStylesWithTiesAndEmpties) {
    using V = std::optional<double>;
    // Empty values always rank after every number. In Competition style a tie takes up places:
    // 250, 250, 240 and 0 rank 1, 1, 3 and 4, and the empty values get 5. In Dense style a tie
    // takes one place: the ranks are 1, 1, 2 and 3, and the empty values get 4.
    const QVector<V> values{V(250), V(250), V(240), std::nullopt, V(0), std::nullopt};
    EXPECT_EQ(sc::ranks(values, sc::RankStyle::Competition), (QVector<int>{1, 1, 3, 5, 4, 5}));
    EXPECT_EQ(sc::ranks(values, sc::RankStyle::Dense), (QVector<int>{1, 1, 2, 4, 3, 4}));
    // totals equal in hundredths rank equal, whatever their binary form: 77.3 + 66.35 lies a hair
    // below 143.65; a hundredth apart is apart
    const QVector<V> sums{V(77.3 + 66.35), V(143.65), V(143.66), V(143.64)};
    // 143.66 ranks alone at 1. The two totals equal to the hundredth share 2, and 143.64 follows
    // at 4 in Competition style or 3 in Dense style.
    EXPECT_EQ(sc::ranks(sums, sc::RankStyle::Competition), (QVector<int>{2, 2, 1, 4}));
    EXPECT_EQ(sc::ranks(sums, sc::RankStyle::Dense), (QVector<int>{2, 2, 1, 3}));
    // The setting "2" selects Dense style; an empty setting falls back to Competition style.
    EXPECT_EQ(sc::rankStyleOf(QStringLiteral("2")), sc::RankStyle::Dense);
    EXPECT_EQ(sc::rankStyleOf(QString()), sc::RankStyle::Competition);
}

} // namespace
