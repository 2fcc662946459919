// The cashier desk: proposal, save with its automatic voucher in one transaction, void, the data
// log of the server installation, the ticket batches offered, and the printed receipt.
#include "common/help.h"
#include "common/report/reportoutput.h"
#include "modules/fees/deskdialogs.h"
#include "modules/fees/feedesk.h"
#include "modules/fees/feedesk_window.h"
#include "modules/fees/feenumbers.h"
#include "modules/fees/feereceipt.h"
#include "modules/fees/refundpicker_dialog.h"
#include "modules/fees/tesmori_windows.h"
#include "platform/settings/paths.h"
#include "tests/modules/fees/feesfixture.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <thread>

namespace tavu::test {
namespace {

// One department, class and student, and one approved task T1 in which S1 owes three items. Both
// document counters stand at 5, so the first receipt and its voucher take number 0005.
class FeeDesk : public FeeFixture {
protected:
    // Another connection is waiting for a lock this test holds: on PostgreSQL seen from a connection of
    // its own (a transaction sees one snapshot of the activity); SQLite tells nothing, so a while is
    // given for a save that does not wait to end.
    void expectOneWaitingOnALock() {
        // Without a server view of the sessions, the test only lets the other thread run for a
        // while.
        if (kind() != db::DbKind::PostgreSQL) {
            QTest::qWait(300);
            return;
        }
        auto watcher = db->connect();
        // Counts the sessions of this database that are waiting on a lock.
        const auto waiting = [&] {
            return watcher
                ->scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                        "current_database() and wait_event_type = 'Lock'"))
                .toInt();
        };
        // Polls for up to 200 × 50 ms, about 10 s, until the waiting save shows up.
        for (int i = 0; i < 200 && waiting() == 0; ++i)
            QTest::qWait(50);
        // Exactly one: the save started by this test, and no other session.
        EXPECT_EQ(waiting(), 1);
    }
    void SetUp() override {
        FeeFixture::SetUp();
        // Emptied first, so the only departments are the ones the tests insert.
        exec(QStringLiteral("delete from bs_Depart"));
        exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息系', 0)"));
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C1', "
                            "'一班', '001', 0)"));
        exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO) values "
                            "('S1', '张三', 'C1', '001')"));
        const struct {
            const char* no;
            const char* style;
            qint64 fee;
        } items[] = {{"01", "001", 10000}, {"02", "002", 5000}, {"03", "003", 2000}};
        exec(QStringLiteral("insert into fee_FeeRevertByStyle (StyleNO, StyleName) values ('003', '其他')"));
        exec(QStringLiteral("insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, "
                            "ClassNO, DepartNO, CheckID) "
                            "values ('T1', '一班收费', 2025, 1, 1, 'C1', '001', 'T')"));
        exec(
            QStringLiteral("insert into fee_DueOrder (TaskNO, StudentNO, CheckID) values ('T1', 'S1', 'F')"));
        int i = 0;
        for (const auto& it : items) {
            const QVariantMap p{{QStringLiteral("i"), QString::fromLatin1(it.no)},
                                {QStringLiteral("s"), QString::fromLatin1(it.style)},
                                {QStringLiteral("f"), it.fee},
                                {QStringLiteral("n"), ++i}};
            // The item name is the same as its number, which is why the window's messages show an
            // item as "[02 02]".
            exec(QStringLiteral(
                     "insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values (:i, :i, :s, 1)"),
                 p);
            exec(QStringLiteral("insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, "
                                "NormalFee, ThisManNormalFee) "
                                "values (:n, 'T1', 'S1', :i, :f, :f)"),
                 p);
        }
        // NowNo holds the next number to hand out. With MaxLength 4 it is written as 0005, and
        // after one save it reads 6.
        exec(QStringLiteral("update bs_TableNo set ChangeDate = :d, NowNo = 5, MaxLength = 4 where TableName "
                            "in ('fee_Income', 'fee_Reduce')"),
             {{QStringLiteral("d"), QDateTime(QDate::currentDate(), QTime(0, 0))}});
    }
    int nowNo(const char* table) {
        return scalar(QStringLiteral("select NowNo from bs_TableNo where TableName = :t"),
                      {{QStringLiteral("t"), QString::fromLatin1(table)}})
            .toInt();
    }
    int documents() {
        // Zero means no header and no detail line of a receipt or of a reduction voucher was
        // written.
        return count(QStringLiteral(
            "select (select count(*) from fee_Income) + (select count(*) from fee_IncomeDetail) + "
            "(select count(*) from fee_Reduce) + (select count(*) from fee_ReduceDetail)"));
    }
    // The desk window of this program's own copy of the module code, logged in as admin.
    std::unique_ptr<fees::TfmFee_FeeDesk> openDesk() {
        gUserID = QStringLiteral("admin");
        fees::readUserRealName(conn(), gUserID);
        auto desk = std::make_unique<fees::TfmFee_FeeDesk>();
        desk->setConnection(&conn());
        // The connection is set before initSet is called.
        desk->initSet();
        return desk;
    }
    void enterStudent(QWidget* desk, const QString& no) {
        auto* student = feeChild<QLineEdit>(desk, "edtStudentNO");
        // Cleared first so the typed number is not appended to an earlier one. Return starts the
        // lookup.
        student->clear();
        QTest::keyClicks(student, no);
        QTest::keyClick(student, Qt::Key_Return);
    }
    fees::DeskReceipt receipt(bool payAll = true) {
        fees::DeskReceipt r;
        r.studentNo = QStringLiteral("S1");
        r.departNo = QStringLiteral("001");
        r.classNo = QStringLiteral("C1");
        r.taskNo = QStringLiteral("T1");
        r.year = 2025;
        r.term = 1;
        r.createMan = QStringLiteral("出纳甲");
        r.invoiceNo = QStringLiteral("J0001");
        // With payAll set, each line proposes the whole amount still owed as this payment;
        // otherwise the proposal is 0.
        r.lines = fees::loadStudentDues(conn(), r.taskNo, r.studentNo, payAll);
        return r;
    }
};

TEST_P(FeeDesk, TheProposalComesFromTheHistory) {
    // The history of item 01: 2000 already reduced and 3000 already paid, both on documents that
    // are not cancelled.
    exec(QStringLiteral(
        "insert into fee_Reduce (OS_NO, TaskNO, StudentNO, CancelID) values ('JMold', 'T1', 'S1', 'F')"));
    exec(QStringLiteral(
        "insert into fee_ReduceDetail (OS_NO, FeeItemNO, ThisReduceFee) values ('JMold', '01', 2000)"));
    exec(QStringLiteral(
        "insert into fee_Income (OS_NO, TaskNO, StudentNO, CancelID) values ('SKold', 'T1', 'S1', 'F')"));
    exec(QStringLiteral(
        "insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisFactFee) values ('SKold', '01', 3000)"));
    QStringList said;
    // The callback collects the progress lines the load reports.
    const auto lines = fees::loadStudentDues(conn(), QStringLiteral("T1"), QStringLiteral("S1"), true,
                                             [&](const QString& s) { said << s; });
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].itemNo, QStringLiteral("01"));
    EXPECT_EQ(lines[0].beforeReduce, 2000);
    EXPECT_EQ(lines[0].beforePay, 3000);
    // 10000 due − 2000 reduced − 3000 paid = 5000 proposed.
    EXPECT_EQ(lines[0].thisFact, 5000);
    EXPECT_EQ(lines[1].thisFact, 5000);
    // The history is reported in yuan: 2000 fen appears as 20.
    EXPECT_TRUE(said.contains(QStringLiteral("任务代码：T1，收费项目：01，以往总[已减免]：20")));
    EXPECT_EQ(said.last(), QStringLiteral("加载数据到表格完毕。"));
    EXPECT_EQ(fees::loadStudentDues(conn(), QStringLiteral("T1"), QStringLiteral("S1"), false)[0].thisFact,
              0);
}

TEST_P(FeeDesk, ASaveIsOneTransactionAndAVoidVoidsItsVoucher) {
    const QDateTime at(QDate::currentDate(), QTime(9, 30, 0));
    // A DbError is injected at each named step of the save in turn. After each one, no row, no
    // counter step and no receipt number may be left, so numbering, lines, header and voucher all
    // share one transaction.
    for (const char* failAt : {"number", "lines", "header", "voucher number", "voucher lines", "voucher"}) {
        SCOPED_TRACE(failAt);
        fees::DeskReceipt r = receipt();
        r.lines[0].thisReduce = 1000;
        EXPECT_ANY_THROW(fees::saveDeskReceipt(conn(), r, at, [&](const QString& step) {
            if (step == QLatin1String(failAt)) throw db::DbError(QStringLiteral("injected"));
        }));
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(nowNo("fee_Income"), 5);
        EXPECT_EQ(nowNo("fee_Reduce"), 5);
        EXPECT_TRUE(r.osNo.isEmpty());
    }

    fees::DeskReceipt r = receipt();
    r.lines[0].thisReduce = 1000;
    // Payments 9000 + 5000 + 2000 = 16000 against the standard 17000, with 1000 reduced on item
    // 01.
    r.lines[0].thisFact = 9000;
    const QString no = fees::saveDeskReceipt(conn(), r, at);
    const QString yymm = QDate::currentDate().toString(QStringLiteral("yyMM"));
    // The receipt number is SK001/, the year and month as yyMM, and the counter 5 padded to four
    // digits.
    EXPECT_EQ(no, QStringLiteral("SK001/") + yymm + QStringLiteral("0005"));
    EXPECT_EQ(
        rows(QStringLiteral(
            "select SumThisManNormalFee, SumReduceFee, SumFactFee, CancelID, CreateMan from fee_Income")),
        QStringList{QStringLiteral("17000|1000|16000|F|出纳甲")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_IncomeDetail")), 3);
    // The reduction voucher uses its own counter, also at 5, after JM and yyyyMM.
    const QString voucher = QStringLiteral("JM") + QDate::currentDate().toString(QStringLiteral("yyyyMM")) +
                            QStringLiteral("0005");
    EXPECT_EQ(rows(QStringLiteral(
                  "select OS_NO, InComeOS_NO, CheckID, CheckMan, SumReduceFee, CancelID from fee_Reduce")),
              QStringList{voucher + QLatin1Char('|') + no + QStringLiteral("|T|出纳甲|1000|F")});
    EXPECT_EQ(scalar(QStringLiteral("select CheckDate from fee_Reduce")).toDateTime(), at);
    EXPECT_EQ(rows(QStringLiteral("select FeeItemNO, ThisReduceFee from fee_ReduceDetail")),
              QStringList{QStringLiteral("01|1000")});

    fees::voidDeskReceipt(conn(), no, QStringLiteral("出纳乙"), at);
    // Voiding marks the receipt and its voucher as cancelled and names the cashier who voided it.
    EXPECT_EQ(rows(QStringLiteral("select CancelID, CancelMan from fee_Income")),
              QStringList{QStringLiteral("T|出纳乙")});
    EXPECT_EQ(rows(QStringLiteral("select CancelID, CancelMan from fee_Reduce")),
              QStringList{QStringLiteral("T|出纳乙")});
    // Voided: the history no longer counts it, so the proposal is whole again.
    EXPECT_EQ(receipt().lines[0].thisFact, 10000);

    fees::DeskReceipt plain = receipt();
    // A receipt without a reduction makes no voucher, so the only fee_Reduce row is still the
    // voided one.
    fees::saveDeskReceipt(conn(), plain, at);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Reduce")), 1);

    fees::DeskReceipt empty;
    // The checks run in this order: student, then task, then lines. Each message names only the
    // first thing that is missing.
    EXPECT_EQ(fees::checkDeskReceipt(empty), QStringLiteral("[学号]不可为空！无法保存！"));
    empty.studentNo = QStringLiteral("S1");
    EXPECT_EQ(fees::checkDeskReceipt(empty), QStringLiteral("[收费任务]不可为空！无法保存！"));
    empty.taskNo = QStringLiteral("T1");
    EXPECT_EQ(fees::checkDeskReceipt(empty), QStringLiteral("表格数据不可为空！无法保存！"));
}

TEST_P(FeeDesk, TheWindowTakesAPaymentAndLogsOnlyOnTheServer) {
    QStringList logged;
    bool failLog = false;
    // The writer in place before the test is kept and put back at the end, so later tests see it
    // again.
    const fees::DataLogWriter old =
        fees::setDeskLogWriter([&](const QString& op, const QString& key, const QString& remark) {
            // When failLog is set the data log cannot be written, which shows whether that failure
            // reaches the save.
            if (failLog) throw db::DbError(QStringLiteral("日志库不可用"));
            logged << op + QLatin1Char('|') + key + QLatin1Char('|') + remark;
        });
    QStringList printed;
    // Prints go to this list instead of a printer; returning true reports the print as done.
    const fees::ReceiptSink oldSink = fees::setReceiptSink([&](const report::Document& doc, QString*) {
        printed << doc.allTexts().join(QLatin1Char(' '));
        return true;
    });
    // The desk of this program (the test's own copy of the module code), so the log writer and the
    // printer set above are the ones it uses; the entry itself is driven in the editors' tests.
    EXPECT_NE(load(507), nullptr);
    gUserID = QStringLiteral("admin");
    fees::readUserRealName(conn(), gUserID);
    auto desk = std::make_unique<fees::TfmFee_FeeDesk>();
    desk->setConnection(&conn());
    desk->initSet();
    QWidget* w = desk.get();
    feeClick(w, "btnNew");
    auto* student = feeChild<QLineEdit>(w, "edtStudentNO");
    QTest::keyClicks(student, QStringLiteral("nobody"));
    QTest::keyClick(student, Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起，系统没有找到当前学生相关信息！"));
    student->clear();
    // Typed in lower case, the number still finds S1 and fills three lines.
    QTest::keyClicks(student, QStringLiteral("s1"));
    QTest::keyClick(student, Qt::Key_Return);
    auto* grid = feeChild<QTableWidget>(w, "gridLines");
    ASSERT_EQ(grid->rowCount(), 3);
    // Column 7 is this payment and column 6 this reduction. Item 01 proposes all of its 100.00.
    EXPECT_EQ(grid->item(0, 7)->text(), QStringLiteral("100.00"));
    grid->item(0, 6)->setText(QStringLiteral("10"));
    // 10 off and 90 paid on item 01, so the receipt totals 16000 paid and 1000 reduced.
    grid->item(0, 7)->setText(QStringLiteral("90"));
    feeChild<QLineEdit>(w, "edtInvoiceNO")->setText(QStringLiteral("J0009"));
    failLog = true;
    feeClick(w, "btnSave");
    const bool server = kind() == db::DbKind::PostgreSQL;
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from fee_Income where InvoiceNO = 'J0009' and SumFactFee = 16000")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Reduce where SumReduceFee = 1000")), 1);
    // The log failure is reported only on PostgreSQL, and the receipt is saved anyway.
    EXPECT_EQ(prompts->anyContains(QStringLiteral("保存数据操作日志时失败！但这不会影响收费数据！")), server);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));

    failLog = false;
    // Logging works again, so the print and the void below are each written to the log.
    feeClick(w, "btnPrint");
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("张三")));
    // Confirms the void question.
    prompts->answer(true);
    feeClick(w, "btnVoid");
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral(
                  "[收款单]作废处理 成功！如果本单据有减免项目，则原来系统自动生成的[减免单]同时作废！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Reduce where CancelID = 'T'")), 1);
    const QString no = scalar(QStringLiteral("select OS_NO from fee_Income")).toString();
    // The save's log attempt failed, so only the print and the void are logged, and only on the
    // server kind.
    if (server)
        EXPECT_EQ(logged,
                  (QStringList{QStringLiteral("PRINT|") + no +
                                   QStringLiteral("|打印收款单。收据号：J0009，学号：S1，姓名：张三"),
                               QStringLiteral("CANCEL|") + no +
                                   QStringLiteral("|作废收款单。收据号：J0009，学号：S1，姓名：张三")}));
    else
        EXPECT_TRUE(logged.isEmpty());
    fees::setDeskLogWriter(old);
    fees::setReceiptSink(oldSink);
}

TEST_P(FeeDesk, TicketBatchesOfferedToAUser) {
    const struct {
        const char* no;
        const char* pub;
        const char* owner;
        const char* stop;
        int start, end;
        QVariant next;
    } batches[] = {
        {"A-public", "T", "", "F", 1, 10, QVariant()},  {"B-mine", "F", "u1", "F", 1, 10, 3},
        {"C-other", "F", "u2", "F", 1, 10, QVariant()}, {"D-stopped", "T", "", "T", 1, 10, QVariant()},
        {"E-usedup", "T", "", "F", 1, 10, 11},          {"F-MINE", "F", "U1", "", 5, 9, 9},
    };
    for (const auto& b : batches)
        exec(QStringLiteral("insert into fee_TicketStore (TicketNO, IsPublicID, PowerByUserID, StopUseID, "
                            "StartNum, EndNum, NextWillUseNum) "
                            "values (:n, :p, :o, :s, :a, :e, :x)"),
             {{QStringLiteral("n"), QString::fromLatin1(b.no)},
              {QStringLiteral("p"), QString::fromLatin1(b.pub)},
              {QStringLiteral("o"), QString::fromLatin1(b.owner)},
              {QStringLiteral("s"), *b.stop ? QVariant(QString::fromLatin1(b.stop)) : QVariant()},
              {QStringLiteral("a"), b.start},
              {QStringLiteral("e"), b.end},
              {QStringLiteral("x"), b.next}});
    QStringList listed;
    for (const fees::TicketBatch& b : fees::ticketBatchesFor(conn(), QStringLiteral("u1")))
        listed << b.ticketNo;
    // u1 gets the public batch that is neither stopped nor used up, its own batch, and F-MINE,
    // whose owner is written in upper case, whose stop flag is NULL, and whose next number 9 is
    // still within 5..9. It does not get u2's batch, the stopped one, or E, whose next number 11
    // is past 10.
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("A-public"), QStringLiteral("B-mine"), QStringLiteral("F-MINE")}));
}

TEST_P(FeeDesk, TheReceiptPageModelAndItsPdf) {
    fees::ReceiptPrintData d;
    d.osNo = QStringLiteral("SK001/25090001");
    d.invoiceNo = QStringLiteral("J0007");
    d.studentName = QStringLiteral("张三");
    d.createMan = QStringLiteral("出纳甲");
    d.createDate = QDateTime(QDate(2007, 9, 5), QTime(10, 0));
    // Seven lines of style 001 at 100.00 each, so the first group holds 7 names and 70000.
    for (int i = 1; i <= 7; ++i)
        d.lines.append({QStringLiteral("行政%1").arg(i), QStringLiteral("001"), 10000});
    d.lines.append({QStringLiteral("杂费"), QStringLiteral("002"), 50050});
    d.lines.append({QStringLiteral("其他费"), QStringLiteral("003"), 5000});
    // Total 70000 + 50050 + 5000 = 125050 fen. Style 002's 50050 is shown as 500.5, with the
    // trailing zero dropped.
    const fees::ReceiptGroups g = fees::groupReceiptLines(d.lines);
    EXPECT_EQ(g.names1.size(), 7);
    EXPECT_EQ(g.subtotal1, 70000);
    EXPECT_EQ(g.amounts2, QStringList{QStringLiteral("500.5")});
    EXPECT_EQ(g.total, 125050);
    const report::Document doc = fees::buildReceiptDocument(d);
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pageTexts(0);
    // The page names only the first five lines of the first group, leaves out the style 003 line
    // by name, and prints the group subtotal 700.
    EXPECT_TRUE(texts.contains(QStringLiteral("行政5")));
    EXPECT_FALSE(texts.contains(QStringLiteral("行政6")));
    EXPECT_FALSE(texts.contains(QStringLiteral("其他费")));
    EXPECT_TRUE(texts.contains(QStringLiteral("700")));
    EXPECT_TRUE(texts.contains(QStringLiteral("(小写)：￥1250.5元")));
    EXPECT_TRUE(texts.contains(QStringLiteral("合计金额 (大写)：壹仟贰佰伍拾元伍角")));
    EXPECT_TRUE(texts.contains(QStringLiteral("填制日期：2007 年 9 月 5 日")));
    // A receipt with no data builds no page.
    EXPECT_EQ(fees::buildReceiptDocument(fees::ReceiptPrintData{}).pageCount(), 0);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    QString error;
    ASSERT_TRUE(report::writePdf(doc, pdf, &error)) << error.toStdString();
    // The check is skipped only after the PDF has been written, so writePdf is tested even without
    // the tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing";
    QProcess p;
    // The output file "-" makes pdftotext write the text to standard output.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("壹仟贰佰伍拾元伍角"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1250.5"))) << text.toStdString();

    QFile ini(programDir() + QStringLiteral("/FeePrint.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Count is 3 but only entries 1 and 2 are given. The first entry has an empty remark and file,
    // and the second lists as "remark==file".
    ini.write("[PageMould]\nCount=3\nRemark1=\nFile1=\nRemark2=A4\nFile2=a4.qr\nDefaultIndex=1\n");
    ini.close();
    int def = -1;
    EXPECT_EQ(fees::receiptTemplates(programDir() + QStringLiteral("/FeePrint.ini"), &def),
              (QStringList{QStringLiteral("系统自带模板"), QStringLiteral("A4==a4.qr")}));
    EXPECT_EQ(def, 1);
}

TEST_P(FeeDesk, AnOverflowingDrawLeavesTheTypedInvoiceNumber) {
    // One number left in a public batch; the ticket choice is opened, then another desk takes it.
    exec(QStringLiteral(
        "insert into fee_TicketStore (TicketNO, HeadChar, StartNum, EndNum, WholeLen, IsPublicID, "
        "StopUseID) values ('PJ1', 'J', 1, 1, 4, 'T', 'F')"));
    // The public batch PJ1 holds the single number 1. HeadChar J and WholeLen 4 make it J0001.
    auto desk = openDesk();
    QWidget* w = desk.get();
    feeClick(w, "btnNew");
    enterStudent(w, QStringLiteral("S1"));
    auto* invoice = feeChild<QLineEdit>(w, "edtInvoiceNO");
    invoice->setText(QStringLiteral("HAND01"));
    bool drove = false;
    // A zero timer fires inside the modal loop that the ticket button opens, so the dialog can be
    // driven while the click has not yet returned.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<fees::TfmFee_SelectTicket*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        drove = true;
        ASSERT_EQ(d->lvTickets->rowCount(), 1);
        auto other = db->connect();
        // Another connection draws the only number first, so the desk's own draw overflows the
        // batch.
        EXPECT_EQ(fees::GetNextTicketNumber(*other, QStringLiteral("PJ1")), QStringLiteral("J0001"));
        d->lvTickets->selectRow(0);
        d->btnOK->click();
        // Rejected if the OK click left the dialog open, so the modal loop always ends.
        if (d->isVisible()) d->reject();
    });
    feeClick(w, "btnTicket");
    EXPECT_TRUE(drove);
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("发票/收据号码可用数字已用完或溢出！")))
        << prompts->lastText().toStdString();
    // The overflow leaves the invoice number the cashier typed.
    EXPECT_EQ(invoice->text(), QStringLiteral("HAND01"));
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(rows(QStringLiteral("select InvoiceNO from fee_Income")),
              QStringList{QStringLiteral("HAND01")});
    // Only the other connection's draw moved the batch, from 1 to 2.
    EXPECT_EQ(scalar(QStringLiteral("select NextWillUseNum from fee_TicketStore")).toInt(), 2);

    // A batch that still has numbers hands its next one to the receipt.
    exec(QStringLiteral("update fee_TicketStore set EndNum = 5"));
    feeClick(w, "btnNew");
    enterStudent(w, QStringLiteral("S1"));
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<fees::TfmFee_SelectTicket*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->lvTickets->selectRow(0);
        d->btnOK->click();
    });
    feeClick(w, "btnTicket");
    EXPECT_EQ(invoice->text(), QStringLiteral("J0002"));
}

TEST_P(FeeDesk, TheSaveReadsTheHistoryUnderTheLockOnTheStudentsDues) {
    // Both desks proposed the whole amount before either saved.
    fees::DeskReceipt first = receipt();
    // Both receipts are read before either is saved, so each sees nothing paid yet.
    fees::DeskReceipt second = receipt();
    first.lines[0].thisFact = 3000;
    second.lines[0].thisFact = 7000;
    const QDateTime at(QDate::currentDate(), QTime(9, 30, 0));
    std::thread other;
    std::atomic<bool> secondDone{false};
    QString secondError;
    // The step callback runs inside the first save's transaction, after it has taken the lock on
    // the student's dues.
    fees::saveDeskReceipt(conn(), first, at, [&](const QString& step) {
        if (step != QLatin1String("number")) return;
        // The first desk holds the student's dues: the second one, on its own connection, waits.
        other = std::thread([&] {
            try {
                auto c = db->connect();
                // A stuck wait ends in an error after 20 s instead of hanging the test.
                if (kind() == db::DbKind::PostgreSQL) c->exec(QStringLiteral("set lock_timeout = '20s'"));
                fees::saveDeskReceipt(*c, second, at);
            } catch (const std::exception& e) {
                secondError = QString::fromUtf8(e.what());
            }
            secondDone = true;
        });
        expectOneWaitingOnALock();
        // The second save must still be blocked while the first one holds the lock.
        EXPECT_FALSE(secondDone.load());
    });
    // Joined after the first save has committed, which releases the waiting second save.
    other.join();
    ASSERT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    // The second receipt's history holds the first one, committed while it waited.
    EXPECT_EQ(rows(QStringLiteral(
                  "select b.BeforePayFee, b.ThisFactFee from fee_IncomeDetail b join fee_Income a on "
                  "a.OS_NO = b.OS_NO where b.FeeItemNO = '01' order by b.ThisFactFee")),
              (QStringList{QStringLiteral("0|3000"), QStringLiteral("3000|7000")}));
    // The second save reread the history under the lock and wrote 3000 as already paid into its
    // own receipt.
    EXPECT_EQ(second.lines[0].beforePay, 3000);
    EXPECT_EQ(count(QStringLiteral("select count(distinct OS_NO) from fee_Income")), 2);
}

TEST_P(FeeDesk, MoreThanIsOwedIsAskedBeforeTheSave) {
    // Rules: what is still owed is due − reduced − paid + refunded − this reduction.
    struct Case {
        qint64 due, reduced, paid, refunded, thisReduce, thisFact;
        bool asked;
    };
    for (const Case& c :
         {Case{10000, 0, 0, 0, 0, 10000, false}, Case{10000, 0, 0, 0, 0, 10001, true},
          Case{10000, 2000, 3000, 0, 0, 5000, false}, Case{10000, 2000, 3000, 0, 0, 5001, true},
          Case{10000, 0, 10000, 1500, 0, 1500, false}, Case{10000, 0, 0, 0, 1000, 9500, true},
          Case{10000, 0, 12000, 0, 0, 0, false}, Case{10000, 0, 0, 0, 0, -500, false}}) {
        // Fields in order: item, due, reduced, paid, refunded, this reduction, this payment, and a
        // last member left empty.
        fees::DeskLine l{QStringLiteral("01"), c.due,        c.reduced,  c.paid,
                         c.refunded,           c.thisReduce, c.thisFact, {}};
        EXPECT_EQ(fees::overpaymentQuestion({l}).isEmpty(), !c.asked) << c.thisFact << " " << c.reduced;
    }
    fees::DeskLine over{QStringLiteral("02"), 5000, 0, 0, 0, 0, 6000, {}};
    // The name map turns 02 into "02 住宿费". Amounts are shown in yuan with two decimals: 6000 and
    // 5000 fen.
    EXPECT_TRUE(fees::overpaymentQuestion({over}, {{QStringLiteral("02"), QStringLiteral("住宿费")}})
                    .contains(QStringLiteral("[02 住宿费] 本次实收 60.00 元，尚欠 50.00 元")));

    auto desk = openDesk();
    QWidget* w = desk.get();
    feeClick(w, "btnNew");
    enterStudent(w, QStringLiteral("S1"));
    auto* grid = feeChild<QTableWidget>(w, "gridLines");
    ASSERT_EQ(grid->rowCount(), 3);
    grid->item(0, 6)->setText(QStringLiteral("10"));
    grid->item(0, 7)->setText(QStringLiteral("90"));
    // Item 02 still owes 50.00, so 2000.00 is asked about. Item 01's 90 is within the 100 − 10
    // owed.
    grid->item(1, 7)->setText(QStringLiteral("2000")); // 2,000 against 50 owed
    // Declining the question leaves the receipt unsaved and still open for editing.
    prompts->answer(false);
    feeClick(w, "btnSave");
    EXPECT_TRUE(prompts->shown().back().question);
    // The window names the item by number and name, and here the name is the number.
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("[02 02] 本次实收 2000.00 元，尚欠 50.00 元")))
        << prompts->lastText().toStdString();
    EXPECT_FALSE(prompts->lastText().contains(QStringLiteral("[01 ")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Income")), 0);
    EXPECT_TRUE(feeChild<QAbstractButton>(w, "btnSave")->isEnabled());

    prompts->answer(true);
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    // Payments 9000 + 200000 + 2000 = 211000 fen.
    EXPECT_EQ(rows(QStringLiteral("select SumFactFee, SumReduceFee from fee_Income")),
              QStringList{QStringLiteral("211000|1000")});
    // The report tells the save's steps with the three subtotals.
    const QString report = feeChild<QPlainTextEdit>(w, "mmReport")->toPlainText();
    // The report gives the subtotals in yuan: 17000, 1000 and 211000 fen.
    QStringList expected{QStringLiteral("保存收款单[本表数据]"),   QStringLiteral("统计收款单主表数据......"),
                         QStringLiteral("标准小计：170"),          QStringLiteral("减免小计：10"),
                         QStringLiteral("实收小计：2110"),         QStringLiteral("统计收款单主表数据完毕。"),
                         QStringLiteral("自动产生并保存[减免单]"), QStringLiteral("保存收款单数据成功。")};
    // Each line is searched from where the previous one was found, so the steps must appear in
    // this order.
    int at = 0;
    for (const QString& line : expected) {
        const int found = report.indexOf(line, at);
        EXPECT_GE(found, 0) << line.toStdString() << "\n" << report.toStdString();
        if (found >= 0) at = found;
    }
}

TEST_P(FeeDesk, ACashierSeesOnlyTheStudentsOfHisDepartments) {
    exec(
        QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '财经系', 0)"));
    exec(QStringLiteral(
        "insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C2', '二班', '002', 0)"));
    exec(QStringLiteral(
        "insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO) values ('S2', '李四', 'C2', "
        "'002')"));
    // T0 has range 0 and no department; per the check below it is the task shown for every class.
    exec(QStringLiteral(
        "insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, DepartNO, CheckID) "
        "values ('T0', '全校', 2025, 1, 0, '', 'T')"));
    fees::DeskReceipt r = receipt();
    // S1's receipt exists so the restricted user can be shown not to see it.
    fees::saveDeskReceipt(conn(), r, QDateTime::currentDateTime());
    exec(QStringLiteral(
        "insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values ('u2', '出纳乙', "
        "1, 'F')"));
    exec(QStringLiteral(
        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('u2', '002', 1)"));

    // The user is saved and restored because the rules read the global user.
    const QString was = gUserID;
    gUserID = QStringLiteral("u2");
    EXPECT_FALSE(fees::lookUpDeskStudent(conn(), QStringLiteral("S1")).found);
    EXPECT_TRUE(fees::lookUpDeskStudent(conn(), QStringLiteral("S2")).found);
    QStringList tasks;
    for (const fees::DeskTask& t : fees::tasksForClass(conn(), QStringLiteral("C1")))
        tasks << t.taskNo;
    EXPECT_EQ(tasks, QStringList{QStringLiteral("T0")}); // the task for every class only
    fees::DeskReceipt found;
    // Neither the receipt number nor the invoice number reveals a receipt of a department u2
    // cannot access.
    EXPECT_FALSE(fees::readDeskReceipt(conn(), QStringLiteral("OS_NO"), r.osNo, found));
    EXPECT_FALSE(fees::readDeskReceipt(conn(), QStringLiteral("InvoiceNO"), QStringLiteral("J0001"), found));
    fees::TfmFee_AddDataToRefundFee picker(&conn(), QStringLiteral("T1"), QStringLiteral("C1"), {});
    EXPECT_EQ(picker.lvStudents->rowCount(), 0);
    gUserID = QStringLiteral("admin");
    EXPECT_TRUE(fees::lookUpDeskStudent(conn(), QStringLiteral("S1")).found);
    EXPECT_TRUE(fees::readDeskReceipt(conn(), QStringLiteral("OS_NO"), r.osNo, found));
    // The administrator sees both T0 and T1 for class C1.
    EXPECT_EQ(fees::tasksForClass(conn(), QStringLiteral("C1")).size(), 2);
    gUserID = was;
}

TEST_P(FeeDesk, EveryInputOfTheDeskAndItsDialogsHasACaptionAndTheDialogsTheirHelpPages) {
    auto desk = openDesk();
    fees::TfmFee_SelectTicket ticket(&conn(), QStringLiteral("admin"));
    fees::TfmFee_FeeDeskSeek seek(&conn(), {});
    fees::TfmFee_FeeDeskPrintSet printSet(&conn(), QStringLiteral("SK1"));
    for (QWidget* window : std::initializer_list<QWidget*>{desk.get(), &ticket, &seek, &printSet}) {
        QSet<const QWidget*> named;
        // An input counts as named when some label has it as its buddy.
        for (const QLabel* l : window->findChildren<QLabel*>())
            if (l->buddy()) named.insert(l->buddy());
        for (QWidget* input : window->findChildren<QWidget*>()) {
            const bool isInput = qobject_cast<QLineEdit*>(input) || qobject_cast<QComboBox*>(input) ||
                                 qobject_cast<QAbstractSpinBox*>(input) ||
                                 qobject_cast<QAbstractItemView*>(input) ||
                                 qobject_cast<QPlainTextEdit*>(input);
            // The parts of a box or a list (its line edit, its pop-up, its headers) are named by it.
            bool part = qobject_cast<QHeaderView*>(input) != nullptr;
            // Walks up to the window: a widget inside a combo box, spin box or item view is part
            // of it and takes its caption from it.
            for (QWidget* p = input->parentWidget(); p && p != window; p = p->parentWidget())
                part = part || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                       qobject_cast<QAbstractItemView*>(p);
            if (!isInput || part) continue;
            EXPECT_TRUE(named.contains(input) || !input->accessibleName().isEmpty())
                << window->objectName().toStdString() << ": " << input->objectName().toStdString();
        }
        // The desk's ticket button needs an accessible name; each dialog's help page is derived
        // from its lowercased object name.
        if (window == desk.get())
            EXPECT_FALSE(desk->btnTicket->accessibleName().isEmpty());
        else
            EXPECT_EQ(helpPageFor(window->objectName()),
                      QStringLiteral(":/help/") + window->objectName().toLower() + QStringLiteral(".html"));
    }
}

// The amounts a cashier may type: empty is 0, a plain amount of yuan with two decimals at most (also
// typed in full-width characters); letters, exponents, more decimals and negative amounts are refused,
// naming the item and the column.
TEST(FeeDeskRules, AmountsTypedIntoTheCells) {
    const struct {
        const char* typed;
        qint64 fen;
        const char* refusal; // part of the message; empty when read
    } cases[] = {
        {"", 0, ""},
        {"  ", 0, ""},
        {"50", 5000, ""},
        {" 12.5 ", 1250, ""},
        {"0.05", 5, ""},
        {"+3", 300, ""},
        {"-0", 0, ""},
        {"５０．５", 5050, ""},
        {"-50", 0,
         "收费项目[05 "
         "教材费]的[本次实收]不能是负数（-50）！\r收款单只记本次收到的钱；退款请开[费用退回]单。"},
        {"－5", 0, "不能是负数"},
        {"abc", 0, "收费项目[05 教材费]的[本次实收]“abc”不是金额！"},
        {"1e3", 0, "“1e3”不是金额"},
        {"12.345", 0, "不是金额"},
        {"1,000", 0, "不是金额"},
        {"inf", 0, "不是金额"},
        {"nan", 0, "不是金额"},
        {"١٢", 0, "不是金额"},
    };
    // A refusal must appear exactly when one is expected and contain the expected part. Since
    // every string contains "", this second check always passes for accepted input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const fees::DeskAmount a = fees::readDeskAmount(
            QString::fromUtf8(c.typed), QStringLiteral("05 教材费"), QStringLiteral("本次实收"));
        EXPECT_EQ(a.refusal.isEmpty(), QString::fromUtf8(c.refusal).isEmpty()) << a.refusal.toStdString();
        EXPECT_TRUE(a.refusal.contains(QString::fromUtf8(c.refusal))) << a.refusal.toStdString();
        if (a.refusal.isEmpty()) {
            // The amount is compared only when the input was accepted.
            EXPECT_EQ(a.fen, c.fen);
        }
    }
    // A negative reduction gets a different second sentence from a negative payment, and the item
    // label is used as given.
    EXPECT_EQ(
        fees::readDeskAmount(QStringLiteral("-1"), QStringLiteral("04"), QStringLiteral("本次减免")).refusal,
        QStringLiteral("收费项目[04]的[本次减免]不能是负数（-1）！\r减免金额不能小于0。"));
}

// A reduction may be at most what the student owed for the item before this receipt:
// due − reduced − paid + refunded.
TEST(FeeDeskRules, AReductionAboveWhatIsOwedIsRefused) {
    struct Case {
        qint64 due, reduced, paid, refunded, thisReduce;
        bool refused;
    };
    // Worked cases: 60000 − 10000 − 20000 = 30000 owed, so 30001 is refused; 60000 paid with 5000
    // refunded leaves 5000; 70000 paid leaves −10000, so 0 passes and 1 is refused.
    for (const Case& c : {Case{60000, 0, 0, 0, 900000, true}, Case{60000, 0, 0, 0, 60000, false},
                          Case{60000, 0, 0, 0, 60001, true}, Case{60000, 10000, 20000, 0, 30000, false},
                          Case{60000, 10000, 20000, 0, 30001, true}, Case{60000, 0, 60000, 5000, 5000, false},
                          Case{60000, 0, 70000, 0, 0, false}, Case{60000, 0, 70000, 0, 1, true}}) {
        const fees::DeskLine l{QStringLiteral("04"), c.due,        c.reduced, c.paid,
                               c.refunded,           c.thisReduce, 0,         {}};
        EXPECT_EQ(fees::overReductionRefusal({l}).isEmpty(), !c.refused)
            << c.due << " " << c.reduced << " " << c.paid << " " << c.refunded << " " << c.thisReduce;
    }
    const fees::DeskLine over{QStringLiteral("04"), 60000, 0, 0, 0, 900000, 0, {}};
    const fees::DeskLine fine{QStringLiteral("05"), 8000, 0, 0, 0, 1000, 0, {}};
    // Only the line over its limit is listed. 900000 fen appears as 9000.00 and 60000 fen as
    // 600.00.
    EXPECT_EQ(fees::overReductionRefusal({fine, over}, {{QStringLiteral("04"), QStringLiteral("住宿费")}}),
              QStringLiteral("以下收费项目的本次减免超过学生尚欠的金额，不能保存：\r"
                             "[04 住宿费] 本次减免 9000.00 元，尚欠 600.00 元\r"
                             "减免最多为尚欠的金额，请改正[本次减免]。"));
}

// The desk as the fee menu opens it, in a shown main window; the cashier's keys go to the widget
// with the focus.
class FeeDeskKeys : public FeeDesk {
protected:
    void SetUp() override {
        FeeDesk::SetUp();
        // A second student of the class owes 600.00 住宿费 and 80.00 教材费.
        exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO) values "
                            "('S2', '李四', 'C1', '001')"));
        exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values "
                            "('04', '住宿费', '002', 1), ('05', '教材费', '001', 1)"));
        exec(
            QStringLiteral("insert into fee_DueOrder (TaskNO, StudentNO, CheckID) values ('T1', 'S2', 'F')"));
        exec(QStringLiteral(
            "insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, "
            "ThisManNormalFee) values (1, 'T1', 'S2', '04', 60000, 60000), "
            "(2, 'T1', 'S2', '05', 8000, 8000)"));
        // Shown and made active so that a focus widget exists for the keys to go to.
        mainWindow->resize(1024, 768);
        mainWindow->show();
        QApplication::setActiveWindow(mainWindow.get());
        settle();
    }
    static void settle() {
        // Three rounds, so that events posted while handling earlier ones are processed too.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
        settle();
    }
    static void type(const QString& text) {
        for (const QChar c : text) {
            // a character an input method gives (full-width digits) comes as text without a key
            if (c.unicode() < 0x80)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            QCoreApplication::processEvents();
        }
    }
    QWidget* openDesk507() {
        // Opened through the module entry with code 507, the way the menu opens it.
        QWidget* w = load(507);
        settle();
        return w;
    }
    // 新增 and the student typed into the field that has the focus.
    void startReceipt(QWidget* w, const QString& student) {
        feeClick(w, "btnNew");
        settle();
        // 新增 must put the focus on the student field, or the typing would go elsewhere.
        ASSERT_EQ(QApplication::focusWidget(), feeChild<QWidget>(w, "edtStudentNO"));
        type(student);
        press(Qt::Key_Return);
    }
    // Moves the grid's cursor with the arrow keys (the grid has the focus).
    static void goTo(QTableWidget* grid, int row, int column) {
        ASSERT_EQ(QApplication::focusWidget(), grid);
        // At most 20 presses in each direction, then the position is asserted.
        for (int i = 0; i < 20 && grid->currentRow() != row; ++i)
            press(grid->currentRow() < row ? Qt::Key_Down : Qt::Key_Up);
        for (int i = 0; i < 20 && grid->currentColumn() != column; ++i)
            press(grid->currentColumn() < column ? Qt::Key_Right : Qt::Key_Left);
        ASSERT_EQ(grid->currentRow(), row);
        ASSERT_EQ(grid->currentColumn(), column);
    }
};

// Typing slips in the amount cells are refused there, with a message, and never reach a table; a
// reduction above what is owed stops the save; what is left is saved as typed.
TEST_P(FeeDeskKeys, TypingSlipsInTheAmountsNeverReachTheBooks) {
    QWidget* w = openDesk507();
    ASSERT_NE(w, nullptr) << prompts->texts().join(QLatin1Char('|')).toStdString();
    startReceipt(w, QStringLiteral("S2"));
    auto* grid = feeChild<QTableWidget>(w, "gridLines");
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->item(0, 1)->text(), QStringLiteral("住宿费"));
    ASSERT_EQ(QApplication::focusWidget(), grid);
    enum { Reduce = 6, Fact = 7 };
    const struct {
        int row, column;
        const char* typed;   // "" clears the cell
        const char* message; // part of the error shown; empty: none
        const char* shown;   // the cell afterwards
    } cells[] = {
        {1, Fact, "-50", "收费项目[05 教材费]的[本次实收]不能是负数（-50）！", "80.00"},
        {1, Fact, "abc", "收费项目[05 教材费]的[本次实收]“abc”不是金额！", "80.00"},
        {1, Fact, "1e3", "“1e3”不是金额", "80.00"},
        {1, Reduce, "-5", "收费项目[05 教材费]的[本次减免]不能是负数（-5）！", "0.00"},
        {1, Fact, "７０", "", "70.00"},
        {0, Fact, "", "", "0.00"},
        {0, Reduce, "9000", "", "9000.00"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.typed);
        prompts->clear();
        goTo(grid, c.row, c.column);
        // An empty entry is made by F2, selecting all and Backspace, which clears the editor.
        if (*c.typed) {
            type(QString::fromUtf8(c.typed));
        } else {
            press(Qt::Key_F2);
            press(Qt::Key_A, Qt::ControlModifier);
            press(Qt::Key_Backspace);
        }
        ASSERT_NE(QApplication::focusWidget(), grid); // typed into the cell's editor
        // Return commits the editor, and the check runs then.
        press(Qt::Key_Return);
        if (*c.message) {
            ASSERT_EQ(prompts->shown().size(), 1u);
            EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("错误"));
            EXPECT_TRUE(prompts->lastText().contains(QString::fromUtf8(c.message)))
                << prompts->lastText().toStdString();
        } else {
            EXPECT_TRUE(prompts->shown().empty()) << prompts->lastText().toStdString();
        }
        EXPECT_EQ(grid->item(c.row, c.column)->text(), QString::fromUtf8(c.shown));
        // Whether refused or accepted, the focus and cursor stay on the cell that was edited.
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->currentRow(), c.row);
        EXPECT_EQ(grid->currentColumn(), c.column);
    }
    // 0.00 for item 04 plus 70.00 for item 05.
    EXPECT_EQ(feeChild<QLineEdit>(w, "edtSumFact")->text(), QStringLiteral("70.00"));

    // 9000 off a 600 住宿费 with nothing paid: refused with both amounts; nothing is written.
    prompts->clear();
    // 9000 off item 04, which owes 600, refuses the save and moves the cursor to that reduction
    // cell.
    feeClick(w, "btnSave");
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(
        prompts->lastText().contains(QStringLiteral("[04 住宿费] 本次减免 9000.00 元，尚欠 600.00 元")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(nowNo("fee_Income"), 5);
    EXPECT_EQ(grid->currentColumn(), int(Reduce));
    EXPECT_EQ(grid->currentRow(), 0);

    // A slip left in an open cell when 保存 is clicked with the mouse is refused too.
    goTo(grid, 0, Reduce);
    // Left in the open editor without Return, so the save has to check the editor itself.
    type(QStringLiteral("-600"));
    ASSERT_NE(QApplication::focusWidget(), grid);
    prompts->clear();
    feeClick(w, "btnSave");
    settle();
    ASSERT_EQ(prompts->shown().size(), 1u) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("不能是负数（-600）")));
    EXPECT_EQ(documents(), 0);
    // The refused -600 is not written, and the cell keeps 9000.00.
    EXPECT_EQ(grid->item(0, Reduce)->text(), QStringLiteral("9000.00"));

    // The whole 600 off and 70.00 paid for the books: saved as typed.
    goTo(grid, 0, Reduce);
    // The whole 600 owed may be reduced.
    type(QStringLiteral("600"));
    press(Qt::Key_Return);
    prompts->clear();
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据已成功保存！")});
    EXPECT_EQ(
        rows(QStringLiteral("select FeeItemNO, ThisReduceFee, ThisFactFee from fee_IncomeDetail order by "
                            "FeeItemNO")),
        (QStringList{QStringLiteral("04|60000|0"), QStringLiteral("05|0|7000")}));
    EXPECT_EQ(rows(QStringLiteral("select SumReduceFee, SumFactFee from fee_Income")),
              QStringList{QStringLiteral("60000|7000")});
    // The reduction makes a voucher marked checked for item 04 alone.
    EXPECT_EQ(rows(QStringLiteral(
                  "select a.SumReduceFee, a.CheckID, b.FeeItemNO, b.ThisReduceFee from fee_Reduce a "
                  "join fee_ReduceDetail b on a.OS_NO = b.OS_NO")),
              QStringList{QStringLiteral("60000|T|04|60000")});
    // Read back as the next receipt proposes it: nothing more owed for the 住宿费, 10.00 for the books.
    const auto next = fees::loadStudentDues(conn(), QStringLiteral("T1"), QStringLiteral("S2"), true);
    // Item 04 is fully reduced; item 05 owes 8000 − 7000 = 1000.
    EXPECT_EQ(next[0].thisFact, 0);
    EXPECT_EQ(next[1].thisFact, 1000);
}

// The save itself refuses what the window let through when the history changed meanwhile: a
// reduction that another desk's payment has made larger than what is owed, and negative amounts.
TEST_P(FeeDesk, TheSaveChecksTheAmountsAgainstTheHistoryItReads) {
    fees::DeskReceipt stale = receipt(false);
    fees::DeskReceipt other = receipt(false);
    // This leaves 10000 − 4000 = 6000 owed on item 01 when stale saves.
    other.lines[0].thisFact = 4000; // paid at another desk: 60.00 owed now
    fees::saveDeskReceipt(conn(), other);
    const int before = documents();
    // 7000 off against 6000 owed is refused by the save itself, although stale was read when 10000
    // was owed.
    stale.lines[0].thisReduce = 7000;
    try {
        fees::saveDeskReceipt(conn(), stale);
        ADD_FAILURE() << "saved";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("[01] 本次减免 70.00 元，尚欠 60.00 元")))
            << e.text().toStdString();
    }
    fees::DeskReceipt negative = receipt(false);
    negative.lines[1].thisFact = -5000;
    EXPECT_THROW(fees::saveDeskReceipt(conn(), negative), db::DbError);
    EXPECT_EQ(documents(), before);
    // Only other's save moved the counter from 5 to 6; the refused saves left it.
    EXPECT_EQ(nowNo("fee_Income"), 6);
    // A reduction of exactly the 6000 owed is saved.
    stale.lines[0].thisReduce = 6000;
    EXPECT_FALSE(fees::saveDeskReceipt(conn(), stale).isEmpty());
}

// The save takes each line's due from the student's due order as it stands under the lock, whatever
// the receipt read earlier or the caller sends, and checks the reduction against it.
TEST_P(FeeDesk, TheSaveTakesEachDueAsStoredNotAsRead) {
    // Item 04 is a known fee item but not one of S1's dues in T1.
    exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values ('04', '04', "
                        "'001', 1)"));
    const QDateTime at(QDate::currentDate(), QTime(9, 30, 0));
    struct Case {
        const char* what;
        qint64 storedAfterRead; // the due of 01 once the receipt was read (it was 2,500.00)
        std::function<void(fees::DeskReceipt&)> send;
        const char* refusal;     // empty: saved
        const char* storedLines; // the saved lines: item, due, reduction, payment
    };
    const Case cases[] = {
        {"due lowered to 1.00 while the receipt was open", 100,
         [](fees::DeskReceipt& r) { r.lines[0].thisReduce = 250000; },
         "[01] 本次减免 2500.00 元，尚欠 1.00 元", ""},
        {"an item that is not among his dues", 250000,
         [](fees::DeskReceipt& r) {
             r.lines.append({QStringLiteral("04"), 5000, 0, 0, 0, 0, 5000, {}});
         },
         "以下收费项目不是学生[S1]在收费任务[T1]中的应收项目，不能收款：\r04\r", ""},
        {"a second line of an item he owes once", 250000,
         [](fees::DeskReceipt& r) { r.lines.append(r.lines[1]); },
         "以下收费项目不是学生[S1]在收费任务[T1]中的应收项目，不能收款：\r02\r", ""},
        {"a due raised by the caller", 250000,
         [](fees::DeskReceipt& r) {
             r.lines[0].due = 99999900;
             r.lines[0].thisReduce = 300000;
         },
         "[01] 本次减免 3000.00 元，尚欠 2500.00 元", ""},
        {"a due raised by the caller, the amounts within the stored one", 250000,
         [](fees::DeskReceipt& r) {
             r.lines[0].due = 99999900;
             r.lines[0].thisFact = 250000;
         },
         "", "01|250000|0|250000,02|5000|0|0,03|2000|0|0"},
        {"a due raised in the database after it was read", 300000,
         [](fees::DeskReceipt& r) { r.lines[0].thisReduce = 260000; }, "",
         "01|300000|260000|0,02|5000|0|0,03|2000|0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the due that the receipt reads, 250000.
        exec(
            QStringLiteral("update fee_DueOrderDetail set ThisManNormalFee = 250000 where FeeItemNO = '01'"));
        fees::DeskReceipt r = receipt(false);
        ASSERT_EQ(r.lines[0].due, 250000);
        // Then the stored due is changed behind the receipt, before the save.
        exec(QStringLiteral("update fee_DueOrderDetail set ThisManNormalFee = :d where FeeItemNO = '01'"),
             {{QStringLiteral("d"), c.storedAfterRead}});
        c.send(r);
        const int before = documents();
        const int counter = nowNo("fee_Income");
        if (*c.refusal) {
            try {
                fees::saveDeskReceipt(conn(), r, at);
                ADD_FAILURE() << "saved";
            } catch (const db::DbError& e) {
                EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.refusal))) << e.text().toStdString();
            }
            EXPECT_EQ(documents(), before);
            EXPECT_EQ(nowNo("fee_Income"), counter);
            continue;
        }
        const QString no = fees::saveDeskReceipt(conn(), r, at);
        const QStringList stored = rows(QStringLiteral("select FeeItemNO, ThisManNormalFee, ThisReduceFee, "
                                                       "ThisFactFee from fee_IncomeDetail where OS_NO = :o "
                                                       "order by FeeItemNO"),
                                        {{QStringLiteral("o"), no}});
        EXPECT_EQ(stored.join(QLatin1Char(',')), QString::fromLatin1(c.storedLines));
        // The receipt's own line takes the due the save found stored.
        EXPECT_EQ(r.lines[0].due, c.storedAfterRead); // the receipt on the desk shows what was saved
        // The header sums the stored dues: item 01 + 5000 + 2000.
        EXPECT_EQ(scalar(QStringLiteral("select SumThisManNormalFee from fee_Income where OS_NO = :o"),
                         {{QStringLiteral("o"), no}})
                      .toLongLong(),
                  c.storedAfterRead + 7000);
        // Voided receipts drop out of the history, so the next case again sees nothing paid.
        fees::voidDeskReceipt(conn(), no, QStringLiteral("出纳乙"), at); // the next case starts clean
    }
}

// A due order being changed at the same moment: the save waits for it on the student's dues and then
// checks against the new amount (row locks on the server, the one writer of a file).
TEST_P(FeeDesk, TheSaveWaitsForADueBeingChangedAndChecksTheNewAmount) {
    fees::DeskReceipt r = receipt(false);
    r.lines[0].thisReduce = 10000; // the whole 100.00 read
    auto office = db->connect();
    // The office transaction lowers item 01's due to 100 and the student's total to 100 + 5000 +
    // 2000 = 7100, and holds both uncommitted.
    office->begin();
    office->exec(
        QStringLiteral("update fee_DueOrderDetail set ThisManNormalFee = 100 where TaskNO = 'T1' and "
                       "StudentNO = 'S1' and FeeItemNO = '01'"));
    office->exec(QStringLiteral("update fee_DueOrder set SumThisManNormalFee = 7100 where TaskNO = 'T1' and "
                                "StudentNO = 'S1'"));
    std::atomic<bool> done{false};
    QString refusal;
    std::thread desk([&] {
        try {
            auto c = db->connect();
            if (kind() == db::DbKind::PostgreSQL) c->exec(QStringLiteral("set lock_timeout = '20s'"));
            fees::saveDeskReceipt(*c, r, QDateTime::currentDateTime());
        } catch (const std::exception& e) {
            refusal = QString::fromUtf8(e.what());
        }
        done = true;
    });
    // The desk's save must be blocked on the office's rows.
    expectOneWaitingOnALock();
    EXPECT_FALSE(done.load());
    // After the commit the save reads the new due: 10000 off against 100 owed is refused.
    office->commit();
    desk.join();
    EXPECT_TRUE(refusal.contains(QStringLiteral("[01] 本次减免 100.00 元，尚欠 1.00 元")))
        << refusal.toStdString();
    EXPECT_EQ(documents(), 0);
    // Nothing written and the counter still at 5.
    EXPECT_EQ(nowNo("fee_Income"), 5);
}

// 取消 and closing the window ask before a receipt being typed is dropped; an empty one goes unasked.
TEST_P(FeeDeskKeys, AHalfTypedReceiptIsDroppedOnlyWhenTheCashierSaysSo) {
    QWidget* w = openDesk507();
    ASSERT_NE(w, nullptr);
    feeClick(w, "btnNew");
    prompts->clear();
    // A new receipt with no student or lines is dropped without a question.
    feeClick(w, "btnCancel");
    EXPECT_TRUE(prompts->shown().empty()) << prompts->lastText().toStdString();
    EXPECT_TRUE(feeChild<QAbstractButton>(w, "btnNew")->isEnabled());

    startReceipt(w, QStringLiteral("S2"));
    auto* grid = feeChild<QTableWidget>(w, "gridLines");
    goTo(grid, 1, 7);
    // The 50 is still in the editor, yet it already counts in the question: 600.00 + 50.00.
    type(QStringLiteral("50")); // still in the cell's editor
    prompts->clear();
    prompts->answer(false);
    feeClick(w, "btnCancel");
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->shown().back().question);
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("取消"));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("学生：S2 李四\r实收小计：650.00 元\r")))
        << prompts->lastText().toStdString();
    // Kept as typed, still being edited.
    EXPECT_EQ(grid->item(1, 7)->text(), QStringLiteral("50.00"));
    EXPECT_TRUE(feeChild<QAbstractButton>(w, "btnSave")->isEnabled());

    // Closing asks too: 取消 keeps the window open, 不保存 drops the receipt.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    // The prompter is told which choice to take at the closing question; per the comment above,
    // that choice keeps the window open.
    prompts->answerChoice(2);
    sub->close();
    settle();
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("收款单尚未保存")));
    EXPECT_EQ(documents(), 0);

    prompts->answer(true);
    feeClick(w, "btnCancel");
    // Answering yes empties the grid and enables 新增 again.
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(feeChild<QAbstractButton>(w, "btnNew")->isEnabled());
    EXPECT_EQ(documents(), 0);
    prompts->clear();
    // With the receipt dropped, closing asks nothing.
    sub->close();
    settle();
    EXPECT_TRUE(prompts->shown().empty());
}

// A click on an amount and a second one on it, now that it has the cursor, followed at once by
// digits: the amount saved is every digit typed.
TEST_P(FeeDeskKeys, DigitsTypedRightAfterAClickOnTheAmountAreSaved) {
    QWidget* w = openDesk507();
    ASSERT_NE(w, nullptr);
    startReceipt(w, QStringLiteral("S2"));
    auto* grid = feeChild<QTableWidget>(w, "gridLines");
    ASSERT_EQ(grid->rowCount(), 2);
    const QPoint books = grid->visualRect(grid->model()->index(1, 7)).center();
    // The first click moves the cursor to the cell, and the second one on the current cell starts
    // its editor.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, books);
        QCoreApplication::processEvents();
    }
    type(QStringLiteral("75"));
    press(Qt::Key_Return);
    EXPECT_EQ(grid->item(1, 7)->text(), QStringLiteral("75.00"));
    prompts->clear();
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据已成功保存！")});
    EXPECT_EQ(rows(QStringLiteral("select FeeItemNO, ThisFactFee from fee_IncomeDetail order by FeeItemNO")),
              (QStringList{QStringLiteral("04|60000"), QStringLiteral("05|7500")}));
}

// Both suites run once for each database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, FeeDesk, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, FeeDeskKeys, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
