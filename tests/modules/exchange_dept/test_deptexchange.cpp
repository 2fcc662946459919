#include "modules/edubase/exchangefile.h"
#include "modules/exchange/dept/deptexchange.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "schema/schema.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>

using namespace tavu;
using lumbrix::DeptExchange;
using lumbrix::ExchangeEntry;
using lumbrix::ExchangeFeedback;

namespace {

using KindPair = std::pair<db::DbKind, db::DbKind>; // sending side, receiving side

std::vector<KindPair> kindPairs() {
    std::vector<KindPair> out{{db::DbKind::SQLite, db::DbKind::SQLite}};
    if (test::postgresAvailable()) {
        out.push_back({db::DbKind::PostgreSQL, db::DbKind::PostgreSQL});
        out.push_back({db::DbKind::SQLite, db::DbKind::PostgreSQL});
    }
    return out;
}

const char* const kSchool[] = {
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)",
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 0)",
    "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) "
    "values ('001', 'C2401', '24级计算机1班', 2024, 3, 0)",
    "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) "
    "values ('002', 'M2501', '25级数控1班', 2025, 3, 0)",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO, WebPassWord) "
    "values ('S01', '张一', '男', '001', 'C2401', 'pw-secret')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S02', '王二', '男', "
    "'001', 'C2401')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S07', '周七', '男', "
    "'002', 'M2501')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
    "values ('A', 'A101', 'S01', '张一', 1, 'C2401')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
    "values ('B', 'B201', 'S07', '周七', 2, 'M2501')",
};

bool columnMissing(db::Connection& c, const char* table, const char* column) {
    const QSqlRecord r = c.db().record(QString::fromUtf8(table));
    return r.count() > 0 && r.indexOf(QString::fromUtf8(column)) < 0;
}

class DeptExchangeTest : public ::testing::TestWithParam<KindPair> {
protected:
    void SetUp() override {
        m_src = std::make_unique<test::TestDatabase>(GetParam().first);
        m_dst = std::make_unique<test::TestDatabase>(GetParam().second);
        for (auto* t : {m_src.get(), m_dst.get()})
            schema::ensureSchema(t->conn(), schema::DbRole::Account);
        for (const char* sql : kSchool)
            src().exec(QString::fromUtf8(sql));
        dst().exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)"));
        // The receiving side has S01 in another bed already, and a resident of another department.
        dst().exec(QStringLiteral(
            "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
            "values ('C', 'C301', 'S01', '张一', 4, 'C2401')"));
        dst().exec(QStringLiteral(
            "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
            "values ('B', 'B202', 'S09', '吴九', 1, 'M2502')"));
        m_file = m_dir.filePath(QStringLiteral("导出数据_admin.db"));
        m_fb.report = [this](const QString& s) { m_report << s; };
        m_fb.error = [this](const QString& s) { m_errors << s; };
        m_fb.log = [this](const QString& s) { m_log << s; };
    }

    db::Connection& src() { return m_src->conn(); }
    db::Connection& dst() { return m_dst->conn(); }
    std::unique_ptr<db::Connection> openFile() {
        db::ConnectionSpec s;
        s.database = m_file;
        return db::Connection::open(s);
    }
    static QVector<ExchangeEntry> entries(std::initializer_list<const char*> names) {
        QVector<ExchangeEntry> out;
        for (const char* n : names)
            out << ExchangeEntry{QString::fromUtf8(n), QString::fromUtf8(n), 0, 0};
        return out;
    }
    static QStringList col(db::Connection& c, const QString& sql) {
        db::Command cmd(c, sql);
        cmd.exec();
        QStringList out;
        while (cmd.next())
            out << (cmd.value(0).isNull() ? QStringLiteral("~") : cmd.value(0).toString());
        return out;
    }
    bool reportHas(const QString& part) const {
        for (const QString& s : m_report)
            if (s.contains(part)) return true;
        return false;
    }

    test::PrompterScope m_prompts;
    std::unique_ptr<test::TestDatabase> m_src, m_dst;
    QTemporaryDir m_dir;
    QString m_file;
    ExchangeFeedback m_fb;
    QStringList m_report, m_errors, m_log;
};

TEST_P(DeptExchangeTest, ExportStampsAndImportsTheDepartmentsRows) {
    DeptExchange out(src(), QStringLiteral("admin"), 30);
    // The offered list: sy_Tables in its order, the residents after the classes.
    QStringList offered;
    for (const auto& e : out.offeredTables())
        offered << e.table;
    ASSERT_TRUE(offered.indexOf(QStringLiteral("rm_RoomMan")) > offered.indexOf(QStringLiteral("bs_Class")));

    // Cancelled at the second student: nothing of the table is written or stamped.
    int polls = 0;
    m_fb.cancelled = [&] { return ++polls == 2; };
    auto cut = entries({"bs_Student"});
    EXPECT_FALSE(out.exportTo(m_file, QStringLiteral("001"), cut, true, m_fb));
    EXPECT_TRUE(reportHas(QStringLiteral("已取消：[bs_Student] 未导出，停在第 ")));
    EXPECT_EQ(
        src().scalar(QStringLiteral("select count(*) from bs_Student where ExportID is not null")).toInt(),
        0);
    EXPECT_FALSE(openFile()->hasTable(QStringLiteral("bs_Student")));
    m_fb.cancelled = nullptr;
    m_log.clear();

    auto list = entries({"bs_Class", "bs_Student", "bs_Nation", "rm_RoomMan"});
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), list, true, m_fb));
    EXPECT_EQ(list[1].source, 2);
    EXPECT_EQ(list[1].done, 2);
    const int nations = src().scalar(QStringLiteral("select count(*) from bs_Nation")).toInt();
    EXPECT_GT(nations, 0);
    EXPECT_EQ(list[2].done, nations); // no DepartNO: the whole table
    EXPECT_EQ(list[3].done, 1);       // the residents of the department's classes
    EXPECT_EQ(col(src(),
                  QStringLiteral("select StudentNO from bs_Student where ExportID = 'T' order by StudentNO")),
              (QStringList{"S01", "S02"}));
    EXPECT_EQ(col(src(), QStringLiteral("select ExportUserID from bs_Student where StudentNO = 'S01'")),
              QStringList{"admin"});
    // The report tells the file table's making and the batch; the hidden log that the stamp columns
    // were there already.
    for (const char* line :
         {"#1成功：建立无字段的空表。", "#1成功：建立所有字段。", "正在批次提交：[bs_Student]......",
          "成功：批次提交。", "记录读取完毕！源表记录数：2  目标表记录数：2"})
        EXPECT_TRUE(m_report.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(m_log.filter(QStringLiteral("#1更新数据库失败！\r表 ")).size(), 4);
    EXPECT_EQ(m_log.filter(QStringLiteral("#2更新数据库失败！\r表 ")).size(), 4);

    {
        auto file = openFile();
        EXPECT_EQ(col(*file, QStringLiteral("select TableName_EN || ':' || RecordNum || ':' || SortIndex "
                                            "from OutTables order by SortIndex")),
                  (QStringList{"bs_Class:1:1", "bs_Student:2:2",
                               QStringLiteral("bs_Nation:%1:3").arg(nations), "rm_RoomMan:1:4"}));
        EXPECT_TRUE(columnMissing(*file, "bs_Student", "WebPassWord"));
        EXPECT_EQ(col(*file, QStringLiteral("select ExportID from bs_Student")), (QStringList{"T", "T"}));
    }

    // A second export of the same department sends only what is new.
    src().exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
                              "values ('S03', '李三', '女', '001', 'C2401')"));
    src().exec(QStringLiteral("update bs_Student set ExportID = 'F' where StudentNO = 'S02'"));
    auto again = entries({"bs_Student"});
    m_log.clear();
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), again, true, m_fb));
    {
        auto file = openFile();
        EXPECT_EQ(col(*file, QStringLiteral("select StudentNO from bs_Student order by StudentNO")),
                  (QStringList{"S02", "S03"}));
        // The other tables of the first run stay in the file and in its list.
        EXPECT_EQ(
            col(*file, QStringLiteral(
                           "select TableName_EN || ':' || RecordNum from OutTables order by TableName_EN")),
            (QStringList{"bs_Class:1", QStringLiteral("bs_Nation:%1").arg(nations), "bs_Student:2",
                         "rm_RoomMan:1"}));
    }

    // The receiving side takes the file's rows of the chosen department.
    DeptExchange in(dst(), QStringLiteral("clerk"), 30);
    auto file = openFile();
    auto inList = DeptExchange::fileTables(*file);
    ASSERT_EQ(inList.size(), 4);
    dst().exec(QStringLiteral("delete from bs_Nation"));
    ASSERT_TRUE(in.importFrom(*file, QStringLiteral("001"), inList, true, true, m_fb));
    EXPECT_EQ(col(dst(), QStringLiteral("select StudentNO from bs_Student order by StudentNO")),
              (QStringList{"S02", "S03"}));
    EXPECT_EQ(col(dst(),
                  QStringLiteral(
                      "select ImportID || ImportUserID || ExportID from bs_Student where StudentNO = 'S03'")),
              QStringList{"TclerkT"});
    EXPECT_EQ(dst().scalar(QStringLiteral("select count(*) from bs_Nation")).toInt(), nations);
    // Residents replaced, not added: S01 in the bed of the file; the other department's untouched.
    EXPECT_EQ(
        col(dst(), QStringLiteral("select StudentNO || ':' || RoomNO from rm_RoomMan order by StudentNO")),
        (QStringList{"S01:A101", "S09:B202"}));

    // A second import row by row refuses every existing key and writes nothing; residents stay single.
    m_errors.clear();
    auto inAgain = DeptExchange::fileTables(*file);
    ASSERT_TRUE(in.importFrom(*file, QStringLiteral("001"), inAgain, true, false, m_fb));
    EXPECT_EQ(inAgain[1].done, 0);
    EXPECT_EQ(m_errors.count(QStringLiteral("向目标表输出数据失败！")), 2 + 1 + nations);
    EXPECT_EQ(dst().scalar(QStringLiteral("select count(*) from rm_RoomMan where StudentNO = 'S01'")).toInt(),
              1);
    EXPECT_EQ(dst().scalar(QStringLiteral("select count(*) from bs_Student")).toInt(), 2);

    // In one batch the refused row ends the run and leaves its table as it was.
    auto batch = entries({"bs_Student"});
    EXPECT_THROW(in.importFrom(*file, QStringLiteral("001"), batch, false, true, m_fb), db::DbError);
    EXPECT_EQ(dst().scalar(QStringLiteral("select count(*) from bs_Student")).toInt(), 2);
}

// A department's rows go into the file in the order they are stored, whether the department holds
// a few of the table's rows or most of them; a run that fails half way leaves the file's table, its
// line in OutTables and the stamps as they were.
TEST_P(DeptExchangeTest, AnExportKeepsTheStoredOrderAndAFailureHalfWayChangesNothing) {
    // A large department whose rows are stored in another order than the index's, and three more
    // students of the small one, stored against the order of their numbers.
    src().exec(QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, "
                              "IsGraduated) values ('002', 'M2502', '25级数控2班', 2025, 3, 0)"));
    src().exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 120) "
                              "insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO, SN_NO) "
                              "select 'M' || (1000 - i), '学生', '002', case when i % 2 = 0 then 'M2501' "
                              "else 'M2502' end, (i * 7) % 120 from n"));
    for (const char* no : {"S05", "S03", "S04"})
        src().exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
                                  "values (:n, '新生', '女', '001', 'C2401')"),
                   {{QStringLiteral("n"), QString::fromUtf8(no)}});
    const bool stored = !src().dialect().isPostgres(); // a server keeps no order of its own
    DeptExchange out(src(), QStringLiteral("admin"), 30);
    for (const char* dep : {"001", "002"}) {
        const QString d = QString::fromUtf8(dep);
        QList<int> gauge;
        m_fb.part = [&](int value, int maximum) { gauge << value << maximum; };
        auto list = entries({"bs_Student"});
        ASSERT_TRUE(out.exportTo(m_file, d, list, false, m_fb));
        const int n = d == QLatin1String("001") ? 5 : 121;
        EXPECT_EQ(list[0].done, n);
        ASSERT_GE(gauge.size(), 4);
        EXPECT_EQ(gauge.mid(gauge.size() - 2), (QList<int>{n, n})) << dep; // the gauge reaches its end
        if (!stored) continue;
        EXPECT_EQ(col(*openFile(), QStringLiteral("select StudentNO from bs_Student order by rowid")),
                  col(src(), QStringLiteral("select StudentNO from bs_Student where DepartNO = '%1' order by "
                                            "rowid")
                                 .arg(d)))
            << dep;
    }

    // Department 001 again, and the gauge fails at the third row: the file still holds the run
    // before (002) and lists it; the rows of 001 stay without stamps.
    src().exec(
        QStringLiteral("update bs_Student set ExportID = null, ExportUserID = null where DepartNO = '001'"));
    m_fb.part = [](int value, int) {
        if (value == 3) throw std::runtime_error("gauge");
    };
    auto failing = entries({"bs_Student"});
    EXPECT_THROW(out.exportTo(m_file, QStringLiteral("001"), failing, false, m_fb), std::runtime_error);
    EXPECT_EQ(src()
                  .scalar(QStringLiteral("select count(*) from bs_Student where ExportID is not null and "
                                         "DepartNO = '001'"))
                  .toInt(),
              0);
    {
        auto file = openFile();
        EXPECT_EQ(
            file->scalar(QStringLiteral("select count(*) from bs_Student where DepartNO = '002'")).toInt(),
            121);
        EXPECT_EQ(col(*file, QStringLiteral("select TableName_EN || ':' || RecordNum from OutTables")),
                  QStringList{QStringLiteral("bs_Student:121")});
    }
    // The connection is left as it was: the next run goes through.
    m_fb.part = nullptr;
    auto again = entries({"bs_Student"});
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), again, false, m_fb));
    EXPECT_EQ(again[0].done, 5);
    EXPECT_EQ(col(*openFile(), QStringLiteral("select TableName_EN || ':' || RecordNum from OutTables")),
              QStringList{QStringLiteral("bs_Student:5")});
}

TEST_P(DeptExchangeTest, AnEditWhileATableIsExportedWaitsSoTheStampMatchesTheFile) {
    DeptExchange out(src(), QStringLiteral("admin"), 30);
    auto other = m_src->connect();
    // The other office gives up waiting for a lock quickly.
    other->exec(other->dialect().isPostgres() ? QStringLiteral("set lock_timeout = 300")
                                              : QStringLiteral("pragma busy_timeout = 300"));
    QString refused;
    m_fb.part = [&](int value, int maximum) {
        if (refused.isEmpty() && maximum == 2 && value == 1) {
            try {
                other->exec(
                    QStringLiteral("update bs_Student set StudentName = '王二改' where StudentNO = 'S02'"));
                refused = QStringLiteral("-");
            } catch (const db::DbError& e) {
                refused = e.text();
            }
        }
    };
    auto list = entries({"bs_Student"});
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), list, true, m_fb));
    EXPECT_NE(refused, QStringLiteral("-")) << "the row was changed while it was being exported";
    EXPECT_FALSE(refused.isEmpty());
    // What the file holds is what is stamped, and nothing is left marked.
    EXPECT_EQ(col(src(), QStringLiteral("select StudentNO || ':' || StudentName || ':' || coalesce(ExportID, "
                                        "'~') from bs_Student where DepartNO = '001' order by StudentNO")),
              (QStringList{"S01:张一:T", "S02:王二:T"}));
    EXPECT_EQ(
        col(*openFile(), QStringLiteral("select StudentNO || ':' || StudentName from bs_Student order by "
                                        "StudentNO")),
        (QStringList{"S01:张一", "S02:王二"}));
    // Once the table is done the edit goes through; an exported row reset by hand goes out again.
    m_fb.part = nullptr;
    other->exec(QStringLiteral(
        "update bs_Student set StudentName = '王二改', ExportID = 'F' where StudentNO = 'S02'"));
    auto again = entries({"bs_Student"});
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), again, true, m_fb));
    EXPECT_EQ(again[0].done, 1);
    EXPECT_EQ(src().scalar(QStringLiteral("select count(*) from bs_Student where ExportID = '*'")).toInt(),
              0);
}

// A department export from the server reads its rows as they are written into the file: while the
// first row is written the server is still sending the rest (its statement is still running), so
// memory holds a row at a time however large the table.
TEST_P(DeptExchangeTest, AnExportFromTheServerReadsItsRowsAsTheyAreWritten) {
    if (GetParam().first != db::DbKind::PostgreSQL) GTEST_SKIP() << "the server's read only";
    constexpr int kRows = 40000; // some 40 MB of text, far more than the connection's buffers
    src().exec(
        QStringLiteral(
            "insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO, Prise, Punish, Remark, "
            "FamilyRemark) select 'B' || g, '学生', '001', 'C2401', repeat('p', 200), repeat('q', 200), "
            "repeat('r', 250), repeat('f', 250) from generate_series(1, :n) g"),
        {{QStringLiteral("n"), kRows}});
    const QVariant exporter = src().scalar(QStringLiteral("select pg_backend_pid()"));
    auto watcher = m_src->connect();
    QString stateAtFirstRow;
    m_fb.part = [&](int value, int) {
        if (value == 1 && stateAtFirstRow.isEmpty())
            stateAtFirstRow =
                watcher
                    ->scalar(QStringLiteral("select state from pg_stat_activity where pid = :p"),
                             {{QStringLiteral("p"), exporter}})
                    .toString();
    };
    DeptExchange out(src(), QStringLiteral("admin"), 30);
    auto list = entries({"bs_Student"});
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), list, false, m_fb));
    EXPECT_EQ(stateAtFirstRow, QStringLiteral("active"));
    EXPECT_EQ(list[0].done, kRows + 2);
    EXPECT_EQ(openFile()->scalar(QStringLiteral("select count(*) from bs_Student")).toInt(), kRows + 2);
}

// A file holding the rows of two departments, more of each than one part of a batch holds (2,000),
// read into the receiving database with one department chosen, in one batch and row by row: only
// that department's rows arrive, each with its values (numbers made only of digits, a decimal score,
// NULL, empty and text remarks); the receiving side's rows of the other department stay as they were.
TEST_P(DeptExchangeTest, AFileOfTwoDepartmentsGivesOnlyTheChosenDepartmentsRows) {
    // Students in statements of a hundred rows: (StudentNO, StudentName, DepartNO, ClassNO,
    // InSumScore, Remark).
    const auto insertStudents = [](db::Connection& c, const QString& table, int from, int to,
                                   const char* depart, const char* cls) {
        QStringList rows;
        const auto flush = [&] {
            if (rows.isEmpty()) return;
            c.exec(QStringLiteral("insert into %1 (StudentNO, StudentName, DepartNO, ClassNO, InSumScore, "
                                  "Remark) values ")
                       .arg(table) +
                   rows.join(QStringLiteral(", ")));
            rows.clear();
        };
        for (int i = from; i <= to; ++i) {
            const QString remark = i % 3 == 0   ? QStringLiteral("null")
                                   : i % 3 == 1 ? QStringLiteral("''")
                                                : QStringLiteral("'备注%1'").arg(i);
            rows << QStringLiteral("('%1', '生%2', '%3', '%4', %5.%6, %7)")
                        .arg(i, 10, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(QString::fromLatin1(depart), QString::fromLatin1(cls))
                        .arg(300 + i % 200)
                        .arg(i % 4 * 25, 2, 10, QLatin1Char('0'))
                        .arg(remark);
            if (rows.size() == 100) flush();
        }
        flush();
    };
    const int n = 2100;
    insertStudents(src(), QStringLiteral("bs_Student"), 1, n, "001", "C2401");
    DeptExchange out(src(), QStringLiteral("admin"), 30);
    auto sent = entries({"bs_Student"});
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), sent, false, m_fb));
    ASSERT_EQ(sent[0].done, n + 2);
    // The other department's rows beside them in the file, numbered on from the first.
    insertStudents(*openFile(), QStringLiteral("bs_Student"), n + 1, 2 * n, "002", "M2501");
    const QString picture =
        QStringLiteral("select StudentNO, StudentName, DepartNO, ClassNO, cast(InSumScore * 100 as integer), "
                       "coalesce(Remark, '~') from bs_Student where DepartNO = '%1'");
    QStringList fromFile = test::rowsOf(*openFile(), picture.arg(QStringLiteral("001")));
    fromFile.sort();
    ASSERT_EQ(fromFile.size(), n + 2);

    // The receiving side keeps a student of the other department.
    dst().exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO, Remark) "
                              "values ('0000004201', '留守', '002', 'M2502', '')"));
    const QStringList otherBefore = test::rowsOf(dst(), picture.arg(QStringLiteral("002")));
    for (const bool rowByRow : {false, true}) {
        SCOPED_TRACE(rowByRow ? "row by row" : "in one batch");
        dst().exec(QStringLiteral("delete from bs_Student where DepartNO = '001'"));
        DeptExchange in(dst(), QStringLiteral("clerk"), 30);
        auto file = openFile();
        auto list = entries({"bs_Student"});
        m_errors.clear();
        ASSERT_TRUE(in.importFrom(*file, QStringLiteral("001"), list, rowByRow, true, m_fb));
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.mid(0, 3).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(list[0].source, n + 2);
        EXPECT_EQ(list[0].done, n + 2);
        QStringList arrived = test::rowsOf(dst(), picture.arg(QStringLiteral("001")));
        arrived.sort();
        EXPECT_EQ(arrived.size(), fromFile.size());
        EXPECT_TRUE(arrived == fromFile) << "first differing row: " << [&] {
            for (int i = 0; i < std::min(arrived.size(), fromFile.size()); ++i)
                if (arrived[i] != fromFile[i])
                    return (arrived[i] + QStringLiteral(" / ") + fromFile[i]).toStdString();
            return std::string();
        }();
        EXPECT_EQ(test::rowsOf(dst(), picture.arg(QStringLiteral("002"))), otherBefore);
        EXPECT_EQ(dst().scalar(QStringLiteral("select count(*) from bs_Student")).toInt(), n + 3);
    }
}

TEST_P(DeptExchangeTest, AFileTableWithoutDepartmentsIsNotImportedIntoADepartment) {
    ASSERT_EQ(edubase::CreateMDB(m_file, QString()), 1);
    {
        auto file = openFile();
        file->exec(
            QStringLiteral("create table OutTables (TableName_EN varchar(50), TableName_CN varchar(100), "
                           "RecordNum int, SortIndex int)"));
        // Students without their department, and a code list that has none anywhere.
        file->exec(QStringLiteral("create table bs_Student (StudentNO varchar(15), StudentName varchar(15), "
                                  "ClassNO varchar(15))"));
        file->exec(QStringLiteral("insert into bs_Student values ('S21', '甲', 'M2501')"));
        file->exec(QStringLiteral("create table bs_Nation (NationNO varchar(2), NationName varchar(20))"));
        file->exec(QStringLiteral("insert into bs_Nation values ('X1', '新民族')"));
        file->exec(QStringLiteral("insert into OutTables values ('bs_Student', '学生信息', 1, 1), "
                                  "('bs_Nation', '民族', 1, 2)"));
    }
    DeptExchange in(dst(), QStringLiteral("clerk"), 30);
    auto file = openFile();
    auto list = DeptExchange::fileTables(*file);
    ASSERT_TRUE(in.importFrom(*file, QStringLiteral("001"), list, false, true, m_fb));
    EXPECT_EQ(dst().scalar(QStringLiteral("select count(*) from bs_Student")).toInt(), 0);
    EXPECT_EQ(list[0].done, 0);
    EXPECT_TRUE(reportHas(QStringLiteral("[学生信息] 文件中的这张表没有科系代码(DepartNO)")));
    EXPECT_EQ(col(dst(), QStringLiteral("select NationName from bs_Nation where NationNO = 'X1'")),
              QStringList{QStringLiteral("新民族")});
    EXPECT_TRUE(reportHas(QStringLiteral("[民族] 不分科系，整表导入。")));
}

TEST_P(DeptExchangeTest, WithoutTheEditRightAResidentsBedIsNotReplaced) {
    DeptExchange out(src(), QStringLiteral("admin"), 30);
    auto list = entries({"rm_RoomMan"});
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), list, true, m_fb));
    // The receiving side knows the class; its S01 sleeps in C301 already.
    dst().exec(QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, "
                              "IsGraduated) values ('001', 'C2401', '24级计算机1班', 2024, 3, 0)"));
    DeptExchange in(dst(), QStringLiteral("clerk"), 30);
    in.setMayReplace(false);
    auto file = openFile();
    auto inList = DeptExchange::fileTables(*file);
    ASSERT_TRUE(in.importFrom(*file, QStringLiteral("001"), inList, true, true, m_fb));
    EXPECT_EQ(inList[0].done, 0);
    EXPECT_TRUE(reportHas(QStringLiteral("没有修改权限，不能替换已有的入住记录。")));
    EXPECT_EQ(col(dst(), QStringLiteral("select RoomNO from rm_RoomMan where StudentNO = 'S01'")),
              QStringList{QStringLiteral("C301")});
}

TEST_P(DeptExchangeTest, ACraftedFileChangesOnlyExchangedTablesAndACancelRollsBackTheTableInHand) {
    ASSERT_EQ(edubase::CreateMDB(m_file, QString()), 1);
    {
        auto file = openFile();
        file->exec(
            QStringLiteral("create table OutTables (TableName_EN varchar(50), TableName_CN varchar(100), "
                           "RecordNum int, SortIndex int)"));
        file->exec(QStringLiteral("create table sy_Users (UserID varchar(15), UserName varchar(15))"));
        file->exec(QStringLiteral("insert into sy_Users values ('intruder', 'x')"));
        file->exec(QStringLiteral("create table BS_STUDENT (StudentNO varchar(15), StudentName varchar(15), "
                                  "DepartNO varchar(3), ClassNO varchar(15))"));
        file->exec(QStringLiteral(
            "insert into BS_STUDENT values ('S11', '甲', '001', 'C2401'), ('S12', '乙', '001', 'C2401')"));
        int i = 0;
        for (const char* t : {"sy_Users", "sy_Tables; drop table bs_Student", "BS_STUDENT"})
            file->exec(QStringLiteral("insert into OutTables values (:t, :t, 1, :i)"),
                       {{QStringLiteral("t"), QString::fromUtf8(t)}, {QStringLiteral("i"), ++i}});
    }
    const int users = dst().scalar(QStringLiteral("select count(*) from sy_Users")).toInt();
    DeptExchange in(dst(), QStringLiteral("clerk"), 30);
    auto file = openFile();
    auto list = DeptExchange::fileTables(*file);
    ASSERT_TRUE(in.importFrom(*file, QStringLiteral("001"), list, true, true, m_fb));
    EXPECT_EQ(dst().scalar(QStringLiteral("select count(*) from sy_Users")).toInt(), users);
    EXPECT_TRUE(reportHas(QStringLiteral("[sy_Users] 不在可交换的表清单中，已跳过。")));
    EXPECT_TRUE(dst().hasTable(QStringLiteral("bs_Student")));
    // The table named in another letter case is taken.
    EXPECT_EQ(col(dst(), QStringLiteral("select StudentNO from bs_Student order by StudentNO")),
              (QStringList{"S11", "S12"}));

    // Cancelled at the second row: the table in hand is left as it was, and the report says where.
    dst().exec(QStringLiteral("delete from bs_Student"));
    int polls = 0;
    m_fb.cancelled = [&] { return ++polls == 2; };
    auto again = entries({"bs_Student"});
    EXPECT_FALSE(in.importFrom(*file, QStringLiteral("001"), again, true, true, m_fb));
    EXPECT_EQ(dst().scalar(QStringLiteral("select count(*) from bs_Student")).toInt(), 0);
    EXPECT_TRUE(reportHas(QStringLiteral("已取消：[bs_Student] 未导入，停在第 2 条记录")));

    // A file without a table list is refused.
    file->exec(QStringLiteral("drop table OutTables"));
    EXPECT_THROW(DeptExchange::fileTables(*file), db::DbError);
}

TEST_P(DeptExchangeTest, PreChecksRemoveRoomsWithoutACodeAndStopOnPlansKeptTwice) {
    QStringList shown;
    m_fb.errorRows = [&](const QString& sql) {
        shown << (sql.isEmpty() ? QStringLiteral("-") : QString::number(col(src(), sql).size()));
    };
    src().exec(
        QStringLiteral("insert into bs_Room (RoomBuildNO, RoomNO, RoomName) values ('A', '', '无号房')"));
    src().exec(QStringLiteral(
        "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, DepartNO) values ('A', 'A101', '101', '001')"));
    DeptExchange out(src(), QStringLiteral("admin"), 30);
    auto list = entries({"bs_Room", "bs_Class"});
    ASSERT_TRUE(out.exportTo(m_file, QStringLiteral("001"), list, true, m_fb));
    // The room without a code was shown, then deleted, and the export went on.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1"), QStringLiteral("-"), QStringLiteral("-")}));
    EXPECT_TRUE(reportHas(QStringLiteral("检测 [宿舍信息] 时，发现有 [宿舍代码]为空 的数据。")));
    EXPECT_TRUE(reportHas(QStringLiteral("系统已自动删除上述数据。")));
    EXPECT_EQ(col(src(), QStringLiteral("select RoomNO from bs_Room")), QStringList{QStringLiteral("A101")});
    EXPECT_EQ(col(*openFile(), QStringLiteral("select RoomNO from bs_Room")),
              QStringList{QStringLiteral("A101")});

    if (src().dialect().isPostgres()) return;
    // A plan kept twice (possible in databases made before plans had their key) stops the export
    // before anything is written: no file, no stamp columns.
    QFile::remove(m_file);
    src().exec(QStringLiteral("drop table bs_ClassCourse"));
    src().exec(QStringLiteral("create table bs_ClassCourse (DepartNO varchar(3), ClassNO varchar(15), "
                              "TheYear integer, TheTerm integer, CourseNO varchar(5))"));
    for (int i = 0; i < 2; ++i)
        src().exec(QStringLiteral("insert into bs_ClassCourse values ('001', 'C2401', 2025, 1, '01')"));
    shown.clear();
    m_report.clear();
    auto plans = entries({"bs_Student", "bs_ClassCourse"});
    EXPECT_FALSE(out.exportTo(m_file, QStringLiteral("001"), plans, true, m_fb));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("-"), QStringLiteral("1")}));
    EXPECT_TRUE(reportHas(QStringLiteral("检测 [班级课程设置] 信息时，发现有 重复 的数据：")));
    EXPECT_TRUE(reportHas(QStringLiteral("请打开相关模块，修改对应的数据。")));
    EXPECT_FALSE(QFile::exists(m_file));
    EXPECT_TRUE(columnMissing(src(), "bs_ClassCourse", "ExportID"));

    // The stamp columns a table lacks are added, each step logged with its outcome.
    m_log.clear();
    out.addStampColumns(QStringLiteral("bs_ClassCourse"), m_fb);
    EXPECT_FALSE(columnMissing(src(), "bs_ClassCourse", "ImportUserID"));
    EXPECT_EQ(m_log.filter(QStringLiteral("alter table")).size(), 6);
    EXPECT_EQ(m_log.mid(3, 1), QStringList{QStringLiteral("#1更新数据库成功！")});
    EXPECT_EQ(m_log.last(), QStringLiteral("#2更新数据库成功！"));
}

INSTANTIATE_TEST_SUITE_P(Db, DeptExchangeTest, ::testing::ValuesIn(kindPairs()),
                         [](const ::testing::TestParamInfo<KindPair>& i) {
                             return std::string(test::kindName(i.param.first)) + "To" +
                                    test::kindName(i.param.second);
                         });

} // namespace
