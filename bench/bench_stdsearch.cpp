// Speed of the student search and of the comprehensive student delete on a generated school of
// 50,000 students with 20,000 status-change documents and 20,000 status history lines, one score row
// per student and make-up and graduation scores (file database):
//   - the search by a part of a name and by a range of birth dates, through the search's own
//     statement into the data set and grid model the students window shows, beside a plain query
//     reading the same rows;
//   - the full comprehensive delete of one student (every group, one transaction), beside the same
//     delete statements run plainly in one transaction.
// The ratio of each pair is printed after the runs.
//
// The rules live in the module library, which exports only its entry; they are compiled into this
// program directly.
#include "modules/base/basedata_common.cpp"
#include "modules/base/stdsearch/stdsearch_rules.cpp"
#include "modules/base/student/student_rules.cpp"

#include "common/depttree.h"
#include "common/globals.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"
#include "schema/demo_students.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

#include "bench/ratioreporter.h"

using RatioReporter = tavu::bench::TimeCollector;

using namespace tavu;

namespace {

// 50,000 students in 1,250 classes of kClassSize.
constexpr int kSchool = 50000;
constexpr int kClassSize = 40;
// 2,500 document rows per document table across the eight tables. The first 20,000 students also
// get a history line, a make-up row and a family row.
constexpr int kDocuments = 20000;
// BM_DeleteAllGroups takes students 0..299 and the raw delete takes 300..599, so neither removes a
// student the other already deleted. Both ranges lie among the first 20,000, who have rows in
// every group.
constexpr int kDeletes = 300; // students deleted by each delete benchmark

// The index t of the document loop selects the table.
const char* const kDocumentTables[] = {"xj_TurnSchIn", "xj_TurnSchOut", "xj_TurnClass", "xj_BorrIn",
                                       "xj_BorrOut",   "xj_FailGrade",  "xj_DropOut",   "xj_Suspend"};

// Built once through school() and shared by all six benchmarks. dir outlives conn because members
// are destroyed in reverse order.
struct School {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    QStringList numbers; // every student number, in order of entry

    School() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("school.db"));
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        gUserID = QStringLiteral("admin");
        // A fixed seed of 7 feeds makeDemoClass for every class.
        schema::DemoRandom rnd(7);
        conn->inTransactionScope([&] {
            db::Command ins(*conn,
                            QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, "
                                           "StudentName, Sex, BirthDay, JiGuan, Address) values (:S, "
                                           ":D, :C, :N, :Name, :Sex, :B, :J, :A)"));
            db::Command cls(*conn,
                            QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, "
                                           "StudyYears, IsGraduated) values (:D, :C, :C, 2024, 3, 0)"));
            // Ten departments, numbered "001" to "010".
            for (int d = 1; d <= 10; ++d)
                conn->exec(QStringLiteral(
                               "insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:D, :N, 0)"),
                           {{QStringLiteral("D"), QStringLiteral("%1").arg(d, 3, 10, QLatin1Char('0'))},
                            {QStringLiteral("N"), QStringLiteral("第%1系").arg(d)}});
            // Classes cycle through the departments with c % 10 + 1. For c = 12 the department is
            // "003" and the class number is "2024" + "003" + "00012" = "202400300012".
            for (int c = 0; c < kSchool / kClassSize; ++c) {
                const QString depart = QStringLiteral("%1").arg(c % 10 + 1, 3, 10, QLatin1Char('0'));
                const QString classNo =
                    QStringLiteral("2024%1%2").arg(depart).arg(c, 5, 10, QLatin1Char('0'));
                cls.bind(QStringLiteral("D"), depart).bind(QStringLiteral("C"), classNo);
                cls.exec();
                for (const schema::DemoStudent& s :
                     schema::makeDemoClass(rnd, depart, classNo, 2024, kClassSize, {})) {
                    ins.bind(QStringLiteral("S"), s.studentNo)
                        .bind(QStringLiteral("D"), s.departNo)
                        .bind(QStringLiteral("C"), s.classNo)
                        .bind(QStringLiteral("N"), s.snNo)
                        .bind(QStringLiteral("Name"), s.name)
                        .bind(QStringLiteral("Sex"), s.sex)
                        .bind(QStringLiteral("B"), s.birthDay)
                        .bind(QStringLiteral("J"), s.jiGuan)
                        .bind(QStringLiteral("A"), s.address);
                    ins.exec();
                    numbers << s.studentNo;
                }
            }
            // Documents and history lines: the first students have them, the students the delete
            // benchmarks remove among them.
            const auto classOf = [&](int i) { return numbers[i].left(numbers[i].size() - 2); };
            // departOf takes characters 5 to 7 of the student number, which is the department
            // after "2024" in the class numbers built above. With "202400300012" as the class, it
            // gives "003". classOf drops the last two characters of the number.
            const auto departOf = [&](int i) { return numbers[i].mid(4, 3); };
            // Student i = (k*8) % kSchool + t. Since k*8 never exceeds 19,992, the modulo never
            // wraps. Table t gets students t, t+8, ..., 19,992+t, so each of students 0..19,999
            // has exactly one document across the eight tables.
            for (int t = 0; t < 8; ++t) {
                db::Command doc(*conn,
                                QStringLiteral("insert into ") + QString::fromLatin1(kDocumentTables[t]) +
                                    QStringLiteral(" (DepartNO, ClassNO, StudentNO, CheckID) values (:D, "
                                                   ":C, :S, 'T')"));
                for (int k = 0; k < kDocuments / 8; ++k) {
                    const int i = (k * 8) % kSchool + t;
                    doc.bind(QStringLiteral("D"), departOf(i))
                        .bind(QStringLiteral("C"), classOf(i))
                        .bind(QStringLiteral("S"), numbers[i]);
                    doc.exec();
                }
            }
            db::Command line(*conn,
                             QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName) "
                                            "values (:C, :S, '2024-09-01', '转班')"));
            db::Command score(*conn,
                              QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, StudentNO) "
                                             "values (:K, :D, :C, :S)"));
            db::Command makeUp(*conn, QStringLiteral("insert into ks_BuKaoList (KSNO, CourseNO, StudentNO, "
                                                     "DepartNO, ClassNO) values (:K, '01', :S, :D, :C)"));
            db::Command grad(*conn,
                             QStringLiteral("insert into ks_BiYeCJ (KSNO, DepartNO, ClassNO, StudentNO, "
                                            "CourseNO) values (:K, :D, :C, :S, '01')"));
            db::Command family(*conn, QStringLiteral("insert into bs_StdFamily (StudentNO, ParentName1) "
                                                     "values (:S, '家长')"));
            // Every student gets a score row and a graduation row. Only the first kDocuments also
            // get a history line, a make-up row and a family row.
            for (int i = 0; i < kSchool; ++i) {
                // The KSNO is "K" plus the class number, shared by all students of a class.
                const QString k = QStringLiteral("K") + classOf(i);
                if (i < kDocuments) {
                    line.bind(QStringLiteral("C"), classOf(i)).bind(QStringLiteral("S"), numbers[i]);
                    line.exec();
                    makeUp.bind(QStringLiteral("K"), k)
                        .bind(QStringLiteral("S"), numbers[i])
                        .bind(QStringLiteral("D"), departOf(i))
                        .bind(QStringLiteral("C"), classOf(i));
                    makeUp.exec();
                    family.bind(QStringLiteral("S"), numbers[i]);
                    family.exec();
                }
                score.bind(QStringLiteral("K"), k)
                    .bind(QStringLiteral("D"), departOf(i))
                    .bind(QStringLiteral("C"), classOf(i))
                    .bind(QStringLiteral("S"), numbers[i]);
                score.exec();
                grad.bind(QStringLiteral("K"), k)
                    .bind(QStringLiteral("D"), departOf(i))
                    .bind(QStringLiteral("C"), classOf(i))
                    .bind(QStringLiteral("S"), numbers[i]);
                grad.exec();
            }
        });
    }
};

// The function-local static is built on first use. Each benchmark reaches it before its timing
// loop.
School& school() {
    static School s;
    return s;
}

// A part of a name shared by about one student in a hundred.
QString namePart() {
    // Calling school() builds the school on first use. The part is empty only if no students were
    // generated.
    return school().numbers.isEmpty() ? QString() : QStringLiteral("明");
}

// Only the name condition is set. The raw counterpart reads StudentName like '%' + part + '%'.
prandel::StudentSearchCriteria nameCriteria() {
    prandel::StudentSearchCriteria c;
    c.name = {true, namePart(), false};
    return c;
}

// Covers March 2008. The raw counterpart compares BirthDay >= '2008-03-01' and < '2008-04-01'.
prandel::StudentSearchCriteria birthCriteria() {
    prandel::StudentSearchCriteria c;
    c.birthOn = true;
    c.birthFrom = QDate(2008, 3, 1);
    c.birthTo = QDate(2008, 3, 31);
    return c;
}

// The statement and its parameters are built once, outside the timing loop, so only opening the
// data set and wrapping it in a model is timed. The rights filter is built for the given user.
void search(benchmark::State& state, const prandel::StudentSearchCriteria& c, const QString& user) {
    School& s = school();
    const prandel::StudentSearchQuery q =
        prandel::studentSearchQuery(prandel::schoolStudentNames(), c, DepartRightsSQL(false, user));
    for (auto _ : state) {
        // A new data set each iteration, so every round opens and reads all matching rows from
        // scratch before the model wraps it.
        db::DataSet ds(s.conn.get());
        ds.setCommandText(q.sql);
        for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        db::DataSetModel model(&ds);
        benchmark::DoNotOptimize(model.rowCount());
        state.counters["rows"] = ds.rowCount();
    }
}

// Values are bound positionally, in the order given, to the ? marks in where. The order matches
// the search's own sorting of department, class and student number.
void rawSearch(benchmark::State& state, const QString& where, const QVariantList& values) {
    School& s = school();
    for (auto _ : state) {
        QSqlQuery q(s.conn->db());
        // Forward-only, so the query does not keep rows it has already read.
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select * from bs_Student where ") + where +
                  QStringLiteral(" order by DepartNO,ClassNO,StudentNO"));
        for (const QVariant& v : values)
            q.addBindValue(v);
        q.exec();
        int rows = 0;
        const int cols = q.record().count();
        // Touching every column means the time includes converting all values, not only stepping
        // rows.
        while (q.next()) {
            for (int i = 0; i < cols; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        state.counters["rows"] = rows;
    }
}

void BM_SearchNamePart(benchmark::State& state) {
    search(state, nameCriteria(), QStringLiteral("admin"));
}
void BM_SearchNamePart_Raw(benchmark::State& state) {
    rawSearch(state, QStringLiteral("StudentName like ?"),
              {QStringLiteral("%") + namePart() + QStringLiteral("%")});
}
void BM_SearchBirthRange(benchmark::State& state) {
    search(state, birthCriteria(), QStringLiteral("admin"));
}
void BM_SearchBirthRange_Raw(benchmark::State& state) {
    rawSearch(state, QStringLiteral("BirthDay >= ? and BirthDay < ?"),
              {QStringLiteral("2008-03-01"), QStringLiteral("2008-04-01")});
}

// One student after another, each with rows in every group; the module's delete and the plain one
// take students of their own.
void BM_DeleteAllGroups(benchmark::State& state) {
    // next starts at 0 and moves one student forward per iteration. Each student is deleted with
    // every group in one call.
    School& s = school();
    const prandel::StudentWindowNames names = prandel::schoolStudentNames();
    const DeptRightsFilter rights = DepartRightsSQL(false, QStringLiteral("admin"));
    int next = 0;
    int rows = 0;
    for (auto _ : state) {
        const prandel::StudentDeleteResult r =
            prandel::deleteStudentInfo(*s.conn, names, s.numbers[next++], prandel::DeleteAllGroups, rights);
        // Any outcome other than Deleted marks the run as an error.
        if (r.outcome != prandel::StudentDeleteResult::Outcome::Deleted) state.SkipWithError("delete failed");
        rows += r.rows;
    }
    // Average rows removed per student across the run, guarded against zero iterations.
    state.counters["rows/student"] = next ? double(rows) / next : 0;
}

// The table list comes from the module's own delete groups, flattened, so the plain delete covers
// the same tables.
void BM_DeleteAllGroups_Raw(benchmark::State& state) {
    School& s = school();
    QStringList tables;
    for (const prandel::StudentDeleteGroupInfo& g :
         prandel::studentDeleteGroups(prandel::schoolStudentNames()))
        tables << g.tables;
    int next = kDeletes;
    for (auto _ : state) {
        const QString number = s.numbers[next++];
        // Begins and commits on the underlying QSqlDatabase directly, around one delete per table.
        s.conn->db().transaction();
        for (const QString& t : tables) {
            QSqlQuery q(s.conn->db());
            q.prepare(QStringLiteral("delete from ") + t + QStringLiteral(" where StudentNO=?"));
            q.addBindValue(number);
            q.exec(); // a table the database lacks fails here and is passed over
        }
        s.conn->db().commit();
    }
}

} // namespace

BENCHMARK(BM_SearchNamePart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNamePart_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchBirthRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchBirthRange_Raw)->Unit(benchmark::kMillisecond);
// A fixed count of kDeletes, so each delete benchmark uses exactly its own 300 students and never
// indexes past them.
BENCHMARK(BM_DeleteAllGroups)->Unit(benchmark::kMillisecond)->Iterations(kDeletes);
BENCHMARK(BM_DeleteAllGroups_Raw)->Unit(benchmark::kMillisecond)->Iterations(kDeletes);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs; building the school sets the same user again.
    gUserID = QStringLiteral("admin");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Finds the raw time by name prefix, and the module time by the module prefix with names
    // containing "_Raw" skipped, since "BM_SearchNamePart" is also a prefix of
    // "BM_SearchNamePart_Raw". Prefix matching also accepts names that carry a suffix such as
    // "/iterations:300". A later match overwrites an earlier one.
    const auto ratio = [&](const char* module, const char* raw) {
        double t = 0, rt = 0;
        for (const auto& [name, v] : reporter.times) {
            if (name.rfind(raw, 0) == 0)
                rt = v;
            else if (name.rfind(module, 0) == 0 && name.find("_Raw") == std::string::npos)
                t = v;
        }
        // Printed only if a raw time was found. For example, module 12 ms against raw 4 ms prints
        // 3.00.
        if (rt > 0) std::printf("ratio %s / %s: %.2f\n", module, raw, t / rt);
    };
    ratio("BM_SearchNamePart", "BM_SearchNamePart_Raw");
    ratio("BM_SearchBirthRange", "BM_SearchBirthRange_Raw");
    ratio("BM_DeleteAllGroups", "BM_DeleteAllGroups_Raw");
    benchmark::Shutdown();
    return 0;
}
