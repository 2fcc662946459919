/*
 * Runs the maintenance core's save and remove against a real database of each kind the suite is
 * instantiated over. MaintenanceTest works through CoreTableTest's core, data set, connection and
 * undo folder. It checks that pending rows and the extra writes land in one transaction, and that
 * a refusal or failure at any stage leaves the database and the pending rows untouched. It also
 * covers a caller's open transaction, an undo file that cannot be written, the new, edit and
 * delete rights, and a delete's cascade. ConflictTest builds its own account database per run and
 * checks the refusal text when another connection has changed a loaded row, or a remembered set of
 * rows, before the save.
 */
#include "common/core/maintenance.h"
#include "coretable.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tavu;
using namespace tavu::test;

namespace {

// Departments 001..003 in a fresh account database; a data set on them under the core.
class MaintenanceTest : public CoreTableTest {
public:
    // Deleting every department before the three inserts leaves exactly 001, 002 and 003. With the
    // select ordered by DepartNO, row 0 is 001, row 1 is 002 and row 2 is 003, which every test
    // below relies on.
    void SetUp() override {
        openUnderCore("bs_Depart", "select * from bs_Depart order by DepartNO", "Depart.Dat",
                      {"delete from bs_Depart", // the seeded public-course department
                       "insert into bs_Depart (DepartNO, DepartName) values ('001', '信息系')",
                       "insert into bs_Depart (DepartNO, DepartName) values ('002', '机电系')",
                       "insert into bs_Depart (DepartNO, DepartName) values ('003', '财经系')"});
    }
    // The condition is pasted into the SQL as it stands, so callers pass only literal conditions.
    int count(const QString& where) {
        return conn().scalar(QStringLiteral("select count(*) from bs_Depart where ") + where).toInt();
    }
    QString nameOf(const QString& no) {
        return conn()
            .scalar(QStringLiteral("select DepartName from bs_Depart where DepartNO = :n"),
                    {{QStringLiteral("n"), no}})
            .toString();
    }
    // One edit of a loaded row and one new row, both pending.
    void twoPendingRows() {
        // Row 1 is department 002; post only makes the edit pending, so nothing reaches the
        // database until save.
        ds->setRecNo(1);
        ds->setValue(QStringLiteral("DepartName"), QStringLiteral("机电工程系"));
        ds->post();
        // The appended row becomes row 3, the row that the row-rule step below refuses.
        ds->append();
        ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("004"));
        ds->setValue(QStringLiteral("DepartName"), QStringLiteral("外语系"));
        ds->post();
    }
    // Checks both halves of twoPendingRows against the database: 002 keeps its seeded name and no
    // 004 row exists.
    void expectNothingWritten() {
        EXPECT_EQ(nameOf(QStringLiteral("002")), QStringLiteral("机电系"));
        EXPECT_EQ(count(QStringLiteral("DepartName = '外语系'")), 0);
    }
    // A failed save must leave both rows pending with the typed value still in row 1, so the user
    // can try again.
    void expectStillPending() {
        EXPECT_EQ(ds->pendingCount(), 2);
        EXPECT_EQ(ds->value(1, ds->fieldIndex(QStringLiteral("DepartName"))).toString(),
                  QStringLiteral("机电工程系"));
    }
};

// The extra writes insert a class of the new department 004, so they only make sense together with
// the batch.
TEST_P(MaintenanceTest, SaveWritesEveryPendingRowAndTheExtraWritesInOneTransaction) {
    twoPendingRows();
    core->extraWrites = [](db::Connection& c) {
        c.exec(QStringLiteral(
            "insert into bs_Class (DepartNO, ClassNO, ClassName) values ('004', 'C401', '外语一班')"));
    };
    const core::Result r = core->save();
    // Both error and refusal text are printed, because a failed save fills only one of them.
    ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
    EXPECT_EQ(nameOf(QStringLiteral("002")), QStringLiteral("机电工程系"));
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Class where ClassNO = 'C401'")).toInt(),
              1);
    EXPECT_FALSE(ds->hasPendingChanges());
    // The save opened its own transaction and committed it, so none is left open.
    EXPECT_FALSE(conn().inTransaction());
    // The undo file lands in the fixture's undo folder under the name passed to openUnderCore.
    EXPECT_TRUE(QFile::exists(m_undoDir.filePath(QStringLiteral("Depart.Dat"))));
}

// Each step injects one cause of failure into a freshly seeded fixture with the same two pending
// rows.
TEST_P(MaintenanceTest, AFailureAtAnyStepWritesNothingAndKeepsTheRows) {
    struct Step {
        const char* name;
        std::function<void(MaintenanceTest&)> inject;
        core::Result::Outcome outcome;
    };
    const std::vector<Step> steps{
        {"row rule",
         [](MaintenanceTest& t) {
             // Only row 3, the appended 004 row, is refused, and the refusal carries that row and
             // the DepartName column.
             t.core->rowCheck = [](const db::DataSet&, int row, bool) {
                 return row == 3 ? core::refuse(QStringLiteral("不行"), row, QStringLiteral("DepartName"))
                                 : core::Refusal{};
             };
         },
         core::Result::Outcome::Refused},
        {"field rule",
         [](MaintenanceTest& t) {
             // The new row's key is changed to 0/4, which this step expects the DepartNO field
             // rule to refuse.
             t.ds->setRecNo(3);
             t.ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("0/4"));
             t.ds->post();
         },
         core::Result::Outcome::Refused},
        {"duplicate key among the rows",
         [](MaintenanceTest& t) {
             // The trailing blank makes 004 and 004-with-a-blank one key, so the batch holds the
             // key twice and the save refuses before writing.
             t.ds->append();
             t.ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("004 "));
             t.ds->setValue(QStringLiteral("DepartName"), QStringLiteral("重复"));
             t.ds->post();
         },
         core::Result::Outcome::Refused},
        {"database refuses the batch",
         [](MaintenanceTest& t) {
             // Another connection commits 004 first, so the batch only fails inside the database,
             // giving Failed rather than Refused.
             auto other = t.m_db->connect();
             other->exec(
                 QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('004', '别人的')"));
         },
         core::Result::Outcome::Failed},
        {"extra write fails",
         [](MaintenanceTest& t) {
             // Executing against a table that does not exist fails inside the save's transaction,
             // after the rows were written there.
             t.core->extraWrites = [](db::Connection& c) {
                 c.exec(QStringLiteral("insert into no_such_table values (1)"));
             };
         },
         core::Result::Outcome::Failed},
        {"extra write throws a plain error",
         [](MaintenanceTest& t) {
             // An exception outside the database layer must still end as Failed with everything
             // rolled back.
             t.core->extraWrites = [](db::Connection&) { throw std::runtime_error("stopped"); };
         },
         core::Result::Outcome::Failed},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // SetUp is called again so each step starts from the seeded departments and a freshly
        // opened data set.
        SetUp();
        twoPendingRows();
        s.inject(*this);
        const core::Result r = core->save();
        // Outcomes are compared as ints so gtest can print them on a mismatch.
        EXPECT_EQ(int(r.outcome), int(s.outcome)) << r.error.toStdString();
        if (s.outcome == core::Result::Outcome::Refused) {
            EXPECT_FALSE(r.refusal.text.isEmpty());
        }
        expectNothingWritten();
        // The duplicate step added a third pending row, so the count of two checked by
        // expectStillPending does not hold for it.
        if (s.name != std::string("duplicate key among the rows")) {
            expectStillPending();
        }
        EXPECT_FALSE(conn().inTransaction());
        // the same rows save once the cause is gone
        core->rowCheck = nullptr;
        core->extraWrites = nullptr;
    }
}

// The caller's own insert of 009 sits in the caller's transaction when the save fails.
TEST_P(MaintenanceTest, InsideTheCallersTransactionOnlyTheSavesOwnWorkIsUndone) {
    twoPendingRows();
    conn().begin();
    conn().exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('009', '调用者的')"));
    core->extraWrites = [](db::Connection& c) {
        c.exec(QStringLiteral("insert into no_such_table values (1)"));
    };
    EXPECT_EQ(core->save().outcome, core::Result::Outcome::Failed);
    // The failed save undid only its own writes: the caller's transaction stays open and 009 is
    // still there.
    ASSERT_TRUE(conn().inTransaction());
    EXPECT_EQ(count(QStringLiteral("DepartNO = '009'")), 1);
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 0);
    expectStillPending();

    // a save that succeeds inside leaves the commit to the caller
    core->extraWrites = nullptr;
    // Saving again inside the caller's transaction succeeds but must not commit.
    ASSERT_TRUE(core->save().done());
    ASSERT_TRUE(conn().inTransaction());
    // Rolling back the caller's transaction removes both 004 and 009, which proves the save did
    // not commit either.
    conn().rollback();
    EXPECT_EQ(count(QStringLiteral("DepartNO in ('004', '009')")), 0);
}

TEST_P(MaintenanceTest, AnUnwritableUndoFolderDoesNotBlockTheSave) {
    QTemporaryDir dir;
    // A plain file stands where the undo folder should be, so no undo file can be written beneath
    // it.
    const QString blocked = dir.filePath(QStringLiteral("file-not-folder"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    core->setUndoFile(blocked, QStringLiteral("Depart.Dat"));
    twoPendingRows();
    const core::Result r = core->save();
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    // The save is done anyway; the warning names the blocked path in the platform's native
    // separators.
    EXPECT_TRUE(r.undoWarning.contains(QDir::toNativeSeparators(blocked))) << r.undoWarning.toStdString();
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 1);

    // a refused save still brings the rows back from the copy kept aside
    ds->setRecNo(0);
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("信息工程系"));
    ds->post();
    // A DbError thrown from the extra writes fails the save after the row was written inside the
    // transaction.
    core->extraWrites = [](db::Connection&) { throw db::DbError(QStringLiteral("停")); };
    const core::Result failed = core->save();
    EXPECT_EQ(failed.outcome, core::Result::Outcome::Failed);
    // The row is Changed again and the database keeps the old name, so the failed write was rolled
    // back.
    EXPECT_EQ(ds->rowState(0), db::RowState::Changed);
    EXPECT_EQ(nameOf(QStringLiteral("001")), QStringLiteral("信息系"));
}

// A value stored long ago that breaks its column's rule (a department name longer than the column,
// which a file database keeps) does not stop the change of another value of its row; typed, it is
// refused, and so is it in a new row.
TEST_P(MaintenanceTest, ALoadedRowIsHeldToTheFieldRulesWhereItWasChanged) {
    // Fifty-one characters, longer than the DepartName column, as the test's comment says.
    const QString tooLong = QString(51, QChar(u'长'));
    // Only SQLite stores the over-long value, so the old-value part runs on that kind alone.
    if (GetParam() == db::DbKind::SQLite) {
        conn().exec(QStringLiteral("update bs_Depart set DepartName=:N where DepartNO='002'"),
                    {{QStringLiteral("N"), tooLong}});
        // Reopening loads the over-long name that was just stored into row 1.
        ds->reopen();
        ds->setRecNo(1);
        // Only Remark changes on the row with the over-long name, so its DepartName is not checked
        // and the save is done.
        ds->setValue(QStringLiteral("Remark"), QStringLiteral("老名称"));
        ds->post();
        ASSERT_TRUE(core->save().done());
        EXPECT_EQ(count(QStringLiteral("Remark = '老名称'")), 1);
    }
    ds->setRecNo(0);
    // This edit is not posted; the save still sees it and refuses it on DepartName.
    ds->setValue(QStringLiteral("DepartName"), tooLong);
    const core::Result changed = core->save();
    EXPECT_EQ(changed.outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(changed.refusal.column, QStringLiteral("DepartName"));
    // Cancel drops the unposted edit so the append that follows starts clean.
    core->dataSet().cancel();
    ds->append();
    ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("004"));
    ds->setValue(QStringLiteral("DepartName"), tooLong);
    EXPECT_EQ(core->save().outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 0);
}

TEST_P(MaintenanceTest, RightsDecideWhichRowsMayBeTypedSavedAndDeleted) {
    // The rights are given in the order new, edit, delete.
    core->setRights({/*canNew*/ true, /*canEdit*/ false, /*canDelete*/ false});
    // Without the edit right a loaded row cannot be typed in, while an appended row can be because
    // of the new right.
    EXPECT_FALSE(core->canEditRow(0));
    ds->append();
    EXPECT_TRUE(core->canEditRow(ds->recNo()));
    ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("004"));
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("外语系"));
    ds->post();
    // an edit of a loaded row that got in anyway (keyboard, another grid) is refused at the save
    ds->setRecNo(0);
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("改名"));
    ds->post();
    // The edit of row 0 is refused at row 0, and the new row 004 in the same batch is not written
    // either.
    core::Result r = core->save();
    ASSERT_EQ(r.outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(r.refusal.text, core::kNoEditRight);
    EXPECT_EQ(r.refusal.row, 0);
    expectNothingWritten();
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 0);

    // without the new right a new row is refused; with edit only, the edit saves
    core->setRights({false, true, false});
    // With the rights swapped, the new row 004 that is still pending is refused for lack of the
    // new right.
    EXPECT_EQ(core->save().refusal.text, core::kNoNewRight);
    // Dropping every pending change leaves only the edit below, which the edit right allows.
    ds->cancelUpdates();
    ds->setRecNo(0);
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("改名"));
    ds->post();
    ASSERT_TRUE(core->save().done());
    EXPECT_EQ(nameOf(QStringLiteral("001")), QStringLiteral("改名"));

    // deletes need the delete right, also when they wait in the batch
    EXPECT_EQ(core->checkRemove(0).text, core::kNoDeleteRight);
    ds->setRecNo(2);
    // The delete of row 2 (003) waits in the batch, and the save refuses it for lack of the delete
    // right.
    ds->remove();
    EXPECT_EQ(core->save().refusal.text, core::kNoDeleteRight);
    EXPECT_EQ(count(QStringLiteral("DepartNO = '003'")), 1);
}

TEST_P(MaintenanceTest, DeleteRunsItsCascadeAndTheRowInOneTransaction) {
    conn().exec(QStringLiteral(
        "insert into bs_Class (DepartNO, ClassNO, ClassName) values ('002', 'C201', '机电一班')"));
    // The cascade deletes the classes of the row's department and then throws.
    core->cascade = [](db::Connection& c, const db::DataSet& d, int row) {
        c.exec(QStringLiteral("delete from bs_Class where DepartNO = :d"),
               {{QStringLiteral("d"), d.value(row, d.fieldIndex(QStringLiteral("DepartNO")))}});
        throw db::DbError(QStringLiteral("级联失败"));
    };
    core::Result r = core->remove(1);
    // Both the class delete and the row delete are rolled back, and the DbError text becomes the
    // error.
    EXPECT_EQ(r.outcome, core::Result::Outcome::Failed);
    EXPECT_EQ(r.error, QStringLiteral("级联失败"));
    EXPECT_EQ(count(QStringLiteral("DepartNO = '002'")), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Class")).toInt(), 1);
    // The row stays in the data set and no pending change is left behind.
    EXPECT_EQ(ds->rowCount(), 3);
    EXPECT_FALSE(ds->hasPendingChanges());

    core->cascade = [](db::Connection& c, const db::DataSet&, int) {
        c.exec(QStringLiteral("delete from bs_Class"));
    };
    // The guard refuses row 0 (001) before its cascade or row delete runs.
    core->deleteGuard = [](const db::DataSet&, int row) {
        return row == 0 ? core::refuse(QStringLiteral("有班级")) : core::Refusal{};
    };
    EXPECT_EQ(core->remove(0).refusal.text, QStringLiteral("有班级"));
    // Removing 002 runs the cascade, which deletes every class, then deletes the row. Two
    // departments remain.
    ASSERT_TRUE(core->remove(1).done());
    EXPECT_EQ(count(QStringLiteral("1=1")), 2);
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Class")).toInt(), 0);
    EXPECT_EQ(ds->rowCount(), 2);
    // After row 1 goes, the rows are 001 and 003; the current row is 1, now 003.
    EXPECT_EQ(ds->recNo(), 1);

    // pending changes first
    ds->setRecNo(0);
    // The edit is left unposted, and the remove is refused before any transaction opens.
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("改名"));
    EXPECT_EQ(core->remove(0).refusal.text, core::kPendingBeforeDelete);
    EXPECT_FALSE(conn().inTransaction());
}

// One instance of every test per database kind given by the macro.
INSTANTIATE_TEST_SUITE_P(Db, MaintenanceTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// A row another office changed after it was loaded: the save (or delete) is refused in the words the
// user knows, the table's caption and its key's captions with the row's key values; nothing of the
// batch stays and the edit waits for another try. On the score sheet, the students, a fee table and
// a data set saved without a description (as SaveDS does), by an edit and by a delete.
class ConflictTest : public ::testing::TestWithParam<db::DbKind> {};

TEST_P(ConflictTest, TheRefusalNamesTableAndKeyByTheirCaptions) {
    struct Case {
        const char* name;
        const char* table;
        // When false, the data set is given the update table and key itself and the core gets no
        // description; the expected text still carries the captions.
        bool described; // the core knows the table's description
        const char* select;
        const char* column; // edited here, changed meanwhile by the other office
        QVariant typed;
        const char* otherSql;
        bool deleteIt;
        const char* text;
    };
    const Case cases[] = {
        {"score sheet, student number of digits", "ks_CJDetail", true,
         "select * from ks_CJDetail where KSNO = 'KSD01/2601003' order by StudentNO", "Score2", 77.3,
         "update ks_CJDetail set Score2 = 66.35 where StudentNO = '2024002'", false,
         "数据已被其他用户修改或删除（表 原始成绩表，关键字 考试流水号=KSD01/2601003，学号=2024002），"
         "请重新打开后再修改！"},
        {"students", "bs_Student", true, "select * from bs_Student order by StudentNO", "StudentName",
         QStringLiteral("李四四"), "update bs_Student set StudentName = '李肆' where StudentNO = '2024002'",
         false, "数据已被其他用户修改或删除（表 学生信息，关键字 学号=2024002），请重新打开后再修改！"},
        {"fee dues, deleted",
         "fee_DueOrder",
         true,
         "select * from fee_DueOrder order by StudentNO",
         nullptr,
         {},
         "update fee_DueOrder set SumThisManNormalFee = 120000 where StudentNO = '2024002'",
         true,
         "数据已被其他用户修改或删除（表 学生应缴费用，关键字 任务单号=RW001/2509001，学号=2024002），"
         "请重新打开后再修改！"},
        {"course notes without a description", "ks_CJNote", false,
         "select * from ks_CJNote order by CourseNO", "PassedScore", 72,
         "update ks_CJNote set PassedScore = 65 where CourseNO = 'k02'", false,
         "数据已被其他用户修改或删除（表 成绩备注表，关键字 考试流水号=KSD01/2601003，课程代码=k02），"
         "请重新打开后再修改！"},
        {"class course plans", "bs_ClassCourse", true, "select * from bs_ClassCourse order by CourseNO",
         "CourseTimes", 64, "update bs_ClassCourse set CourseTimes = 48 where CourseNO = 'K02'", false,
         "数据已被其他用户修改或删除（表 班级课程设置，关键字 班级代码=2024001010101，年度=2025，学期=1，"
         "课程代码=K02），请重新打开后再修改！"},
        {"rooms, deleted meanwhile", "bs_Room", true, "select * from bs_Room order by RoomNO",
         "RoomManagerName", QStringLiteral("李四"), "delete from bs_Room where RoomNO = 'A102'", false,
         "数据已被其他用户修改或删除（表 宿舍信息，关键字 房间编号=A102），请重新打开后再修改！"},
    };
    // A fresh database per run with the account schema, seeded below with two rows per table.
    TestDatabase database(GetParam());
    db::Connection& conn = database.conn();
    schema::ensureSchema(conn, schema::DbRole::Account);
    for (const char* sql : {
             "insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO) values "
             "('2024001', '张三', '001', '2024001010101'), ('2024002', '李四', '001', '2024001010101')",
             "insert into ks_CJDetail (KSNO, StudentNO, StudentName, Score2) values "
             "('KSD01/2601003', '2024001', '张三', 80), ('KSD01/2601003', '2024002', '李四', null)",
             "insert into fee_DueOrder (TaskNO, StudentNO, SumThisManNormalFee) values "
             "('RW001/2509001', '2024001', 100000), ('RW001/2509001', '2024002', 100000)",
             "insert into ks_CJNote (KSNO, CourseNO, PassedScore) values "
             "('KSD01/2601003', 'K01', null), ('KSD01/2601003', 'k02', 60)",
             "insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO, CourseTimes) values "
             "('001', '2024001010101', 2025, 1, 'K01', 32), ('001', '2024001010101', 2025, 1, 'K02', 32)",
             "insert into bs_Room (RoomBuildNO, RoomNO, BedNum) values ('A', 'A101', 4), ('A', 'A102', 6)",
         })
        conn.exec(QString::fromUtf8(sql));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::DataSet ds(&conn);
        ds.setCommandText(QString::fromUtf8(c.select));
        const QString table = QString::fromLatin1(c.table);
        const core::TableDesc& desc = core::table(table);
        // The undescribed case names its update table and key on the data set directly.
        if (!c.described) ds.setUpdateTable(desc.name, desc.key);
        core::Maintenance m(ds, c.described ? &desc : nullptr);
        ds.open();
        ASSERT_EQ(ds.rowCount(), 2);
        // the second row is the one both offices touch; the first is edited too, and must not be written
        const QString rowKey = desc.key.last(); // tells the two rows apart
        const QString untouched = ds.value(0, ds.fieldIndex(rowKey)).toString();
        auto other = database.connect();
        // Exactly one row must be hit, or the case would not set up a conflict.
        ASSERT_EQ(other->exec(QString::fromUtf8(c.otherSql)), 1);
        core::Result r;
        if (c.deleteIt) {
            // The delete case removes row 1, which the other connection changed meanwhile.
            r = m.remove(1);
        } else {
            const QString column = QString::fromLatin1(c.column);
            // Row 0 is edited too, without a conflict, so the failure must keep it from being
            // written.
            ds.setValue(0, ds.fieldIndex(column), c.typed);
            ds.setValue(1, ds.fieldIndex(column), c.typed);
            r = m.save();
        }
        // A conflict found while writing is Failed, and its text is in error rather than refusal.
        EXPECT_EQ(r.outcome, core::Result::Outcome::Failed);
        EXPECT_EQ(r.error, QString::fromUtf8(c.text)) << r.error.toStdString();
        EXPECT_FALSE(conn.inTransaction());
        // nothing of the batch was written: the rows are as the database held them
        const bool removed = QString::fromUtf8(c.otherSql).startsWith(QLatin1String("delete"));
        // Only the rooms case deletes a row through the other connection, leaving one row.
        EXPECT_EQ(conn.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), removed ? 1 : 2);
        if (!c.deleteIt) {
            const QString column = QString::fromLatin1(c.column);
            EXPECT_NE(
                conn.scalar(QStringLiteral("select %1 from %2 where %3 = :k").arg(column, table, rowKey),
                            {{QStringLiteral("k"), untouched}}),
                c.typed);
            // the edit stays for another try
            EXPECT_EQ(ds.pendingCount(), 2);
            EXPECT_EQ(ds.value(1, ds.fieldIndex(column)), c.typed);
        }
    }
}

// A set of rows a save writes as a whole (here a task's lines, deleted and written again by the save's
// extra writes), kept as the window loaded it: whatever another office did to the set since (a line
// added, taken away, changed, changed only in letter case) refuses the save in the words of a row
// changed by another user, with nothing written and the typed rows pending; a change to another set,
// or none, lets the save write.
TEST_P(ConflictTest, ASetWrittenAsAWholeIsHeldAgainstTheRowsTheWindowLoaded) {
    // Each case changes the detail lines through another connection after the set was remembered,
    // or changes nothing.
    struct Case {
        const char* name;
        const char* otherSql; // null: no change
        bool refused;
    } const cases[] = {
        {"a line added",
         "insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee) values ('RW001/25090001', '03', 8000)",
         true},
        {"a line taken away",
         "delete from fee_TaskDetail where TaskNO = 'RW001/25090001' and FeeItemNO = '02'", true},
        {"an amount changed",
         "update fee_TaskDetail set NormalFee = 21000 where TaskNO = 'RW001/25090001' and FeeItemNO = '02'",
         true},
        {"only the letter case of a remark",
         "update fee_TaskDetail set Remark = 'ABC' where TaskNO = 'RW001/25090001' and FeeItemNO = '01'",
         true},
        {"a line of another task", "update fee_TaskDetail set NormalFee = 2 where TaskNO = 'RW001/25090002'",
         false},
        {"nothing", nullptr, false},
    };
    TestDatabase database(GetParam());
    db::Connection& conn = database.conn();
    schema::ensureSchema(conn, schema::DbRole::Account);
    conn.exec(QStringLiteral("insert into fee_Task (TaskNO, TaskName, CheckID) values ('RW001/25090001', "
                             "'学费', 'F'), ('RW001/25090002', '住宿费', 'F')"));
    const QString task = QStringLiteral("RW001/25090001");
    const auto lines = [&] {
        return rowsOf(conn, QStringLiteral("select TaskNO, FeeItemNO, NormalFee, Remark from fee_TaskDetail "
                                           "order by TaskNO, FeeItemNO"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from two lines of task 25090001, one line of task 25090002 and no task
        // remarks.
        conn.exec(QStringLiteral("delete from fee_TaskDetail"));
        conn.exec(QStringLiteral("update fee_Task set Remark = null"));
        conn.exec(QStringLiteral(
            "insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee, Remark) values ('RW001/25090001', "
            "'01', 150000, 'abc'), ('RW001/25090001', '02', 20000, null), ('RW001/25090002', '01', 1, "
            "null)"));
        db::DataSet ds(&conn);
        ds.setCommandText(QStringLiteral("select * from fee_Task order by TaskNO"));
        core::Maintenance m(ds, &core::table(QStringLiteral("fee_Task")));
        // The lines of the task as they stand now are remembered, before any other connection
        // changes them.
        m.rowSets.remember(
            conn,
            {core::RowSet{QStringLiteral("fee_TaskDetail"), {QStringLiteral("TaskNO")}, {task}, {}, {}, {}}});
        ds.open();
        // The window's lines: the second one's amount typed anew; the save writes them all again.
        m.extraWrites = [&](db::Connection& c2) {
            c2.exec(QStringLiteral("delete from fee_TaskDetail where TaskNO = :t"),
                    {{QStringLiteral("t"), task}});
            c2.exec(QStringLiteral("insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee, Remark) values "
                                   "(:t, '01', 150000, 'abc'), (:t, '02', 25000, null)"),
                    {{QStringLiteral("t"), task}});
        };
        // The other connection changes the lines after they were remembered and before the save.
        if (c.otherSql) {
            auto other = database.connect();
            ASSERT_EQ(other->exec(QString::fromUtf8(c.otherSql)), 1);
        }
        const QStringList before = lines();
        // Row 0 is task 25090001; only its remark is edited, so the batch has one pending row.
        ds.setValue(0, ds.fieldIndex(QStringLiteral("Remark")), QStringLiteral("改了"));
        const core::Result r = m.save();
        EXPECT_FALSE(conn.inTransaction());
        // The remark's letter-case change also refuses, so the comparison with the remembered
        // lines is case-sensitive.
        if (c.refused) {
            EXPECT_EQ(r.outcome, core::Result::Outcome::Refused);
            EXPECT_EQ(r.refusal.text, QStringLiteral("数据已被其他用户修改或删除（表 收费任务明细，关键字 "
                                                     "任务单号=RW001/25090001），请重新打开后再修改！"));
            EXPECT_EQ(lines(), before);
            // The task's remark is still null, so the main row was not written either.
            EXPECT_TRUE(conn.scalar(QStringLiteral("select Remark from fee_Task where TaskNO = :t"),
                                    {{QStringLiteral("t"), task}})
                            .isNull());
            EXPECT_EQ(ds.pendingCount(), 1);
            EXPECT_EQ(ds.value(0, ds.fieldIndex(QStringLiteral("Remark"))).toString(),
                      QStringLiteral("改了"));
        } else {
            ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
            // A change to the other task, or none, lets the extra writes replace the lines.
            EXPECT_EQ(rowsOf(conn,
                             QStringLiteral("select FeeItemNO, NormalFee from fee_TaskDetail where "
                                            "TaskNO = :t order by FeeItemNO"),
                             {{QStringLiteral("t"), task}}),
                      (QStringList{QStringLiteral("01|150000"), QStringLiteral("02|25000")}));
        }
    }
}

// One instance per database kind.
INSTANTIATE_TEST_SUITE_P(Db, ConflictTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
