// Fee document numbers, approval, paper receipt numbers and capital amounts.
#include "common/core/tableno.h"
#include "modules/fees/feenumbers.h"
#include "platform/db/transaction.h"
#include "platform/money/money.h"
#include "tests/modules/fees/feesfixture.h"

#include <thread>

namespace tavu::test {
namespace {

// Writes counter rows and ticket batches directly, so each draw starts from a known state.
class FeeNumbers : public FeeFixture {
protected:
    // This only updates an existing bs_TableNo row; for a table with no counter row it changes
    // nothing. ChangeDate is stored as midnight of the given day.
    void setCounter(const QString& table, const QDate& changed, int nowNo, int maxLength) {
        exec(QStringLiteral(
                 "update bs_TableNo set ChangeDate = :d, NowNo = :n, MaxLength = :m where TableName = :t"),
             {{QStringLiteral("d"), QDateTime(changed, QTime(0, 0))},
              {QStringLiteral("n"), nowNo},
              {QStringLiteral("m"), maxLength},
              {QStringLiteral("t"), table}});
    }
    int nowNo(const QString& table) {
        return scalar(QStringLiteral("select NowNo from bs_TableNo where TableName = :t"),
                      {{QStringLiteral("t"), table}})
            .toInt();
    }
    // Each batch is inserted as public ('T') and not stopped ('F'). The head and next-number
    // values can be null.
    void addBatch(const QString& no, const QVariant& head, int start, int end, const QVariant& next,
                  int len) {
        exec(QStringLiteral(
                 "insert into fee_TicketStore (TicketNO, HeadChar, StartNum, EndNum, NextWillUseNum, "
                 "WholeLen, IsPublicID, StopUseID) values (:no, :h, :s, :e, :n, :l, 'T', 'F')"),
             {{QStringLiteral("no"), no},
              {QStringLiteral("h"), head},
              {QStringLiteral("s"), start},
              {QStringLiteral("e"), end},
              {QStringLiteral("n"), next},
              {QStringLiteral("l"), len}});
    }
    int nextWillUse(const QString& no) {
        return scalar(QStringLiteral("select NextWillUseNum from fee_TicketStore where TicketNO = :no"),
                      {{QStringLiteral("no"), no}})
            .toInt();
    }
};

// The counter starts again at 1 whenever the year or month of today differs from ChangeDate, in
// either direction. In the first case NowNo 7 from 30 April gives 0001 on 1 May and leaves NowNo
// at 2. MaxLength pads to that width but never cuts: 12345 stays 12345 under width 4.
TEST_P(FeeNumbers, DrawsAcrossMonthAndYearTurnsGiveTheDocumentNumbers) {
    const struct {
        const char* table;
        QDate changed;
        int nowNo;
        int maxLength;
        QDate today;
        const char* number;
        int nowNoAfter;
    } cases[] = {
        {"fee_Task", QDate(2025, 4, 30), 7, 4, QDate(2025, 5, 1), "RW001/25050001", 2}, // new month
        {"fee_Task", QDate(2025, 5, 1), 2, 4, QDate(2025, 5, 20), "RW001/25050002", 3}, // same month
        {"fee_Income", QDate(2025, 12, 3), 9, 4, QDate(2026, 1, 2), "SK001/26010001",
         2}, // December → January
        {"fee_Income", QDate(2025, 3, 1), 12345, 4, QDate(2025, 3, 9), "SK001/250312345", 12346}, // not cut
        {"fee_Reduce", QDate(2026, 2, 1), 5, 3, QDate(2025, 6, 1), "JM2025060001",
         2}, // later year, earlier month
        {"fee_Reduce", QDate(2025, 6, 1), 5, 3, QDate(2025, 6, 9), "JM202506005", 6},   // three digits
        {"fee_Refund", QDate(2024, 11, 1), 3, 4, QDate(2025, 2, 1), "TK2025020001", 2}, // earlier year
    };
    for (const auto& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE(c.number);
        setCounter(table, c.changed, c.nowNo, c.maxLength);
        // The serial is the four-digit year, the two-digit month and the padded number, for
        // example 2025050004. NowNo is left one past the number used.
        const QString serial = fees::GetNextTableNo(conn(), table, c.today);
        QString number;
        // The serial is turned into a document number by table name. Tasks and receipts take the
        // form prefix, 001, "/", two-digit year and the rest, and the office text " 001 " is
        // trimmed. Reductions and refunds prefix the whole serial.
        if (table == QLatin1String("fee_Task"))
            number = fees::taskNumber(serial);
        else if (table == QLatin1String("fee_Income"))
            number = fees::receiptNumber(serial, QStringLiteral(" 001 "));
        else if (table == QLatin1String("fee_Reduce"))
            number = fees::reductionNumber(serial);
        else
            number = fees::refundNumber(serial);
        EXPECT_EQ(number, QString::fromLatin1(c.number));
        EXPECT_EQ(nowNo(table), c.nowNoAfter);
    }
    // ZeroPad pads to the width, leaves a longer number as it is, and with width 0 adds nothing.
    EXPECT_EQ(fees::ZeroPad(7, 4), QStringLiteral("0007"));
    EXPECT_EQ(fees::ZeroPad(12345, 4), QStringLiteral("12345"));
    EXPECT_EQ(fees::ZeroPad(5, 0), QStringLiteral("5"));
}

TEST_P(FeeNumbers, ARolledBackSaveGivesItsSerialBackAndAMissingCounterRefuses) {
    setCounter(QStringLiteral("fee_Task"), QDate(2025, 5, 1), 4, 4);
    {
        // The transaction is destroyed without a commit, so both the counter advance and the draw
        // are undone. The next draw then gives 0004 again.
        db::Transaction tx(conn());
        EXPECT_EQ(fees::GetNextTableNo(conn(), QStringLiteral("fee_Task"), QDate(2025, 5, 2)),
                  QStringLiteral("2025050004"));
    } // rolled back
    EXPECT_EQ(fees::GetNextTableNo(conn(), QStringLiteral("fee_Task"), QDate(2025, 5, 2)),
              QStringLiteral("2025050004"));

    // With no counter row the draw throws CounterMissing. Its text names the table and does not
    // contain the word "Error".
    exec(QStringLiteral("delete from bs_TableNo where TableName = 'fee_Refund'"));
    try {
        fees::GetNextTableNo(conn(), QStringLiteral("fee_Refund"));
        ADD_FAILURE() << "no refusal";
    } catch (const core::CounterMissing& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("fee_Refund")));
        EXPECT_FALSE(e.text().contains(QStringLiteral("Error")));
    }
}

TEST_P(FeeNumbers, TicketsDrawToTheEndThenOverflowWithTheCounterUnchanged) {
    // The code is matched as "b1" in lower case. A null next number means drawing starts at
    // StartNum, padded to 4 after the head J, and NextWillUseNum then becomes 2.
    addBatch(QStringLiteral("B1"), QStringLiteral("J"), 1, 99, QVariant(), 4);
    EXPECT_EQ(fees::GetNextTicketNumber(conn(), QStringLiteral("b1")), QStringLiteral("J0001"));
    EXPECT_EQ(nextWillUse(QStringLiteral("B1")), 2);
    // The loop draws 2 through 98, so the next draw is 99, the last one, and leaves NextWillUseNum
    // at 100.
    for (int i = 2; i < 99; ++i)
        fees::GetNextTicketNumber(conn(), QStringLiteral("B1"));
    EXPECT_EQ(fees::GetNextTicketNumber(conn(), QStringLiteral("B1")), QStringLiteral("J0099"));
    EXPECT_EQ(nextWillUse(QStringLiteral("B1")), 100);
    EXPECT_TRUE(prompts->shown().empty());
    // Drawing past the end returns the overflow text instead of a number. It shows one prompt with
    // the end and current numbers and leaves the counter at 100.
    EXPECT_EQ(fees::GetNextTicketNumber(conn(), QStringLiteral("B1")), QStringLiteral("号码溢出"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("发票/收据号码可用数字已用完或溢出！以下是您设置的信息:\r"
                                                  "发票结束数字为：99\r当前使用数字为：100"));
    EXPECT_EQ(nextWillUse(QStringLiteral("B1")), 100);
    // Used up: the computed end and next numbers meet.
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from fee_TicketStore where TicketNO = 'B1' and EndCode = NowCode")),
              1);

    // With no head, a next number of 0 and a length of 0, drawing starts at StartNum and the
    // number is unpadded: 99001.
    addBatch(QStringLiteral("B2"), QVariant(), 99001, 99099, 0, 0);
    EXPECT_EQ(fees::GetNextTicketNumber(conn(), QStringLiteral("B2")), QStringLiteral("99001"));
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from fee_TicketStore where TicketNO = 'B2' and EndCode <> NowCode")),
              1);

    // When the end is below the start, the first draw already overflows. It shows exactly one
    // prompt and leaves NextWillUseNum null.
    addBatch(QStringLiteral("B3"), QStringLiteral("X"), 50, 10, QVariant(), 3); // end below start
    prompts->clear();
    EXPECT_EQ(fees::GetNextTicketNumber(conn(), QStringLiteral("B3")), QStringLiteral("号码溢出"));
    EXPECT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(
        scalar(QStringLiteral("select NextWillUseNum from fee_TicketStore where TicketNO = 'B3'")).isNull(),
        true);

    // The quoted text matches no batch, so the draw returns "0" instead of a number from B1, B2 or
    // B3.
    EXPECT_EQ(fees::GetNextTicketNumber(conn(), QStringLiteral("none' or '1'='1")), QStringLiteral("0"));
}

// A draw that fails says why: a batch number held twice (a table without its key) names the key, any
// other failure does not; nothing is drawn either way.
TEST_P(FeeNumbers, AFailedDrawNamesTheKeyOnlyWhenABatchIsHeldTwice) {
    // These steps build a copy of fee_TicketStore without its key and with the B1 row in it twice,
    // then put the copy in the table's place.
    addBatch(QStringLiteral("B1"), QStringLiteral("J"), 1, 99, 7, 4);
    exec(QStringLiteral("create table fee_TicketTwice as select TicketNO, HeadChar, StartNum, EndNum, "
                        "NextWillUseNum, WholeLen from fee_TicketStore"));
    exec(QStringLiteral("insert into fee_TicketTwice select * from fee_TicketTwice"));
    exec(QStringLiteral("drop table fee_TicketStore"));
    exec(QStringLiteral("alter table fee_TicketTwice rename to fee_TicketStore"));
    // Finding two rows for the code fails the draw with an empty number. The message gives the row
    // count, and both rows keep NextWillUseNum 7.
    const fees::TicketDraw twice = fees::drawTicketNumber(conn(), QStringLiteral("B1"));
    EXPECT_EQ(twice.outcome, fees::TicketDraw::Outcome::Failed);
    EXPECT_TRUE(twice.number.isEmpty());
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("子过程中获取单据号码出错(TesmoriFunc)！可能是数据库未正确设置主键。原因：\r"
                             "票据识别码[B1]在票据表(fee_TicketStore)中有2条记录。"));
    EXPECT_EQ(rows(QStringLiteral("select NextWillUseNum from fee_TicketStore")),
              (QStringList{QStringLiteral("7"), QStringLiteral("7")}));

    // With the table gone, the draw returns an empty string, and the message leaves out the
    // primary-key hint.
    exec(QStringLiteral("drop table fee_TicketStore"));
    EXPECT_EQ(fees::GetNextTicketNumber(conn(), QStringLiteral("B1")), QString());
    EXPECT_TRUE(
        prompts->lastText().startsWith(QStringLiteral("子过程中获取单据号码出错(TesmoriFunc)！原因：\r")))
        << prompts->lastText().toStdString();
    EXPECT_FALSE(prompts->lastText().contains(QStringLiteral("主键")));
}

// Only the named document changes, while JM2 keeps 'F' and no checker.
TEST_P(FeeNumbers, ApprovalTakesOnlyTheFeeDocumentsAndChangesOneDocument) {
    exec(QStringLiteral("insert into fee_Reduce (OS_NO, CheckID) values ('JM1', 'F')"));
    exec(QStringLiteral("insert into fee_Reduce (OS_NO, CheckID) values ('JM2', 'F')"));
    const QDateTime at(QDate(2025, 5, 6), QTime(7, 8, 9));
    // The fourth argument is the document's current state. Passing "F" approves, setting 'T' and
    // the checker's name. Passing "T" withdraws the approval and clears CheckMan.
    EXPECT_TRUE(fees::SetDocumentCheckState(conn(), QStringLiteral("fee_Reduce"), QStringLiteral("JM1"),
                                            QStringLiteral("F"), QStringLiteral("张三"), at));
    EXPECT_EQ(rows(QStringLiteral("select OS_NO, CheckID, CheckMan from fee_Reduce order by OS_NO")),
              (QStringList{QStringLiteral("JM1|T|张三"), QStringLiteral("JM2|F|")}));
    EXPECT_TRUE(fees::SetDocumentCheckState(conn(), QStringLiteral("fee_Reduce"), QStringLiteral("JM1"),
                                            QStringLiteral("T"), QStringLiteral("张三"), at));
    EXPECT_EQ(rows(QStringLiteral("select OS_NO, CheckID, CheckMan from fee_Reduce order by OS_NO")),
              (QStringList{QStringLiteral("JM1|F|"), QStringLiteral("JM2|F|")}));

    // A table name carrying a second statement is refused. The call returns false and prompts, and
    // both rows are still there.
    EXPECT_FALSE(fees::SetDocumentCheckState(conn(), QStringLiteral("fee_Reduce; delete from fee_Reduce"),
                                             QStringLiteral("JM1"), QStringLiteral("F"), QStringLiteral("x"),
                                             at));
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("审核/反审核失败！原因：\r")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Reduce")), 2);
}

INSTANTIATE_TEST_SUITE_P(Db, FeeNumbers, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// Two cashiers on two server connections, in interleaved transactions.
class FeeNumbersServer : public FeeNumbers {
protected:
    // This is fixed to PostgreSQL, and the whole fixture is skipped when no test server is
    // reachable.
    db::DbKind kind() const override { return db::DbKind::PostgreSQL; }
    void SetUp() override {
        if (!postgresAvailable()) GTEST_SKIP() << "no PostgreSQL test server";
        FeeNumbers::SetUp();
    }
};

TEST_F(FeeNumbersServer, TwoConnectionsNeverShareANumberOrATicket) {
    addBatch(QStringLiteral("P1"), QStringLiteral("P"), 1, 500, QVariant(), 3);
    // The counter date is set to today, so no month reset happens and the first draw uses 1.
    setCounter(QStringLiteral("fee_Income"), QDate::currentDate(), 1, 4);
    QString firstSerial, firstTicket, secondSerial, secondTicket;
    {
        db::Transaction tx(conn());
        firstSerial = fees::GetNextTableNo(conn(), QStringLiteral("fee_Income"));
        firstTicket = fees::GetNextTicketNumber(conn(), QStringLiteral("P1"));
        // The second connection draws in its own thread while the first transaction is still open.
        // The 400 ms sleep lets it reach its draws before the first commit. P002, NextWillUseNum 3
        // and NowNo 3 (1 plus two draws) show that the second draws came after the first instead
        // of repeating them.
        std::thread other([&] {
            auto second = db->connect();
            db::Transaction tx2(*second);
            secondSerial = fees::GetNextTableNo(*second, QStringLiteral("fee_Income"));
            secondTicket = fees::GetNextTicketNumber(*second, QStringLiteral("P1"));
            tx2.commit();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tx.commit();
        other.join();
    }
    EXPECT_FALSE(firstSerial.isEmpty());
    EXPECT_NE(firstSerial, secondSerial);
    EXPECT_EQ(firstTicket, QStringLiteral("P001"));
    EXPECT_EQ(secondTicket, QStringLiteral("P002"));
    EXPECT_EQ(nextWillUse(QStringLiteral("P1")), 3);
    EXPECT_EQ(nowNo(QStringLiteral("fee_Income")), 3);
}

// The file held by another office past the busy wait: the draw says the database is busy and what
// to do, not that a key is missing, and draws nothing.
TEST(FeeNumbersFile, ABusyFileIsToldAsBusy) {
    TestDatabase file(db::DbKind::SQLite);
    schema::ensureSchema(file.conn(), schema::DbRole::Account);
    file.conn().exec(QStringLiteral("insert into fee_TicketStore (TicketNO, HeadChar, StartNum, EndNum, "
                                    "WholeLen, IsPublicID) values ('B1', 'J', 1, 99, 4, 'T')"));
    db::ConnectionSpec spec = file.spec();
    // A one-second busy timeout makes the draw give up quickly. Meanwhile the other connection
    // holds SQLite's write lock through "begin immediate".
    spec.busyTimeoutSeconds = 1;
    auto cashier = db::Connection::open(spec);
    PrompterScope prompts;
    auto other = file.connect();
    other->exec(QStringLiteral("begin immediate"));
    // The busy draw returns an empty string and leaves NextWillUseNum null. After the rollback,
    // the same cashier connection draws J0001.
    EXPECT_EQ(fees::GetNextTicketNumber(*cashier, QStringLiteral("B1")), QString());
    other->exec(QStringLiteral("rollback"));
    const QString told = prompts->lastText();
    EXPECT_TRUE(told.contains(QStringLiteral("数据库正忙，号码没有取出"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("正被其他办公室或其他程序使用"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("请稍等片刻后重新选择票据取号；也可以直接输入发票/收据号码。")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("主键"))) << told.toStdString();
    EXPECT_TRUE(file.conn().scalar(QStringLiteral("select NextWillUseNum from fee_TicketStore")).isNull());
    // Let go, the same cashier draws the first number.
    EXPECT_EQ(fees::GetNextTicketNumber(*cashier, QStringLiteral("B1")), QStringLiteral("J0001"));
}

// Amounts are given in fen. 105 gives a 零 where the jiao is missing. 150 ends at 角 without 整. A
// negative amount is prefixed with 负.
TEST(Money, CapitalAmounts) {
    const struct {
        qint64 fen;
        const char* text;
    } cases[] = {
        {0, "零元整"},
        {1, "壹分"},
        {50, "伍角"},
        {100, "壹元整"},
        {105, "壹元零伍分"},
        {150, "壹元伍角"},
        {1000, "壹拾元整"},
        {125050, "壹仟贰佰伍拾元伍角"},
        {100500, "壹仟零伍元整"},
        {10000000, "壹拾万元整"},
        {100010000, "壹佰万零壹佰元整"},
        {1000010000, "壹仟万零壹佰元整"},
        {10000000000, "壹亿元整"},
        {10001000000, "壹亿零壹万元整"},
        {10100000000, "壹亿零壹佰万元整"},
        {-2536, "负贰拾伍元叁角陆分"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoneyNumToChar(c.fen), QString::fromUtf8(c.text)) << c.fen;
}

} // namespace
} // namespace tavu::test
