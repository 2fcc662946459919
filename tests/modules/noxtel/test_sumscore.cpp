/*
 * Tests the exam-score library's routine that writes totals and ranks for a sheet, and its sheet
 * look-up, once for each database kind the suite is instantiated with. The fixture adds three
 * helpers. One overwrites a column on every detail row. One reads a column for the five students
 * of sheet KS001 as a single comparable string. One installs a trigger that aborts any update of
 * student S003's row. Tests call myCountSumScore directly and through entries resolved from the
 * loaded library, then check the written columns, the last message text and that no transaction is
 * left open.
 */
#include "libs/examscores/noxtel_api.h"
#include "libs/examscores/sumscore.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "tests/modules/noxtel/noxtelfixture.h"
#include "tests/support/scoreshapes.h"

#include <QLibrary>

namespace tavu::test {

namespace {

// Parameterised by database kind through GetParam(); every helper works on the fixture's conn().
class SumScore : public NoxtelTest {
protected:
    // There is no where clause, so every row of ks_CJDetail is overwritten, other sheets included;
    // the column name is concatenated into the SQL while the value is bound as :V.
    void setColumn(const QString& column, const QVariant& v) {
        conn().exec(QStringLiteral("update ks_CJDetail set ") + column + QStringLiteral(" = :V"),
                    {{QStringLiteral("V"), v}});
    }
    // A column with no value shows nothing after '=', e.g. "S001=,S002=,…", which is how the tests
    // recognise columns a mode did not write.
    QString column(const QString& column) { // "S001=..,S002=..", in student order
        QStringList out;
        for (const char* s : {"S001", "S002", "S003", "S004", "S005"})
            out << QString::fromLatin1(s) + QLatin1Char('=') +
                       score(QStringLiteral("KS001"), QString::fromLatin1(s), column);
        return out.join(QLatin1Char(','));
    }
    // A statement that fails when the row of S003 is updated.
    void failOnS003() {
        // SQLite can abort from the trigger body itself; the other kind needs a plpgsql trigger
        // function created before the trigger that calls it.
        if (GetParam() == db::DbKind::SQLite) {
            conn().exec(QStringLiteral(
                "create trigger tr_fail before update on ks_CJDetail when new.StudentNO = 'S003' "
                "begin select raise(abort, 'injected failure'); end"));
        } else {
            conn().exec(
                QStringLiteral("create function tr_fail() returns trigger language plpgsql as $f$ begin "
                               "if new.studentno = 'S003' then raise exception 'injected failure'; end if; "
                               "return new; end $f$"));
            // The trigger fires before update for each row, so the statement fails as soon as it
            // reaches S003's row.
            conn().exec(
                QStringLiteral("create trigger tr_fail before update on ks_CJDetail for each row execute "
                               "function tr_fail()"));
        }
    }
};

} // namespace

// Totals count negative and empty scores as 0; ranks are competition ranks; each mode writes its
// own pair of columns and nothing else.
TEST_P(SumScore, ModesWriteTheirColumns) {
    // S002 and S003 tie at 250 and both rank 1; S004 at 240 ranks 3, not 2, because two rows are
    // higher, i.e. competition ranking.
    const QString sums = QStringLiteral("S001=90,S002=250,S003=250,S004=240,S005=77");
    const QString ranks = QStringLiteral("S001=4,S002=1,S003=1,S004=3,S005=5");

    // Mode 11 with the rank flag set fills SumScore and ZMingCi.
    EXPECT_TRUE(examscores::myCountSumScore(QStringLiteral("KS001"), 128, 11, true, &conn()));
    EXPECT_EQ(column(QStringLiteral("SumScore")), sums);
    EXPECT_EQ(column(QStringLiteral("ZMingCi")), ranks);
    // Mode 11 leaves the Temp pair empty.
    EXPECT_EQ(column(QStringLiteral("TempSumScore")), QStringLiteral("S001=,S002=,S003=,S004=,S005="));

    // Mode 22 with the flag false writes TempSumScore only; TempMingCi stays empty until the next
    // call passes true.
    EXPECT_TRUE(examscores::myCountSumScore(QStringLiteral("KS001"), 128, 22, false, &conn()));
    EXPECT_EQ(column(QStringLiteral("TempSumScore")), sums);
    EXPECT_EQ(column(QStringLiteral("TempMingCi")), QStringLiteral("S001=,S002=,S003=,S004=,S005="));
    EXPECT_TRUE(examscores::myCountSumScore(QStringLiteral("KS001"), 128, 22, true, &conn()));
    EXPECT_EQ(column(QStringLiteral("TempMingCi")), ranks);
    // A successful call raises no message; shown() prints any that were raised, to explain a
    // failure.
    EXPECT_TRUE(msgs().texts().isEmpty()) << shown().toStdString();

    // Another sheet is left alone; an unknown mode, an unknown sheet and no connection change nothing.
    EXPECT_EQ(score(QStringLiteral("KS002"), QStringLiteral("T001"), QStringLiteral("SumScore")), QString());
    // Preset every row to 7 so that any write by the rejected calls below would show in SumScore.
    setColumn(QStringLiteral("SumScore"), 7);
    EXPECT_FALSE(examscores::myCountSumScore(QStringLiteral("KS001"), 128, 33, true, &conn()));
    EXPECT_EQ(msgs().lastText(), QStringLiteral("Dll中未指定要更新的成绩或名次字段名!\n函数提前退出!"));
    // An unknown sheet and a null connection both make the call return false.
    EXPECT_FALSE(examscores::myCountSumScore(QStringLiteral("KS404"), 128, 11, true, &conn()));
    EXPECT_FALSE(examscores::myCountSumScore(QStringLiteral("KS001"), 128, 11, true, nullptr));
    // None of the three rejected calls changed the preset.
    EXPECT_EQ(column(QStringLiteral("SumScore")), QStringLiteral("S001=7,S002=7,S003=7,S004=7,S005=7"));
    // No call leaves a transaction open behind it.
    EXPECT_FALSE(conn().inTransaction());
}

// A failure half-way rolls back every total already written, also inside a caller's transaction,
// whose own work stays.
TEST_P(SumScore, FailureHalfWayChangesNothing) {
    setColumn(QStringLiteral("SumScore"), 7);
    setColumn(QStringLiteral("ZMingCi"), 9);
    // Presets give the state that must survive once the trigger breaks the update part-way through
    // the rows.
    failOnS003();

    EXPECT_FALSE(examscores::myCountSumScore(QStringLiteral("KS001"), 64, 11, true, &conn()));
    // The database's reason follows this prefix and varies by kind, so only the prefix is
    // compared.
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("Dll中更新总分时出错(FuncID=#1)!原因：\n")))
        << shown().toStdString();
    // Rows updated before the failure were rolled back to the presets.
    EXPECT_EQ(column(QStringLiteral("SumScore")), QStringLiteral("S001=7,S002=7,S003=7,S004=7,S005=7"));
    EXPECT_EQ(column(QStringLiteral("ZMingCi")), QStringLiteral("S001=9,S002=9,S003=9,S004=9,S005=9"));
    EXPECT_FALSE(conn().inTransaction());

    {
        // With a caller's transaction already open, the routine's failure must neither end it nor
        // undo the caller's update.
        db::Transaction outer(conn());
        conn().exec(QStringLiteral("update ks_CJDetail set FailedNums = 3 where StudentNO = 'S001'"));
        EXPECT_FALSE(examscores::myCountSumScore(QStringLiteral("KS001"), 64, 11, true, &conn()));
        // The outer transaction is still open after the failed call.
        EXPECT_TRUE(conn().inTransaction());
        outer.commit();
    }
    // The caller's FailedNums change survived the commit, while the totals still show the preset.
    EXPECT_EQ(score(QStringLiteral("KS001"), QStringLiteral("S001"), QStringLiteral("FailedNums")),
              QStringLiteral("3"));
    EXPECT_EQ(column(QStringLiteral("SumScore")), QStringLiteral("S001=7,S002=7,S003=7,S004=7,S005=7"));
}

// The sheet look-up, also through the library's exported entries.
TEST_P(SumScore, LookUpAndExports) {
    // The look-up takes year, term, class and a further code; a term with no matching sheet yields
    // the string NotFound.
    EXPECT_EQ(examscores::myGetKSNO(2026, QStringLiteral("秋"), QStringLiteral("C24"), QStringLiteral("01"),
                                    &conn()),
              QStringLiteral("KS001"));
    EXPECT_EQ(examscores::myGetKSNO(2026, QStringLiteral("春"), QStringLiteral("C24"), QStringLiteral("01"),
                                    &conn()),
              QStringLiteral("NotFound"));
    // A class value containing quotes is matched as a plain value, so it finds nothing rather than
    // every sheet.
    EXPECT_EQ(examscores::myGetKSNO(2026, QStringLiteral("秋"), QStringLiteral("C24' or '1'='1"),
                                    QStringLiteral("01"), &conn()),
              QStringLiteral("NotFound"));

    // Loading the built library tests the exported entry points rather than the C++ functions.
    QLibrary lib(QStringLiteral(TAVU_NOXTEL_FILE));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    // Entries are resolved by the names in kCountSumScore and kGetKSNO and cast to the declared
    // function types.
    auto sum = reinterpret_cast<examscores::CountSumScoreFn>(lib.resolve(examscores::kCountSumScore));
    auto get = reinterpret_cast<examscores::GetKSNOFn>(lib.resolve(examscores::kGetKSNO));
    ASSERT_TRUE(sum && get);
    // The exported entry takes a char string and an int flag in place of QString and bool.
    EXPECT_TRUE(sum("KS001", 128, 11, 1, &conn()));
    EXPECT_EQ(column(QStringLiteral("ZMingCi")), QStringLiteral("S001=4,S002=1,S003=1,S004=3,S005=5"));
    QString ksno;
    get(&ksno, 2026, "秋", "D24", "01", &conn());
    EXPECT_EQ(ksno, QStringLiteral("KS002"));
}

// Totals and ranks of a sheet with the shapes schools have (tests/support/scoreshapes.h): every
// column counted up to the last, decimals rounded to hundredths and equal totals ranked equal,
// digit-only student numbers (a leading zero kept), and another class's sheet left alone. Each mode
// writes its own pair of columns and leaves the other pair as it was.
TEST_P(SumScore, TotalsAndRanksOfTheShapesSchoolsHave) {
    // Adds a sheet built from scoreshapes.h, together with another class's sheet that carries its
    // own expected total and rank.
    const ShapedSheet sheet =
        shapedSheet(QStringLiteral("C24"), QStringLiteral("001"), 2026, 2, QStringLiteral("01"),
                    QStringLiteral("C01"), QStringLiteral("C03"), QStringLiteral("C09"));
    addShapedSheet(conn(), sheet);
    // Each mode pairs the columns it writes with the pair it must leave unchanged.
    struct Mode {
        int mode;
        const char* sum;
        const char* rank;
        const char* otherSum; // the other mode's pair, preset and left alone
        const char* otherRank;
    };
    for (const Mode m : {Mode{11, "SumScore", "ZMingCi", "TempSumScore", "TempMingCi"},
                         Mode{22, "TempSumScore", "TempMingCi", "SumScore", "ZMingCi"}}) {
        SCOPED_TRACE(m.mode);
        // Preset the other pair on this sheet only, so any stray write would replace 7.77 or 77.
        conn().exec(QStringLiteral("update ks_CJDetail set %1 = 7.77, %2 = 77 where KSNO = :K")
                        .arg(QString::fromLatin1(m.otherSum), QString::fromLatin1(m.otherRank)),
                    {{QStringLiteral("K"), sheet.ksno}});
        EXPECT_TRUE(examscores::myCountSumScore(sheet.ksno, 128, m.mode, true, &conn()))
            << shown().toStdString();
        for (const ShapedStudent& st : sheet.students) {
            SCOPED_TRACE(st.studentNo.toStdString());
            const QVariantMap key{{QStringLiteral("K"), sheet.ksno}, {QStringLiteral("S"), st.studentNo}};
            const auto read = [&](const char* column) {
                return value(QStringLiteral("select %1 from ks_CJDetail where KSNO = :K and StudentNO = :S")
                                 .arg(QString::fromLatin1(column)),
                             key);
            };
            // Compared for exact equality with the total the shape data expects for this student.
            EXPECT_EQ(read(m.sum).toDouble(), st.total);
            EXPECT_EQ(read(m.rank).toInt(), st.competition);
            EXPECT_EQ(read(m.otherSum).toDouble(), 7.77);
            EXPECT_EQ(read(m.otherRank).toInt(), 77);
        }
        // The other class's sheet must keep its own total and rank in the columns this mode
        // writes.
        const QVariantMap other{{QStringLiteral("K"), sheet.otherKsno}};
        EXPECT_EQ(
            value(
                QStringLiteral("select %1 from ks_CJDetail where KSNO = :K").arg(QString::fromLatin1(m.sum)),
                other)
                .toDouble(),
            sheet.otherTotal);
        EXPECT_EQ(
            value(
                QStringLiteral("select %1 from ks_CJDetail where KSNO = :K").arg(QString::fromLatin1(m.rank)),
                other)
                .toInt(),
            sheet.otherRank);
    }
}

// Runs every test once per kind in TAVU_DB_KINDS, naming each run with TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, SumScore, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
