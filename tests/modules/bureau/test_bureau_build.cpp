// The education bureau's build of the base-data windows, opened through "Load_Zentaro" on a database
// made for the education-bureau edition: one case per window and difference, then the entry's codes.

#include "tests/modules/bureau/bureaufixture.h"

#include "common/basewin/mbfm_treebaseinfo.h"
#include "common/grid/datagrid.h"
#include "modules/base/headcount/countinfo_dialog.h"
#include "modules/base/headcount/headcount_rules.h"
#include "modules/base/license/license_report.h"
#include "modules/base/stdsearch/delstudent_dialog.h"
#include "modules/base/student/student_rules.h"
#include "modules/base/xjcard/xjcard_window.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

namespace tavu::test {

namespace {

// Seed rows added on top of the fixture's database by SetUp. Only department '001' has HasMajor
// set, and each department gets one major. Class C1 is open and class C0 is graduated, both under
// '001'. C1 holds two students, the second with IsSuspend = 1. The cases below rely on these rows:
// C1's two students feed the head counts, '002' is the clerk's only department, and C0 is the
// graduated node.
const char* const kBureauData[] = {
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '基础教育科', 1)",
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '职业教育科', 0)",
    "insert into bs_Major (MajorNO, MajorName, DepartNO) values ('0010001', '小学', '001')",
    "insert into bs_Major (MajorNO, MajorName, DepartNO) values ('0020001', '中职', '002')",
    "insert into bs_Class (DepartNO, ClassNO_L, ClassName, InYear, StudyYears, IsGraduated) values ('001', "
    "'C1', '培训1班', 2024, 1, 0)",
    "insert into bs_Class (DepartNO, ClassNO_L, ClassName, InYear, StudyYears, IsGraduated) values ('001', "
    "'C0', '培训0班', 2020, 1, 1)",
    "insert into bs_Course (CourseNO, CourseName, DepartNO) values ('K01', '教育学', '001')",
    "insert into bs_Student (StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName, Sex) values ('C101', '001', "
    "'C1', 1, '张一', '男')",
    "insert into bs_Student (StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName, Sex, IsSuspend) values "
    "('C102', '001', 'C1', 2, '王二', '女', 1)",
};

// Returns the first node, in the iterator's parent-before-child order, whose column-0 text ends
// with "[code]". For example, "C1" matches "培训1班[C1]" but not a text ending in "[C10]", because
// the brackets are part of the match. Returns null when nothing matches, including on an empty
// tree.
QTreeWidgetItem* nodeOf(QTreeWidget* t, const QString& code) {
    // The iterator visits every item, collapsed or not, so nodes below the top level are found
    // without expanding the tree.
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        if ((*it)->text(0).endsWith(QLatin1Char('[') + code + QLatin1Char(']'))) return *it;
    return nullptr;
}

} // namespace

// Parameterised on the database kind; each test gets the fixture's database plus kBureauData.
class BureauBuildTest : public BureauTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so the connection exists before the seed inserts; the results
        // of exec are not checked here.
        BureauTest::SetUp();
        for (const char* sql : kBureauData)
            conn().exec(QString::fromUtf8(sql));
    }
    // Selects the node with the given bracketed code in the window's TreeView1, or the first
    // top-level node when code is empty.
    static void choose(QWidget* w, const QString& code) {
        auto* t = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        QTreeWidgetItem* n = code.isEmpty() ? t->topLevelItem(0) : nodeOf(t, code);
        ASSERT_NE(n, nullptr) << code.toStdString();
        // Clearing the current item first makes the next call change it even when n was already
        // current, so the window reacts and reloads its data for that node.
        t->setCurrentItem(nullptr);
        t->setCurrentItem(n);
    }
};

// Each window of the build through the entry, with what it does otherwise than the school's build.
TEST_P(BureauBuildTest, EachWindowOpensWithItsDifferences) {
    // A user limited to department '002' with rights on fmbs_Major; only case 102 opens as this
    // user.
    addUser(QStringLiteral("clerk"), QStringLiteral("fmbs_Major"), QStringLiteral("NEDB"), {"002"});
    // One window of the entry: the code passed to open, the expected objectName and title, a
    // window-specific check, and the user to open it as (admin unless given).
    struct Case {
        int code;
        const char* key;
        const char* caption;
        std::function<void(TMBFM_BaseInfo*)> check;
        const char* user = "admin";
    };
    const Case cases[] = {
        {101, "fmbs_Depart", "科系信息",
         [&](TMBFM_BaseInfo* w) {
             // Department '001' has classes C1 and C0 in the seed data, so pressing delete is
             // expected to be refused with a prompt rather than removing the row.
             ASSERT_TRUE(w->adoMain->locate(QStringLiteral("DepartNO"), QStringLiteral("001")));
             w->btnDelete->click();
             EXPECT_EQ(prompts->lastText(),
                       QStringLiteral("该系/学部已经建立了班级，请先删除相关班级后再删除此系/学部！"));
         }},
        {102, "fmbs_Major", "专业信息",
         [&](TMBFM_BaseInfo* w) {
             auto* t = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
             EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("所有系/学部"));
             // Of the two majors, only 0020001 belongs to '002', the clerk's department, so the
             // root shows one row.
             choose(w, {});
             // The root lists the majors of the user's departments only.
             ASSERT_EQ(w->adoMain->rowCount(), 1);
             EXPECT_EQ(w->adoMain->value(QStringLiteral("MajorNO")).toString(), QStringLiteral("0020001"));
             // With the root selected no department is chosen, so a new major is refused with a
             // prompt.
             w->btnNew->click();
             EXPECT_EQ(prompts->lastText(), QStringLiteral("请先选择系部/学部！"));
         },
         "clerk"},
        {103, "fmbs_Class", "班级信息",
         [&](TMBFM_BaseInfo* w) {
             auto* t = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
             EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("所有系/学部"));
             // The class is added under department '001'. The failure message dumps every prompt
             // so that a refused save shows why.
             choose(w, QStringLiteral("001"));
             w->btnNew->click();
             w->adoMain->setValue(QStringLiteral("ClassNO_L"), QStringLiteral("C2"));
             w->adoMain->setValue(QStringLiteral("ClassName"), QStringLiteral("培训2班"));
             w->adoMain->setValue(QStringLiteral("InDate"), QDateTime(QDate(2025, 9, 1), QTime(0, 0)));
             w->adoMain->setValue(QStringLiteral("StudyYears"), 1);
             w->btnSave->click();
             EXPECT_EQ(count(QStringLiteral(
                           "select count(*) from bs_Class where ClassNO_L='C2' and DepartNO='001'")),
                       1)
                 << prompts->texts().join(QLatin1Char('\n')).toStdString();
         }},
        {104, "fmbs_Teacher", "教师信息",
         [&](TMBFM_BaseInfo* w) {
             auto* t = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
             EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("所有系/学部"));
             EXPECT_FALSE(w->DBGridEhMain->titleSort());
             choose(w, QStringLiteral("001"));
             w->btnNew->click();
             // A new teacher row starts with AtPOS empty rather than a default value.
             EXPECT_TRUE(w->adoMain->value(QStringLiteral("AtPOS")).isNull());
             w->btnCancel->click();
         }},
        {106, "fmbs_Course", "课程名称设置",
         [&](TMBFM_BaseInfo* w) {
             auto* t = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
             EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("所有系/学部"));
             EXPECT_FALSE(w->DBGridEhMain->titleSort());
         }},
        {107, "fmbs_ClassCourse", "班级课程设置",
         [&](TMBFM_BaseInfo* w) {
             auto* t = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
             // Departments and every class, graduated or not.
             EXPECT_NE(nodeOf(t, QStringLiteral("C0")), nullptr);
             EXPECT_FALSE(w->btnProp->isVisibleTo(w));
             choose(w, QStringLiteral("C1"));
             // The second term is chosen before the new row, and the saved row is expected to
             // carry TheJiDu '秋'.
             w->findChild<QRadioButton*>(QStringLiteral("radTerm2"))->setChecked(true);
             w->btnNew->click();
             w->adoMain->setValue(QStringLiteral("CourseNO"), QStringLiteral("K01"));
             w->btnSave->click();
             EXPECT_EQ(count(QStringLiteral("select count(*) from bs_ClassCourse where ClassNO_L='C1' and "
                                            "TheJiDu='秋' and CourseNO='K01'")),
                       1)
                 << prompts->texts().join(QLatin1Char('\n')).toStdString();
         }},
        {108, "fmbs_ExamType", "考试类型", [](TMBFM_BaseInfo* w) { EXPECT_TRUE(w->adoMain->isOpen()); }},
        {109, "fmbs_CalJiDian", "绩点定义", [](TMBFM_BaseInfo* w) { EXPECT_TRUE(w->adoMain->isOpen()); }},
        {110, "fmbs_OtherCode", "其它代码",
         [](TMBFM_BaseInfo* w) {
             // Gathers the type names shown in ListMain; one type must be listed and another must
             // not.
             auto* list = w->findChild<QListWidget*>(QStringLiteral("ListMain"));
             QStringList types;
             for (int i = 0; i < list->count(); ++i)
                 types << list->item(i)->text();
             EXPECT_TRUE(types.contains(QStringLiteral("身体状况")));
             EXPECT_FALSE(types.contains(QStringLiteral("担任职务")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Clearing the prompts makes a failure report show only this window's messages.
        prompts->clear();
        QWidget* w = open(c.code, QString::fromLatin1(c.user));
        ASSERT_NE(w, nullptr) << prompts->texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.key));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        // The cast relies on every code in cases opening a TMBFM_BaseInfo; the objectName check
        // above does not test the type.
        c.check(static_cast<TMBFM_BaseInfo*>(w));
        // Closing each window keeps the next open from finding a window already there.
        closeWindows();
    }
}

// The dialogs the build's windows open, on the same database: head counts per ClassNO_L, the ID
// card's class, the smaller record card and the comprehensive delete without a name look-up.
TEST_P(BureauBuildTest, TheBuildsDialogsKeepToItsColumns) {
    prandel::HeadCountOptions o;
    // On this database the student table's class column is ClassNO_L, and the recount is run with
    // that column.
    o.classColumn = prandel::studentClassColumn(conn());
    EXPECT_EQ(o.classColumn, QStringLiteral("ClassNO_L"));
    EXPECT_EQ(prandel::recountClasses(conn(), o), 1);
    // C1 has two students, one with IsSuspend = 1, so one enrolled and one suspended are expected.
    EXPECT_EQ(count(QStringLiteral("select SumZaiCeMan from bs_Class where ClassNO_L='C1'")), 1);
    EXPECT_EQ(count(QStringLiteral("select SumSuppendMan from bs_Class where ClassNO_L='C1'")), 1);

    // Both of C1's students are loaded, the suspended one included.
    EXPECT_EQ(prandel::loadLicenseStudents(conn(), QStringLiteral("C1"), false, {}).size(), 2u);

    // The user and its paths are set before the card is built.
    gUserID = QStringLiteral("admin");
    InitUserPaths();
    const prandel::StudentWindowNames n = prandel::bureauSchoolStudentNames(QStringLiteral("ClassNO_L"));
    // This score row lets the delete below show that rows of xjCard_SumScore survive removing the
    // student.
    conn().exec(QStringLiteral("insert into xjCard_SumScore (StudentNO, Year11) values ('C101', 88)"));
    {
        TmyUserFlag all;
        all.CanNew = all.CanEdit = all.CanDelete = all.CanPrint = 1;
        prandel::Tfmbs_StdXJCard card(&conn(), all, n);
        card.OpenCardLookups();
        card.openClass(QStringLiteral("C1"));
        EXPECT_FALSE(card.findChild<QTabWidget*>(QStringLiteral("pcMain"))->isTabVisible(2));
        // Year11 of the SumScore source gets no editor, although a value for it exists.
        EXPECT_EQ(card.editorOf(QStringLiteral("Year11"), prandel::CardSource::SumScore), nullptr);
        ASSERT_TRUE(card.data().adoMain->locate(QStringLiteral("StudentNO"), QStringLiteral("C101")));
        // Answers yes to the delete confirmation, so the student row is removed.
        prompts->answer(true);
        card.btnDeleteClick();
        EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO='C101'")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from xjCard_SumScore where StudentNO='C101'")), 1);
    }
    // With an empty second argument the text holds only the given reason.
    EXPECT_EQ(prandel::saveFailureText(QStringLiteral("原因X"), QString()),
              QStringLiteral("数据保存失败!原因:\n原因X"));

    prandel::Tfmbs_DelStudent del(&conn(), n);
    del.edtStudentNO->setText(QStringLiteral("C102"));
    // editingFinished is emitted by hand because setText alone does not send it. The name field
    // staying empty shows that no look-up is made.
    Q_EMIT del.edtStudentNO->editingFinished();
    EXPECT_EQ(del.edtStudentName->text(), QString());
}

TEST_P(BureauBuildTest, TheEntryOpensItsCodesOnceAndNothingElse) {
    // Codes the entry must refuse: each returns null without showing any prompt.
    for (int code : {105, 0, 111, 701, 9903}) {
        EXPECT_EQ(open(code), nullptr) << code;
    }
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('\n')).toStdString();
    const struct {
        int code;
        const char* key;
        const char* caption;
    } windows[] = {
        {703, "fmbs_GetSchoolData", "导入下属学校之数据"},
        {9901, "fmbs_School", "下属学校信息"},
        {9902, "fmbs_Student", "学生信息"},
        {702, "fmbs_ExportDataToJW", "导出数据到教委"},
    };
    // Windows stay open across iterations; a second open of the same code must return the same
    // window.
    for (const auto& c : windows) {
        QWidget* w = open(c.code);
        ASSERT_NE(w, nullptr) << c.code << prompts->texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.key));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        // One window per class: the open one comes forward.
        EXPECT_EQ(open(c.code), w);
    }
}

// Runs every test of the suite once per database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, BureauBuildTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
