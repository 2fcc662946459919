// A student's history per fee item: reduced, paid and refunded, voided documents left out, approved
// documents only when asked.
#include "modules/fees/feehistory.h"
#include "tests/modules/fees/feesfixture.h"

namespace tavu::test {
namespace {

// Writes fee documents straight into the tables so the history sums can be checked against known
// amounts.
class FeeHistory : public FeeFixture {
protected:
    // A document of the task: kind "R" reduction, "I" receipt, "F" refund; its approval and void
    // flags; one line for the item.
    void doc(char kind, const QString& no, const QVariant& checkId, const QVariant& cancelId,
             const QString& student, const QString& item, qint64 fen,
             const QString& task = QStringLiteral("T1")) {
        // Both inserts bind from this one map, so the header and its single line share the
        // document number :no and the task :t.
        const QVariantMap p{{QStringLiteral("no"), no},      {QStringLiteral("c"), checkId},
                            {QStringLiteral("x"), cancelId}, {QStringLiteral("s"), student},
                            {QStringLiteral("i"), item},     {QStringLiteral("f"), fen},
                            {QStringLiteral("t"), task}};
        // Any kind other than 'R' or 'I' writes a refund. A refund keeps StudentNO on its line
        // rather than its header, so the history has to find the student through the detail table.
        if (kind == 'R') {
            exec(QStringLiteral("insert into fee_Reduce (OS_NO, TaskNO, StudentNO, CheckID, CancelID) "
                                "values (:no, :t, :s, :c, :x)"),
                 p);
            exec(QStringLiteral(
                     "insert into fee_ReduceDetail (OS_NO, FeeItemNO, ThisReduceFee) values (:no, :i, :f)"),
                 p);
        } else if (kind == 'I') {
            exec(QStringLiteral("insert into fee_Income (OS_NO, TaskNO, StudentNO, CheckID, CancelID) "
                                "values (:no, :t, :s, :c, :x)"),
                 p);
            exec(QStringLiteral(
                     "insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisFactFee) values (:no, :i, :f)"),
                 p);
        } else {
            exec(QStringLiteral(
                     "insert into fee_Refund (OS_NO, TaskNO, CheckID, CancelID) values (:no, :t, :c, :x)"),
                 p);
            exec(QStringLiteral("insert into fee_RefundDetail (OS_NO, StudentNO, FeeItemNO, ThisRefundFee) "
                                "values (:no, :s, :i, :f)"),
                 p);
        }
    }
};

TEST_P(FeeHistory, VoidedNeverCountApprovedOnlyWhenAsked) {
    // none is a null value. A null CancelID (R2, F1) still counts as not voided, and a null
    // CheckID (I1) counts as not approved.
    const QVariant T = QStringLiteral("T"), F = QStringLiteral("F"), none;
    // Item 01: each kind with an unapproved, an approved and a voided document; amounts differ.
    doc('R', QStringLiteral("R1"), F, F, QStringLiteral("S1"), QStringLiteral("01"), 100);
    doc('R', QStringLiteral("R2"), T, none, QStringLiteral("S1"), QStringLiteral("01"), 2000);
    doc('R', QStringLiteral("R3"), T, T, QStringLiteral("S1"), QStringLiteral("01"), 30000);
    doc('I', QStringLiteral("I1"), none, F, QStringLiteral("S1"), QStringLiteral("01"), 400);
    doc('I', QStringLiteral("I2"), T, F, QStringLiteral("S1"), QStringLiteral("01"), 5000);
    doc('I', QStringLiteral("I3"), F, T, QStringLiteral("S1"), QStringLiteral("01"), 60000);
    doc('F', QStringLiteral("F1"), F, none, QStringLiteral("S1"), QStringLiteral("01"), 7);
    doc('F', QStringLiteral("F2"), T, F, QStringLiteral("S1"), QStringLiteral("01"), 80);
    doc('F', QStringLiteral("F3"), T, T, QStringLiteral("S1"), QStringLiteral("01"), 900);
    // Another student, another task, another item: never counted for S1 / T1 / 01.
    doc('I', QStringLiteral("I4"), T, F, QStringLiteral("S2"), QStringLiteral("01"), 11);
    doc('I', QStringLiteral("I5"), T, F, QStringLiteral("S1"), QStringLiteral("01"), 13,
        QStringLiteral("T2"));
    doc('I', QStringLiteral("I6"), T, F, QStringLiteral("S1"), QStringLiteral("02"), 17);

    // Each flag narrows one kind to approved documents. Reductions default to 2100, which is R1's
    // 100 plus R2's 2000, with R3 voided; the first flag keeps only R2's 2000. Paid is 400 plus
    // 5000, or 5000 alone. Refunded is 7 plus 80, or 80 alone.
    const struct {
        fees::HistoryOptions options;
        qint64 reduced, paid, refunded;
    } cases[] = {
        {{false, false, false}, 2100, 5400, 87}, {{true, false, false}, 2000, 5400, 87},
        {{false, true, false}, 2100, 5000, 87},  {{false, false, true}, 2100, 5400, 80},
        {{true, true, true}, 2000, 5000, 80},
    };
    for (const auto& c : cases) {
        // The student is passed as "s1" yet matches the S1 documents. I4 (another student), I5
        // (task T2) and I6 (item 02) never reach item 01's sums.
        const fees::ItemHistory h = fees::itemHistory(conn(), QStringLiteral("T1"), QStringLiteral("s1"),
                                                      QStringLiteral("01"), c.options);
        EXPECT_EQ(h.reduced, c.reduced);
        EXPECT_EQ(h.paid, c.paid);
        EXPECT_EQ(h.refunded, c.refunded);
        // Item 02 stays at 17 under every option because I6 is approved and not voided.
        const auto all = fees::studentHistory(conn(), QStringLiteral("T1"), QStringLiteral("S1"), c.options);
        EXPECT_EQ(all.value(fees::historyKey(QStringLiteral("01"))).paid, c.paid);
        EXPECT_EQ(all.value(fees::historyKey(QStringLiteral("02"))).paid, 17);
    }
    // With no options given, the result matches the all-false case.
    const fees::ItemHistory h =
        fees::itemHistory(conn(), QStringLiteral("T1"), QStringLiteral("S1"), QStringLiteral("01"));
    // Refunds add back to what is owed. With a standard of 10000 the arrears are 10000 - 2100 -
    // 5400 + 87 = 2587.
    EXPECT_EQ(h.arrears(10000), 10000 - 2100 - 5400 + 87);
    const fees::ItemHistory nothing =
        fees::itemHistory(conn(), QStringLiteral("T1"), QStringLiteral("S9"), QStringLiteral("01"));
    // A student with no documents gets zero in all three sums rather than a failure.
    EXPECT_EQ(nothing.reduced + nothing.paid + nothing.refunded, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, FeeHistory, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
