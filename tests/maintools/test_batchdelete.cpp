/*
 * Drives the batch-delete window against a fresh test database of each kind. SetUp fills the
 * department, major, class, student and resident tables, and each case ticks kinds, picks
 * department or class mode, types a code and runs. The checks then compare the row counts left in
 * the five tables with the expected list and read the report. The prompter scope catches every
 * message the window shows, so lastText tells which refusal or success came last.
 */
#include "main/batchdelete.h"
#include "platform/db/connection.h"
#include "schema/schema.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>

using namespace tavu;
using tavu::test::PrompterScope;

namespace {

// Two departments: D1 with classes C11 (2 students) and C12 (3 students), and A'1 (a quote in its
// code) with class C21 (1 student); majors M1 (D1) and M2 (A'1); every student lives in a room, S3's
// resident row without its class.
class BatchDelete : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        m_db = std::make_unique<test::TestDatabase>(GetParam());
        schema::ensureSchema(conn(), schema::DbRole::Account);
        // In SQL 'A''1' doubles the quote and stores A'1. After these rows the counts are 2, 2, 3,
        // 6, 6 in the order left() returns them.
        exec({"delete from bs_Depart", "delete from bs_Major", "delete from bs_Class",
              "delete from bs_Student",
              "insert into bs_Depart (DepartNO, DepartName) values ('D1', '一系'), ('A''1', '二系')",
              "insert into bs_Major (MajorNO, DepartNO) values ('M1', 'D1'), ('M2', 'A''1')",
              "insert into bs_Class (ClassNO, DepartNO) values ('C11', 'D1'), ('C12', 'D1'), ('C21', 'A''1')",
              "insert into bs_Student (StudentNO, DepartNO, ClassNO) values ('S1', 'D1', 'C11'), "
              "('S2', 'D1', 'C11'), ('S3', 'D1', 'C12'), ('S4', 'D1', 'C12'), ('S5', 'D1', 'C12'), "
              "('S6', 'A''1', 'C21')",
              // residents carry no department of their own: they are found through their students
              // or their classes
              "insert into rm_RoomMan (StudentNO, ClassNO) values ('S1', 'C11'), "
              "('S2', 'C11'), ('S3', NULL), ('S4', 'C12'), ('S5', 'C12'), "
              "('S6', 'C21')"});
    }
    void exec(std::initializer_list<const char*> statements) {
        for (const char* s : statements)
            conn().exec(QString::fromUtf8(s));
    }
    db::Connection& conn() { return m_db->conn(); }
    // Reads the single value of a count query as an int.
    int count(const char* sql) { return conn().scalar(QString::fromUtf8(sql)).toInt(); }
    // Rows left: departments, majors, classes, students, residents.
    std::vector<int> left() {
        return {count("select count(*) from bs_Depart"), count("select count(*) from bs_Major"),
                count("select count(*) from bs_Class"), count("select count(*) from bs_Student"),
                count("select count(*) from rm_RoomMan")};
    }

    std::unique_ptr<test::TestDatabase> m_db;
    PrompterScope prompts;
};

} // namespace

// Worked case: "majors only" with " d1 " removes M1 and leaves 2, 1, 3, 6, 6, so the code is
// trimmed and matched regardless of case. In "classes and residents of D1", S3 goes although its
// resident row names no class, because it is found through its student.
TEST_P(BatchDelete, TickedKindsOfOneCodeGoAndNothingElse) {
    const struct {
        const char* name;
        bool byDepart;
        const char* code;
        std::vector<const char*> boxes;
        std::vector<int> left;
    } cases[] = {
        {"department only", true, "D1", {"cbDepartInfo"}, {1, 2, 3, 6, 6}},
        {"majors only, code in other case and blanks", true, " d1 ", {"cbMajorInfo"}, {2, 1, 3, 6, 6}},
        {"everything of D1",
         true,
         "D1",
         {"cbDepartInfo", "cbMajorInfo", "cbClassInfo", "cbStudentInfo", "cbRoomManInfo"},
         {1, 1, 1, 1, 1}},
        {"classes and residents of D1: residents of its students and classes go",
         true,
         "D1",
         {"cbClassInfo", "cbRoomManInfo"},
         {2, 2, 1, 6, 1}},
        {"a quote in the code",
         true,
         "A'1",
         {"cbDepartInfo", "cbStudentInfo", "cbRoomManInfo"},
         {1, 2, 3, 5, 5}},
        // by class: the residents' rows of the class (S3's row names none)
        {"one class", false, "C12", {"cbClassInfo", "cbStudentInfo", "cbRoomManInfo"}, {2, 2, 2, 3, 4}},
        {"one class, department boxes left ticked",
         false,
         "C11",
         {"cbDepartInfo", "cbMajorInfo", "cbStudentInfo"},
         {2, 2, 3, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling SetUp again restores the full rows, since the case before deleted some of them.
        SetUp();
        prompts->clear();
        TfmBatchDelete w(&conn());
        EXPECT_TRUE(w.byDepart()->isChecked());
        for (const char* b : c.boxes)
            w.box(QLatin1String(b))->setChecked(true);
        if (!c.byDepart) w.byClass()->setChecked(true);
        // Class mode disables the department box, so the box is enabled exactly when the case is
        // in department mode.
        EXPECT_EQ(w.box(QStringLiteral("cbDepartInfo"))->isEnabled(), c.byDepart);
        (c.byDepart ? w.departBox() : w.classBox())->setText(QString::fromUtf8(c.code));
        w.run();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已删除完毕，请查看[报告]！"));
        EXPECT_EQ(left(), c.left);
        // Every step did what it reports.
        const QString report = w.report()->toPlainText();
        EXPECT_FALSE(report.contains(QStringLiteral("删除失败"))) << report.toStdString();
        // The report line of the first resident step is checked only in department mode, where
        // residents are found through the department's students.
        if (c.byDepart &&
            std::find(c.boxes.begin(), c.boxes.end(), std::string_view("cbRoomManInfo")) != c.boxes.end()) {
            EXPECT_TRUE(report.contains(QStringLiteral("删除  宿舍入住人员资料(算法1)==>删除成功！")));
        }
    }
}

// A code of blanks counts as no code, in both modes, and nothing is deleted: the counts stay 2, 2,
// 3, 6, 6.
TEST_P(BatchDelete, RefusalsAndTheReport) {
    TfmBatchDelete w(&conn());
    w.box(QStringLiteral("cbClassInfo"))->setChecked(true);
    w.departBox()->setText(QStringLiteral("   "));
    w.run();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先输入 科系代码！"));
    w.byClass()->setChecked(true);
    w.run();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先输入 班级代码！"));
    EXPECT_EQ(left(), (std::vector<int>{2, 2, 3, 6, 6}));

    // Class mode with only the (disabled) department box ticked: nothing to run.
    w.box(QStringLiteral("cbClassInfo"))->setChecked(false);
    // In class mode the department box is disabled, so a tick on it alone leaves no kind to
    // delete.
    w.box(QStringLiteral("cbDepartInfo"))->setChecked(true);
    w.classBox()->setText(QStringLiteral("C11"));
    w.run();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择要删除的数据类型！"));
    EXPECT_EQ(left(), (std::vector<int>{2, 2, 3, 6, 6}));

    // The report: each step with its result; a failing step shows its statement with the value.
    conn().exec(QStringLiteral("drop table rm_RoomMan"));
    w.byDepart()->setChecked(true);
    w.departBox()->setText(QStringLiteral("A'1"));
    w.box(QStringLiteral("cbDepartInfo"))->setChecked(true);
    w.box(QStringLiteral("cbRoomManInfo"))->setChecked(true);
    w.run();
    const QString report = w.report()->toPlainText();
    EXPECT_TRUE(report.contains(QStringLiteral("删除  科系资料==>删除成功！"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("删除  宿舍入住人员资料(算法1)==>删除失败！原因:\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("命令为：\nDelete from rm_RoomMan Where StudentNO in ( Select "
                                               "StudentNO from bs_Student Where DepartNO ='A''1' )")));
    // The second resident step must appear in the report within 1000 characters after the start of
    // the department step.
    EXPECT_LT(report.indexOf(QStringLiteral("宿舍入住人员资料(算法2)")),
              report.indexOf(QStringLiteral("删除  科系资料")) + 1000);
    // The department A'1 is still gone, so a failing resident step does not undo the department
    // step.
    EXPECT_EQ(count("select count(*) from bs_Depart"), 1);
}

// Each test runs once per database kind in TAVU_DB_KINDS, named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, BatchDelete, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
