// The comprehensive student delete ("综合信息删除..." of the students window), opened through the
// module entry, on SQLite and PostgreSQL: group subsets, unknown and empty numbers, students of
// other departments, and a failure that leaves everything as it was.

#include "tests/modules/base_student/studentfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace tavu::test {

namespace {

// The tables of each group with the columns a row of the student needs besides StudentNO.
struct GroupTables {
    // Object name of the check box in the delete dialog that selects this group.
    const char* box;
    QStringList tables;
};
// The order of this table fixes the order of tablesHolding's result. The expected lists are built
// by walking it too, so the list comparisons depend on this order. The five groups hold 14 tables
// in all.
const GroupTables kGroups[] = {
    {"chkBaseInfo",
     {QStringLiteral("bs_Student"), QStringLiteral("bs_StdFamily"), QStringLiteral("xj_STDHistoryEdu"),
      QStringLiteral("xj_XJCardYD"), QStringLiteral("xjCard_SumScore"), QStringLiteral("xjCard_ZongHeCP")}},
    {"chkXJ",
     {QStringLiteral("xj_TurnClass"), QStringLiteral("xj_Unusal"), QStringLiteral("xj_DropOut"),
      QStringLiteral("xj_Award_Punish")}},
    {"chkAllScore", {QStringLiteral("ks_CJDetail"), QStringLiteral("ks_CJDetail_XueF")}},
    {"chkBK", {QStringLiteral("ks_BuKaoList")}},
    {"chkBYCJ", {QStringLiteral("ks_BiYeCJ")}},
};

} // namespace

class StudentDeleteTest : public StudentWindowTest {
protected:
    // Gives C101 and C102 the same rows in department 001, so one student's table list can serve
    // as the expectation for the other.
    void SetUp() override {
        StudentWindowTest::SetUp();
        for (const char* no : {"C101", "C102"})
            addRows(QString::fromLatin1(no), QStringLiteral("001"));
    }

    // One row of the student in every table the delete empties (the student row exists already).
    void addRows(const QString& no, const QString& depart) {
        // S and D are bound into every statement, so the same call seeds any student in any
        // department.
        const QVariantMap p{{QStringLiteral("S"), no}, {QStringLiteral("D"), depart}};
        for (const char* sql : {
                 "insert into bs_StdFamily (StudentNO, ParentName1) values (:S, '家长')",
                 "insert into xj_STDHistoryEdu (StudentNO, School1) values (:S, '初中')",
                 "insert into xj_XJCardYD (StudentNO) values (:S)",
                 "insert into xjCard_SumScore (StudentNO, Year11) values (:S, 500)",
                 "insert into xjCard_ZongHeCP (StudentNO, Year11) values (:S, 90)",
                 "insert into xj_TurnClass (DepartNO, ClassNO, StudentNO, NewDepartNO, NewClassNO) values "
                 "(:D, "
                 "'C1', :S, :D, 'C2')",
                 "insert into xj_Unusal (ClassNO, StudentNO, ItemName) values ('C1', :S, '转班')",
                 "insert into xj_DropOut (DepartNO, ClassNO, StudentNO) values (:D, 'C1', :S)",
                 "insert into xj_Award_Punish (DepartNO, ClassNO, StudentNO, Award_Punish_ID) values (:D, "
                 "'C1', "
                 ":S, 'T')",
                 "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, StudentNO) values ('K1', :D, 'C1', :S)",
                 "insert into ks_CJDetail_XueF (KSNO, DepartNO, ClassNO, StudentNO) values ('K1', :D, 'C1', "
                 ":S)",
                 "insert into ks_BuKaoList (KSNO, CourseNO, StudentNO, DepartNO) values ('K1', '01', :S, :D)",
                 "insert into ks_BiYeCJ (KSNO, DepartNO, StudentNO, CourseNO) values ('K1', :D, :S, '01')",
             })
            conn().exec(QString::fromLatin1(sql), p);
    }

    // Builds the SQL by concatenation; the table and number come only from the test's own
    // constants.
    int rowsOf(const QString& table, const QString& no) {
        return count(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where StudentNO='") +
                     no + QStringLiteral("'"));
    }
    // The tables (of every group) that still hold rows of the student.
    QStringList tablesHolding(const QString& no, const QString& skip = {}) {
        // skip leaves out a table that cannot be queried by StudentNO, such as the replaced
        // ks_BiYeCJ in the failure test.
        QStringList out;
        for (const GroupTables& g : kGroups)
            for (const QString& t : g.tables)
                if (t != skip && rowsOf(t, no) > 0) out << t;
        return out;
    }

    // Opens the comprehensive delete from the delete menu and runs `act` in it while it is shown.
    void inDialog(const std::function<void(QDialog*)>& act) {
        // The zero-delay timer runs its callback from the event loop that is active while the
        // dialog is shown. If the active modal widget is not fmbs_DelStudent, the callback does
        // nothing, ran stays false, and the test fails with that message. accept() closes the
        // dialog, so trigger() can return.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d->objectName() != QStringLiteral("fmbs_DelStudent")) return;
            ran = true;
            act(d);
            d->accept();
        });
        auto* item = child<QAction>("mnDeleteAll");
        // The ASSERT macros here return from inDialog only, not from the calling test.
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(ran) << "the delete dialog was not shown";
    }
    // Records a failure naming the missing widget but still returns the null pointer.
    template <class T> static T* in(QDialog* d, const char* name) {
        T* w = d->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Sets every box, so a group left out of the list is explicitly unticked rather than left as
    // it was.
    static void chooseGroups(QDialog* d, const QStringList& boxes) {
        for (const GroupTables& g : kGroups)
            in<QCheckBox>(d, g.box)->setChecked(boxes.contains(QString::fromLatin1(g.box)));
    }
};

// Each case deletes only the groups it names. For example, "make-up list only" empties
// ks_BuKaoList, and the other 13 tables must still hold C101. After a delete the yes button must
// be disabled, and the only prompt must be the completion message.
TEST_P(StudentDeleteTest, GroupsDeleteOnlyTheirTables) {
    struct Case {
        const char* name;
        QStringList boxes;
    };
    const Case cases[] = {
        {"every group", {"chkBaseInfo", "chkXJ", "chkAllScore", "chkBK", "chkBYCJ"}},
        {"make-up list only", {"chkBK"}},
        {"status and scores, graduation scores kept", {"chkXJ", "chkAllScore"}},
        {"base record only", {"chkBaseInfo"}},
        {"graduation scores only", {"chkBYCJ"}},
    };
    const QStringList everything = [] {
        QStringList all;
        for (const GroupTables& g : kGroups)
            all << g.tables;
        return all;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the student with a row in each table.
        for (const QString& t : everything)
            conn().exec(QStringLiteral("delete from ") + t + QStringLiteral(" where StudentNO='C101'"));
        conn().exec(
            QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) "
                           "values ('C101', '001', 'C1', 1, '张三', '男')"));
        addRows(QStringLiteral("C101"), QStringLiteral("001"));
        // Opened after the rebuild, so the list shows C101 again.
        ASSERT_NE(open(), nullptr);
        choose(QStringLiteral("C1"));
        // The first row of the list is C101, and the dialog takes its number and name from the
        // selected row.
        browseGrid()->setCurrentIndex(browseGrid()->model()->index(0, 0));
        // Cleared so that the completion message is the only prompt left to compare.
        prompts->clear();
        bool stillEnabled = true;
        inDialog([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("学生信息删除 "));
            EXPECT_EQ(in<QLineEdit>(d, "edtStudentNO")->text(), QStringLiteral("C101"));
            EXPECT_EQ(in<QLineEdit>(d, "edtStudentName")->text(), QStringLiteral("张三"));
            for (const GroupTables& g : kGroups)
                EXPECT_TRUE(in<QCheckBox>(d, g.box)->isChecked()) << g.box;
            chooseGroups(d, c.boxes);
            in<QPushButton>(d, "btnYes")->click();
            // Read inside the callback, before accept() closes the dialog.
            stillEnabled = in<QPushButton>(d, "btnYes")->isEnabled();
        });
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("学生信息删除完毕")});
        EXPECT_FALSE(stillEnabled);

        QStringList kept = everything;
        for (const GroupTables& g : kGroups)
            if (c.boxes.contains(QString::fromLatin1(g.box)))
                for (const QString& t : g.tables)
                    kept.removeAll(t);
        EXPECT_EQ(tablesHolding(QStringLiteral("C101")), kept);
        // The other student keeps everything.
        EXPECT_EQ(tablesHolding(QStringLiteral("C102")), everything);
        // The list is read again: the student is gone from it with his record only.
        EXPECT_EQ(columnTexts(QStringLiteral("学号")).contains(QStringLiteral("C101")),
                  !c.boxes.contains(QStringLiteral("chkBaseInfo")));
    }
}

// A blank number is refused, and the yes button stays usable. An unknown number shows no name, yet
// it still reports completion and removes nothing. Both prompts are gathered in shown and compared
// once the dialog is gone.
TEST_P(StudentDeleteTest, EmptyAndUnknownNumbers) {
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    const QStringList before = tablesHolding(QStringLiteral("C101"));
    QStringList shown;
    inDialog([&](QDialog* d) {
        auto* number = in<QLineEdit>(d, "edtStudentNO");
        // Typing clears the name; leaving the field looks it up again.
        number->setText(QStringLiteral("C102"));
        EXPECT_TRUE(in<QLineEdit>(d, "edtStudentName")->text().isEmpty());
        // setText does not emit editingFinished, so the signal is emitted by hand to trigger the
        // name lookup.
        emit number->editingFinished();
        EXPECT_EQ(in<QLineEdit>(d, "edtStudentName")->text(), QStringLiteral("李四"));

        number->setText(QStringLiteral("  "));
        prompts->clear();
        in<QPushButton>(d, "btnYes")->click();
        shown << prompts->texts();
        EXPECT_TRUE(in<QPushButton>(d, "btnYes")->isEnabled());

        number->setText(QStringLiteral("X999"));
        emit number->editingFinished();
        EXPECT_TRUE(in<QLineEdit>(d, "edtStudentName")->text().isEmpty());
        prompts->clear();
        in<QPushButton>(d, "btnYes")->click();
        shown << prompts->texts();
    });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("没有指定学号!"), QStringLiteral("学生信息删除完毕")}));
    EXPECT_EQ(tablesHolding(QStringLiteral("C101")), before);
    // Compared with C101's list because SetUp gave both students the same rows.
    EXPECT_EQ(tablesHolding(QStringLiteral("C102")), before);
}

// The clerk may see department 002 only, while both students belong to 001. Removing C102's
// bs_Student row leaves its other rows, which still name department 001, so that student is
// refused by those rows and not by a record.
TEST_P(StudentDeleteTest, StudentOfAnotherDepartmentIsRefused) {
    addLimitedUser(QStringLiteral("clerk"), {QStringLiteral("002")});
    const QStringList before = tablesHolding(QStringLiteral("C101"));
    // Rows left behind by a student whose record is gone still carry his department.
    conn().exec(QStringLiteral("delete from bs_Student where StudentNO='C102'"));
    ASSERT_NE(open(QStringLiteral("clerk")), nullptr);
    choose(QString());
    QStringList shown;
    bool enabledAfter = false;
    inDialog([&](QDialog* d) {
        // The dialog opens on D101, the row selected in the clerk's list.
        EXPECT_EQ(in<QLineEdit>(d, "edtStudentNO")->text(), QStringLiteral("D101"));
        auto* number = in<QLineEdit>(d, "edtStudentNO");
        for (const char* no : {"C101", "C102"}) {
            number->setText(QString::fromLatin1(no));
            emit number->editingFinished();
            // The name of a student the user may not see is not shown either.
            EXPECT_TRUE(in<QLineEdit>(d, "edtStudentName")->text().isEmpty()) << no;
            prompts->clear();
            in<QPushButton>(d, "btnYes")->click();
            shown << prompts->texts();
        }
        enabledAfter = in<QPushButton>(d, "btnYes")->isEnabled();
    });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("学号[C101]的学生不属于您有权访问的科系，不能删除！"),
                                  QStringLiteral("学号[C102]的学生不属于您有权访问的科系，不能删除！")}));
    // The button stays enabled after refusals, unlike after a completed delete.
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(tablesHolding(QStringLiteral("C101")), before);
    QStringList orphan = before;
    orphan.removeAll(QStringLiteral("bs_Student"));
    // Nothing is deleted for either student; C102 lacks only the bs_Student row the test removed.
    EXPECT_EQ(tablesHolding(QStringLiteral("C102")), orphan);
}

// With ks_BiYeCJ recreated without a StudentNO column, the graduation score group fails after the
// groups before it in kGroups have run. The message must report the error and that everything was
// undone. Every other table must still hold C101, and the list must still start with it.
TEST_P(StudentDeleteTest, FailureLeavesEverythingAsItWas) {
    // A graduation score table the delete cannot use: the last group fails after the others ran.
    conn().exec(QStringLiteral("drop table ks_BiYeCJ"));
    // ks_BiYeCJ is recreated with only KSNO, so the delete finds the table but not the StudentNO
    // column.
    conn().exec(QStringLiteral("create table ks_BiYeCJ (KSNO varchar(15))"));
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    QString shown;
    bool enabledAfter = false;
    inDialog([&](QDialog* d) {
        prompts->clear();
        in<QPushButton>(d, "btnYes")->click();
        shown = prompts->lastText();
        enabledAfter = in<QPushButton>(d, "btnYes")->isEnabled();
    });
    EXPECT_TRUE(shown.startsWith(QStringLiteral("删除指定信息出错!原因:\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n\n删除已全部撤销，当前学生的资料没有删除。")))
        << shown.toStdString();
    EXPECT_FALSE(prompts->anyContains(QStringLiteral("学生信息删除完毕")));
    EXPECT_TRUE(enabledAfter);
    QStringList all;
    for (const GroupTables& g : kGroups)
        all << g.tables;
    all.removeAll(QStringLiteral("ks_BiYeCJ"));
    // ks_BiYeCJ is skipped because rowsOf filters on StudentNO, which the replacement table lacks.
    EXPECT_EQ(tablesHolding(QStringLiteral("C101"), QStringLiteral("ks_BiYeCJ")), all);
    EXPECT_EQ(columnTexts(QStringLiteral("学号")).first(), QStringLiteral("C101"));
}

// The clerk may use department 001 but has CanDelete set to 0, so the menu item must be disabled
// before anything is triggered.
TEST_P(StudentDeleteTest, WithoutTheDeleteRightTheItemIsOff) {
    addLimitedUser(QStringLiteral("clerk"), {QStringLiteral("001")});
    conn().exec(QStringLiteral("update sy_UsersFlagList set CanDelete=0 where UserID='clerk'"));
    ASSERT_NE(open(QStringLiteral("clerk")), nullptr);
    choose(QStringLiteral("C1"));
    EXPECT_FALSE(child<QAction>("mnDeleteAll")->isEnabled());
}

// Repeats every StudentDeleteTest test for each kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, StudentDeleteTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
