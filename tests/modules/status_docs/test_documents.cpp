// The status-change windows through "Load_Vardosi": opening, rights, button rules, the editing panel
// with its look-ups and stamps, required fields and the typed student number.

#include "platform/db/datasetmodel.h"
#include "tests/modules/status_docs/vardosifixture.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <QTest>

namespace tavu::test {
namespace {

using StatusDocsTest = VardosiTest;

// One row per document window: the code passed to open, the expected object name and title, its
// document table, and the exact message shown when required fields are empty at save.
struct KindWindow {
    int code;
    const char* name;
    const char* title;
    const char* table;
    const char* required;
};

// Code 206 is left out here; the first test expects it refused along with 0 and 212.
const KindWindow kWindows[] = {
    {201, "fmxj_TurnSchIn", "外校转入本校", "xj_TurnSchIn", "科系代码、班级代码、学号不可为空！"},
    {202, "fmxj_TurnSchOut", "本校转出", "xj_TurnSchOut", "科系代码、班级代码、学号不可为空！"},
    {203, "fmxj_TurnClass", "转科系/转班", "xj_TurnClass",
     "系/学部代码、班级代码、学号和新系/学部代码、新班级代码不可为空！"},
    {204, "fmxj_BorrIn", "外校学生来本校借读", "xj_BorrIn", "科系代码、班级代码、学号不可为空！"},
    {205, "fmxj_BorrOut", "本校学生到外校借读", "xj_BorrOut", "系/学部代码、班级代码、学号不可为空！"},
    {207, "fmXj_FailGrade", "学生留级", "xj_FailGrade",
     "系/学部代码、班级代码、学号和新系/学部代码、新班级代码不可为空！"},
    {208, "fmXj_DropOut", "退学/开除/流失/伤亡", "xj_DropOut", "科系代码、班级代码、学号不可为空！"},
    {209, "fmXj_Suspend", "休学", "xj_Suspend", "科系代码、班级代码、学号不可为空！"},
};

TEST_P(StatusDocsTest, EachCodeOpensItsWindowOnceAndOtherCodesAreRefused) {
    for (const KindWindow& k : kWindows) {
        SCOPED_TRACE(k.code);
        QWidget* w = open(k.code);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(k.name));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(k.title));
        // A second call brings the same window forward without initialising it again: a document
        // written meanwhile is not listed yet.
        addDocument(QString::fromLatin1(k.table), {{"StudentNO", "S1"}, {"LoginUserID", "admin"}});
        // The same code returns the same window pointer.
        EXPECT_EQ(open(k.code), w);
        EXPECT_EQ(rows(w), 0);
    }
    // Opening all eight windows shows no prompt at all.
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    // 206 lies between valid codes; 0 and 212 lie outside the range.
    for (int code : {206, 0, 212}) {
        prompts->clear();
        EXPECT_EQ(open(code), nullptr) << code;
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("学籍模块中没有找到对应的功能模块！")})
            << code;
    }
}

TEST_P(StatusDocsTest, AUserWithoutAnyRightHasTheWindowClosed) {
    // Rights on another window do not count.
    addUser("u0", "无权用户", "fmxj_TurnSchIn", Rights{});
    // u0 has a rights row only for fmxj_TurnSchIn, so the transfer-out window shows the message
    // and returns null, while the transfer-in window of 201 still opens.
    EXPECT_EQ(open(202, "u0"), nullptr);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral(
                                    "对不起，在当前模块中您没有任何执行权限！\r系统将强行退出此模块！")});
    EXPECT_NE(open(201, "u0"), nullptr);
}

TEST_P(StatusDocsTest, ButtonRulesFollowCreatorApprovalAndRights) {
    struct Case {
        const char* what;
        int code;
        const char* table;
        bool document;
        QVariant creator;
        QVariant checkId;
        const char* user;
        bool edit, remove, check;
        const char* caption;
    };
    // Each case gives the document's creator and CheckID, the user who opens the window, and the
    // expected enabled state of edit, delete and check plus the check caption. Creators are
    // compared ignoring letter case ("U1" opens as u1), a lowercase "t" and NULL are tested as
    // approval values, and an approved transfer-out disables check while drop-outs and suspensions
    // keep it enabled as 反审核 for revocation.
    const Case cases[] = {
        {"own document, creator in other letter case", 202, "xj_TurnSchOut", true, "U1", "F", "u1", true,
         true, true, "审核"},
        {"another user's document", 202, "xj_TurnSchOut", true, "u2", "F", "u1", false, false, true, "审核"},
        {"approved transfer-out ('t')", 202, "xj_TurnSchOut", true, "u1", "t", "u1", false, false, false,
         "审核"},
        {"CheckID NULL counts as not approved", 202, "xj_TurnSchOut", true, "u1", QVariant(), "u1", true,
         true, true, "审核"},
        {"empty list", 202, "xj_TurnSchOut", false, {}, {}, "u1", false, false, false, "审核"},
        {"no approve right", 202, "xj_TurnSchOut", true, "u3", "F", "u3", true, true, false, "审核"},
        {"pending drop-out", 208, "xj_DropOut", true, "u1", "F", "u1", true, true, true, "审核"},
        {"approved drop-out can be revoked", 208, "xj_DropOut", true, "u1", "T", "u1", false, false, true,
         "反审核"},
        {"approved suspension of another user", 209, "xj_Suspend", true, "u2", "T", "u1", false, false, true,
         "反审核"},
    };
    // Only the first key creates u1 and u3 through addUser; the other two keys add a rights row
    // for u1 with all five flags set to 1.
    for (const char* key : {"fmxj_TurnSchOut", "fmxj_DropOut", "fmxj_Suspend"}) {
        const bool first = QString::fromLatin1(key) == QLatin1String("fmxj_TurnSchOut");
        if (first) {
            addUser("u1", "张老师", key, Rights{});
            addUser("u3", "李老师", key, Rights{true, true, true, false, true});
        } else {
            conn().exec(
                QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, "
                               "CanDelete, CanBrowse, CanCheck) values ('u1', :k, 1, 1, 1, 1, 1)"),
                {{QStringLiteral("k"), QString::fromLatin1(key)}});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before each case so the list holds at most the case's own document.
        conn().exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(c.table)));
        if (c.document)
            addDocument(QString::fromLatin1(c.table),
                        {{"StudentNO", "S1"}, {"LoginUserID", c.creator}, {"CheckID", c.checkId}});
        QWidget* w = open(c.code, QString::fromLatin1(c.user));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(rows(w), c.document ? 1 : 0);
        EXPECT_EQ(enabled(w, "btnEdit"), c.edit);
        EXPECT_EQ(enabled(w, "btnDelete"), c.remove);
        EXPECT_EQ(enabled(w, "btnCheck"), c.check);
        EXPECT_EQ(text(w, "btnCheck"), QString::fromUtf8(c.caption));
        EXPECT_FALSE(child<QFrame>(w, "pnEditor")->isVisible());
        // Deleted so the next case's open creates and initialises a new window instead of bringing
        // this one forward with its old list.
        delete w;
    }
    // No case may show a prompt, including the case with an empty list.
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

TEST_P(StatusDocsTest, RequiredFieldsOfEachWindowAreAskedForAtSave) {
    for (const KindWindow& k : kWindows) {
        SCOPED_TRACE(k.code);
        QWidget* w = open(k.code);
        ASSERT_NE(w, nullptr);
        // New with nothing chosen, then save: the window must name the missing fields and write
        // nothing.
        click(w, "btnNew");
        EXPECT_TRUE(child<QFrame>(w, "pnEditor")->isVisible());
        prompts->clear();
        click(w, "btnSave");
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(k.required)});
        // Nothing is written, and cancel below leaves edit mode before the next window.
        EXPECT_TRUE(child<QFrame>(w, "pnEditor")->isVisible()); // the document stays in edit
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(k.table))), 0);
        click(w, "btnCancel");
    }
    // A class change with the student chosen but no new class is refused as well.
    QWidget* w = open(203);
    click(w, "btnNew");
    ASSERT_TRUE(choose(w, "edtXJDepartNO", "D01"));
    ASSERT_TRUE(choose(w, "edtXJClassNO", "C01"));
    ASSERT_TRUE(choose(w, "edtXJStudentNO_Lookup", "S1"));
    ASSERT_TRUE(choose(w, "edtXJDepartNONew", "D02"));
    prompts->clear();
    click(w, "btnSave");
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral(
                                    "系/学部代码、班级代码、学号和新系/学部代码、新班级代码不可为空！")});
    // With C09 chosen as the new class, the same save succeeds.
    ASSERT_TRUE(choose(w, "edtXJClassNO_L_New", "C09"));
    prompts->clear();
    click(w, "btnSave");
    // The saved row keeps the old class C01 next to the new pair D02/C09.
    EXPECT_EQ(count("select count(*) from xj_TurnClass where StudentNO='S1' and NewDepartNO='D02' and "
                    "NewClassNO='C09' and ClassNO='C01'"),
              1)
        << prompts->texts().join('|').toStdString();
}

TEST_P(StatusDocsTest, ANewDocumentTakesTheChosenStudentAndTheCreatorsStamps) {
    addUser("u1", "张老师", "fmxj_TurnSchOut", Rights{});
    // S4 is added to C01 already flagged as transferred out.
    addStudent("C01", "S4", "D01", "IsTurnSchoolOut"); // already gone: not offered
    QWidget* w = open(202, "u1");
    ASSERT_NE(w, nullptr);
    click(w, "btnNew");
    ASSERT_TRUE(choose(w, "edtXJDepartNO", "D01"));
    EXPECT_EQ(child<QLineEdit>(w, "edtXJDepartName")->text(), QStringLiteral("计算机系"));
    auto* classes = child<QComboBox>(w, "edtXJClassNO");
    QStringList classList;
    for (int i = 0; i < classes->count(); ++i)
        classList << classes->itemText(i);
    // The empty first item allows no class to be chosen; D01 offers only C01 and C02.
    EXPECT_EQ(classList, (QStringList{"", "C01", "C02"}));
    // the drop-down lists the names beside the codes
    EXPECT_EQ(listText(classes, 1), QStringLiteral("C01  软件一班"));
    ASSERT_TRUE(choose(w, "edtXJClassNO", "C01"));
    EXPECT_EQ(child<QLineEdit>(w, "edtXJClassName")->text(), QStringLiteral("软件一班"));
    auto* students = child<QComboBox>(w, "edtXJStudentNO_Lookup");
    // S4 is left out, so the list holds the empty line and S1 to S3.
    EXPECT_EQ(students->count(), 4); // the empty line, S1..S3
    EXPECT_EQ(listText(students, 2), QStringLiteral("S2  学生S2"));
    EXPECT_EQ(students->toolTip(), QStringLiteral("已[转学到外校]的学生不会显示！"));
    // choose returns false when the value is not in the drop-down.
    EXPECT_FALSE(choose(w, "edtXJStudentNO_Lookup", "S4"));
    ASSERT_TRUE(choose(w, "edtXJStudentNO_Lookup", "S2"));
    EXPECT_EQ(child<QLineEdit>(w, "edtXJStudentName")->text(), QStringLiteral("学生S2"));
    type(w, "edtNewSchoolName", QStringLiteral("第二中学"));
    type(w, "edtXJTheReason", QStringLiteral("随父母迁居"));
    click(w, "btnSave");
    // Only failure prompts are checked; other messages may appear.
    EXPECT_EQ(prompts->texts().filter(QStringLiteral("失败")), QStringList{})
        << prompts->texts().join('|').toStdString();
    ASSERT_EQ(count("select count(*) from xj_TurnSchOut"), 1);
    const auto value = [&](const char* col) {
        return scalar(QStringLiteral("select %1 from xj_TurnSchOut").arg(QString::fromLatin1(col)));
    };
    EXPECT_EQ(value("DepartNO").toString(), "D01");
    EXPECT_EQ(value("ClassNO").toString(), "C01");
    EXPECT_EQ(value("StudentNO").toString(), "S2");
    EXPECT_EQ(value("StudentName").toString(), QStringLiteral("学生S2"));
    // Sex and name are copied from the student record, not typed.
    EXPECT_EQ(value("Sex").toString(), QStringLiteral("男"));
    EXPECT_EQ(value("NewSchoolName").toString(), QStringLiteral("第二中学"));
    EXPECT_EQ(value("TheReason").toString(), QStringLiteral("随父母迁居"));
    // The stamps: OPMan is the user's name, LoginUserID the user's id, CheckID "F" for pending,
    // OPDate today, and HostName non-empty and at most 50 characters.
    EXPECT_EQ(value("OPMan").toString(), QStringLiteral("张老师"));
    EXPECT_EQ(value("LoginUserID").toString(), "u1");
    EXPECT_EQ(value("CheckID").toString(), "F");
    EXPECT_EQ(value("OPDate").toDate(), QDate::currentDate());
    EXPECT_FALSE(value("HostName").toString().isEmpty());
    EXPECT_LE(value("HostName").toString().size(), 50);
    EXPECT_TRUE(value("SystemDate").toDateTime().isValid());
    EXPECT_FALSE(child<QFrame>(w, "pnEditor")->isVisible());
    // After the save the panel closes, and the creator may edit the new document.
    EXPECT_TRUE(enabled(w, "btnEdit"));
}

TEST_P(StatusDocsTest, StudentListsLeaveOutStudentsTheKindCannotTake) {
    addStudent("C02", "S5", "D01", "IsSuspend");
    addStudent("C02", "S6", "D01", "IsDropOut");
    addStudent("C02", "S7", "D01", "IsBorrowSTDOut");
    QWidget* w = open(208);
    click(w, "btnNew");
    ASSERT_TRUE(choose(w, "edtXJDepartNO", "D01"));
    ASSERT_TRUE(choose(w, "edtXJClassNO", "C02"));
    auto* students = child<QComboBox>(w, "edtXJStudentNO_Lookup");
    // The list has only its empty line: the three new C02 students are each flagged and left out.
    EXPECT_EQ(students->count(), 1); // only the empty line: every student of C02 is excluded
    EXPECT_EQ(students->toolTip(),
              QStringLiteral("已[转学到外校]，[休学]，[开除/流失/退学/伤亡]，[外出借读]的学生不会显示！"));
    // Choosing a student of a drop-out also copies his native place.
    ASSERT_TRUE(choose(w, "edtXJClassNO", "C01"));
    ASSERT_TRUE(choose(w, "edtXJStudentNO_Lookup", "S3"));
    ASSERT_TRUE(choose(w, "edtOutTypeName", QStringLiteral("退学")));
    click(w, "btnSave");
    // JiGuan '广东' was not typed; it comes from S3's record when the student is chosen.
    EXPECT_EQ(count("select count(*) from xj_DropOut where StudentNO='S3' and JiGuan='广东' and "
                    "OutTypeName='退学'"),
              1)
        << prompts->texts().join('|').toStdString();
}

// A changed document keeps its place in the list: PostgreSQL writes a changed row anew at the end of
// its table, so a list read without its order would show it last.
TEST_P(StatusDocsTest, TheListStaysInEntryOrderAfterADocumentIsChanged) {
    // Entry order is S1, S2, S3.
    for (const char* student : {"S1", "S2", "S3"})
        addDocument(QStringLiteral("xj_Suspend"), {{"StudentNO", student}, {"LoginUserID", "admin"}});
    // Finds the StudentNO column by field name in the grid's DataSetModel and trims each value
    // before comparing.
    const auto studentsShown = [](QWidget* w) {
        QAbstractItemModel* m = grid(w)->model();
        EXPECT_TRUE(m->inherits("tavu::db::DataSetModel"));
        const int column =
            static_cast<const db::DataSetModel*>(m)->columnOfField(QStringLiteral("StudentNO"));
        QStringList shown;
        for (int r = 0; r < m->rowCount(); ++r)
            shown << m->index(r, column).data().toString().trimmed();
        return shown;
    };
    QWidget* w = open(209);
    ASSERT_EQ(studentsShown(w), (QStringList{"S1", "S2", "S3"}));
    // The first row, S1, is edited: the change that would move it to the end on PostgreSQL.
    selectRow(w, 0);
    click(w, "btnEdit");
    type(w, "edtXJTheReason", QStringLiteral("身体原因"));
    click(w, "btnSave");
    ASSERT_EQ(count("select count(*) from xj_Suspend where StudentNO='S1' and TheReason='身体原因'"), 1)
        << prompts->texts().join('|').toStdString();
    delete w;
    // Reopened after the delete above so the list is read from the database again.
    w = open(209);
    EXPECT_EQ(studentsShown(w), (QStringList{"S1", "S2", "S3"}));
    delete w;
}

TEST_P(StatusDocsTest, ATypedDepartmentOutsideTheListIsRefused) {
    QWidget* w = open(209);
    click(w, "btnNew");
    auto* departs = child<QComboBox>(w, "edtXJDepartNO");
    departs->setFocus();
    // Typed instead of chosen; Return makes the window check the code against its list.
    QTest::keyClicks(departs, QStringLiteral("D77"));
    QTest::keyClick(departs, Qt::Key_Return);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("指定的科系代码不存在！\n科系代码：D77")});
    // Only the empty line remains, since no class belongs to D77.
    EXPECT_EQ(child<QComboBox>(w, "edtXJClassNO")->count(), 1); // the classes of "D77": none
}

TEST_P(StatusDocsTest, ATypedNewStudentNumberFollowsTheStudentNumberRule) {
    struct Case {
        const char* what;
        QString number;
        bool saved;
    };
    // Refused: more than 15 characters, '/', '\\', ".." and a control character, each with a
    // single prompt starting "[学号]". Fifteen characters are saved.
    const Case cases[] = {
        {"sixteen characters", QStringLiteral("N234567890123456"), false},
        {"slash", QStringLiteral("N1/2"), false},
        {"backslash", QStringLiteral("N1\\2"), false},
        {"two dots", QStringLiteral("N1..2"), false},
        {"control character", QStringLiteral("N1") + QChar(0x07) + QStringLiteral("2"), false},
        {"fifteen characters", QStringLiteral("N23456789012345"), true},
    };
    // Only the transfer-in and borrow-in windows take a typed number; their student drop-down is
    // hidden.
    for (int code : {201, 204}) {
        const QString table = code == 201 ? QStringLiteral("xj_TurnSchIn") : QStringLiteral("xj_BorrIn");
        QWidget* w = open(code);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(child<QComboBox>(w, "edtXJStudentNO_Lookup")->isVisibleTo(w));
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(code).arg(QString::fromUtf8(c.what)).toStdString());
            prompts->clear();
            click(w, "btnNew");
            ASSERT_TRUE(choose(w, "edtXJDepartNO", "D01"));
            ASSERT_TRUE(choose(w, "edtXJClassNO", "C02"));
            type(w, "edtXJStudentNO", c.number);
            type(w, "edtXJStudentName", QStringLiteral("新同学"));
            ASSERT_TRUE(choose(w, "edtXJSex", QStringLiteral("女")));
            ASSERT_TRUE(choose(w, "edtNation", QStringLiteral("汉族")));
            click(w, "btnSave");
            // The number is bound as a parameter because cases contain a backslash and a control
            // character.
            const int stored = count(QStringLiteral("select count(*) from %1 where StudentNO=:s").arg(table),
                                     {{QStringLiteral("s"), c.number}});
            EXPECT_EQ(stored, c.saved ? 1 : 0);
            if (c.saved) {
                EXPECT_EQ(prompts->texts().filter(QStringLiteral("学号")), QStringList{});
            } else {
                ASSERT_EQ(prompts->texts().size(), 1);
                EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("[学号]")))
                    << prompts->lastText().toStdString();
                // Cancel after each refusal so the next case starts a new document.
                click(w, "btnCancel");
            }
        }
        // Only the fifteen-character case saves a row, so each table holds one row here, with the
        // chosen nation and sex.
        EXPECT_EQ(scalar(QStringLiteral("select Nation from %1").arg(table)).toString(),
                  QStringLiteral("汉族"));
        EXPECT_EQ(scalar(QStringLiteral("select Sex from %1").arg(table)).toString(), QStringLiteral("女"));
    }
}

TEST_P(StatusDocsTest, TheListAndDepartmentsFollowTheUsersDepartmentRights) {
    // u1 may see department D01 only.
    addUser("u1", "张老师", "fmXj_Suspend", Rights{}, {"D01"});
    addDocument("xj_Suspend", {{"StudentNO", "S1"}, {"LoginUserID", "u1"}});
    addDocument("xj_Suspend",
                {{"StudentNO", "S9"}, {"DepartNO", "D02"}, {"ClassNO", "C09"}, {"LoginUserID", "u1"}});
    QWidget* w = open(209, "u1");
    ASSERT_NE(w, nullptr);
    // The D02/C09 document is not listed.
    EXPECT_EQ(rows(w), 1);
    auto* departs = child<QComboBox>(w, "edtXJDepartNO");
    // D02 is not offered among the departments either.
    EXPECT_EQ(departs->findText("D02"), -1);
    ASSERT_NE(departs->findText("D01"), -1);
    EXPECT_EQ(listText(departs, departs->findText("D01")), QStringLiteral("D01  计算机系"));
}

TEST_P(StatusDocsTest, TheCreatorDeletesHisPendingDocumentAfterConfirming) {
    addDocument("xj_BorrOut", {{"StudentNO", "S1"}, {"LoginUserID", "admin"}});
    addDocument("xj_BorrOut", {{"StudentNO", "S2"}, {"LoginUserID", "admin"}});
    QWidget* w = open(205);
    ASSERT_EQ(rows(w), 2);
    // The confirmation is declined: the prompt is shown and nothing is deleted.
    prompts->answer(false);
    click(w, "btnDelete");
    EXPECT_EQ(count("select count(*) from xj_BorrOut"), 2);
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].text, QStringLiteral("数据删除后无法再恢复，确认删除吗？"));
    EXPECT_EQ(prompts->shown()[0].caption, QStringLiteral("删除"));
    prompts->answer(true);
    // Confirmed this time: one row goes from the table and from the list.
    click(w, "btnDelete");
    EXPECT_EQ(count("select count(*) from xj_BorrOut"), 1);
    EXPECT_EQ(rows(w), 1);
}

TEST_P(StatusDocsTest, TheCreatorEditsHisDocumentAndAnUnknownUserStampsNoName) {
    addUser("u1", "张老师", "fmXj_Suspend", Rights{});
    addDocument("xj_Suspend",
                {{"StudentNO", "S1"}, {"LoginUserID", "u1"}, {"OPMan", "张老师"}, {"TheReason", "病休"}});
    QWidget* w = open(209, "u1");
    ASSERT_EQ(rows(w), 1);
    click(w, "btnEdit");
    EXPECT_EQ(child<QLineEdit>(w, "edtXJTheReason")->text(), QStringLiteral("病休"));
    EXPECT_EQ(child<QComboBox>(w, "edtXJClassNO")->currentText(), QStringLiteral("C01"));
    // On edit the student itself can be changed.
    ASSERT_TRUE(choose(w, "edtXJStudentNO_Lookup", "S2"));
    type(w, "edtXJTheReason", QStringLiteral("长期病休"));
    click(w, "btnSave");
    EXPECT_EQ(scalar("select TheReason from xj_Suspend").toString(), QStringLiteral("长期病休"));
    EXPECT_EQ(scalar("select StudentNO from xj_Suspend").toString(), "S2");
    // OPMan keeps the creator's name after an edit.
    EXPECT_EQ(scalar("select OPMan from xj_Suspend").toString(), QStringLiteral("张老师"));
    delete w;

    // The administrator without a row in the users table: the name read at the entry is empty, not
    // the name of the user before him.
    conn().exec(QStringLiteral("delete from sy_Users where UserID='admin'"));
    conn().exec(QStringLiteral("delete from xj_Suspend"));
    w = open(209);
    ASSERT_NE(w, nullptr);
    click(w, "btnNew");
    ASSERT_TRUE(choose(w, "edtXJDepartNO", "D01"));
    ASSERT_TRUE(choose(w, "edtXJClassNO", "C01"));
    ASSERT_TRUE(choose(w, "edtXJStudentNO_Lookup", "S3"));
    click(w, "btnSave");
    ASSERT_EQ(count("select count(*) from xj_Suspend"), 1) << prompts->texts().join('|').toStdString();
    // OPMan is empty because admin has no row in sy_Users, while LoginUserID still records admin.
    EXPECT_EQ(scalar("select OPMan from xj_Suspend").toString(), QString());
    EXPECT_EQ(scalar("select LoginUserID from xj_Suspend").toString(), "admin");
}

INSTANTIATE_TEST_SUITE_P(Db, StatusDocsTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
