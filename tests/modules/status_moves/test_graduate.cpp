// Class graduation: the search (manual, automatic by the server's year, department rights), the
// graduation class by class and its undo, with a class code that holds a quote.

#include "tests/modules/status_moves/movesfixture.h"

#include "common/depttree.h"
#include "modules/status/graduate/graduate_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>

namespace tavu::test {

using vardosi::GraduateFilter;

class Graduation : public MovesTest {
protected:
    // Runs the search against the server's year, with the department rights of the given user. It
    // returns the refusal text first, if there is one, and then the class codes in the order the
    // search gives them, so each case compares both the message and the order.
    QStringList found(const GraduateFilter& f, const QString& user = QStringLiteral("admin")) {
        const vardosi::GraduateSearch s =
            vardosi::searchGraduateClasses(conn(), f, year(), DepartRightsSQL(false, user));
        QStringList out;
        // Putting the refusal in the same list lets a case expect a message instead of classes;
        // for example, "no mode" expects just {kGraduateNoMode}.
        if (!s.refusal.isEmpty()) out << s.refusal;
        for (const vardosi::GraduateClass& c : s.classes)
            out << c.classNo;
        return out;
    }
};

// The classes each filter finds; graduated classes never.
TEST_P(Graduation, SearchFindsTheClassesOfTheFilter) {
    // d1 may use the graduation window only for D01. Of the three classes due, the automatic
    // search then keeps only C01, and a D02 filter finds nothing.
    addUser(QStringLiteral("d1"), QStringLiteral("fmxj_Graduate"), {QStringLiteral("D01")});
    // Builds a Manual filter and lets each case tick its own criteria; with nothing ticked the
    // search returns an empty list, not a refusal.
    const auto manual = [](auto set) {
        GraduateFilter f;
        f.mode = GraduateFilter::Mode::Manual;
        set(f);
        return f;
    };
    GraduateFilter automatic;
    automatic.mode = GraduateFilter::Mode::Automatic;
    GraduateFilter none;
    none.mode = GraduateFilter::Mode::None;
    // The entry dates below are taken relative to the server's year, so the cases keep working in
    // any year.
    const int y = year();
    const struct {
        const char* name;
        GraduateFilter filter;
        QString user;
        QStringList classes;
    } cases[] = {
        // entry year + years of study: C01 Y and C'Q Y (due this year), C09 Y-2 (overdue), C02 Y+1
        // (not due yet)
        {"automatic",
         automatic,
         QStringLiteral("admin"),
         {QStringLiteral("C01"), QStringLiteral("C'Q"), QStringLiteral("C09")}},
        {"automatic, department rights", automatic, QStringLiteral("d1"), {QStringLiteral("C01")}},
        {"manual, nothing ticked", manual([](GraduateFilter&) {}), QStringLiteral("admin"), {}},
        {"no mode", none, QStringLiteral("admin"), {vardosi::kGraduateNoMode}},
        {"department",
         manual([](GraduateFilter& f) {
             f.byDepart = true;
             f.departNo = QStringLiteral("D02");
         }),
         QStringLiteral("admin"),
         {QStringLiteral("C'Q"), QStringLiteral("C09")}},
        {"department of another user",
         manual([](GraduateFilter& f) {
             f.byDepart = true;
             f.departNo = QStringLiteral("D02");
         }),
         QStringLiteral("d1"),
         {}},
        {"class with a quote",
         manual([](GraduateFilter& f) {
             f.byClass = true;
             f.classNo = QStringLiteral("C'Q");
         }),
         QStringLiteral("admin"),
         {QStringLiteral("C'Q")}},
        {"graduated class",
         manual([](GraduateFilter& f) {
             f.byClass = true;
             f.classNo = QStringLiteral("C08");
         }),
         QStringLiteral("admin"),
         {}},
        {"entry dates, both ends included",
         manual([y](GraduateFilter& f) {
             // The window runs from y-4-09-01 to y-3-09-01 and both ends count, so C01 and C'Q are
             // found; C09, which entered on y-5-09-01, falls outside it.
             f.byInDate = true;
             f.inFrom = QDate(y - 4, 9, 1);
             f.inTo = QDate(y - 3, 9, 1);
         }),
         QStringLiteral("admin"),
         {QStringLiteral("C01"), QStringLiteral("C'Q")}},
        {"entry dates and department",
         manual([y](GraduateFilter& f) {
             // Criteria combine: the same date window narrowed to D01 leaves only C01.
             f.byInDate = true;
             f.inFrom = QDate(y - 4, 9, 1);
             f.inTo = QDate(y - 3, 9, 1);
             f.byDepart = true;
             f.departNo = QStringLiteral("D01");
         }),
         QStringLiteral("admin"),
         {QStringLiteral("C01")}},
    };
    // Each case is traced by name, so a failing comparison names its case; QStringList equality
    // also checks the order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(c.filter, c.user), c.classes);
    }
}

// Graduating writes one row per class from its own values and marks the class; a failure on the
// second class undoes the first.
TEST_P(Graduation, GraduationIsOneTransactionClassByClass) {
    // The same day becomes GraduateDate, OPDate and OutDate, as the checks below show.
    const QDate day(year(), 7, 1);
    // The database now refuses the update that marks C09 as graduated. C09 is the second class
    // listed, so the rows already written for C'Q must be undone.
    refuseRows(QStringLiteral("bs_Class"), QStringLiteral("%1IsGraduated = 1 and %1ClassNO = 'C09'"));
    const QString error = vardosi::graduateClasses(conn(), {QStringLiteral("C'Q"), QStringLiteral("C09")},
                                                   day, QStringLiteral("赵经办"));
    EXPECT_TRUE(error.startsWith(QStringLiteral("更新[班级基本信息]时出错！原因：\n")))
        << error.toStdString();
    // After the failure there are no graduation rows, and only C08, already graduated in the
    // fixture, keeps its mark.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_Graduate")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Class where IsGraduated=1")), 1); // C08 only
    // The refusal is lifted so that the same call can succeed.
    dropRefusals();

    ASSERT_EQ(vardosi::graduateClasses(conn(), {QStringLiteral("C'Q"), QStringLiteral("C09")}, day,
                                       QStringLiteral("赵经办")),
              QString());
    // The C'Q row takes its department, name, master and head count from the class: 12 students,
    // 12 graduated, both flags 'T', and the operator in OPMan and CheckMan. Binding the code keeps
    // its quote out of the SQL text.
    EXPECT_EQ(
        text(QStringLiteral("select DepartNO || '|' || ClassName || '|' || MasterName || '|' || "
                            "ManNum || '|' || GraduateManNum || '|' || OPID || '|' || CheckID || '|' || "
                            "OPMan || '|' || CheckMan from xj_Graduate where ClassNO=:c"),
             {{QStringLiteral("c"), QStringLiteral("C'Q")}}),
        QStringLiteral("D02|机电一班|王老师|12|12|T|T|赵经办|赵经办"));
    // C09 copies its 40 students and its entry date of y-5-09-01.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_Graduate where ClassNO='C09' and ManNum=40 and "
                                   "GraduateManNum=40 and GraduateDate=:d and OPDate=:d and InDate=:i"),
                    {{QStringLiteral("d"), day}, {QStringLiteral("i"), QDate(year() - 5, 9, 1)}}),
              1);
    // Inside a SQL literal the quote is doubled, so 'C''Q' matches C'Q.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Class where IsGraduated=1 and OutDate=:d and "
                                   "ClassNO in ('C''Q', 'C09')"),
                    {{QStringLiteral("d"), day}}),
              2);
    // An empty class list is refused with kGraduateNoneTicked.
    EXPECT_EQ(vardosi::graduateClasses(conn(), {}, day, QString()), vardosi::kGraduateNoneTicked);
}

// Through the entry: new, search by department, save; the undo asks and takes the mark back, and the
// class is found again.
TEST_P(Graduation, WindowGraduatesAndUndoes) {
    // Window code 211; if it fails to open, the prompts shown are printed.
    QWidget* w = open(211);
    ASSERT_NE(w, nullptr) << prompts->texts().join('\n').toStdString();
    auto* list = child<QTableView>(w, "DBGridEhMain");
    auto* classes = child<QTableWidget>(w, "tvClasses");
    // Before any search there is nothing graduated in the list, so undo starts disabled.
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_FALSE(child<QWidget>(w, "btnDelete")->isEnabled());
    click(w, "btnNew");
    // Ticking the department criterion is what enables its picker.
    child<QCheckBox>(w, "cbDepartNO")->click();
    ASSERT_TRUE(child<QComboBox>(w, "edtDepartNO")->isEnabled());
    ASSERT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D02")));
    click(w, "btnSeekClass");
    // In D02 the search finds C'Q and C09.
    ASSERT_EQ(classes->rowCount(), 2);
    EXPECT_EQ(child<QLabel>(w, "lbCount")->text(), QStringLiteral("找到记录数:2"));
    // Inverting leaves no class ticked, so the save below is refused with kGraduateNoneTicked.
    click(w, "btnSelectInvert");
    // Cleared so that lastText comes from the save.
    prompts->clear();
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), vardosi::kGraduateNoneTicked);
    click(w, "btnSelectAll");
    child<QDateTimeEdit>(w, "edtGraduateDate")->setDate(QDate(year(), 7, 1));
    child<QLineEdit>(w, "edtOPMan")->setText(QStringLiteral("赵经办"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), vardosi::kGraduateDone);
    EXPECT_EQ(prompts->shown().back().caption, vardosi::kGraduateCaption);
    // The list now shows the two new graduation rows.
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_Graduate where OPMan='赵经办'")), 2);
    EXPECT_EQ(classes->rowCount(), 0); // the search again finds nothing left in D02

    // undo C'Q: the row goes and the class comes back in the search
    int row = -1;
    // Every cell is scanned because the column that holds the class code is not fixed here; if
    // more than one row matches, the last one wins.
    for (int r = 0; r < list->model()->rowCount(); ++r)
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (list->model()->index(r, c).data().toString() == QStringLiteral("C'Q")) row = r;
    ASSERT_GE(row, 0);
    list->setCurrentIndex(list->model()->index(row, 0));
    // Answers yes to the undo question, so the undo goes ahead.
    prompts->answer(true);
    click(w, "btnDelete");
    EXPECT_TRUE(prompts->anyContains(vardosi::graduateUndoQuestion()));
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_Graduate")), 1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from bs_Class where ClassNO=:c and IsGraduated=0 and OutDate "
                             "is null"),
              {{QStringLiteral("c"), QStringLiteral("C'Q")}}),
        1);
    // A direct search confirms the undo: D02 again has one class to graduate, C'Q, while C09 stays
    // graduated.
    GraduateFilter f;
    f.mode = GraduateFilter::Mode::Manual;
    f.byDepart = true;
    f.departNo = QStringLiteral("D02");
    EXPECT_EQ(vardosi::searchGraduateClasses(conn(), f, year(), DepartRightsSQL(true)).classes.size(), 1);
}

// The automatic filter of the window compares with the server's year: the classes ending this year
// or earlier are found, the one ending next year is not.
TEST_P(Graduation, WindowAutomaticFilterUsesTheServerYear) {
    QWidget* w = open(211);
    ASSERT_NE(w, nullptr);
    click(w, "btnNew");
    // The automatic mode ignores the department, so its picker is disabled.
    child<QRadioButton>(w, "rbAuto")->click();
    EXPECT_FALSE(child<QComboBox>(w, "edtDepartNO")->isEnabled());
    click(w, "btnSeekClass");
    auto* classes = child<QTableWidget>(w, "tvClasses");
    QStringList codes;
    // Column 2 of the table holds the class code; the expected order matches the automatic case of
    // the search test.
    for (int r = 0; r < classes->rowCount(); ++r)
        codes << classes->item(r, 2)->text();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("C01"), QStringLiteral("C'Q"), QStringLiteral("C09")}));
}

// Every test of the fixture runs on each database kind.
INSTANTIATE_TEST_SUITE_P(Db, Graduation, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test

namespace tavu::test {

// An undo the database refuses keeps the graduation row and the class's mark, and says why.
TEST_P(Graduation, UndoFailureKeepsRowAndMark) {
    // C09 is graduated directly first, so the window lists exactly one row that can be undone.
    ASSERT_EQ(
        vardosi::graduateClasses(conn(), {QStringLiteral("C09")}, QDate(year(), 7, 1), QStringLiteral("赵")),
        QString());
    // The database refuses the update that sets C09 back to not graduated, so the undo must fail.
    refuseRows(QStringLiteral("bs_Class"), QStringLiteral("%1IsGraduated = 0 and %1ClassNO = 'C09'"));
    QWidget* w = open(211);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(child<QTableView>(w, "DBGridEhMain")->model()->rowCount(), 1);
    prompts->answer(true);
    click(w, "btnDelete");
    EXPECT_TRUE(prompts->lastText().startsWith(vardosi::kGraduateUndoFailure))
        << prompts->lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_Graduate")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Class where ClassNO='C09' and IsGraduated=1")),
              1);
    // A failed undo must not leave the transaction open.
    EXPECT_FALSE(conn().inTransaction());
}

// Each window of this group opens from its code once; a second call brings the same window back.
TEST_P(Graduation, EntryOpensEachWindowOnce) {
    // The window code, object name and caption expected for each window opened from this group.
    const struct {
        int code;
        const char* name;
        const char* caption;
    } windows[] = {{200, "fmxj_Award_Punish", "学生奖励/处分"},
                   {210, "fmxj_Resume", "休学学生复学"},
                   {211, "fmXj_Graduate", "班级毕业"},
                   {2081, "fmxj_DropOutBack", "退学/开除/流失  复学"}};
    for (const auto& win : windows) {
        SCOPED_TRACE(win.code);
        QWidget* w = open(win.code);
        ASSERT_NE(w, nullptr) << prompts->texts().join('\n').toStdString();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(win.name));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(win.caption));
        // A second open with the same code returns the same window pointer.
        EXPECT_EQ(open(win.code), w);
    }
    // None of the opens may show a prompt.
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('\n').toStdString();
}

} // namespace tavu::test
