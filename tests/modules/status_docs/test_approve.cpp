// Approval and revocation through the approve button: the library's effects and the document's mark
// are one unit of work; a failure anywhere leaves neither.

#include "tests/modules/status_docs/vardosifixture.h"

#include "platform/db/command.h"

#include <QDate>
#include <QSqlRecord>

namespace tavu::test {
namespace {

// Everything an approval of S1's document can touch, to compare before and after.
struct Snapshot {
    QString student, history, counts, document;
    // Compares all four parts, so one equality shows that a failed approval left the student,
    // history, class counts and document mark as they were.
    bool operator==(const Snapshot& o) const {
        return student == o.student && history == o.history && counts == o.counts && document == o.document;
    }
};

class Approvals : public VardosiTest {
protected:
    // Takes the document table so one snapshot covers each kind: S1's student row, every history
    // row, each class's ManNum and the document's approval columns.
    Snapshot snapshot(const QString& table) {
        // Flattens a result to one string, with cells joined by ',' and rows by '|'; two class
        // rows C01/2 and C02/5 give "C01,2|C02,5". Row order comes from the SQL, so the history
        // and counts queries sort explicitly to keep comparisons stable.
        const auto rowsOf = [&](const QString& sql) {
            QStringList out;
            db::Command c(conn(), sql);
            c.exec();
            while (c.next()) {
                QStringList cells;
                for (int i = 0; i < c.record().count(); ++i)
                    cells << c.value(i).toString();
                out << cells.join(',');
            }
            return out.join('|');
        };
        return {
            rowsOf("select ClassNO, DepartNO, XJUnusual, NotInSCH, IsTurnSchoolOut, IsSuspend, IsDropOut, "
                   "IsBorrowSTDOut from bs_Student where StudentNO='S1'"),
            rowsOf("select ClassNO, ItemName, Remark from xj_Unusal order by ItemName"),
            rowsOf("select ClassNO, ManNum from bs_Class order by ClassNO"),
            rowsOf(QStringLiteral("select CheckID, CheckMan, CheckDate from %1").arg(table))};
    }
    // Makes every update of the table fail, as a broken or locked table would.
    void breakUpdates(const QString& table) {
        // SQLite can raise from the trigger body itself; PostgreSQL needs a trigger function
        // created first, then a row trigger that runs it. Both objects are named no_update so the
        // cleanup below can drop them by that name.
        if (GetParam() == db::DbKind::SQLite) {
            conn().exec(QStringLiteral("create trigger no_update before update on %1 begin "
                                       "select raise(abort, 'table locked for the test'); end")
                            .arg(table));
        } else {
            conn().exec(
                QStringLiteral("create function no_update() returns trigger as $$ begin "
                               "raise exception 'table locked for the test'; end $$ language plpgsql"));
            conn().exec(QStringLiteral("create trigger no_update before update on %1 for each row "
                                       "execute function no_update()")
                            .arg(table));
        }
    }
};

TEST_P(Approvals, ApprovingMarksTheDocumentAndAppliesIt) {
    addUser("u1", "审核员", "fmxj_TurnSchOut", Rights{false, false, false, true, true}); // approve only
    addDocument("xj_TurnSchOut", {{"StudentNO", "S1"}, {"LoginUserID", "u2"}, {"NewSchoolName", "二中"}});
    QWidget* w = open(202, "u1");
    ASSERT_NE(w, nullptr);
    // A single click approves at once; the prompt checks below count every message shown.
    click(w, "btnCheck");
    ASSERT_FALSE(prompts->shown().empty());
    EXPECT_EQ(prompts->shown().back().text, QStringLiteral("数据已成功审核/反审核！"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("审核/反审核！"));
    // Exactly one prompt, the success message: approval asks for no confirmation.
    EXPECT_EQ(prompts->texts().size(), 1) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(scalar("select CheckID from xj_TurnSchOut").toString(), "T");
    EXPECT_EQ(scalar("select CheckMan from xj_TurnSchOut").toString(), QStringLiteral("审核员"));
    EXPECT_EQ(scalar("select CheckDate from xj_TurnSchOut").toDate(), QDate::currentDate());
    EXPECT_EQ(scalar("select IsTurnSchoolOut from bs_Student where StudentNO='S1'").toInt(), 1);
    // Approval leaves one history row for S1 in xj_Unusal besides setting the student's flag.
    EXPECT_EQ(count("select count(*) from xj_Unusal where StudentNO='S1'"), 1);
    // An approved transfer-out cannot be approved again.
    EXPECT_FALSE(enabled(w, "btnCheck"));
}

TEST_P(Approvals, ADropOutIsApprovedAndRevokedThroughTheSameButton) {
    addDocument("xj_DropOut", {{"StudentNO", "S1"}, {"LoginUserID", "admin"}, {"OutTypeName", "退学"}});
    // ManNum is set to 3 so the drop-out's effect can be seen: approval takes it to 2, and
    // revocation brings it back to 3, as the final snapshot compares.
    conn().exec(QStringLiteral("update bs_Class set ManNum=3 where ClassNO='C01'"));
    const Snapshot before = snapshot("xj_DropOut");
    QWidget* w = open(208);
    // For drop-outs the check button toggles: it reads 审核 while pending and 反审核 once approved, and
    // editing is disabled in between.
    ASSERT_EQ(text(w, "btnCheck"), QStringLiteral("审核"));
    click(w, "btnCheck");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功审核/反审核！"));
    EXPECT_EQ(scalar("select IsDropOut from bs_Student where StudentNO='S1'").toInt(), 1);
    EXPECT_EQ(scalar("select CheckID from xj_DropOut").toString(), "T");
    EXPECT_EQ(count("select count(*) from xj_Unusal where ItemName='退学'"), 1);
    EXPECT_EQ(scalar("select ManNum from bs_Class where ClassNO='C01'").toInt(), 2);
    EXPECT_EQ(text(w, "btnCheck"), QStringLiteral("反审核"));
    EXPECT_FALSE(enabled(w, "btnEdit"));

    // Cleared so the next comparison holds only what the revocation showed.
    prompts->clear();
    click(w, "btnCheck");
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据已成功审核/反审核！")});
    // Revocation resets CheckID to "F", clears CheckMan and CheckDate to NULL and removes the
    // history row.
    EXPECT_EQ(scalar("select CheckID from xj_DropOut").toString(), "F");
    EXPECT_TRUE(scalar("select CheckMan from xj_DropOut").isNull());
    EXPECT_TRUE(scalar("select CheckDate from xj_DropOut").isNull());
    EXPECT_EQ(scalar("select IsDropOut from bs_Student where StudentNO='S1'").toInt(), 0);
    EXPECT_EQ(count("select count(*) from xj_Unusal"), 0);
    EXPECT_EQ(text(w, "btnCheck"), QStringLiteral("审核"));
    EXPECT_TRUE(enabled(w, "btnEdit"));
    EXPECT_EQ(snapshot("xj_DropOut").counts, before.counts);
}

TEST_P(Approvals, AFailureToMarkTheDocumentTakesTheEffectsBackToo) {
    struct Case {
        int code;
        const char* table;
        QVariantMap document;
    };
    // Three kinds whose effects touch different things: a class change, an expulsion and a
    // suspension.
    const Case cases[] = {
        {203, "xj_TurnClass", {{"StudentNO", "S1"}, {"NewDepartNO", "D02"}, {"NewClassNO", "C09"}}},
        {208, "xj_DropOut", {{"StudentNO", "S1"}, {"OutTypeName", "开除"}}},
        {209, "xj_Suspend", {{"StudentNO", "S1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        addDocument(table, c.document);
        QWidget* w = open(c.code);
        // The one listed row is the document the click acts on.
        ASSERT_EQ(rows(w), 1);
        // Updates are broken only after the window has loaded the pending document, so the failure
        // comes when the approval is marked; the snapshot is taken after the trigger exists and
        // before the click.
        breakUpdates(table);
        const Snapshot before = snapshot(table);
        prompts->clear();
        click(w, "btnCheck");
        ASSERT_FALSE(prompts->texts().isEmpty());
        EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据[审核/反审核]失败！")))
            << prompts->lastText().toStdString();
        // Equality over all four parts shows that the library's effects on the student, history
        // and class counts were undone together with the failed mark.
        EXPECT_TRUE(snapshot(table) == before)
            << snapshot(table).student.toStdString() << " / " << snapshot(table).history.toStdString();
        // The list shows the document as it is: still pending, still to approve.
        EXPECT_EQ(text(w, "btnCheck"), QStringLiteral("审核"));
        EXPECT_TRUE(enabled(w, "btnCheck"));
        // SQLite's drop trigger names no table, while PostgreSQL's needs "on <table>". The trigger
        // is removed before its function because it depends on it, and both must go before the
        // next case creates them again under the same names.
        conn().exec(QStringLiteral("drop trigger no_update") +
                    (GetParam() == db::DbKind::SQLite ? QString() : QStringLiteral(" on ") + table));
        if (GetParam() != db::DbKind::SQLite) conn().exec(QStringLiteral("drop function no_update()"));
        // Deleted so the next case opens a fresh window that reads its new document; open on an
        // existing window does not reload its list.
        delete w;
    }
}

TEST_P(Approvals, ARevocationThatCannotBeMarkedLeavesTheApprovalInPlace) {
    addDocument("xj_Suspend", {{"StudentNO", "S1"}, {"LoginUserID", "admin"}});
    QWidget* w = open(209);
    click(w, "btnCheck");
    // The first click runs with a working table, so the document is approved before updates are
    // broken.
    ASSERT_EQ(scalar("select CheckID from xj_Suspend").toString(), "T");
    const Snapshot approved = snapshot("xj_Suspend");
    // Breaking updates now makes the revocation's mark fail.
    breakUpdates("xj_Suspend");
    prompts->clear();
    click(w, "btnCheck");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据[审核/反审核]失败！")));
    EXPECT_TRUE(snapshot("xj_Suspend") == approved);
    // The student's suspension flag remains 1 because the revocation's effects were undone too.
    EXPECT_EQ(scalar("select IsSuspend from bs_Student where StudentNO='S1'").toInt(), 1);
    EXPECT_EQ(text(w, "btnCheck"), QStringLiteral("反审核"));
}

TEST_P(Approvals, ARefusalOfTheLibraryIsShownAndChangesNothing) {
    // A transfer-in of S1, a number bs_Student already holds, which the library refuses.
    addDocument("xj_TurnSchIn", {{"StudentNO", "S1"}, {"StudentName", "重号"}});
    const Snapshot before = snapshot("xj_TurnSchIn");
    QWidget* w = open(201);
    click(w, "btnCheck");
    const QStringList texts = prompts->texts();
    // Two prompts in this order: the library's own refusal, then the window's general failure
    // message.
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("学生基本资料表中已经存在相同的学号！")))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("数据[审核/反审核]失败！"));
    EXPECT_TRUE(snapshot("xj_TurnSchIn") == before);
    EXPECT_TRUE(enabled(w, "btnCheck"));
}

// Each test in the suite runs once for every database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, Approvals, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
