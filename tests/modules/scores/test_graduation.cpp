// Graduation scores: the rebuild, the three student lists and one student's rows through the window
// of code 407, a failing rebuild step, the printed transcripts (page model and PDF text, photos) and
// the spreadsheet pages read back.

#include "common/grid/gridexport.h"
#include "common/report/reportoutput.h"
#include "modules/scores/graduation.h"
#include "platform/spreadsheet/firstsheet.h"
#include "tests/modules/scores/oveltifixture.h"
#include "tests/support/sheetfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace tavu::test {

// Catches what the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds the last URL handed to open(); it stays empty when nothing was opened.
    QUrl url;
public Q_SLOTS:
    // Registered by its name "open" through QDesktopServices::setUrlHandler, which calls a slot
    // taking a const QUrl&.
    void open(const QUrl& u) { url = u; }
};

namespace {

namespace grad = ovelti::grad;

// One course column of a sheet. The pass mark and type are QVariants so that null can be stored
// for them.
struct Course {
    QString courseNo;
    QVariant passMark;
    QVariant type;
};

class GraduationTest : public OveltiTest {
protected:
    void SetUp() override {
        OveltiTest::SetUp();
        // The base SetUp returns early on a failed ASSERT; stopping here avoids inserting rows
        // without a loaded module.
        if (HasFatalFailure()) return;
        // Sheet A (2024/1): K01 pass 60 type A, K02 pass 0 type B, K03 no pass mark, no type.
        sheet(QStringLiteral("A"), 2024, 1, QStringLiteral("E1"),
              {{QStringLiteral("K01"), 60, QStringLiteral("A")},
               {QStringLiteral("K02"), 0, QStringLiteral("B")},
               {QStringLiteral("K03"), QVariant(), QVariant()}},
              {{QStringLiteral("S1"), {55, 80, 75}},
               {QStringLiteral("S2"), {-901, 90, 90}},
               {QStringLiteral("S3"), {70, QVariant(), 61}}});
        // Sheet B (2024/2): K04.
        sheet(QStringLiteral("B"), 2024, 2, QStringLiteral("E1"),
              {{QStringLiteral("K04"), 60, QStringLiteral("C")}},
              {{QStringLiteral("S1"), {88}}, {QStringLiteral("S2"), {88}}, {QStringLiteral("S3"), {88}}});
        // Outside the span, and of another exam type.
        sheet(QStringLiteral("OLD"), 2023, 2, QStringLiteral("E1"), {{QStringLiteral("K05"), 60, QVariant()}},
              {{QStringLiteral("S1"), {40}}});
        // The KSNO E2 is also the exam type. The sheet lies inside the 2024 span, so only its exam
        // type keeps it out of an E1 rebuild.
        sheet(QStringLiteral("E2"), 2024, 1, QStringLiteral("E2"), {{QStringLiteral("K05"), 60, QVariant()}},
              {{QStringLiteral("S1"), {40}}});
        // S1 failed K01 with 55 and has a make-up of 62. S3 passed K01 with 70 and has a make-up
        // row of 0, which the rebuild does not copy.
        makeUp(QStringLiteral("A"), QStringLiteral("K01"), QStringLiteral("S1"), 62);
        makeUp(QStringLiteral("A"), QStringLiteral("K01"), QStringLiteral("S3"), 0);
    }

    // A sheet of class C01: its ks_CJMain row, notes and student rows (scores in course order).
    void sheet(const QString& ksno, int year, int term, const QString& exam, const QVector<Course>& courses,
               const QVector<QPair<QString, QVariantList>>& scores) {
        // cols and vals grow as ", Score1, Score2" and ", :c0, :c1", so the N-th ScoreN column of
        // ks_CJMain holds the N-th course number. With no courses, only ExamName is inserted.
        QString cols, vals;
        QVariantMap p{{QStringLiteral("k"), ksno},
                      {QStringLiteral("y"), year},
                      {QStringLiteral("t"), term},
                      {QStringLiteral("e"), exam}};
        for (int i = 0; i < courses.size(); ++i) {
            cols += QStringLiteral(", Score%1").arg(i + 1);
            vals += QStringLiteral(", :c%1").arg(i);
            p.insert(QStringLiteral("c%1").arg(i), courses[i].courseNo);
        }
        // Both lists are substituted in one arg call, which fills %1 and %2 together.
        conn().exec(
            QStringLiteral("insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                           "ExamName%1) values (:k, 'C01', 'D01', :y, :t, :e, '考试'%2)")
                .arg(cols, vals),
            p);
        // One ks_CJNote row is added per course with its pass mark and type; a null pass mark or
        // type is bound as null.
        for (const Course& c : courses)
            conn().exec(QStringLiteral(
                            "insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                            "CourseNO, PassedScore, CourseTypeID) values (:k, 'C01', 'D01', :y, :t, :e, "
                            ":c, :p, :ty)"),
                        {{QStringLiteral("k"), ksno},
                         {QStringLiteral("y"), year},
                         {QStringLiteral("t"), term},
                         {QStringLiteral("e"), exam},
                         {QStringLiteral("c"), c.courseNo},
                         {QStringLiteral("p"), c.passMark},
                         {QStringLiteral("ty"), c.type}});
        // Each student's values fill Score1, Score2 and so on in course order. A shorter list
        // leaves the later columns unset, and a null QVariant binds null, as for S3's K02.
        for (const auto& [student, values] : scores) {
            QString sc, sv;
            QVariantMap q{{QStringLiteral("k"), ksno}, {QStringLiteral("s"), student}};
            for (int i = 0; i < values.size(); ++i) {
                sc += QStringLiteral(", Score%1").arg(i + 1);
                sv += QStringLiteral(", :v%1").arg(i);
                q.insert(QStringLiteral("v%1").arg(i), values[i]);
            }
            conn().exec(
                QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, StudentNO%1) values "
                               "(:k, 'D01', 'C01', :s%2)")
                    .arg(sc, sv),
                q);
        }
    }
    void makeUp(const QString& ksno, const QString& course, const QString& student, const QVariant& score) {
        conn().exec(QStringLiteral("insert into ks_BuKaoList (KSNO, CourseNO, StudentNO, ClassNO, BKScore) "
                                   "values (:k, :c, :s, 'C01', :b)"),
                    {{QStringLiteral("k"), ksno},
                     {QStringLiteral("c"), course},
                     {QStringLiteral("s"), student},
                     {QStringLiteral("b"), score}});
    }
    // The field is formatted into the statement as a column name, while the three key values are
    // bound. The result is null when no row matches.
    QVariant row(const QString& ksno, const QString& student, const QString& course, const QString& field) {
        return scalar(
            QStringLiteral("select %1 from ks_BiYeCJ where KSNO = :k and StudentNO = :s and CourseNO = :c")
                .arg(field),
            {{QStringLiteral("k"), ksno}, {QStringLiteral("s"), student}, {QStringLiteral("c"), course}});
    }
    // These match openWindow's settings: class C01, span 2024/1..2024/2 and exam type E1.
    static grad::Conditions cond(grad::PassFilter f = grad::PassFilter::All, bool onlyFailed = false) {
        grad::Conditions c;
        c.classNo = QStringLiteral("C01");
        // The span reads {first year, first term, last year, last term}, as rebuild below fills
        // it.
        c.span = {2024, 1, 2024, 2};
        c.examTypeNo = QStringLiteral("E1");
        c.filter = f;
        c.onlyFailedCourses = onlyFailed;
        return c;
    }
    // With the defaults the span is 2024/1..2024/2; rebuild(2023, 2) widens it to take in OLD.
    void rebuild(int y1 = 2024, int t1 = 1) {
        grad::rebuild(conn(), QStringLiteral("C01"), {y1, t1, 2024, 2}, QStringLiteral("E1"));
    }
    // Row order is kept, so the list comparisons in the tests also check the order of the
    // students.
    static QStringList studentsOf(const std::vector<QVariantMap>& rows) {
        QStringList s;
        for (const QVariantMap& r : rows)
            s << r.value(QStringLiteral("StudentNO")).toString();
        return s;
    }

    // The graduation window on the class C01, span 2024/1..2024/2, exam type E1.
    QWidget* openWindow() {
        QWidget* w = open(407);
        if (!w) return nullptr;
        // EXPECT rather than ASSERT, so a missing item is reported and the window is still
        // returned.
        EXPECT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D01")));
        EXPECT_TRUE(choose(w, "edtClassNO_BY", QStringLiteral("C01")));
        child<QSpinBox>(w, "edtTheYear1")->setValue(2024);
        child<QSpinBox>(w, "edtTheYear2")->setValue(2024);
        // Index 0 is term 1 and index 1 is term 2, giving 2024/1..2024/2.
        child<QComboBox>(w, "edtTheTerm1")->setCurrentIndex(0);
        child<QComboBox>(w, "edtTheTerm2")->setCurrentIndex(1);
        EXPECT_TRUE(choose(w, "edtExamTypeNO", QStringLiteral("E1")));
        return w;
    }
    static QStringList listed(QWidget* w) {
        QStringList s;
        // Collects the column-0 text of each top-level item in the order the window lists them.
        auto* v = child<QTreeWidget>(w, "lvLeftList");
        for (int i = 0; i < v->topLevelItemCount(); ++i)
            s << v->topLevelItem(i)->text(0);
        return s;
    }
};

TEST_P(GraduationTest, RebuildCopiesScoresPassMarksTypesAndMakeUpScores) {
    // A row of the class from an earlier rebuild of another span goes; another class's row stays.
    conn().exec(
        QStringLiteral("insert into ks_BiYeCJ (KSNO, ClassNO, StudentNO, CourseNO, FirstScore) values "
                       "('X', 'C01', 'S1', 'K09', 10), ('X', 'C09', 'S9', 'K09', 10)"));
    rebuild(2023, 2);
    // The count is 9 for sheet A (three courses, three students), 3 for sheet B and 1 for OLD's
    // single S1 row. The earlier C01 row under X is gone, and E2 never comes in.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_BiYeCJ where ClassNO = 'C01'")), 9 + 3 + 1);
    // Only C09's X row remains under X.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_BiYeCJ where KSNO = 'X'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_BiYeCJ where KSNO = 'E2'")), 0);

    struct Case {
        const char* ksno;
        const char* student;
        const char* course;
        QVariant first, passMark, makeUp, type;
    };
    // The K02 and K03 cases show a stored pass mark of 0 and a missing pass mark both becoming 60.
    const Case cases[] = {
        {"A", "S1", "K01", 55, 60, 62, "A"},                 // make-up score copied
        {"A", "S2", "K01", -901, 60, QVariant(), "A"},       // absent, no make-up entry
        {"A", "S3", "K01", 70, 60, QVariant(), "A"},         // make-up 0 is not copied
        {"A", "S1", "K02", 80, 60, QVariant(), "B"},         // pass mark 0 graded against 60
        {"A", "S3", "K02", QVariant(), 60, QVariant(), "B"}, // no score stays empty
        {"A", "S1", "K03", 75, 60, QVariant(), QVariant()},  // no pass mark: 60
        {"B", "S2", "K04", 88, 60, QVariant(), "C"},
        {"OLD", "S1", "K05", 40, 60, QVariant(), QVariant()}, // inside the wider span
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ksno) + " " + c.student + " " + c.course);
        const QString k = QString::fromLatin1(c.ksno), s = QString::fromLatin1(c.student),
                      co = QString::fromLatin1(c.course);
        const QVariant first = row(k, s, co, QStringLiteral("FirstScore"));
        // Null must match null first; the values are then compared as doubles, whatever numeric
        // type the database returns.
        EXPECT_EQ(first.isNull(), c.first.isNull());
        if (!c.first.isNull()) {
            EXPECT_DOUBLE_EQ(first.toDouble(), c.first.toDouble());
        }
        EXPECT_DOUBLE_EQ(row(k, s, co, QStringLiteral("PassedScore")).toDouble(), c.passMark.toDouble());
        const QVariant bk = row(k, s, co, QStringLiteral("BKScore"));
        EXPECT_EQ(bk.isNull(), c.makeUp.isNull());
        if (!c.makeUp.isNull()) {
            EXPECT_DOUBLE_EQ(bk.toDouble(), c.makeUp.toDouble());
        }
        // A null type converts to an empty string on both sides.
        EXPECT_EQ(row(k, s, co, QStringLiteral("CourseTypeID")).toString(), c.type.toString());
        EXPECT_EQ(row(k, s, co, QStringLiteral("DepartNO")).toString(), QStringLiteral("D01"));
    }

    // A narrower span removes the rows of the class's other terms.
    rebuild(2024, 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_BiYeCJ where KSNO = 'OLD'")), 0);
    // The count is 12: sheet A's 9 rows plus sheet B's 3.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_BiYeCJ where ClassNO = 'C01'")), 12);
}

TEST_P(GraduationTest, ThreeStudentListsAndFailedCourses) {
    rebuild();
    addStudent(QStringLiteral("C01"), QStringLiteral("S4"), 4); // no graduation rows: passed nothing failed
    // S4 has no rows and still appears; he counts as having passed.
    EXPECT_EQ(studentsOf(grad::students(conn(), cond())), (QStringList{"S1", "S2", "S3", "S4"}));
    // S1's failed 55 in K01 is made up with 62. S2 has -901 in K01 with no make-up, and S3 has no
    // score in K02.
    EXPECT_EQ(studentsOf(grad::students(conn(), cond(grad::PassFilter::Passed))), (QStringList{"S1", "S4"}));
    EXPECT_EQ(studentsOf(grad::students(conn(), cond(grad::PassFilter::Failed))), (QStringList{"S2", "S3"}));

    // Transcript rows: only failed courses of the failed students when asked.
    const auto failed = grad::transcriptRows(conn(), cond(grad::PassFilter::Failed, true));
    QStringList got;
    for (const QVariantMap& r : failed)
        got << r.value(QStringLiteral("StudentNO")).toString() + QLatin1Char('/') +
                   r.value(QStringLiteral("CourseNO")).toString();
    // Exactly these two courses are failed; S3's K01 score of 70 passes.
    EXPECT_EQ(got, (QStringList{"S2/K01", "S3/K02"}));
    // The 4 rows are S1's three courses from sheet A and one from sheet B; S4 adds none.
    EXPECT_EQ(grad::transcriptRows(conn(), cond(grad::PassFilter::Passed)).size(), 4u); // S1: 3 + 1
    // S3's rows are K01..K03 and K04, including the empty K02.
    EXPECT_EQ(grad::transcriptRows(conn(), cond(), QStringLiteral("S3")).size(), 4u);
    // A value that looks like SQL is only ever a value.
    EXPECT_TRUE(grad::transcriptRows(conn(), cond(), QStringLiteral("S1' or '1'='1")).empty());
}

// A score equal to the pass mark is passed: S5's only first score is exactly 60 of 60 without a
// make-up, S6's make-up score is exactly 60 after a first score below it. Both are in the passed
// list, neither in the failed one, and their transcripts show no failed course (S2 and S3 failed).
TEST_P(GraduationTest, AScoreAtThePassMarkPasses) {
    addStudent(QStringLiteral("C01"), QStringLiteral("S5"), 5);
    addStudent(QStringLiteral("C01"), QStringLiteral("S6"), 6);
    // The K06 sheet P falls in 2024/2, inside the span, with a pass mark of 60.
    sheet(QStringLiteral("P"), 2024, 2, QStringLiteral("E1"),
          {{QStringLiteral("K06"), 60, QStringLiteral("A")}},
          {{QStringLiteral("S5"), {60}}, {QStringLiteral("S6"), {59.5}}});
    makeUp(QStringLiteral("P"), QStringLiteral("K06"), QStringLiteral("S6"), 60);
    rebuild();
    EXPECT_EQ(studentsOf(grad::students(conn(), cond(grad::PassFilter::Passed))),
              (QStringList{"S1", "S5", "S6"}));
    EXPECT_EQ(studentsOf(grad::students(conn(), cond(grad::PassFilter::Failed))), (QStringList{"S2", "S3"}));
    for (const char* student : {"S5", "S6"}) {
        SCOPED_TRACE(student);
        // The transcript of failed courses only holds none of his.
        EXPECT_TRUE(
            grad::transcriptRows(conn(), cond(grad::PassFilter::Failed, true), QString::fromLatin1(student))
                .empty());
        // Each student's single row is K06.
        EXPECT_EQ(grad::transcriptRows(conn(), cond(), QString::fromLatin1(student)).size(), 1u);
    }
}

TEST_P(GraduationTest, WindowListsStudentsRebuildsAndShowsTheNotice) {
    // This student has no graduation rows, so he counts as passed.
    addStudent(QStringLiteral("C01"), QStringLiteral("007"), 9); // no graduation rows
    QWidget* w = openWindow();
    ASSERT_NE(w, nullptr);
    // Without a class the confirmation refuses.
    child<QComboBox>(w, "edtClassNO_BY")->setCurrentIndex(-1);
    click(w, "btnTab1_Yes");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择班级！"));
    ASSERT_TRUE(choose(w, "edtClassNO_BY", QStringLiteral("C01")));

    // Rebuild through the non-modal dialog.
    click(w, "btnTab1_Yes");
    click(w, "btnUpdate");
    // The loop below counts visible top-level rebuild dialogs and expects only one after the two
    // clicks.
    click(w, "btnUpdate"); // one dialog at a time
    QList<QDialog*> dialogs;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == QLatin1String("fmCJ_UpdateBiYeCJ") && t->isVisible())
            dialogs << qobject_cast<QDialog*>(t);
    ASSERT_EQ(dialogs.size(), 1);
    click(dialogs[0], "btnGO");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜！毕业成绩已成功更新！"));
    // The third step's label is shown once the rebuild has finished.
    EXPECT_TRUE(child<QLabel>(dialogs[0], "lbStep3")->isVisibleTo(dialogs[0]));
    // The 12 rows are sheet A's 9 plus sheet B's 3.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_BiYeCJ where ClassNO = 'C01'")), 12);
    click(dialogs[0], "btnCancel");

    // Only those who did not meet the requirements, only their failed courses.
    click(w, "btnGotoTab1");
    child<QRadioButton>(w, "radNoPassedCJ")->setChecked(true);
    click(w, "btnTab1_Yes");
    EXPECT_EQ(listed(w), (QStringList{"S2", "S3"}));
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    // The grid shows the current student, S2, with only his failed course: K01 with the absent
    // text.
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(cell(grid, 0, QStringLiteral("原始成绩")), QStringLiteral("缺考"));
    EXPECT_EQ(cell(grid, 0, QStringLiteral("课程名称")), QStringLiteral("课程1"));
    // There are two sheets in the span with exam type E1 (A and B), and four courses, K01..K04.
    EXPECT_EQ(child<QTreeWidget>(w, "lvExam")->topLevelItemCount(), 2);
    EXPECT_EQ(child<QTreeWidget>(w, "lvExamCourse")->topLevelItemCount(), 4);

    click(w, "btnGotoTab1");
    child<QRadioButton>(w, "radPassedCJ")->setChecked(true);
    click(w, "btnTab1_Yes");
    EXPECT_EQ(listed(w), (QStringList{"S1", "007"})); // a code keeps its leading zeros
    // The first listed student, S1, has four rows.
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // The notice button stays hidden while the grid has rows.
    EXPECT_FALSE(child<QPushButton>(w, "btnMSG")->isVisibleTo(w));

    // A typed student without rows shows the notice.
    click(w, "btnGotoTab1");
    child<QCheckBox>(w, "chkStudentNO")->setChecked(true);
    child<QLineEdit>(w, "edtStudentNO")->setText(QStringLiteral("S9"));
    click(w, "btnTab1_Yes");
    // S9 is not a student of C01, so the grid is empty and the notice button appears.
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_TRUE(child<QPushButton>(w, "btnMSG")->isVisibleTo(w));
}

TEST_P(GraduationTest, RightsAndDepartmentGrants) {
    // Without any right the window says so and stays open.
    addUser(QStringLiteral("u1"), QStringLiteral("fmOther"), {QStringLiteral("D01")});
    // u1's only flag row is for fmOther, so this window has no rights. Unlike code 403, it stays
    // open after its prompt.
    QWidget* w = open(407, QStringLiteral("u1"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
    // The window is deleted before another user opens the same code.
    delete w;
    // The department list follows the user's department grants.
    addUser(QStringLiteral("u2"), QStringLiteral("fmCJ_BiYeScore"), {QStringLiteral("D02")});
    w = open(407, QStringLiteral("u2"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(choose(w, "edtDepartNO", QStringLiteral("D01")));
    EXPECT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D02")));
    EXPECT_TRUE(choose(w, "edtClassNO_BY", QStringLiteral("C09")));
}

// Rebuilding needs the edit (or new) right, printing the print right, the spreadsheet transcripts
// the export right; a user who may only look gets none of them.
TEST_P(GraduationTest, RebuildPrintAndExportFollowTheirRights) {
    conn().exec(
        QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled) values ('look', '查看员', 1)"));
    conn().exec(QStringLiteral(
        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('look', 'D01', 1)"));
    struct Case {
        int canNew, canEdit, canPrint, canExport;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 1, 0}, Case{0, 1, 0, 1}}) {
        // The four flags are packed as digits for the trace, e.g. {0, 1, 0, 1} shows 101.
        SCOPED_TRACE(c.canNew * 1000 + c.canEdit * 100 + c.canPrint * 10 + c.canExport);
        // Deleting first leaves exactly one flag row per case.
        conn().exec(QStringLiteral("delete from sy_UsersFlagList where UserID='look'"));
        conn().exec(QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, "
                                   "CanDelete, CanBrowse, CanSeek, CanPrint, CanExport) values ('look', "
                                   "'fmCJ_BiYeScore', :n, :e, 0, 1, 1, :p, :x)"),
                    {{QStringLiteral("n"), c.canNew},
                     {QStringLiteral("e"), c.canEdit},
                     {QStringLiteral("p"), c.canPrint},
                     {QStringLiteral("x"), c.canExport}});
        prompts->clear();
        QWidget* w = open(407, QStringLiteral("look"));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->lastText().toStdString();
        // The update button is enabled when either the new or the edit right is granted: on in the
        // second and third cases, off in the first.
        EXPECT_EQ(child<QPushButton>(w, "btnUpdate")->isEnabled(), c.canNew + c.canEdit > 0);
        EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("menuPrintAll"))->isEnabled(), c.canPrint == 1);
        EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("menuPrintCurrent"))->isEnabled(), c.canPrint == 1);
        EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("Excel1"))->isEnabled(), c.canExport == 1);
        EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("Excel2"))->isEnabled(), c.canExport == 1);
        // Deleted so that the next case opens the window under its own rights row.
        delete w;
    }
}

TEST_P(GraduationTest, FailedStepLeavesTheOldRows) {
    rebuild();
    const auto before = grad::transcriptRows(conn(), cond());
    // The scores are changed after the rebuild, so any step that completes a rewrite would make
    // the rows differ from before.
    conn().exec(QStringLiteral("update ks_CJDetail set Score1 = 99 where KSNO = 'A'"));

    // A failure after the rows were rewritten (the progress callback of step 3) takes everything back.
    EXPECT_THROW(grad::rebuild(conn(), QStringLiteral("C01"), {2024, 1, 2024, 2}, QStringLiteral("E1"),
                               [](const grad::RebuildProgress& p) {
                                   // The callback throws on step 3. The test expects the error to
                                   // come out of rebuild and everything written before it to be
                                   // rolled back.
                                   if (p.step == 3) throw db::DbError(QStringLiteral("injected"));
                               }),
                 db::DbError);
    // Equal rows show that the 99 never reached ks_BiYeCJ.
    EXPECT_EQ(grad::transcriptRows(conn(), cond()), before);
    EXPECT_FALSE(conn().inTransaction());

    // A statement that fails in step 3 (no make-up table) through the dialog: the message names the
    // step and the old rows stay.
    conn().exec(QStringLiteral("drop table ks_BuKaoList"));
    QWidget* w = openWindow();
    ASSERT_NE(w, nullptr);
    click(w, "btnTab1_Yes");
    click(w, "btnUpdate");
    QDialog* dialog = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == QLatin1String("fmCJ_UpdateBiYeCJ") && t->isVisible())
            dialog = qobject_cast<QDialog*>(t);
    ASSERT_NE(dialog, nullptr);
    click(dialog, "btnGO");
    // The prefix names the make-up step; the database's reason follows after the newline.
    EXPECT_TRUE(prompts->lastText().startsWith(
        QStringLiteral("更新毕业成绩表中的补考成绩时出错！系统终止执行。原因：\n")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(grad::transcriptRows(conn(), cond()), before);
    // A/S2/K01 still holds its old -901, not the 99 written into the sheet.
    EXPECT_DOUBLE_EQ(
        row(QStringLiteral("A"), QStringLiteral("S2"), QStringLiteral("K01"), QStringLiteral("FirstScore"))
            .toDouble(),
        -901);
    // Closing the dialog leaves the main window for TearDown to delete.
    dialog->close();
}

// --- transcripts

TEST(GraduationTexts, ScoreTexts) {
    struct Case {
        QVariant first, makeUp;
        bool zero;
        const char* text;
    };
    // Cases: a first score with a make-up reads "first(make-up)". Null reads "0" when the zero
    // flag is set and "" when it is not. A make-up of 0 counts as none, so -902 with 0 gets its
    // text. -901 with a make-up keeps the number. "75.50" drops its trailing zero. Null with a
    // make-up reads "0(70)".
    const Case cases[] = {
        {55, 62, true, "55(62)"},
        {QVariant(), QVariant(), true, "0"},
        {QVariant(), QVariant(), false, ""},
        {-901, QVariant(), true, "缺考"},
        {-902, 0, true, "缓考"},
        {-901, 62, true, "-901(62)"},
        {QStringLiteral("75.50"), QVariant(), true, "75.5"},
        {QVariant(), 70, true, "0(70)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grad::scoreText(c.first, c.makeUp, c.zero), QString::fromUtf8(c.text)) << c.text;
}

TEST_P(GraduationTest, PrintedTranscriptsWithPhotos) {
    rebuild();
    // S1 has a photo, S2's file is no picture at all, S3 has none.
    const QString folder =
        QDir(qEnvironmentVariable("TAVU_PROGRAM_DIR")).filePath(QStringLiteral("stdimages/D01/C01"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage photo(60, 80, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(folder + QStringLiteral("/S1.jpg")));
    // An unreadable S2.jpg must give a page without a picture, not a failure.
    QFile broken(folder + QStringLiteral("/S2.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    grad::TranscriptInfo info;
    info.schoolName = QStringLiteral("测试学校");
    info.departNo = QStringLiteral("D01");
    info.departName = QStringLiteral("计算机系");
    info.className = QStringLiteral("软件一班");
    info.photos = true;
    // A fixed date makes the printed date text predictable.
    info.printDate = QDate(2025, 7, 1);
    const report::Document doc = grad::buildTranscripts(info, grad::transcriptRows(conn(), cond()));
    // S1, S2 and S3 give three pages.
    ASSERT_EQ(doc.pageCount(), 3); // one student a page
    EXPECT_EQ(doc.pages[0].pictures().size(), 1u);
    EXPECT_TRUE(doc.pages[1].pictures().empty());
    EXPECT_TRUE(doc.pages[2].pictures().empty());
    const QStringList p1 = doc.pageTexts(0), p2 = doc.pageTexts(1), p3 = doc.pageTexts(2);
    EXPECT_TRUE(p1.contains(QStringLiteral("学号：S1")));
    EXPECT_TRUE(p1.contains(QStringLiteral("55(62)")));
    EXPECT_TRUE(p1.contains(QStringLiteral("2024年第1学期")));
    EXPECT_TRUE(p1.contains(QStringLiteral("2024年第2学期")));
    EXPECT_EQ(p1.count(QStringLiteral("2024年第1学期")), 1); // once per term, not per course
    EXPECT_TRUE(p1.contains(QStringLiteral("打印时间:2025年07月01日")));
    EXPECT_TRUE(p2.contains(QStringLiteral("缺考")));
    EXPECT_TRUE(p2.contains(QStringLiteral("学号：S2")));
    EXPECT_TRUE(p3.contains(QStringLiteral("学号：S3")));
    // S3's empty K02 reads "0", and his make-up of 0 is not shown as "(0)".
    EXPECT_TRUE(p3.contains(QStringLiteral("0")));
    EXPECT_FALSE(p3.contains(QStringLiteral("0(0)")));

    // The page-model checks above run even when the PDF part is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
    QString error;
    ASSERT_TRUE(report::writePdf(doc, pdf, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Waits at most 30 seconds for pdftotext to finish.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* t :
         {"学生毕业成绩单", "55(62)", "缺考", "学号：S3", "备注：成绩一栏的数字若有括号表示补考成绩。"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
}

// --- spreadsheet export

class GraduationSheet : public ::testing::Test {
protected:
    static grad::TemplatePage shipped() { return grad::readTemplate(QStringLiteral(TAVU_GRAD_TEMPLATE)); }
    // Builds one row map with the keys the tests hand to transcriptSheet; the student name follows
    // the same rule as addStudent.
    static QVariantMap line(const QString& student, const QString& ksno, int year, int term,
                            const QString& course, const QVariant& first, const QVariant& makeUp = {},
                            const QString& type = {}) {
        return {{QStringLiteral("StudentNO"), student},
                {QStringLiteral("StudentName"), QStringLiteral("学生") + student},
                {QStringLiteral("KSNO"), ksno},
                {QStringLiteral("TheYear"), year},
                {QStringLiteral("TheTerm"), term},
                {QStringLiteral("CourseName"), course},
                {QStringLiteral("FirstScore"), first},
                {QStringLiteral("BKScore"), makeUp},
                {QStringLiteral("CourseTypeID"), type}};
    }
    // Writes into the temporary folder and reads the first sheet back. On a read error it returns
    // an empty sheet, so the cell checks fail instead of dereferencing nothing.
    sheet::Sheet writeAndRead(const CellSheet& s) {
        const QString path = m_dir.filePath(QStringLiteral("out.xlsx"));
        writeCellSheet(path, s);
        sheet::ReadResult r = sheet::readFirstSheet(path);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.ok() ? *r.sheet : sheet::Sheet();
    }
    QTemporaryDir m_dir;
};

TEST_F(GraduationSheet, PagesAtTheirOffsetsWithHeaderBlocksAndSeventhSheet) {
    // These header values should appear on every page, as checked below; the "3" is written with a
    // 年 suffix.
    grad::SheetHeader h{QStringLiteral("测试学校"), QStringLiteral("软件技术"), QStringLiteral("3"),
                        QStringLiteral("大专"),     QStringLiteral("计算机系"), QStringLiteral("2024")};
    std::vector<QVariantMap> rows;
    rows.push_back(line("S1", "A", 2024, 1, QStringLiteral("高数"), 55, 62, QStringLiteral("a")));
    rows.push_back(
        line("S1", "A", 2024, 1, QStringLiteral("英语"), QVariant(), QVariant(), QStringLiteral("E")));
    rows.push_back(line("S1", "B", 2024, 2, QStringLiteral("物理"), 90));
    // S2 has seven sheets: the seventh continues on a page of his own.
    for (int k = 1; k <= 7; ++k)
        rows.push_back(
            line("S2", QStringLiteral("K%1").arg(k), 2020 + k, 1, QStringLiteral("课%1").arg(k), k));
    rows.push_back(line("S3", "A", 2024, 1, QStringLiteral("高数"), -901));
    int pages = 0;
    const sheet::Sheet s = writeAndRead(grad::transcriptSheet(shipped(), h, rows, &pages));
    // The 4 pages are one for S1, two for S2 (six blocks plus the seventh) and one for S3.
    ASSERT_EQ(pages, 4);

    // Header cells on every page; the template's labels repeated.
    for (int p = 0; p < 4; ++p) {
        // Each page spans 48 rows, so page p starts at row p * 48.
        const int r = p * 48;
        EXPECT_EQ(s.cell(r + 2, 8), QStringLiteral("测试学校"));
        EXPECT_EQ(s.cell(r + 3, 3), QStringLiteral("软件技术"));
        EXPECT_EQ(s.cell(r + 3, 5), QStringLiteral("3年"));
        EXPECT_EQ(s.cell(r + 3, 8), QStringLiteral("大专"));
        EXPECT_EQ(s.cell(r + 4, 3), QStringLiteral("计算机系"));
        EXPECT_EQ(s.cell(r + 4, 5), QStringLiteral("2024"));
        EXPECT_EQ(s.cell(r + 2, 2), QStringLiteral("学号"));
        EXPECT_EQ(s.cell(r + 6, 2), QStringLiteral("课程名称"));
    }
    const QStringList students = {"S1", "S2", "S2", "S3"};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(s.cell(p * 48 + 2, 3), students[p]);
        EXPECT_EQ(s.cell(p * 48 + 2, 5), QStringLiteral("学生") + students[p]);
    }
    // S1: block 1 (row 7, column A), block 2 (row 7, column F).
    EXPECT_EQ(s.cell(5, 1), QString(19, QLatin1Char(' ')) + QStringLiteral("2024--2025学年度第1学期"));
    EXPECT_EQ(s.cell(7, 1), QStringLiteral("主修"));
    EXPECT_EQ(s.cell(7, 2), QStringLiteral("高数"));
    EXPECT_EQ(s.cell(7, 4), QStringLiteral("55"));
    EXPECT_EQ(s.cell(7, 5), QStringLiteral("62"));
    EXPECT_EQ(s.cell(8, 1), QStringLiteral("公益劳动"));
    EXPECT_EQ(s.cell(8, 4), QStringLiteral("0")); // no score: 0
    EXPECT_EQ(s.cell(8, 5), QString());           // no make-up score: empty
    EXPECT_EQ(s.cell(5, 6), QString(19, QLatin1Char(' ')) + QStringLiteral("2024--2025学年度第2学期"));
    EXPECT_EQ(s.cell(7, 7), QStringLiteral("物理"));
    EXPECT_EQ(s.cell(7, 6), QString());  // no course type
    EXPECT_EQ(s.cell(18, 1), QString()); // block 3 unused
    // S2: blocks 1..6 on page 2 at their places, the seventh sheet as block 1 of page 3.
    const int firstRow[] = {7, 7, 20, 20, 33, 33}, firstCol[] = {1, 6, 1, 6, 1, 6};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(s.cell(48 + firstRow[k], firstCol[k] + 1), QStringLiteral("课%1").arg(k + 1)) << k;
    EXPECT_EQ(s.cell(96 + 7, 2), QStringLiteral("课7"));
    // The seventh sheet is from 2027, so its heading reads 2027--2028.
    EXPECT_EQ(s.cell(96 + 5, 1), QString(19, QLatin1Char(' ')) + QStringLiteral("2027--2028学年度第1学期"));
    EXPECT_EQ(s.cell(96 + 7, 6), QString());
    // S3 right after, no page shifted.
    EXPECT_EQ(s.cell(144 + 7, 4), QStringLiteral("-901"));
}

// Block 1 takes 课1..课11 in rows 7..17. 课12 continues in block 2 under a heading marked （续）, and
// sheet B then starts block 3 at row 18, with its first course at row 20.
TEST_F(GraduationSheet, ASheetWithMoreCoursesThanItsBlockGoesOnInTheNext) {
    std::vector<QVariantMap> rows;
    for (int c = 1; c <= 12; ++c)
        rows.push_back(line("S1", "A", 2024, 1, QStringLiteral("课%1").arg(c), c));
    rows.push_back(line("S1", "B", 2024, 2, QStringLiteral("物理"), 90));
    const sheet::Sheet s = writeAndRead(grad::transcriptSheet(shipped(), {}, rows));
    EXPECT_EQ(s.cell(17, 2), QStringLiteral("课11")); // the last row above block 3's heading
    EXPECT_EQ(s.cell(19, 2), QStringLiteral("课程名称"));
    EXPECT_EQ(s.cell(5, 6), QString(19, QLatin1Char(' ')) + QStringLiteral("2024--2025学年度第1学期（续）"));
    EXPECT_EQ(s.cell(7, 7), QStringLiteral("课12"));
    // the next sheet in block 3, its heading not overwritten
    EXPECT_EQ(s.cell(18, 1), QString(19, QLatin1Char(' ')) + QStringLiteral("2024--2025学年度第2学期"));
    EXPECT_EQ(s.cell(20, 2), QStringLiteral("物理"));
}

TEST_F(GraduationSheet, TemplateLookupAndUnwritableFolder) {
    // The template is looked up in TAVU_PROGRAM_DIR; both files are removed first so that neither
    // is found.
    const QString dir = qEnvironmentVariable("TAVU_PROGRAM_DIR");
    QFile::remove(dir + QStringLiteral("/XuvanV1.xls"));
    QFile::remove(dir + QStringLiteral("/XuvanV1.xlsx"));
    try {
        grad::readTemplate();
        ADD_FAILURE() << "no template found";
    } catch (const ExportError& e) {
        EXPECT_TRUE(
            e.text().startsWith(QStringLiteral("找不到成绩单模板文件“XuvanV1.xls”或“XuvanV1.xlsx”。")));
    }
    // The .xlsx is used when there is no .xls; an .xls wins.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVU_GRAD_TEMPLATE), dir + QStringLiteral("/XuvanV1.xlsx")));
    EXPECT_EQ(grad::readTemplate().cells[5][1], QStringLiteral("课程名称"));
    // The .xls holds a single distinct cell, so its text tells which file was read.
    ASSERT_TRUE(writeXls(dir + QStringLiteral("/XuvanV1.xls"), {{XCell::t(QStringLiteral("旧模板"))}}));
    EXPECT_EQ(grad::readTemplate().cells[0][0], QStringLiteral("旧模板"));
    QFile::remove(dir + QStringLiteral("/XuvanV1.xls"));
    QFile::remove(dir + QStringLiteral("/XuvanV1.xlsx"));

    // A folder that cannot be written: a message, no file.
    CellSheet one;
    one.cells.push_back({1, 1, QStringLiteral("x")});
    try {
        // /proc does not accept new files, so writing there fails with a message.
        writeCellSheet(QStringLiteral("/proc/transcript.xlsx"), one);
        ADD_FAILURE() << "written";
    } catch (const ExportError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法写入文件"))) << e.text().toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/transcript.xlsx")));
}

TEST_P(GraduationTest, WindowExportsTheListedStudents) {
    rebuild();
    // S0, with SN 0, is listed first but has no graduation rows.
    addStudent(QStringLiteral("C01"), QStringLiteral("S0"), 0); // listed first, no graduation rows
    const QString dir = qEnvironmentVariable("TAVU_PROGRAM_DIR");
    // Without the template, the first export ends with the missing-template prompt.
    QFile::remove(dir + QStringLiteral("/XuvanV1.xlsx"));
    QWidget* w = openWindow();
    ASSERT_NE(w, nullptr);
    click(w, "btnTab1_Yes");
    auto* excel = w->findChild<QAction*>(QStringLiteral("Excel1"));
    ASSERT_NE(excel, nullptr);
    excel->trigger();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("找不到成绩单模板文件")));

    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVU_GRAD_TEMPLATE), dir + QStringLiteral("/XuvanV1.xlsx")));
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("毕业成绩单"));
    // The save dialog is answered, the opening of the file is caught.
    UrlCatcher opened;
    // The file URL handler catches the request to open the written file instead of starting a
    // desktop program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    // The zero timer fires inside the modal save dialog's event loop that trigger starts; it picks
    // the name and accepts.
    QTimer::singleShot(0, [file] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        dlg->selectFile(file);
        static_cast<QDialog*>(dlg)->accept();
    });
    excel->trigger();
    // Unset before the catcher on the stack goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The export appends .xlsx to the chosen name.
    const QString written = file + QStringLiteral(".xlsx");
    ASSERT_TRUE(QFile::exists(written)) << prompts->lastText().toStdString();
    EXPECT_EQ(opened.url, QUrl::fromLocalFile(written));
    const sheet::ReadResult r = sheet::readFirstSheet(written);
    ASSERT_TRUE(r.ok());
    // The students sit at row 2 + 48 * p: S1 at 2, S2 at 50, S3 at 98. Row 146 stays empty because
    // S0 takes no page.
    EXPECT_EQ(r.sheet->cell(2, 3), QStringLiteral("S1")); // S0 has no rows and takes no page
    EXPECT_EQ(r.sheet->cell(50, 3), QStringLiteral("S2"));
    EXPECT_EQ(r.sheet->cell(98, 3), QStringLiteral("S3"));
    EXPECT_EQ(r.sheet->cell(146, 3), QString());
    // The department cell comes from the window's department.
    EXPECT_EQ(r.sheet->cell(4, 3), QStringLiteral("计算机系"));

    // The printed transcript of the current student opens its preview.
    prompts->clear();
    bool previewed = false;
    // The timer rejects whatever modal dialog is open, and the flag records that a preview dialog
    // appeared.
    QTimer::singleShot(0, [&previewed] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            previewed = true;
            d->reject();
        }
    });
    w->findChild<QAction*>(QStringLiteral("menuPrintCurrent"))->trigger();
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->lastText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, GraduationTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test

#include "test_graduation.moc"
