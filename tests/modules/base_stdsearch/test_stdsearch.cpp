// The student search of the students window ("查找"), opened through the module entry, on SQLite and
// PostgreSQL: a table of criteria, the refusals, the department rights and the hand-over to the list.

#include "tests/modules/base_student/studentfixture.h"

#include "common/depttree.h"
#include "modules/base/stdsearch/stdsearch_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

namespace tavu::test {

namespace {

// Builds a local date and time; the hour and minute default to midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

class StudentSearchTest : public StudentWindowTest {
protected:
    // Adds C205 in class C2 and gives each student the values that tell them apart. Birthdays sit
    // on range edges: C102 at 08:30 on the last day of March, C205 at 23:59 on the last day of
    // 2004, and D101 on 1 April. C103's address holds a literal underscore and D101's a literal
    // percent sign, so wildcard escaping can be observed.
    void SetUp() override {
        StudentWindowTest::SetUp();
        // Each student differs where a criterion tells them apart.
        const auto set = [&](const char* no, const QVariantMap& v) {
            QStringList assigns;
            for (auto it = v.constBegin(); it != v.constEnd(); ++it)
                assigns << it.key() + QStringLiteral("=:") + it.key();
            QVariantMap p = v;
            p.insert(QStringLiteral("No"), QString::fromLatin1(no));
            conn().exec(QStringLiteral("update bs_Student set ") + assigns.join(QLatin1Char(',')) +
                            QStringLiteral(" where StudentNO=:No"),
                        p);
        };
        // The name with an apostrophe is bound, so the quote needs no escaping here.
        conn().exec(
            QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, "
                           "Sex) values ('C205', '001', 'C2', 5, :N, '女')"),
            {{QStringLiteral("N"), QStringLiteral("欧'阳")}});
        set("C101", {{QStringLiteral("BirthDay"), at(2005, 3, 1)},
                     {QStringLiteral("LodgeCode"), QStringLiteral("1")},
                     {QStringLiteral("JiGuan"), QStringLiteral("浙江杭州")},
                     {QStringLiteral("Nation"), QStringLiteral("汉族")}});
        // Born on the last day of the range, in the morning.
        set("C102", {{QStringLiteral("BirthDay"), at(2005, 3, 31, 8, 30)},
                     {QStringLiteral("LodgeCode"), QStringLiteral("0")},
                     {QStringLiteral("JiGuan"), QStringLiteral("江苏南京")},
                     {QStringLiteral("Nation"), QStringLiteral("回族")}});
        set("C103", {{QStringLiteral("BirthDay"), at(2005, 2, 28)},
                     {QStringLiteral("LodgeCode"), QStringLiteral("1")},
                     {QStringLiteral("Address"), QStringLiteral("工业路_5号")}});
        set("C104", {{QStringLiteral("LodgeCode"), QString(QLatin1String(""))}});
        set("D101", {{QStringLiteral("BirthDay"), at(2005, 4, 1)},
                     {QStringLiteral("JiGuan"), QStringLiteral("浙江宁波")},
                     {QStringLiteral("Address"), QStringLiteral("工业路15号 100%")}});
        set("C205", {{QStringLiteral("BirthDay"), at(2004, 12, 31, 23, 59)},
                     {QStringLiteral("LodgeCode"), QStringLiteral("0")}});
    }

    // Opens the search window from the students window's "查找".
    QDialog* openSeek() {
        // Returns null if clicking btnSeek produced no child dialog with that object name.
        click("btnSeek");
        return m_window->findChild<QDialog*>(QStringLiteral("fmbs_SeekStudent"));
    }
    // Posted deferred deletes are flushed, so a dialog removed with deleteLater is really gone
    // before the next openSeek looks for it.
    void closeSeek(QDialog* seek) {
        seek->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T> static T* in(QDialog* d, const char* name) {
        T* w = d->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void tick(QDialog* d, const char* box) { in<QCheckBox>(d, box)->setChecked(true); }
    // Ticks the criterion's box first, since typed text alone does not turn the criterion on.
    static void typeIn(QDialog* d, const char* box, const char* edit, const QString& text) {
        tick(d, box);
        in<QLineEdit>(d, edit)->setText(text);
    }
};

// Every case uses a new search window on the same students window. Each expected list is in
// department, class, then number order, so C205 in class C2 follows C104 and D101 in department
// 002 comes last. The count field must match the length of the list.
TEST_P(StudentSearchTest, CriteriaFindTheirStudents) {
    using Set = std::function<void(QDialog*)>;
    struct Case {
        const char* name;
        Set set;
        QStringList found;
    };
    // Splits a space-separated list, skipping empty parts.
    const auto ids = [](const char* list) {
        return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // The date cases show the upper day counts in full: C102, born at 08:30 on 31 March, is found,
    // while C205 and D101 fall just outside. Escaping is visible in the address cases: "路_5" finds
    // C103 but not D101's "路15", "0%" finds D101's "100%", and "\\%" finds nothing because no
    // address holds a backslash.
    const Case cases[] = {
        // Every student of the school, whatever the list's hide settings.
        {"nothing ticked", [](QDialog*) {}, ids("C101 C102 C103 C104 C205 D101")},
        {"part of a name",
         [](QDialog* d) { typeIn(d, "chkStudentName", "edtStudentName", QStringLiteral("三")); },
         ids("C101")},
        {"a quote in the name",
         [](QDialog* d) { typeIn(d, "chkStudentName", "edtStudentName", QStringLiteral("'")); }, ids("C205")},
        // Typed "%", "_" and "\\" are plain characters, never wildcards.
        {"a percent sign in the name",
         [](QDialog* d) { typeIn(d, "chkStudentName", "edtStudentName", QStringLiteral("%")); },
         {}},
        {"an underscore in the name",
         [](QDialog* d) { typeIn(d, "chkStudentName", "edtStudentName", QStringLiteral("_")); },
         {}},
        {"an underscore in the address",
         [](QDialog* d) { typeIn(d, "chkAddress", "edtAddress", QStringLiteral("路_5")); }, ids("C103")},
        {"a percent sign in the address",
         [](QDialog* d) { typeIn(d, "chkAddress", "edtAddress", QStringLiteral("0%")); }, ids("D101")},
        {"a backslash before a wildcard",
         [](QDialog* d) { typeIn(d, "chkAddress", "edtAddress", QStringLiteral("\\%")); },
         {}},
        {"whole name with a quote",
         [](QDialog* d) {
             typeIn(d, "chkStudentName", "edtStudentName", QStringLiteral("欧'阳"));
             tick(d, "chkNameExact");
         },
         ids("C205")},
        {"exact name needs the whole name",
         [](QDialog* d) {
             typeIn(d, "chkStudentName", "edtStudentName", QStringLiteral("张"));
             tick(d, "chkNameExact");
         },
         {}},
        {"birth dates, both days included",
         [](QDialog* d) {
             tick(d, "chkBirthday");
             in<QDateTimeEdit>(d, "edtBirthFrom")->setDate(QDate(2005, 3, 1));
             in<QDateTimeEdit>(d, "edtBirthTo")->setDate(QDate(2005, 3, 31));
         },
         ids("C101 C102")},
        {"birth dates, one day",
         [](QDialog* d) {
             tick(d, "chkBirthday");
             in<QDateTimeEdit>(d, "edtBirthFrom")->setDate(QDate(2005, 4, 1));
             in<QDateTimeEdit>(d, "edtBirthTo")->setDate(QDate(2005, 4, 1));
         },
         ids("D101")},
        {"sex",
         [](QDialog* d) {
             tick(d, "chkSex");
             in<QRadioButton>(d, "rbFemale")->setChecked(true);
         },
         ids("C102 C104 C205")},
        {"class code in other letter case",
         [](QDialog* d) { typeIn(d, "chkClassNO", "edtClassNO", QStringLiteral(" c1 ")); },
         ids("C101 C102 C103 C104")},
        {"student number",
         [](QDialog* d) { typeIn(d, "chkStudentNO", "edtStudentNO", QStringLiteral("D101")); }, ids("D101")},
        {"department",
         [](QDialog* d) {
             tick(d, "chkDepartNO");
             auto* cb = in<QComboBox>(d, "cbDepartNO");
             cb->setCurrentIndex(cb->findData(QStringLiteral("002")));
         },
         ids("D101")},
        {"nationality",
         [](QDialog* d) {
             tick(d, "chkNationNO");
             in<QComboBox>(d, "cbNation")->setCurrentText(QStringLiteral("回族"));
         },
         ids("C102")},
        {"lodging empty or null",
         [](QDialog* d) {
             tick(d, "chkLodge");
             in<QComboBox>(d, "cbLodge")->setCurrentText(QStringLiteral("[空]"));
         },
         ids("C104 D101")},
        {"boarders",
         [](QDialog* d) {
             tick(d, "chkLodge");
             in<QComboBox>(d, "cbLodge")->setCurrentText(QStringLiteral("住宿"));
         },
         ids("C101 C103")},
        {"place of origin and sex together",
         [](QDialog* d) {
             typeIn(d, "chkJiguan", "edtJiguan", QStringLiteral("浙江"));
             tick(d, "chkSex");
             in<QRadioButton>(d, "rbMale")->setChecked(true);
         },
         ids("C101 D101")},
    };
    // Opened once; each search replaces the list, so the cases need no reopen between them.
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog* seek = openSeek();
        ASSERT_NE(seek, nullptr);
        c.set(seek);
        prompts->clear();
        in<QPushButton>(seek, "btnSeek")->click();
        // A search that succeeds must show no prompt. The texts are joined with "|" only for the
        // failure message.
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(columnTexts(QStringLiteral("学号")), c.found);
        EXPECT_EQ(in<QLineEdit>(seek, "edtSumRec")->text(), QString::number(c.found.size()));
        closeSeek(seek);
    }
}

// The search window is modeless and stays on top, and a second "查找" returns the same window. A
// search resets the class tree to its root and clears the class fields. A refused search leaves
// the list as it was. After closing, the dialog must no longer exist.
TEST_P(StudentSearchTest, ResultReplacesTheListAndEnterSearchesAgain) {
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    QDialog* seek = openSeek();
    ASSERT_NE(seek, nullptr);
    EXPECT_EQ(seek->windowTitle(), QStringLiteral("学生基本信息查询"));
    EXPECT_TRUE(seek->isVisible());
    EXPECT_FALSE(seek->isModal());
    EXPECT_TRUE(seek->windowFlags() & Qt::WindowStaysOnTopHint);
    // A second "查找" brings the open window forward.
    EXPECT_EQ(openSeek(), seek);

    typeIn(seek, "chkStudentName", "edtStudentName", QStringLiteral("七"));
    // Return in the name field searches without a click on btnSeek.
    QTest::keyClick(in<QLineEdit>(seek, "edtStudentName"), Qt::Key_Return);
    EXPECT_EQ(columnTexts(QStringLiteral("学号")), QStringList{QStringLiteral("D101")});
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("所有班级"));
    EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(0));
    EXPECT_TRUE(child<QLineEdit>("edtClassNO")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("edtClassName")->text().isEmpty());
    EXPECT_EQ(child<QLabel>("pnSumRec")->text(), QStringLiteral("记录数:1"));
    EXPECT_EQ(in<QLineEdit>(seek, "edtSumRec")->text(), QStringLiteral("1"));

    // Sex ticked without a choice: the message, and the list stays as it is.
    tick(seek, "chkSex");
    prompts->clear();
    in<QPushButton>(seek, "btnSeek")->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("您选择了性别筛选，但没有选择性别!"));
    EXPECT_EQ(columnTexts(QStringLiteral("学号")), QStringList{QStringLiteral("D101")});

    // Changes waiting in the list are not thrown away by a search.
    in<QCheckBox>(seek, "chkSex")->setChecked(false);
    browseGrid()->setCurrentIndex(browseGrid()->model()->index(0, 0));
    click("btnEdit");
    type(QStringLiteral("姓名"), QStringLiteral("钱七七"));
    prompts->clear();
    in<QPushButton>(seek, "btnSeek")->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("学生信息中有尚未保存的修改，请先保存或取消后再查找！"));
    // The edit is cancelled so the list holds no unsaved change when the window is closed.
    click("btnCancel");
    closeSeek(seek);
    EXPECT_EQ(m_window->findChild<QDialog*>(QStringLiteral("fmbs_SeekStudent")), nullptr);
}

// A NUL pasted into a criterion (both databases end a text there, so a part search for it would find
// every student) is refused with a message naming the criterion; the list stays as it was.
TEST_P(StudentSearchTest, APastedControlCharacterIsRefused) {
    // Each case pastes text with a control character into one criterion: NUL for the name and
    // address, and ESC (0x1B) for the number. The refusal must be the text controlCharRefusal
    // builds from that criterion's caption, and the list must stay as it was.
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    const QStringList before = columnTexts(QStringLiteral("学号"));
    ASSERT_FALSE(before.isEmpty());
    const struct {
        const char* box;
        const char* edit;
        QString pasted;
        QString caption;
    } cases[] = {
        {"chkStudentName", "edtStudentName", QString(QChar(0)), QStringLiteral("姓名")},
        {"chkAddress", "edtAddress", QStringLiteral("工业") + QChar(0) + QStringLiteral("路"),
         QStringLiteral("家庭住址")},
        {"chkStudentNO", "edtStudentNO", QStringLiteral("C1") + QChar(0x1B), QStringLiteral("学号")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        QDialog* seek = openSeek();
        ASSERT_NE(seek, nullptr);
        tick(seek, c.box);
        QLineEdit* edit = in<QLineEdit>(seek, c.edit);
        // Activating the window and focusing the field lets the Ctrl+V key click reach the edit;
        // the ASSERT confirms the focus.
        QApplication::setActiveWindow(seek);
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        // Confirms the control character really arrived in the field through the paste.
        ASSERT_EQ(edit->text(), c.pasted);
        prompts->clear();
        in<QPushButton>(seek, "btnSeek")->click();
        EXPECT_EQ(prompts->lastText(), prandel::controlCharRefusal(c.caption));
        EXPECT_EQ(columnTexts(QStringLiteral("学号")), before);
        closeSeek(seek);
    }
}

// For a user limited to 002, the department combo holds only 002. An empty search finds only D101,
// and a number search for C101, which is in 001, finds nothing and shows a count of 0.
TEST_P(StudentSearchTest, LimitedUserFindsOnlyOwnDepartments) {
    addLimitedUser(QStringLiteral("clerk"), {QStringLiteral("002")});
    ASSERT_NE(open(QStringLiteral("clerk")), nullptr);
    QDialog* seek = openSeek();
    ASSERT_NE(seek, nullptr);
    auto* departs = in<QComboBox>(seek, "cbDepartNO");
    ASSERT_EQ(departs->count(), 1);
    EXPECT_EQ(departs->itemData(0).toString(), QStringLiteral("002"));

    // No criterion is ticked, so only the department rights narrow the result.
    in<QPushButton>(seek, "btnSeek")->click();
    EXPECT_EQ(columnTexts(QStringLiteral("学号")), QStringList{QStringLiteral("D101")});
    // A student of another department is not found by number either.
    typeIn(seek, "chkStudentNO", "edtStudentNO", QStringLiteral("C101"));
    in<QPushButton>(seek, "btnSeek")->click();
    EXPECT_TRUE(columnTexts(QStringLiteral("学号")).isEmpty());
    EXPECT_EQ(in<QLineEdit>(seek, "edtSumRec")->text(), QStringLiteral("0"));
    closeSeek(seek);
}

INSTANTIATE_TEST_SUITE_P(Db, StudentSearchTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// The bureau's build searches its own table and class column and has no lodging criterion.
TEST(StudentSearchQuery, BureauEditionUsesItsOwnTableAndClassColumn) {
    // Calls the query builder directly, without a window or database, and inspects the SQL text
    // and bound parameters. lodgeOn is set, yet the bureau names must leave LodgeCode out of the
    // SQL.
    prandel::StudentSearchCriteria c;
    c.classNo = {true, QStringLiteral("C1"), false};
    c.lodgeOn = true;
    const DeptRightsFilter everyDepartment = DepartRightsSQL(true, QStringLiteral("clerk"));
    const prandel::StudentSearchQuery q =
        prandel::studentSearchQuery(prandel::bureauStudentNames(), c, everyDepartment);
    EXPECT_TRUE(q.sql.startsWith(QStringLiteral("Select * from bs_EduStudent where 1=1 ")))
        << q.sql.toStdString();
    EXPECT_TRUE(q.sql.contains(QStringLiteral(" and ClassNO_L=:"))) << q.sql.toStdString();
    EXPECT_FALSE(q.sql.contains(QStringLiteral("LodgeCode")));
    EXPECT_TRUE(q.sql.endsWith(QStringLiteral(" order by DepartNO,ClassNO_L,StudentNO")));
    // Typed text only ever travels as a bound value.
    c.name = {true, QStringLiteral("x' or '1'='1"), false};
    const prandel::StudentSearchQuery q2 =
        prandel::studentSearchQuery(prandel::schoolStudentNames(), c, everyDepartment);
    EXPECT_FALSE(q2.sql.contains(QStringLiteral("'1'")));
    EXPECT_TRUE(q2.params.values().contains(QVariant(QStringLiteral("%x' or '1'='1%"))));
    // Wildcards typed into a part search are escaped in the bound pattern.
    c.name = {true, QStringLiteral("a%b_c\\d"), false};
    const prandel::StudentSearchQuery q3 =
        prandel::studentSearchQuery(prandel::schoolStudentNames(), c, everyDepartment);
    EXPECT_TRUE(q3.sql.contains(QStringLiteral(" like :SeekStudentName escape '\\'")))
        << q3.sql.toStdString();
    EXPECT_TRUE(q3.params.values().contains(QVariant(QStringLiteral("%a\\%b\\_c\\\\d%"))));
}

} // namespace tavu::test
