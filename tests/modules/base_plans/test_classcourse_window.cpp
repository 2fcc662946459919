// Class course plans (107) and the copy of a plan, through the module entry.

#include "tests/modules/base_data2/prandelfixture.h"

#include "common/grid/datagrid.h"
#include "modules/base/classcourse/classcourse_window.h"
#include "platform/db/dataset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace tavu::test {

namespace {

const QString kScoresQuestion = QStringLiteral(
    "系统检测到该班当年学年/当前季度已有此课程的成绩!\n删除此课程后,相关成绩全部会被删除!请慎重考虑!"
    "\n\n确认删除吗？");

// Fixture for the class course window: each test starts from two departments, three classes, four
// courses, one teacher and five plan rows. All plan rows are for 2026, term 1, so department 001
// lists four plan rows and the whole table holds five.
class PlanWindow : public PrandelTest {
protected:
    // The base SetUp runs first because it provides conn(), which every insert below uses.
    void SetUp() override {
        PrandelTest::SetUp();
        addDepart(QStringLiteral("001"), QStringLiteral("信息技术系"));
        addDepart(QStringLiteral("002"), QStringLiteral("机电工程系"));
        addClass(QStringLiteral("001"), QStringLiteral("C2601"), QStringLiteral("26级计算机1班"));
        addClass(QStringLiteral("001"), QStringLiteral("C2602"), QStringLiteral("26级计算机2班"));
        addClass(QStringLiteral("002"), QStringLiteral("C2611"), QStringLiteral("26级数控1班"));
        // K01 to K03 belong to department 001 and J01 to 002, so each class is planned only with
        // its own department's courses.
        for (const char* c : {"K01", "K02", "K03"})
            addCourse(QString::fromLatin1(c), QStringLiteral("001"));
        addCourse(QStringLiteral("J01"), QStringLiteral("002"));
        // T0101 is the only teacher, and addPlan gives it to every plan row; the copy test counts
        // rows that still carry it.
        conn().exec(QStringLiteral("insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, AtPOS) "
                                   "values ('T0101', '001', '王建国', 1)"));
        // C2601 gets K01, K02 and K03; C2602 gets only K02; and C2611 gets J01.
        for (const char* c : {"K01", "K02", "K03"})
            addPlan(QStringLiteral("001"), QStringLiteral("C2601"), 2026, 1, QString::fromLatin1(c));
        addPlan(QStringLiteral("001"), QStringLiteral("C2602"), 2026, 1, QStringLiteral("K02"));
        addPlan(QStringLiteral("002"), QStringLiteral("C2611"), 2026, 1, QStringLiteral("J01"));
    }

    // The course name is "课程" followed by the code, so K01 is named 课程K01, the name the new-row
    // test expects the grid to look up.
    void addCourse(const QString& no, const QString& depart) {
        conn().exec(
            QStringLiteral("insert into bs_Course (CourseNO, DepartNO, CourseName) values (:c, :d, :n)"),
            {{QStringLiteral("c"), no},
             {QStringLiteral("d"), depart},
             {QStringLiteral("n"), QStringLiteral("课程") + no}});
    }
    // Teacher, hours, credits, type and exam mode are fixed at T0101, 72, 3, 'B' and 'T'. The copy
    // test checks that these values reach the target rows unchanged.
    void addPlan(const QString& depart, const QString& cls, int year, int term, const QString& course) {
        conn().exec(
            QStringLiteral("insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO, "
                           "TeacherNO, CourseTimes, XueFen, CourseTypeID, KHFS_ID) "
                           "values (:d, :c, :y, :t, :k, 'T0101', 72, 3, 'B', 'T')"),
            {{QStringLiteral("d"), depart},
             {QStringLiteral("c"), cls},
             {QStringLiteral("y"), year},
             {QStringLiteral("t"), term},
             {QStringLiteral("k"), course}});
    }

    // A score sheet with its course columns (Score1.. in order; "" = free) and two students whose
    // scores differ per table and column, and one note per course.
    void addSheet(const QString& ksno, const QString& cls, int term, const QStringList& courses) {
        // cols and vals are appended after the fixed columns, one Score column per course entry.
        // For {"K01", "", "K03"} they become ", Score1, Score2, Score3" and ", :s1, :s2, :s3".
        QString cols, vals;
        QVariantMap p{{QStringLiteral("k"), ksno}, {QStringLiteral("c"), cls}, {QStringLiteral("t"), term}};
        for (int i = 0; i < courses.size(); ++i) {
            cols += QStringLiteral(", Score%1").arg(i + 1);
            vals += QStringLiteral(", :s%1").arg(i + 1);
            // An empty entry is bound as a null QVariant, so that column of the main row holds no
            // course.
            p.insert(QStringLiteral("s%1").arg(i + 1),
                     courses[i].isEmpty() ? QVariant() : QVariant(courses[i]));
        }
        // Every sheet is written for department 001, year 2026 and exam type E1; only the class
        // and the term vary between sheets.
        conn().exec(
            QStringLiteral("insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO") +
                cols + QStringLiteral(") values (:k, :c, '001', 2026, :t, 'E1'") + vals + QStringLiteral(")"),
            p);
        // table numbers the three detail tables 1, 2 and 3 so that each gets different scores. For
        // example, student ST1 in ks_CJDetail_XueF (table 2) gets Score1 = 60+20+1 = 81, Score2 =
        // 82 and Score3 = 83.
        int table = 0;
        for (const char* t : {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"}) {
            ++table;
            // Each detail table always gets two students with all three scores filled, whatever
            // courses holds. A full column therefore counts 6 in filled(): 3 tables times 2
            // students.
            for (int s = 1; s <= 2; ++s)
                conn().exec(QStringLiteral(
                                "insert into %1 (KSNO, ClassNO, DepartNO, StudentNO, Score1, Score2, Score3) "
                                "values (:k, :c, '001', :s, :a, :b, :d)")
                                .arg(QString::fromLatin1(t)),
                            {{QStringLiteral("k"), ksno},
                             {QStringLiteral("c"), cls},
                             {QStringLiteral("s"), QStringLiteral("ST%1").arg(s)},
                             {QStringLiteral("a"), 60 + table * 10 + s},
                             {QStringLiteral("b"), 61 + table * 10 + s},
                             {QStringLiteral("d"), 62 + table * 10 + s}});
        }
        // A note is written only for a non-empty course. The four sheets of addScores give 2 + 3 +
        // 1 + 1 = 7 notes.
        for (const QString& course : courses)
            if (!course.isEmpty())
                conn().exec(
                    QStringLiteral("insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, "
                                   "ExamTypeNO, CourseNO) values (:k, :c, '001', 2026, :t, 'E1', :o)"),
                    {{QStringLiteral("k"), ksno},
                     {QStringLiteral("c"), cls},
                     {QStringLiteral("t"), term},
                     {QStringLiteral("o"), course}});
    }

    // K03 of class C2601 in 2026, term 1 sits in Score3 of sheet S1 and (in lower case) in Score2 of
    // S2; the same course of another term (S3) and of another class (S4) is not the plan row's.
    void addScores() {
        // In S1, K03 sits in Score3 and Score2 is free.
        addSheet(QStringLiteral("S1"), QStringLiteral("C2601"), 1,
                 {QStringLiteral("K01"), QString(), QStringLiteral("K03")});
        // In S2, the course is written as k03 in Score2, which checks that the delete matches
        // codes regardless of letter case.
        addSheet(QStringLiteral("S2"), QStringLiteral("C2601"), 1,
                 {QStringLiteral("K02"), QStringLiteral("k03"), QStringLiteral("K01")});
        // S3 has the same class and course but term 2, so it is outside the 2026, term 1 plan row.
        addSheet(QStringLiteral("S3"), QStringLiteral("C2601"), 2,
                 {QString(), QString(), QStringLiteral("K03")});
        // S4 is class C2602, so it is outside C2601's plan row.
        addSheet(QStringLiteral("S4"), QStringLiteral("C2602"), 1,
                 {QString(), QString(), QStringLiteral("K03")});
    }

    // Everything the plan delete may touch, as text.
    QString snapshot() {
        // The dump lambda appends every value of each row followed by '|' and ends each row with a
        // newline, so two snapshots compare as plain strings.
        QString out;
        const auto dump = [&](const QString& sql) {
            db::DataSet ds(&conn());
            ds.setCommandText(sql);
            try {
                ds.open();
            } catch (const std::exception&) {
                out += QStringLiteral("<unreadable>\n");
                return;
            }
            for (int r = 0; r < ds.rowCount(); ++r) {
                for (int c = 0; c < ds.fieldCount(); ++c)
                    out += ds.value(r, c).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        };
        dump(QStringLiteral("select KSNO, Score1, Score2, Score3 from ks_CJMain order by KSNO"));
        for (const char* t : {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"})
            dump(QStringLiteral(
                     "select KSNO, StudentNO, Score1, Score2, Score3 from %1 order by KSNO, StudentNO")
                     .arg(QString::fromLatin1(t)));
        dump(QStringLiteral("select KSNO, CourseNO from ks_CJNote order by KSNO, CourseNO"));
        // TeacherNO is part of the dump, so the snapshot shows the plan row changed behind the
        // window's back and can confirm it stays that way.
        dump(QStringLiteral("select ClassNO, TheYear, TheTerm, CourseNO, TeacherNO from bs_ClassCourse "
                            "order by ClassNO, TheYear, TheTerm, CourseNO"));
        return out;
    }

    // Counts the score cells of a column that still hold a value, over the three detail tables.
    int filled(const QString& ksno, const char* column) {
        // filled() sums the non-null cells of the column over the three detail tables. 6 means
        // untouched and 0 means cleared in every table.
        int n = 0;
        for (const char* t : {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"})
            n += scalar(QStringLiteral("select count(*) from %1 where KSNO=:k and %2 is not null")
                            .arg(QString::fromLatin1(t), QString::fromLatin1(column)),
                        {{QStringLiteral("k"), ksno}})
                     .toInt();
        return n;
    }
    // sheetCourse() reads which course a column of ks_CJMain holds. A null column comes back as an
    // empty QString.
    QString sheetCourse(const QString& ksno, const char* column) {
        return scalar(
                   QStringLiteral("select %1 from ks_CJMain where KSNO=:k").arg(QString::fromLatin1(column)),
                   {{QStringLiteral("k"), ksno}})
            .toString();
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    // Chooses the class node (under its department) in the tree.
    static void chooseClass(QWidget* w, const QString& classNo) {
        // Tree items are matched on the text "[code]" anywhere in the item and at any depth.
        // Exactly one match is required; an ASSERT here ends only this helper, not the calling
        // test.
        auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        ASSERT_NE(tree, nullptr);
        const auto items = tree->findItems(QLatin1Char('[') + classNo + QLatin1Char(']'),
                                           Qt::MatchContains | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << classNo.toStdString();
        tree->setCurrentItem(items.first());
    }
    // Puts the cursor on the grid row whose course is the given one.
    static void chooseCourse(QWidget* w, const QString& course) {
        // chooseCourse() picks the first list row whose course code column equals the course
        // exactly and moves the cursor to column 0 of that row.
        QTableView* g = grid(w, "DBGridEhMain");
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (cell(g, r, QStringLiteral("**课程代码")) == course) {
                g->setCurrentIndex(g->model()->index(r, 0));
                return;
            }
        FAIL() << "no row of " << course.toStdString();
    }

    // Clicks "复制..." and runs `drive` on the copy dialog while it is shown; the dialog is closed after.
    void withCopyDialog(QWidget* w, const std::function<void(QDialog*)>& drive) {
        // The single-shot timer runs only once an event loop turns; the modal dialog opened by the
        // click provides that loop. drive therefore sees the open dialog, and reject() ends the
        // dialog's exec so that click() returns. ran stays false when no modal widget was active.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d) {
                ran = true;
                drive(d);
                d->reject();
            }
        });
        click(w, "btnProp");
        EXPECT_TRUE(ran) << "the copy dialog was not shown";
    }
    // Combo items carry the class code as item data. A code that is not listed gives findData() a
    // result of -1, which leaves the combo with no selection.
    static void chooseInDialog(QDialog* d, const char* combo, const QString& code) {
        auto* c = d->findChild<QComboBox*>(QString::fromLatin1(combo));
        ASSERT_NE(c, nullptr) << combo;
        c->setCurrentIndex(c->findData(code));
    }
    static void setInDialog(QDialog* d, const char* spin, int year) {
        d->findChild<QSpinBox*>(QString::fromLatin1(spin))->setValue(year);
    }
    static void tick(QDialog* d, const char* radio) {
        d->findChild<QRadioButton*>(QString::fromLatin1(radio))->setChecked(true);
    }
};

} // namespace

TEST_P(PlanWindow, NewPlanRowTakesTheClassAndTheDefaultsAndIsSaved) {
    // 107 is the module number that open() uses to create the class course window.
    QWidget* w = open(107);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("班级课程设置"));
    // The year box starts at the current calendar year.
    EXPECT_EQ(w->findChild<QSpinBox*>(QStringLiteral("edtTheYear"))->value(), QDate::currentDate().year());
    // The copy button stays disabled until a row is opened for editing.
    EXPECT_FALSE(w->findChild<QAbstractButton*>(QStringLiteral("btnProp"))->isEnabled());

    // No class chosen: refused.
    chooseNode(w, QStringLiteral("001"));
    EXPECT_EQ(grid(w, "DBGridEhMain")->model()->rowCount(), 4);
    // btnNew needs a class node; with a department node chosen it only shows the refusal.
    click(w, "btnNew");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先选择班级！"));

    // The class, year and term chosen here are the values the new row is expected to take.
    chooseClass(w, QStringLiteral("C2602"));
    w->findChild<QSpinBox*>(QStringLiteral("edtTheYear"))->setValue(2027);
    w->findChild<QRadioButton*>(QStringLiteral("radTerm2"))->setChecked(true);
    click(w, "btnNew");
    // The new row opens in the edit grid as its last row, with the cursor on the course code
    // column.
    QTableView* g = grid(w, "wwDBGridMain");
    ASSERT_TRUE(g->isVisibleTo(w));
    const int row = g->model()->rowCount() - 1;
    EXPECT_EQ(g->currentIndex().row(), row);
    EXPECT_EQ(g->model()->headerData(g->currentIndex().column(), Qt::Horizontal).toString(),
              QStringLiteral("**课程代码"));
    EXPECT_EQ(cell(g, row, QStringLiteral("科系")), QStringLiteral("001"));
    EXPECT_EQ(cell(g, row, QStringLiteral("班级代码")), QStringLiteral("C2602"));
    EXPECT_EQ(cell(g, row, QStringLiteral("年度")), QStringLiteral("2027"));
    EXPECT_EQ(cell(g, row, QStringLiteral("学期")), QStringLiteral("2"));
    EXPECT_EQ(cell(g, row, QStringLiteral("考核方式")), QStringLiteral("T"));
    // While the row is being edited, btnProp is enabled.
    EXPECT_TRUE(w->findChild<QAbstractButton*>(QStringLiteral("btnProp"))->isEnabled());

    // Entering the course and teacher codes fills the looked-up name columns before the save.
    setCell(g, row, QStringLiteral("**课程代码"), QStringLiteral("K01"));
    setCell(g, row, QStringLiteral("教师"), QStringLiteral("T0101"));
    EXPECT_EQ(cell(g, row, QStringLiteral("课程名称")), QStringLiteral("课程K01"));
    EXPECT_EQ(cell(g, row, QStringLiteral("任课教师")), QStringLiteral("王建国"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from bs_ClassCourse where ClassNO='C2602' and TheYear=2027 "
                             "and TheTerm=2 and CourseNO='K01' and KHFS_ID='T' and DepartNO='001'")),
        1);

    // The same course once more, typed in lower case: refused, nothing written.
    click(w, "btnNew");
    // The grid is fetched again after btnNew because the earlier pointer is not relied on after
    // the save.
    g = grid(w, "wwDBGridMain");
    setCell(g, g->model()->rowCount() - 1, QStringLiteral("**课程代码"), QStringLiteral("k01"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("该班级在本学年学期已设置了此课程！\n重复的课程代码:k01"));
    // C2602 keeps two plans: K02 of 2026 and the K01 of 2027 just saved.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_ClassCourse where ClassNO='C2602'")), 2);
}

// Every combo box, spin box and line edit of the window must have a label buddy or an accessible
// name.
TEST_P(PlanWindow, EveryInputHasItsCaption) {
    QWidget* w = open(107);
    ASSERT_NE(w, nullptr);
    QList<QWidget*> inputs;
    for (QWidget* c : w->findChildren<QWidget*>())
        if (qobject_cast<QComboBox*>(c) || qobject_cast<QSpinBox*>(c) || qobject_cast<QLineEdit*>(c))
            inputs << c;
    ASSERT_FALSE(inputs.isEmpty());
    for (QWidget* input : inputs) {
        // These two checks skip the line edits that spin boxes and editable combo boxes hold
        // inside themselves.
        if (qobject_cast<QLineEdit*>(input) && qobject_cast<QSpinBox*>(input->parentWidget())) continue;
        if (qobject_cast<QLineEdit*>(input) && qobject_cast<QComboBox*>(input->parentWidget())) continue;
        bool hasBuddy = false;
        for (QLabel* l : w->findChildren<QLabel*>())
            hasBuddy = hasBuddy || l->buddy() == input;
        EXPECT_TRUE(hasBuddy || !input->accessibleName().isEmpty()) << input->objectName().toStdString();
    }
}

TEST_P(PlanWindow, DeletingAPlanRowWithScoresClearsTheCourseOnEverySheetOfThatTerm) {
    addScores();
    QWidget* w = open(107);
    chooseClass(w, QStringLiteral("C2601"));
    chooseCourse(w, QStringLiteral("K03"));
    // Two answers are queued in the order of the questions: yes to the confirmation, then yes to
    // the warning about scores.
    prompts->answer(true);
    prompts->answer(true);
    click(w, "btnDelete");
    // Exactly two prompts are expected, the general confirmation followed by the scores warning,
    // with nothing after them such as an error.
    ASSERT_GE(prompts->shown().size(), 2u);
    EXPECT_EQ(prompts->shown()[0].text, QStringLiteral("确认删除吗？"));
    EXPECT_EQ(prompts->shown()[1].text, kScoresQuestion);
    EXPECT_EQ(prompts->shown()[1].caption, QStringLiteral("删除确认"));
    EXPECT_EQ(prompts->shown().size(), 2u) << prompts->lastText().toStdString();

    // The plan row is gone, the others stay.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_ClassCourse where ClassNO='C2601'")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_ClassCourse")), 4);
    // Sheet S1: Score3 emptied in the main row and the three detail tables; Score1 stays.
    EXPECT_EQ(sheetCourse(QStringLiteral("S1"), "Score3"), QString());
    EXPECT_EQ(sheetCourse(QStringLiteral("S1"), "Score1"), QStringLiteral("K01"));
    EXPECT_EQ(filled(QStringLiteral("S1"), "Score3"), 0);
    EXPECT_EQ(filled(QStringLiteral("S1"), "Score1"), 6);
    // Sheet S2: the course in lower case in Score2; Score1 and Score3 stay.
    EXPECT_EQ(sheetCourse(QStringLiteral("S2"), "Score2"), QString());
    EXPECT_EQ(sheetCourse(QStringLiteral("S2"), "Score3"), QStringLiteral("K01"));
    EXPECT_EQ(filled(QStringLiteral("S2"), "Score2"), 0);
    EXPECT_EQ(filled(QStringLiteral("S2"), "Score1"), 6);
    EXPECT_EQ(filled(QStringLiteral("S2"), "Score3"), 6);
    // Another term and another class keep the course.
    EXPECT_EQ(sheetCourse(QStringLiteral("S3"), "Score3"), QStringLiteral("K03"));
    EXPECT_EQ(filled(QStringLiteral("S3"), "Score3"), 6);
    EXPECT_EQ(sheetCourse(QStringLiteral("S4"), "Score3"), QStringLiteral("K03"));
    EXPECT_EQ(filled(QStringLiteral("S4"), "Score3"), 6);
    // Notes: the course's notes of S1 and S2 are gone, every other note stays.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from ks_CJNote where KSNO in ('S1','S2') and CourseNO='K03'")),
        0);
    // The 7 notes lose only S1's K03 and S2's k03, leaving 5.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJNote")), 5);
    // The list is read again and shows C2601's two remaining plans.
    EXPECT_EQ(grid(w, "DBGridEhMain")->model()->rowCount(), 2);
}

TEST_P(PlanWindow, AnsweringNoChangesNothing) {
    addScores();
    // K04 is a fourth plan of C2601 with no scores, giving six plan rows and leaving the notes at
    // 7.
    addCourse(QStringLiteral("K04"), QStringLiteral("001"));
    addPlan(QStringLiteral("001"), QStringLiteral("C2601"), 2026, 1, QStringLiteral("K04"));
    const QString before = snapshot();
    QWidget* w = open(107);
    chooseClass(w, QStringLiteral("C2601"));
    chooseCourse(w, QStringLiteral("K03"));
    // No to the question about the scores.
    prompts->answer(true);
    // The answer no to the scores warning must leave every table exactly as the snapshot recorded
    // it.
    prompts->answer(false);
    click(w, "btnDelete");
    EXPECT_EQ(prompts->lastText(), kScoresQuestion);
    EXPECT_EQ(snapshot(), before);
    // No to the first question.
    prompts->answer(false);
    click(w, "btnDelete");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("确认删除吗？"));
    EXPECT_EQ(snapshot(), before);
    // The list still shows the four plans of C2601.
    EXPECT_EQ(grid(w, "DBGridEhMain")->model()->rowCount(), 4);

    // A plan row without scores goes after one question, alone.
    prompts->clear();
    chooseCourse(w, QStringLiteral("K04"));
    prompts->answer(true);
    click(w, "btnDelete");
    // A plan row with no scores raises only the first question, never the warning.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确认删除吗？")});
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from bs_ClassCourse where ClassNO='C2601' and CourseNO='K04'")),
        0);
    // The plan table goes from six rows to five, and all 7 notes stay.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_ClassCourse")), 5);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJNote")), 7);
}

TEST_P(PlanWindow, AFailureOfAnyStepLeavesScoresAndPlanAsTheyWere) {
    addScores();
    QWidget* w = open(107);
    chooseClass(w, QStringLiteral("C2601"));
    chooseCourse(w, QStringLiteral("K03"));

    // Another user changed the plan row meanwhile: the row's delete fails after the scores were cleared.
    conn().exec(
        QStringLiteral("update bs_ClassCourse set TeacherNO=null where ClassNO='C2601' and CourseNO='K03'"));
    const QString before = snapshot();
    prompts->answer(true);
    prompts->answer(true);
    click(w, "btnDelete");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("删除时出错！原因：\n")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(snapshot(), before);

    // A detail table that cannot be written: the clearing names its step; nothing changed.
    chooseClass(w, QStringLiteral("C2602"));
    chooseClass(w, QStringLiteral("C2601"));
    chooseCourse(w, QStringLiteral("K03"));
    // With ks_CJDetail_JiD gone, the snapshot shows that table as unreadable. The snapshot is
    // taken after the drop, so that change is not counted.
    conn().exec(QStringLiteral("drop table ks_CJDetail_JiD"));
    const QString kept = snapshot();

    prompts->answer(true);
    prompts->answer(true);
    click(w, "btnDelete");
    // The error text names the step that clears the detail tables.
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("清空成绩从表中成绩出错!原因:\n")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(snapshot(), kept);
    EXPECT_EQ(sheetCourse(QStringLiteral("S1"), "Score3"), QStringLiteral("K03"));
    // No transaction is left open after the failure.
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(PlanWindow, CopyIsAllOrNothing) {
    // C2602 already has K03 for 2027, term 1. Copying C2601's 2026, term 1 plans (K01, K02, K03)
    // into that term therefore collides.
    addPlan(QStringLiteral("001"), QStringLiteral("C2602"), 2027, 1, QStringLiteral("K03"));
    QWidget* w = open(107);
    chooseClass(w, QStringLiteral("C2602"));

    // "复制..." is offered while a row is opened for editing.
    const auto copy = [&](const char* from, int fromYear, const char* fromTerm, const char* to, int toYear,
                          const char* toTerm) {
        // btnEdit opens the current row for editing, which is what enables btnProp before each
        // copy.
        click(w, "btnEdit");
        withCopyDialog(w, [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("复制班级课程"));
            EXPECT_EQ(d->findChild<QSpinBox*>(QStringLiteral("edtFromYear"))->value(),
                      QDate::currentDate().year());
            chooseInDialog(d, "cbFromClass", QString::fromLatin1(from));
            setInDialog(d, "edtFromYear", fromYear);
            if (fromTerm) tick(d, fromTerm);
            chooseInDialog(d, "cbToClass", QString::fromLatin1(to));
            setInDialog(d, "edtToYear", toYear);
            if (toTerm) tick(d, toTerm);
            d->findChild<QPushButton*>(QStringLiteral("btnGO"))->click();
        });
    };
    const auto plans = [&](const char* cls) {
        return count(QStringLiteral("select count(*) from bs_ClassCourse where ClassNO='%1'")
                         .arg(QString::fromLatin1(cls)));
    };

    // No term chosen.
    copy("C2601", 2026, nullptr, "C2602", 2027, "radToTerm1");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择来源班级之学期！"));
    copy("C2601", 2026, "radFromTerm1", "C2602", 2027, nullptr);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择目的班级之学期！"));

    // The target already holds K03 of 2027, term 1: nothing of the three is copied.
    copy("C2601", 2026, "radFromTerm1", "C2602", 2027, "radToTerm1");
    EXPECT_TRUE(prompts->lastText().startsWith(
        QStringLiteral("班级课程设置复制出错！可能是该班级同一学期设置了重复科目!\n原因如下：")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(plans("C2602"), 2);
    EXPECT_FALSE(conn().inTransaction());

    // Into the second term: all three, with the target's department; teacher and the rest as they are.
    copy("C2601", 2026, "radFromTerm1", "C2611", 2027, "radToTerm2");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("班级课程设置复制成功！"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("课程复制"));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from bs_ClassCourse where ClassNO='C2611' and TheYear=2027 "
                             "and TheTerm=2 and DepartNO='002' and TeacherNO='T0101' and XueFen=3 "
                             "and CourseTimes=72 and CourseTypeID='B' and KHFS_ID='T'")),
        3);

    // From a term without plan rows: nothing copied, and said to be done.
    copy("C2602", 2030, "radFromTerm2", "C2611", 2031, "radToTerm1");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("班级课程设置复制成功！"));
    EXPECT_EQ(plans("C2611"), 4);

    // The row opened for editing was left as it was: it is given up and the list read again.
    EXPECT_FALSE(grid(w, "wwDBGridMain")->isVisibleTo(w));
    EXPECT_EQ(grid(w, "DBGridEhMain")->model()->rowCount(), 2);
}

TEST_P(PlanWindow, ListsTreeAndCopyFollowTheUsersDepartments) {
    // u1 has rights to the form fmbs_ClassCourse for department 002 only.
    addUser(QStringLiteral("u1"), QStringLiteral("fmbs_ClassCourse"), {QStringLiteral("002")});
    QWidget* w = open(107, QStringLiteral("u1"));
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w, "DBGridEhMain");
    // Only department 002's plan, that of C2611, is listed.
    ASSERT_EQ(g->model()->rowCount(), 1);
    EXPECT_EQ(cell(g, 0, QStringLiteral("班级代码")), QStringLiteral("C2611"));
    auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    EXPECT_TRUE(tree->findItems(QStringLiteral("[C2601]"), Qt::MatchContains | Qt::MatchRecursive).isEmpty());
    // The empty code stands for the root node, and even there the list is limited to the user's
    // departments.
    chooseNode(w, QString());
    EXPECT_EQ(g->model()->rowCount(), 1);

    chooseClass(w, QStringLiteral("C2611"));
    click(w, "btnEdit");
    withCopyDialog(w, [&](QDialog* d) {
        for (QWidget* input : d->findChildren<QWidget*>()) {
            if (!qobject_cast<QComboBox*>(input) && !qobject_cast<QSpinBox*>(input)) continue;
            bool hasBuddy = false;
            for (QLabel* l : d->findChildren<QLabel*>())
                hasBuddy = hasBuddy || l->buddy() == input;
            // The check here is stricter than in EveryInputHasItsCaption: each combo and spin box
            // of the dialog needs both a buddy and an accessible name.
            EXPECT_TRUE(hasBuddy && !input->accessibleName().isEmpty()) << input->objectName().toStdString();
        }
        for (const char* name : {"cbFromClass", "cbToClass"}) {
            auto* c = d->findChild<QComboBox*>(QString::fromLatin1(name));
            // Both class combos offer only the user's one class.
            ASSERT_EQ(c->count(), 1) << name;
            EXPECT_EQ(c->itemData(0).toString(), QStringLiteral("C2611"));
        }
    });

    // In the major view a major lists the plans of its classes.
    conn().exec(QStringLiteral("insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears) values "
                               "('00201', '数控技术', '002', 3)"));
    conn().exec(QStringLiteral("update bs_Class set MajorNO='00201' where ClassNO='C2611'"));
    // Index 1 of edtView switches the tree to majors, which is why the major item is searched for
    // only afterwards.
    w->findChild<QComboBox*>(QStringLiteral("edtView"))->setCurrentIndex(1);
    const auto majors = tree->findItems(QStringLiteral("[00201]"), Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(majors.size(), 1);
    tree->setCurrentItem(majors.first());
    // Choosing the major lists C2611's one plan and shows the major's name.
    EXPECT_EQ(g->model()->rowCount(), 1);
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtMajorName"))->text(), QStringLiteral("数控技术"));
}

// Every test of PlanWindow runs once for each database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, PlanWindow, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test

namespace tavu::test {

// The bureau build reruns the window on its own column names and season terms, without the major
// view, the graduated filter and the copy.
TEST(PlanWindowBuilds, TheBureauBuildShowsSeasonsAndNoCopy) {
    // The window is built directly from bureauClassNames(), without open(), so no database rows
    // are needed.
    prandel::Tfmbs_ClassCourse w(prandel::bureauClassNames());
    EXPECT_EQ(w.radTerm1->text(), QStringLiteral("春季"));
    EXPECT_EQ(w.radTerm2->text(), QStringLiteral("秋季"));
    EXPECT_FALSE(w.btnProp->isVisibleTo(&w));
    EXPECT_FALSE(w.edtView->isVisibleTo(&w));
    EXPECT_FALSE(w.edtBiYeFilter->isVisibleTo(&w));
    // The bureau grid carries the fields ClassNO_L and TheJiDu.
    EXPECT_GE(w.DBGridEhMain->columnOfField(QStringLiteral("ClassNO_L")), 0);
    EXPECT_GE(w.DBGridEhMain->columnOfField(QStringLiteral("TheJiDu")), 0);

    // The default constructor builds the school variant, which has numbered terms and shows the
    // copy button.
    prandel::Tfmbs_ClassCourse school;
    EXPECT_EQ(school.radTerm1->text(), QStringLiteral("第1学期"));
    EXPECT_TRUE(school.btnProp->isVisibleTo(&school));
    EXPECT_EQ(school.btnProp->text(), QStringLiteral("复制..."));
}

} // namespace tavu::test
