// The report to the education bureau: criteria, the file's tables and remark, the class code as
// ClassNO_L, no web password, through the window opened by "Load_Zentaro".

#include "common/globals.h"
#include "common/moduleentry.h"
#include "modules/bureau/schoolreport.h"
#include "modules/bureau/schoolreport_window.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "schema/schema.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLibrary>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavu;
using zentaro::Tfmbs_ExportDataToJW;

namespace {

// The function-local static QLibrary loads the library once and reuses it on later calls. Returns
// null when loading fails; resolve gives null when the "Load_Zentaro" symbol is absent, which the
// window test asserts against.
LoadModuleFn loadEntry() {
    static QLibrary lib(QStringLiteral(TAVU_ZENTARO_FILE));
    if (!lib.isLoaded() && !lib.load()) return nullptr;
    return reinterpret_cast<LoadModuleFn>(lib.resolve("Load_Zentaro"));
}

// Handed to HostScreen so the module's message boxes go to the process-wide prompter that the
// fixture's PrompterScope scripts and records.
Prompter& hostPrompter() {
    return prompter();
}

// SetUp runs these in order once the schema exists. The quote in C2401'A is doubled for SQL, so
// class criteria and the ClassNO_L copy are exercised on a code that contains a quote. M2502 has
// no students and, like S09's missing class, never reaches a report, as the no-criterion case
// expects.
const char* const kSchool[] = {
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 1)",
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 0)",
    "insert into bs_Major (DepartNO, MajorNO, MajorName) values ('001', '0010001', '软件技术')",
    "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
    "values ('001', 'C2401''A', '24级计算机1班', '2024-09-01 08:30:00', 2024, 3, 0)",
    "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
    "values ('002', 'M2501', '25级数控1班', '2025-09-01 00:00:00', 2025, 3, 0)",
    "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
    "values ('002', 'M2502', '25级数控2班', '2025-09-01 00:00:00', 2025, 3, 0)",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO, WebPassWord) "
    "values ('S01', '张一', '男', '001', 'C2401''A', 'pw-secret')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
    "values ('S02', '王二', '女', '001', 'C2401''A')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
    "values ('S07', '周七', '男', '002', 'M2501')",
    // A student whose class is gone goes nowhere.
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
    "values ('S09', '吴九', '男', '002', 'X0000')",
};

// Collects the first column of each row as text, in the query's order. An empty result gives an
// empty list, which is why callers put an order by in the SQL.
QStringList column(db::Connection& c, const QString& sql) {
    db::Command cmd(c, sql);
    cmd.exec();
    QStringList out;
    while (cmd.next())
        out << cmd.value(0).toString();
    return out;
}

class SchoolReportTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    // The schema must exist before the fixture inserts. The feedback callbacks collect report
    // lines and errors for the assertions.
    void SetUp() override {
        m_db = std::make_unique<test::TestDatabase>(GetParam());
        schema::ensureSchema(conn(), schema::DbRole::Account);
        for (const char* sql : kSchool)
            conn().exec(QString::fromUtf8(sql));
        m_fb.report = [this](const QString& s) { m_report << s; };
        m_fb.error = [this](const QString& s) { m_errors << s; };
    }
    db::Connection& conn() { return m_db->conn(); }
    std::unique_ptr<db::Connection> openFile(const QString& name) {
        db::ConnectionSpec s;
        s.database = name;
        // Opens a written report file as its own connection, with only the database name set in
        // the spec.
        return db::Connection::open(s);
    }
    // Writes a report with the criteria and returns the file's student and class codes.
    std::pair<QStringList, QStringList> report(const zentaro::ReportCriteria& c) {
        // The pre-incremented counter names the files r1.dat, r2.dat and so on, so each case
        // writes and reads its own file.
        const QString name = m_dir.filePath(QStringLiteral("r%1.dat").arg(++m_n));
        EXPECT_TRUE(zentaro::writeReportFile(conn(), name, zentaro::reportTables(conn(), c),
                                             QStringLiteral("r"), m_fb));
        // m_errors is never cleared, so an error from one case keeps failing this check in every
        // later case.
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
        auto f = openFile(name);
        return {column(*f, QStringLiteral("select StudentNO from bs_Student order by StudentNO")),
                column(*f, QStringLiteral("select ClassNO_L from bs_Class order by ClassNO_L"))};
    }

    // Members are destroyed in reverse order, so the prompter scope outlives the database. The
    // temporary directory and its files go before the database.
    test::PrompterScope m_prompts;
    std::unique_ptr<test::TestDatabase> m_db;
    QTemporaryDir m_dir;
    int m_n = 0;
    zentaro::ReportFeedback m_fb;
    QStringList m_report, m_errors;
};

TEST_P(SchoolReportTest, CriteriaChooseClassesAndStudents) {
    using C = zentaro::ReportCriteria;
    // C2401'A entered at 2024-09-01 08:30:00 and the 25 classes at 2025-09-01 00:00:00. The
    // criteria fields are positional, as the cases show: department flag and code, class flag and
    // code, date flag, from and to.
    const QDate sep24(2024, 9, 1), sep25(2025, 9, 1);
    struct Case {
        const char* what;
        C criteria;
        QStringList students, classes;
    } cases[] = {
        {"no criterion", C{}, {"S01", "S02", "S07"}, {"C2401'A", "M2501"}},
        {"department", C{true, "002", false, {}, false, {}, {}}, {"S07"}, {"M2501"}},
        {"class with a quote", C{false, {}, true, "C2401'A", false, {}, {}}, {"S01", "S02"}, {"C2401'A"}},
        {"entrance date, end day included",
         C{false, {}, false, {}, true, sep24, sep24},
         {"S01", "S02"},
         {"C2401'A"}},
        {"entrance date range", C{false, {}, false, {}, true, sep24.addDays(1), sep25}, {"S07"}, {"M2501"}},
        {"nothing matches", C{true, "001", true, "M2501", false, {}, {}}, {}, {}},
    };
    // In the sep24-to-sep24 case the 08:30 entry still matches, so the end day counts as a whole
    // day. In the range that starts a day later, M2501's midnight on the end date is inside. The
    // last case pairs department 001 with 002's class, so criteria combine and nothing is left.
    for (const Case& c : cases) {
        // Labels each failure with the case's name.
        SCOPED_TRACE(c.what);
        const auto [students, classes] = report(c.criteria);
        EXPECT_EQ(students, c.students);
        EXPECT_EQ(classes, c.classes);
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(SchoolReportTest, TheWindowWritesTheFileWithItsRemarkAndNoPassword) {
    LoadModuleFn load = loadEntry();
    ASSERT_NE(load, nullptr);
    HostScreen host;
    host.prompter = &hostPrompter;
    // The same entry, connection and user give null for code 105 and a window for 702.
    EXPECT_EQ(load(qApp, &host, 105, "admin", "", &conn()), nullptr); // the school build's students only
    QWidget* w = load(qApp, &host, 702, "admin", "", &conn());
    // On failure prints what the prompter was shown, which tells why the entry refused.
    ASSERT_NE(w, nullptr) << m_prompts->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->objectName(), QStringLiteral("fmbs_ExportDataToJW"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("导出数据到教委"));
    auto* exportButton = w->findChild<QPushButton*>(QStringLiteral("btnExport"));
    EXPECT_FALSE(exportButton->isEnabled());
    auto* window = static_cast<Tfmbs_ExportDataToJW*>(w);
    // The chooser returns an empty name, so even a command that went on would have no file. The
    // expected prompt shows the refusal comes first.
    window->setFileChooser([](QWidget*) { return QString(); });
    window->exportReport(); // the button waits disabled; the command itself refuses too
    EXPECT_EQ(m_prompts->lastText(), QStringLiteral("请先查询出要导出的数据后再执行本操作！"));

    w->findChild<QCheckBox*>(QStringLiteral("chkDepartNO"))->setChecked(true);
    auto* depart = w->findChild<QComboBox*>(QStringLiteral("edtDepartNO"));
    // Picks department 001 by item data, not by caption, then queries. This is what enables
    // export.
    depart->setCurrentIndex(depart->findData(QStringLiteral("001")));
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnSeek")), Qt::LeftButton);
    ASSERT_TRUE(exportButton->isEnabled());
    // Every page of the query shows Chinese captions, never a field name.
    for (const char* grid : {"DBGridDepart", "DBGridMajor", "DBGridClass", "DBGridStudent"}) {
        SCOPED_TRACE(grid);
        auto* view = w->findChild<QTableView*>(QString::fromLatin1(grid));
        ASSERT_NE(view, nullptr);
        QStringList raw;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
            // Latin-1 and UTF-8 bytes are equal only for pure ASCII text. "StudentNO" is flagged
            // as raw, a Chinese caption is not, and neither is an accented Latin one.
            if (title.isEmpty() || title.toLatin1() == title.toUtf8()) raw << title;
        }
        EXPECT_TRUE(raw.isEmpty()) << raw.join(QLatin1Char(' ')).toStdString();
    }

    // A non-ASCII file name, so the whole path from chooser to file is exercised with it.
    const QString name = m_dir.filePath(QStringLiteral("上报.dat"));
    window->setFileChooser([&](QWidget*) { return name; });
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(m_prompts->lastText(), QStringLiteral("数据导出完毕！"));
    const QString memo = w->findChild<QPlainTextEdit*>(QStringLiteral("mmReport"))->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("成功：打开空白临时数据库")));
    EXPECT_TRUE(memo.contains(QStringLiteral("=== 以下导出 学生信息")));
    // Two records on both sides: S01 and S02 of department 001.
    EXPECT_TRUE(memo.contains(QStringLiteral("记录读取完毕！源表记录数：2  目标表记录数：2")));
    {
        auto f = openFile(name);
        // Departments and majors whole; the chosen department's class and students.
        EXPECT_EQ(column(*f, QStringLiteral("select DepartNO from bs_Depart order by DepartNO")),
                  column(conn(), QStringLiteral("select DepartNO from bs_Depart order by DepartNO")));
        EXPECT_EQ(column(*f, QStringLiteral("select MajorNO from bs_Major order by MajorNO")),
                  column(conn(), QStringLiteral("select MajorNO from bs_Major order by MajorNO")));
        EXPECT_EQ(column(*f, QStringLiteral("select StudentNO from bs_Student order by StudentNO")),
                  (QStringList{QStringLiteral("S01"), QStringLiteral("S02")}));
        // The file's bs_Student lacks WebPassWord but gains ClassNO_L.
        EXPECT_LT(f->db().record(QStringLiteral("bs_Student")).indexOf(QStringLiteral("WebPassWord")), 0);
        EXPECT_GE(f->db().record(QStringLiteral("bs_Student")).indexOf(QStringLiteral("ClassNO_L")), 0);
        const QStringList remark = column(*f, QStringLiteral("select Remark from Export_Remark"));
        ASSERT_EQ(remark.size(), 1);
        // The remark is one text whose four lines are joined by CRLF: school name, exporting user
        // ("admin" as passed to load), a yyyy-MM-dd hh:mm:ss timestamp and a separator.
        const QStringList lines = remark[0].split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 4);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("学校名：")));
        EXPECT_EQ(lines[1], QStringLiteral("数据导出人：admin"));
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^数据导出时间：\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                .match(lines[2])
                .hasMatch())
            << lines[2].toStdString();
        EXPECT_EQ(lines[3], QStringLiteral("------------------"));
    }
    // The work tables stay at home until the next report.
    EXPECT_EQ(column(conn(), QStringLiteral("select StudentNO from Export_Student order by StudentNO")),
              (QStringList{QStringLiteral("S01"), QStringLiteral("S02")}));
    // The file exists now: a new report (the save dialog has asked) replaces it whole.
    conn().exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
                               "values ('S03', '李三', '女', '001', 'C2401''A')"));
    // Same chooser and name as the first export, now with S03 added at home.
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(m_prompts->lastText(), QStringLiteral("数据导出完毕！"));
    {
        auto f = openFile(name);
        EXPECT_EQ(column(*f, QStringLiteral("select StudentNO from bs_Student order by StudentNO")),
                  (QStringList{QStringLiteral("S01"), QStringLiteral("S02"), QStringLiteral("S03")}));
        // A single remark row shows the second export replaced the file instead of appending to
        // it.
        EXPECT_EQ(column(*f, QStringLiteral("select count(*) from Export_Remark")),
                  QStringList{QStringLiteral("1")});
    }
    // Files and Hidden catch leftover temporary or journal files. The directory must hold only the
    // report.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("上报.dat")});
    w->close();
}

TEST_P(SchoolReportTest, AReportThatFailsLeavesTheOldFileWhole) {
    const QString name = m_dir.filePath(QStringLiteral("上报.dat"));
    ASSERT_TRUE(zentaro::writeReportFile(conn(), name, zentaro::reportTables(conn(), {}),
                                         QStringLiteral("旧"), m_fb));
    // Each call opens the file afresh, and the temporary connection closes at the end of the
    // expression.
    const auto oldRemark = [&] {
        return column(*openFile(name), QStringLiteral("select Remark from Export_Remark"));
    };
    ASSERT_EQ(oldRemark(), QStringList{QStringLiteral("旧")});

    // The students' table cannot be made in the file: the report stops there.
    QVector<zentaro::ReportTable> tables = zentaro::reportTables(conn(), {});
    // The last table from reportTables is the students'. A space in its file-side name makes
    // creating it fail, as the comment above says. The test expects DbError and the old remark
    // still in place.
    tables.last().fileTable = QStringLiteral("bs Student");
    EXPECT_THROW(zentaro::writeReportFile(conn(), name, tables, QStringLiteral("新"), m_fb), db::DbError);
    EXPECT_EQ(oldRemark(), QStringList{QStringLiteral("旧")});
    // A name that is a folder: the report is made, but cannot take its place.
    const QString folder = m_dir.filePath(QStringLiteral("folder.dat"));
    // The folder gets a child, so it is a non-empty directory that no file can replace.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    EXPECT_THROW(zentaro::writeReportFile(conn(), folder, zentaro::reportTables(conn(), {}),
                                          QStringLiteral("新"), m_fb),
                 db::DbError);
    // Nothing half-made is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("上报.dat")});
}

// Runs every test once per database kind in TAVU_DB_KINDS, naming each run with TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, SchoolReportTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
