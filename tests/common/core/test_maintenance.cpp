#include "common/core/maintenance.h"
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
class MaintenanceTest : public ::testing::TestWithParam<db::DbKind> {
public:
    void SetUp() override {
        core.reset();
        ds.reset();
        m_db = std::make_unique<TestDatabase>(GetParam());
        schema::ensureSchema(conn(), schema::DbRole::Account);
        conn().exec(QStringLiteral("delete from bs_Depart")); // the seeded public-course department
        for (const char* row : {"('001', '信息系')", "('002', '机电系')", "('003', '财经系')"})
            conn().exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ") +
                        QString::fromUtf8(row));
        ds = std::make_unique<db::DataSet>(&conn());
        ds->setCommandText(QStringLiteral("select * from bs_Depart order by DepartNO"));
        core = std::make_unique<core::Maintenance>(*ds, &core::table(QStringLiteral("bs_Depart")));
        core->setUndoFile(m_undoDir.path(), QStringLiteral("Depart.Dat"));
        ds->open();
    }
    db::Connection& conn() { return m_db->conn(); }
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
        ds->setRecNo(1);
        ds->setValue(QStringLiteral("DepartName"), QStringLiteral("机电工程系"));
        ds->post();
        ds->append();
        ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("004"));
        ds->setValue(QStringLiteral("DepartName"), QStringLiteral("外语系"));
        ds->post();
    }
    void expectNothingWritten() {
        EXPECT_EQ(nameOf(QStringLiteral("002")), QStringLiteral("机电系"));
        EXPECT_EQ(count(QStringLiteral("DepartName = '外语系'")), 0);
    }
    void expectStillPending() {
        EXPECT_EQ(ds->pendingCount(), 2);
        EXPECT_EQ(ds->value(1, ds->fieldIndex(QStringLiteral("DepartName"))).toString(),
                  QStringLiteral("机电工程系"));
    }

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_undoDir;
    std::unique_ptr<db::DataSet> ds;
    std::unique_ptr<core::Maintenance> core;
};

TEST_P(MaintenanceTest, SaveWritesEveryPendingRowAndTheExtraWritesInOneTransaction) {
    twoPendingRows();
    core->extraWrites = [](db::Connection& c) {
        c.exec(QStringLiteral(
            "insert into bs_Class (DepartNO, ClassNO, ClassName) values ('004', 'C401', '外语一班')"));
    };
    const core::Result r = core->save();
    ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
    EXPECT_EQ(nameOf(QStringLiteral("002")), QStringLiteral("机电工程系"));
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Class where ClassNO = 'C401'")).toInt(),
              1);
    EXPECT_FALSE(ds->hasPendingChanges());
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(QFile::exists(m_undoDir.filePath(QStringLiteral("Depart.Dat"))));
}

TEST_P(MaintenanceTest, AFailureAtAnyStepWritesNothingAndKeepsTheRows) {
    struct Step {
        const char* name;
        std::function<void(MaintenanceTest&)> inject;
        core::Result::Outcome outcome;
    };
    const std::vector<Step> steps{
        {"row rule",
         [](MaintenanceTest& t) {
             t.core->rowCheck = [](const db::DataSet&, int row, bool) {
                 return row == 3 ? core::refuse(QStringLiteral("不行"), row, QStringLiteral("DepartName"))
                                 : core::Refusal{};
             };
         },
         core::Result::Outcome::Refused},
        {"field rule",
         [](MaintenanceTest& t) {
             t.ds->setRecNo(3);
             t.ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("0/4"));
             t.ds->post();
         },
         core::Result::Outcome::Refused},
        {"duplicate key among the rows",
         [](MaintenanceTest& t) {
             t.ds->append();
             t.ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("004 "));
             t.ds->setValue(QStringLiteral("DepartName"), QStringLiteral("重复"));
             t.ds->post();
         },
         core::Result::Outcome::Refused},
        {"database refuses the batch",
         [](MaintenanceTest& t) {
             auto other = t.m_db->connect();
             other->exec(
                 QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('004', '别人的')"));
         },
         core::Result::Outcome::Failed},
        {"extra write fails",
         [](MaintenanceTest& t) {
             t.core->extraWrites = [](db::Connection& c) {
                 c.exec(QStringLiteral("insert into no_such_table values (1)"));
             };
         },
         core::Result::Outcome::Failed},
        {"extra write throws a plain error",
         [](MaintenanceTest& t) {
             t.core->extraWrites = [](db::Connection&) { throw std::runtime_error("stopped"); };
         },
         core::Result::Outcome::Failed},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        SetUp();
        twoPendingRows();
        s.inject(*this);
        const core::Result r = core->save();
        EXPECT_EQ(int(r.outcome), int(s.outcome)) << r.error.toStdString();
        if (s.outcome == core::Result::Outcome::Refused) {
            EXPECT_FALSE(r.refusal.text.isEmpty());
        }
        expectNothingWritten();
        if (s.name != std::string("duplicate key among the rows")) {
            expectStillPending();
        }
        EXPECT_FALSE(conn().inTransaction());
        // the same rows save once the cause is gone
        core->rowCheck = nullptr;
        core->extraWrites = nullptr;
    }
}

TEST_P(MaintenanceTest, InsideTheCallersTransactionOnlyTheSavesOwnWorkIsUndone) {
    twoPendingRows();
    conn().begin();
    conn().exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('009', '调用者的')"));
    core->extraWrites = [](db::Connection& c) {
        c.exec(QStringLiteral("insert into no_such_table values (1)"));
    };
    EXPECT_EQ(core->save().outcome, core::Result::Outcome::Failed);
    ASSERT_TRUE(conn().inTransaction());
    EXPECT_EQ(count(QStringLiteral("DepartNO = '009'")), 1);
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 0);
    expectStillPending();

    // a save that succeeds inside leaves the commit to the caller
    core->extraWrites = nullptr;
    ASSERT_TRUE(core->save().done());
    ASSERT_TRUE(conn().inTransaction());
    conn().rollback();
    EXPECT_EQ(count(QStringLiteral("DepartNO in ('004', '009')")), 0);
}

TEST_P(MaintenanceTest, AnUnwritableUndoFolderDoesNotBlockTheSave) {
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("file-not-folder"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    core->setUndoFile(blocked, QStringLiteral("Depart.Dat"));
    twoPendingRows();
    const core::Result r = core->save();
    ASSERT_TRUE(r.done()) << r.error.toStdString();
    EXPECT_TRUE(r.undoWarning.contains(QDir::toNativeSeparators(blocked))) << r.undoWarning.toStdString();
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 1);

    // a refused save still brings the rows back from the copy kept aside
    ds->setRecNo(0);
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("信息工程系"));
    ds->post();
    core->extraWrites = [](db::Connection&) { throw db::DbError(QStringLiteral("停")); };
    const core::Result failed = core->save();
    EXPECT_EQ(failed.outcome, core::Result::Outcome::Failed);
    EXPECT_EQ(ds->rowState(0), db::RowState::Changed);
    EXPECT_EQ(nameOf(QStringLiteral("001")), QStringLiteral("信息系"));
}

TEST_P(MaintenanceTest, RightsDecideWhichRowsMayBeTypedSavedAndDeleted) {
    core->setRights({/*canNew*/ true, /*canEdit*/ false, /*canDelete*/ false});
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
    core::Result r = core->save();
    ASSERT_EQ(r.outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(r.refusal.text, core::kNoEditRight);
    EXPECT_EQ(r.refusal.row, 0);
    expectNothingWritten();
    EXPECT_EQ(count(QStringLiteral("DepartNO = '004'")), 0);

    // without the new right a new row is refused; with edit only, the edit saves
    core->setRights({false, true, false});
    EXPECT_EQ(core->save().refusal.text, core::kNoNewRight);
    ds->cancelUpdates();
    ds->setRecNo(0);
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("改名"));
    ds->post();
    ASSERT_TRUE(core->save().done());
    EXPECT_EQ(nameOf(QStringLiteral("001")), QStringLiteral("改名"));

    // deletes need the delete right, also when they wait in the batch
    EXPECT_EQ(core->checkRemove(0).text, core::kNoDeleteRight);
    ds->setRecNo(2);
    ds->remove();
    EXPECT_EQ(core->save().refusal.text, core::kNoDeleteRight);
    EXPECT_EQ(count(QStringLiteral("DepartNO = '003'")), 1);
}

TEST_P(MaintenanceTest, DeleteRunsItsCascadeAndTheRowInOneTransaction) {
    conn().exec(QStringLiteral(
        "insert into bs_Class (DepartNO, ClassNO, ClassName) values ('002', 'C201', '机电一班')"));
    core->cascade = [](db::Connection& c, const db::DataSet& d, int row) {
        c.exec(QStringLiteral("delete from bs_Class where DepartNO = :d"),
               {{QStringLiteral("d"), d.value(row, d.fieldIndex(QStringLiteral("DepartNO")))}});
        throw db::DbError(QStringLiteral("级联失败"));
    };
    core::Result r = core->remove(1);
    EXPECT_EQ(r.outcome, core::Result::Outcome::Failed);
    EXPECT_EQ(r.error, QStringLiteral("级联失败"));
    EXPECT_EQ(count(QStringLiteral("DepartNO = '002'")), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Class")).toInt(), 1);
    EXPECT_EQ(ds->rowCount(), 3);
    EXPECT_FALSE(ds->hasPendingChanges());

    core->cascade = [](db::Connection& c, const db::DataSet&, int) {
        c.exec(QStringLiteral("delete from bs_Class"));
    };
    core->deleteGuard = [](const db::DataSet&, int row) {
        return row == 0 ? core::refuse(QStringLiteral("有班级")) : core::Refusal{};
    };
    EXPECT_EQ(core->remove(0).refusal.text, QStringLiteral("有班级"));
    ASSERT_TRUE(core->remove(1).done());
    EXPECT_EQ(count(QStringLiteral("1=1")), 2);
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Class")).toInt(), 0);
    EXPECT_EQ(ds->rowCount(), 2);
    EXPECT_EQ(ds->recNo(), 1);

    // pending changes first
    ds->setRecNo(0);
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("改名"));
    EXPECT_EQ(core->remove(0).refusal.text, core::kPendingBeforeDelete);
    EXPECT_FALSE(conn().inTransaction());
}

INSTANTIATE_TEST_SUITE_P(Db, MaintenanceTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
