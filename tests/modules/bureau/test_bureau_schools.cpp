// The bureau's subordinate schools (code 9901) on the maintenance core, through the entry, on SQLite
// and PostgreSQL: its own undo copy, the duplicate check, a delete of a row another user changed, the
// rights, and a school's imported rows removed with it.

#include "tests/modules/bureau/bureaufixture.h"

#include "common/basewin/mbfm_baseinfo.h"
#include "common/helpers.h"
#include "modules/bureau/school_window.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QFile>
#include <QTableView>
#include <QToolButton>

namespace tavu::test {

class BureauSchoolsTest : public BureauTest {
protected:
    TMBFM_BaseInfo* openSchools(const QString& user = QStringLiteral("admin")) {
        auto* w = static_cast<TMBFM_BaseInfo*>(open(9901, user));
        EXPECT_NE(w, nullptr) << prompts->texts().join(QLatin1Char('\n')).toStdString();
        return w;
    }
    static void addRow(TMBFM_BaseInfo* w, const char* code, const char* name) {
        w->adoMain->append();
        w->adoMain->setValue(QStringLiteral("SchoolNO"), QString::fromUtf8(code));
        w->adoMain->setValue(QStringLiteral("SchoolName"), QString::fromUtf8(name));
        w->adoMain->post();
        w->btnSetBtns->click();
    }
};

TEST_P(BureauSchoolsTest, SavesWithItsOwnUndoCopyAndRefusesDuplicateCodes) {
    TMBFM_BaseInfo* w = openSchools();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("下属学校信息"));
    EXPECT_EQ(w->adoMain->rowCount(), 2);
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    const QStringList titles{"学校代码", "学校名称", "联系人", "电话号码", "电子邮箱", "备注"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::red));

    // Two new rows with one code (the letter case differs): refused before anything is written.
    addRow(w, "c03", "城南小学");
    addRow(w, "C03", "城北小学");
    w->btnSave->click();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("字段名[学校代码] 是主键")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduSchool")), 2);

    // A school without a name is saved; the undo copy is the window's own.
    w->adoMain->setValue(QStringLiteral("SchoolNO"), QStringLiteral("D04"));
    w->adoMain->setValue(QStringLiteral("SchoolName"), QVariant());
    w->adoMain->post();
    w->btnSetBtns->click();
    w->btnSave->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已成功保存！"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("保存"));
    EXPECT_EQ(column(QStringLiteral("select SchoolNO from bs_EduSchool order by SchoolNO")),
              (QStringList{"A01", "B02", "c03", "D04"}));
    EXPECT_TRUE(QFile::exists(userFolderOf(QStringLiteral("admin")) + QStringLiteral("/School.Dat")));
    EXPECT_FALSE(QFile::exists(userFolderOf(QStringLiteral("admin")) + QStringLiteral("/Depart.Dat")));

    // A code another user saved meanwhile is refused by the database; the edits stay for another try.
    m_db->connect()->exec(
        QStringLiteral("insert into bs_EduSchool (SchoolNO, SchoolName) values ('E05', '东郊小学')"));
    addRow(w, "e05", "重复的学校");
    w->btnSave->click();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("保存数据时失败，事务已回滚！原因:\r")))
        << prompts->lastText().toStdString();
    EXPECT_TRUE(w->adoMain->hasPendingChanges());
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduSchool")), 5);
}

TEST_P(BureauSchoolsTest, ADeleteOfASchoolChangedMeanwhileIsAConflict) {
    conn().exec(QStringLiteral(
        "insert into bs_EduStudent (SchoolNO, StudentNO, StudentName) values ('A01', 'S01', '张一')"));
    TMBFM_BaseInfo* w = openSchools();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->adoMain->locate(QStringLiteral("SchoolNO"), QStringLiteral("A01")));
    // Another user renames the school after the list was read.
    auto other = m_db->connect();
    other->exec(QStringLiteral("update bs_EduSchool set SchoolName='青禾实验中学' where SchoolNO='A01'"));
    prompts->answer(true);
    w->btnDelete->click();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("删除失败!原因:\r")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduSchool where SchoolNO='A01'")), 1);
    // The school's rows were removed in the same transaction, and went back with it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent where SchoolNO='A01'")), 1);

    // Read again, it goes, and its student with it.
    w->adoMain->reopen();
    ASSERT_TRUE(w->adoMain->locate(QStringLiteral("SchoolNO"), QStringLiteral("A01")));
    prompts->answer(true);
    w->btnDelete->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduSchool where SchoolNO='A01'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent where SchoolNO='A01'")), 0);
    EXPECT_EQ(w->adoMain->rowCount(), 1);
}

// A school that still has imported rows: the question names them; 否 keeps everything, 是 removes
// the school with its departments, majors, classes and students, and nothing of the other school.
TEST_P(BureauSchoolsTest, DeletingASchoolWithRowsAsksAndRemovesThemWithIt) {
    const QStringList rows{
        "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('A01', '001', '初中部')",
        "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('A01', '002', '高中部')",
        "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('B02', '001', '机电系')",
        "insert into bs_EduMajor (SchoolNO, MajorNO, MajorName) values ('A01', '0010001', '普通')",
        "insert into bs_EduClass (SchoolNO, ClassNO_L, DepartNO) values ('A01', 'C1', '001')",
        "insert into bs_EduClass (SchoolNO, ClassNO_L, DepartNO) values ('A01', 'C2', '001')",
        "insert into bs_EduClass (SchoolNO, ClassNO_L, DepartNO) values ('A01', 'C3', '002')",
        "insert into bs_EduClass (SchoolNO, ClassNO_L, DepartNO) values ('B02', 'C1', '001')",
        "insert into bs_EduStudent (SchoolNO, StudentNO, ClassNO_L) values ('a01', 'S1', 'C1')",
        "insert into bs_EduStudent (SchoolNO, StudentNO, ClassNO_L) values ('A01', 'S2', 'C1')",
        "insert into bs_EduStudent (SchoolNO, StudentNO, ClassNO_L) values ('A01', 'S3', 'C2')",
        "insert into bs_EduStudent (SchoolNO, StudentNO, ClassNO_L) values ('A01', 'S4', 'C3')",
        "insert into bs_EduStudent (SchoolNO, StudentNO, ClassNO_L) values ('B02', 'S1', 'C1')",
    };
    for (const QString& sql : rows)
        conn().exec(sql);
    TMBFM_BaseInfo* w = openSchools();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->adoMain->locate(QStringLiteral("SchoolNO"), QStringLiteral("A01")));
    const QString question =
        QStringLiteral("学校“青禾中学[A01]”还有导入的数据：系/学部 2 个，专业 1 个，班级 3 个，学生 4 名。\n"
                       "删除这所学校将同时删除这些数据，确认删除吗？");
    const auto left = [&](const char* school) {
        int n = 0;
        for (const char* t : {"bs_EduSchool", "bs_EduDepart", "bs_EduMajor", "bs_EduClass", "bs_EduStudent"})
            n += count(QStringLiteral("select count(*) from %1 where SchoolNO = :S").arg(QLatin1String(t)),
                       {{QStringLiteral("S"), QString::fromLatin1(school)}});
        return n;
    };

    prompts->answer(false);
    w->btnDelete->click();
    EXPECT_EQ(prompts->lastText(), question);
    EXPECT_TRUE(prompts->shown().back().question);
    EXPECT_EQ(left("A01"), 11);

    prompts->answer(true);
    w->btnDelete->click();
    EXPECT_EQ(prompts->lastText(), question);
    EXPECT_EQ(left("A01"), 0);
    EXPECT_EQ(left("B02"), 4);
    EXPECT_EQ(w->adoMain->rowCount(), 1);

    // A school without rows is asked about as before.
    ASSERT_TRUE(w->adoMain->locate(QStringLiteral("SchoolNO"), QStringLiteral("B02")));
    conn().exec(QStringLiteral("delete from bs_EduDepart"));
    conn().exec(QStringLiteral("delete from bs_EduClass"));
    conn().exec(QStringLiteral("delete from bs_EduStudent"));
    prompts->answer(false);
    w->btnDelete->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("确认删除吗？"));
}

TEST_P(BureauSchoolsTest, RightsDecideTheButtons) {
    addUser(QStringLiteral("clerk"), QStringLiteral("fmbs_School"), QStringLiteral("NB"));
    TMBFM_BaseInfo* w = openSchools(QStringLiteral("clerk"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->btnNew->isEnabled());
    EXPECT_FALSE(w->btnDelete->isEnabled());
    closeWindows();

    addUser(QStringLiteral("guest"), QStringLiteral("fmbs_Other"), QStringLiteral("NEDB"));
    prompts->clear();
    w = openSchools(QStringLiteral("guest"));
    ASSERT_NE(w, nullptr); // stays open, without data
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
    EXPECT_FALSE(w->adoMain->isOpen());
    EXPECT_FALSE(w->btnNew->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Db, BureauSchoolsTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
