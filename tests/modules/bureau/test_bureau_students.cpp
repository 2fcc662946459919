// The bureau build's students window (code 9902) and its search, through the entry, on SQLite and
// PostgreSQL. In the education-bureau edition it browses the schools' students by school, department
// and class; in the school edition it keeps the school's own students under the user's departments.

#include "tests/modules/bureau/bureaufixture.h"

#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "modules/base/stdsearch/stdsearch_window.h"
#include "modules/base/student/student_window.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/settings/ini.h"
#include "schema/schema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::test {

using prandel::Tfmbs_Student;

namespace {

// Two schools' imported rows. A01 has departments 001 and 002, with class C2401 under 001 and
// H2401 under 002. B02 has department 001 with the graduated class M2401. S03 is marked dropped
// out, only S01 carries a web password, and both schools have a student S01, so a search by number
// matches one row in each. B02 also has a student numbered like its own school.
const char* const kImported[] = {
    "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('A01', '001', '初中部')",
    "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('A01', '002', '高中部')",
    "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('B02', '001', '机电系')",
    "insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) values ('A01', '001', "
    "'C2401', '初一(1)班', 0)",
    "insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) values ('A01', '002', "
    "'H2401', '高一(1)班', 0)",
    "insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) values ('B02', '001', "
    "'M2401', '数控1班', 1)",
    "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName, WebPassWord) "
    "values ('A01', 'S01', '001', 'C2401', 1, '张一', 'pw-a')",
    "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName) values ('A01', "
    "'S02', '001', 'C2401', 2, '王二')",
    "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName, IsDropOut) "
    "values ('A01', 'S03', '001', 'C2401', 3, '李三', 1)",
    "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName) values ('A01', "
    "'S04', '002', 'H2401', 1, '赵四')",
    "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName) values ('B02', "
    "'S01', '001', 'M2401', 1, '周一')",
    "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName) values ('B02', "
    "'B02', '001', 'M2401', 2, '吴二')",
};

} // namespace

class BureauStudentsTest : public BureauTest {
protected:
    // The base set-up runs before any insert here, because the rows go in through its connection.
    void SetUp() override {
        BureauTest::SetUp();
        for (const char* sql : kImported)
            conn().exec(QString::fromUtf8(sql));
        // The bureau's own department list, which the search offers.
        conn().exec(QStringLiteral("delete from bs_Depart where DepartNO = '000'"));
        // Code '000' is removed and '010' inserted, so the search test sees exactly one
        // department, '010', in its list.
        conn().exec(
            QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('010', '基础教育科')"));
    }
    // EXPECT rather than ASSERT lets this return null to the caller, which then asserts. A failure
    // message lists every prompt shown while opening.
    Tfmbs_Student* openStudents(const QString& user = QStringLiteral("admin")) {
        auto* w = static_cast<Tfmbs_Student*>(open(9902, user));
        EXPECT_NE(w, nullptr) << prompts->texts().join(QLatin1Char('\n')).toStdString();
        return w;
    }
    // Chooses the node reached by the codes from the root ("" the root itself).
    static void choose(Tfmbs_Student* w, const QStringList& path) {
        // Starts at the root, so an empty path chooses the root itself.
        QTreeWidgetItem* at = w->TreeView1->topLevelItem(0);
        for (const QString& code : path) {
            QTreeWidgetItem* next = nullptr;
            // A child matches when its label ends in "[code]": "青禾中学[A01]" matches "A01". The loop
            // stops at the first match and does not run at all when `at` is null.
            for (int i = 0; at && i < at->childCount() && !next; ++i)
                if (at->child(i)->text(0).endsWith(QLatin1Char('[') + code + QLatin1Char(']')))
                    next = at->child(i);
            // An ASSERT in a void helper ends only this helper, not the calling test.
            ASSERT_NE(next, nullptr) << code.toStdString();
            at = next;
        }
        // Clearing the current item first makes Qt report a change even when the same node is
        // chosen twice in a row, so the list is always reloaded.
        w->TreeView1->setCurrentItem(nullptr);
        w->TreeView1->setCurrentItem(at);
    }
    // Turns each row into "school/student", e.g. "B02/B02", and sorts the result so the checks do
    // not depend on the order of the rows.
    static QStringList listed(Tfmbs_Student* w) {
        QStringList out;
        for (int r = 0; r < w->adoMain->rowCount(); ++r)
            out << w->adoMain->value(r, w->adoMain->fieldIndex(QStringLiteral("SchoolNO"))).toString() +
                       QLatin1Char('/') +
                       w->adoMain->value(r, w->adoMain->fieldIndex(QStringLiteral("StudentNO"))).toString();
        out.sort();
        return out;
    }
};

TEST_P(BureauStudentsTest, EachNodeListsItsOwnSchoolsStudents) {
    Tfmbs_Student* w = openStudents();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("学生信息"));
    QTreeWidgetItem* root = w->TreeView1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("所有下属学校"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("青禾中学[A01]"));
    // Every class, the graduated one too.
    EXPECT_EQ(root->child(1)->child(0)->child(0)->text(0), QStringLiteral("数控1班[M2401]"));

    // One tree node per case, with the sorted rows it lists and the codes the boxes above the list
    // should then hold.
    struct Case {
        QStringList path;
        QStringList students; // the dropped-out student is hidden by default
        QString school, depart, cls;
    } cases[] = {
        {{}, {"A01/S01", "A01/S02", "A01/S04", "B02/B02", "B02/S01"}, "", "", ""},
        {{"B02"}, {"B02/B02", "B02/S01"}, "B02", "", ""},
        {{"A01", "001"}, {"A01/S01", "A01/S02"}, "A01", "001", ""},
        {{"B02", "001"}, {"B02/B02", "B02/S01"}, "B02", "001", ""},
        {{"A01", "002", "H2401"}, {"A01/S04"}, "A01", "002", "H2401"},
    };
    // The trace names the path; the root shows as an empty string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.join(QLatin1Char('/')).toStdString());
        choose(w, c.path);
        EXPECT_EQ(listed(w), c.students);
        EXPECT_EQ(w->edtSchoolNO->text(), c.school);
        EXPECT_EQ(w->edtDepartNO->text(), c.depart);
        EXPECT_EQ(w->edtClassNO->text(), c.cls);
    }
    // After the last case, the node H2401 of A01 is chosen, so the name box shows A01's name and
    // the count covers only S04.
    EXPECT_EQ(w->edtSchoolName->text(), QStringLiteral("青禾中学"));
    EXPECT_EQ(w->pnSumRec->text(), QStringLiteral("记录数:1"));
}

TEST_P(BureauStudentsTest, TheHideFilterAppliesToTheSchoolsStudents) {
    // The user's ini file is written before the window opens. HideDropOut=0 then makes the
    // dropped-out S03 appear with C2401's other students.
    QDir().mkpath(userFolderOf(QStringLiteral("admin")));
    const QString ini = userFolderOf(QStringLiteral("admin")) + QStringLiteral("/MyConFig.Ini");
    CreateEmptyFile(ini);
    ASSERT_TRUE(
        WriteIniStr(ini, QStringLiteral("StudentInfo"), QStringLiteral("HideDropOut"), QStringLiteral("0")));
    Tfmbs_Student* w = openStudents();
    ASSERT_NE(w, nullptr);
    choose(w, {"A01", "001", "C2401"});
    EXPECT_EQ(listed(w), (QStringList{"A01/S01", "A01/S02", "A01/S03"}));
}

TEST_P(BureauStudentsTest, TheBureauOnlyBrowses) {
    Tfmbs_Student* w = openStudents();
    ASSERT_NE(w, nullptr);
    // The edition's buttons for editing, licences and cards stay hidden, while the search button
    // stays shown.
    for (QWidget* b : std::initializer_list<QWidget*>{w->btnNew, w->btnEdit, w->btnDelete, w->btnSave,
                                                      w->btnCancel, w->btnLicense, w->btnXJCard})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_FALSE(w->btnSeek->isHidden());
    ASSERT_NE(w->pnNotice, nullptr);
    EXPECT_EQ(w->pnNotice->text(), QStringLiteral("教委版不需要编辑数据！如有特殊要求可联系作者修改。"));
    EXPECT_FALSE(w->pnNotice->isHidden());
    EXPECT_TRUE(w->rbEduVer->isChecked());
    // The edition choice is checked and cannot be changed by the user.
    EXPECT_FALSE(w->rbEduVer->isEnabled());
    EXPECT_TRUE(w->edtBiYeFilter->isHidden());

    choose(w, {"A01"});
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    QAbstractItemModel* m = grid->model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    // The report's titles; a column they do not name shows the student table's caption, never its
    // field name.
    for (const char* t :
         {"科系代码", "班级代码", "编号", "学号", "姓名", "网上查分密码", "学校代码", "身份证号"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(t))) << t;
    // Latin-1 and UTF-8 bytes agree only for plain ASCII text. A bare field name like "ClassNO"
    // would therefore fail here, while every Chinese caption passes.
    for (const QString& t : titles)
        EXPECT_NE(t.toLatin1(), t.toUtf8()) << t.toStdString();
    // Student-number cells must not be editable, and the stored password 'pw-a' must never show as
    // it is.
    const int pw = titles.indexOf(QStringLiteral("网上查分密码"));
    const int no = titles.indexOf(QStringLiteral("学号"));
    for (int r = 0; r < m->rowCount(); ++r) {
        EXPECT_FALSE(m->flags(m->index(r, no)) & Qt::ItemIsEditable);
        EXPECT_NE(m->index(r, pw).data().toString(), QStringLiteral("pw-a"));
    }
    // Nothing can start an edit.
    w->adoMain->first();
    // Even with a current row, the maintenance core refuses to start an edit.
    EXPECT_FALSE(w->maintenance().canEditRow(0));
    EXPECT_EQ(prandel::reportStudentTitle(QStringLiteral("lastaward_level")),
              QStringLiteral("最近奖惩记录\n奖励级别"));
    // A name the report does not know comes back upper-cased: "ClassNO" gives "CLASSNO".
    EXPECT_EQ(prandel::reportStudentTitle(QStringLiteral("ClassNO")), QStringLiteral("CLASSNO"));
}

// The school, class code and class name boxes show the whole of long values.
TEST_P(BureauStudentsTest, TheBoxesAboveTheListShowTheWholeValue) {
    // The school and class codes are fifteen characters long, and the names are long too, so the
    // boxes have something wide to show.
    conn().exec(QStringLiteral("insert into bs_EduSchool (SchoolNO, SchoolName) values ('S20240000000012', "
                               "'青禾县第一职业技术学校')"));
    conn().exec(QStringLiteral("insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values "
                               "('S20240000000012', '001', '信息技术系')"));
    conn().exec(
        QStringLiteral("insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) "
                       "values ('S20240000000012', '001', 'C20240901000001', '计算机网络技术2班', 0)"));
    Tfmbs_Student* w = openStudents();
    ASSERT_NE(w, nullptr);
    // The window is sized and shown, and pending events are processed, so the boxes have real
    // laid-out widths before they are measured.
    w->resize(1000, 640);
    w->show();
    choose(w, {"S20240000000012", "001", "C20240901000001"});
    QCoreApplication::processEvents();
    for (const char* name : {"edtSchoolNO", "edtSchoolName", "edtDepartNO", "edtClassNO", "edtClassName"}) {
        SCOPED_TRACE(name);
        auto* box = child<QLineEdit>(w, name);
        ASSERT_FALSE(box->text().isEmpty());
        // The text's drawn width must fit inside the box, with 8 pixels left for the frame and
        // margins.
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), box->width() - 8)
            << box->text().toStdString();
    }
}

TEST_P(BureauStudentsTest, TheSearchFindsAStudentInEverySchool) {
    Tfmbs_Student* w = openStudents();
    ASSERT_NE(w, nullptr);
    w->btnSeek->click();
    prandel::Tfmbs_SeekStudent* seek = w->seekWindow();
    ASSERT_NE(seek, nullptr);
    // In this edition the class check box stands for the imported tables' ClassNO_L column, as its
    // object name shows.
    EXPECT_EQ(seek->chkClassNO->objectName(), QStringLiteral("chkClassNO_L"));
    // The lodging criterion is not created at all here.
    EXPECT_EQ(seek->chkLodge, nullptr);
    // The bureau's own departments, not the schools'.
    ASSERT_EQ(seek->cbDepartNO->count(), 1);
    EXPECT_EQ(seek->cbDepartNO->itemData(0).toString(), QStringLiteral("010"));

    seek->chkStudentNO->setChecked(true);
    seek->edtStudentNO->setText(QStringLiteral("S01"));
    // "S01" matches A01/S01 and B02/S01 across both schools, and the count box shows 2.
    seek->btnSeek->click();
    EXPECT_EQ(listed(w), (QStringList{"A01/S01", "B02/S01"}));
    EXPECT_EQ(seek->edtSumRec->text(), QStringLiteral("2"));
    // The root still names what it holds: every subordinate school.
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->text(0), QStringLiteral("所有下属学校"));

    // The typed class code is bound: a quote finds nothing and breaks nothing.
    seek->chkStudentNO->setChecked(false);
    seek->chkClassNO->setChecked(true);
    // The quote is bound as a value, so this text matches no class and lists nothing.
    seek->edtClassNO->setText(QStringLiteral("C2401' or '1'='1"));
    seek->btnSeek->click();
    EXPECT_EQ(listed(w), QStringList());
    seek->edtClassNO->setText(QStringLiteral("C2401"));
    seek->btnSeek->click();
    // The search lists S03 too, even though the tree hides dropped-out students by default.
    EXPECT_EQ(listed(w), (QStringList{"A01/S01", "A01/S02", "A01/S03"}));
}

// The school edition: the school's own students, its tree of departments and classes limited to the
// user's departments, editing as in the school's students window.
TEST_P(BureauStudentsTest, TheSchoolEditionKeepsTheSchoolsOwnStudentsUnderTheUsersDepartments) {
    // Switches to the school edition, then replaces the database with a fresh one of the same
    // kind. The bureau rows loaded in SetUp are therefore absent here.
    setEdition(901);
    // A school's database.
    m_db = std::make_unique<TestDatabase>(GetParam());
    schema::ensureSchema(conn(), schema::DbRole::Account);
    for (const char* sql : {
             "insert into bs_Depart (DepartNO, DepartName) values ('001', '初中部')",
             "insert into bs_Depart (DepartNO, DepartName) values ('002', '高中部')",
             "insert into bs_Class (DepartNO, ClassNO, ClassName, IsGraduated) values ('001', 'C1', "
             "'初一(1)班', 0)",
             "insert into bs_Class (DepartNO, ClassNO, ClassName, IsGraduated) values ('002', 'H1', "
             "'高一(1)班', 1)",
             "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) values ('C101', "
             "'001', 'C1', 1, '张一')",
             "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) values ('H101', "
             "'002', 'H1', 1, '王二')",
         })
        conn().exec(QString::fromUtf8(sql));
    // The clerk may see only department 002. Of the two students, only H101 falls under it.
    addUser(QStringLiteral("clerk"), QStringLiteral("fmbs_Student"), QStringLiteral("NEDB"), {"002"});
    Tfmbs_Student* w = openStudents(QStringLiteral("clerk"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->rbSchoolVer->isChecked());
    EXPECT_EQ(w->pnNotice, nullptr);
    EXPECT_FALSE(w->btnNew->isHidden());
    QTreeWidgetItem* root = w->TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("本校所有系/学部"));
    // Only department 002 shows, and its class H1 is listed although it is graduated.
    ASSERT_EQ(root->childCount(), 1); // the user's department, with its graduated class
    EXPECT_EQ(root->child(0)->child(0)->text(0), QStringLiteral("高一(1)班[H1]"));
    w->TreeView1->setCurrentItem(root);
    EXPECT_EQ(w->adoMain->rowCount(), 1);
    EXPECT_EQ(w->adoMain->value(QStringLiteral("StudentNO")).toString(), QStringLiteral("H101"));

    w->btnSeek->click();
    prandel::Tfmbs_SeekStudent* seek = w->seekWindow();
    ASSERT_NE(seek, nullptr);
    EXPECT_EQ(seek->cbDepartNO->count(), 1);
    // With no criterion ticked, the search returns H101 alone; C101 lies outside the clerk's
    // department.
    seek->btnSeek->click(); // no criterion: every student the user may see
    EXPECT_EQ(seek->edtSumRec->text(), QStringLiteral("1"));
    seek->close();

    // The automatic student number takes the number in class as typed: 5 in class H1 gives H15.
    w->TreeView1->setCurrentItem(root->child(0)->child(0));
    // The new row is added while class H1 is chosen, which fills in its class code.
    w->btnNew->click();
    DataGrid* g = w->wwDBGridMain;
    const int row = w->adoMain->recNo();
    // The number in class is typed through the grid's model. Moving the current cell to the name
    // column then leaves the field, and leaving it derives the student number: "H1" followed by 5
    // gives "H15".
    g->setCurrentIndex(g->model()->index(row, g->columnOfField(QStringLiteral("SN_NO"))));
    g->model()->setData(g->currentIndex(), 5, Qt::EditRole);
    g->setCurrentIndex(g->model()->index(row, g->columnOfField(QStringLiteral("StudentName"))));
    EXPECT_EQ(w->adoMain->value(QStringLiteral("StudentNO")).toString(), QStringLiteral("H15"));
    EXPECT_EQ(w->adoMain->value(QStringLiteral("ClassNO")).toString(), QStringLiteral("H1"));
    // Its required titles are drawn in red.
    EXPECT_EQ(
        g->model()
            ->headerData(g->columnOfField(QStringLiteral("ClassNO")), Qt::Horizontal, Qt::ForegroundRole)
            .value<QColor>(),
        QColor(Qt::red));
    // Cancel throws the unsaved new row away.
    w->btnCancel->click();
}

// Runs every test above once per database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, BureauStudentsTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
