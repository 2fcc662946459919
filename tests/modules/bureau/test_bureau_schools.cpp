// The bureau's subordinate schools (code 9901) on the maintenance core, through the entry, on SQLite
// and PostgreSQL: its own undo copy, the duplicate check, a delete of a row another user changed, the
// rights, and the schools' imported rows left alone by a delete.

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

    // Read again, it goes; its imported students stay.
    w->adoMain->reopen();
    ASSERT_TRUE(w->adoMain->locate(QStringLiteral("SchoolNO"), QStringLiteral("A01")));
    prompts->answer(true);
    w->btnDelete->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduSchool where SchoolNO='A01'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_EduStudent where SchoolNO='A01'")), 1);
    EXPECT_EQ(w->adoMain->rowCount(), 1);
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
