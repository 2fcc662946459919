// 收费任务 in the real program, opened from the main window's menu as the administrator: the year a
// new task starts at, a term picked by its digit (here and in the query windows' term box), the
// proposed name, the class box at 1024×768, and what the action buttons tell and where they leave
// the focus. Every key goes to the widget that has the focus.
#include "common/globals.h"
#include "main/mainwin.h"
#include "platform/db/command.h"
#include "tests/main/mainwindowfixture.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace tavu::test {
namespace {

class FeeTaskWindow : public MainWindowFixture {
protected:
    void prepareAccount() override {
        // Numeric codes as a school gives them, a class of another department, a class name longer
        // than its code.
        for (const char* sql : {
                 "delete from bs_Depart",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息工程系', 0)",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 0)",
                 "insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                 "('2024001010101', '计算机应用技术2024级1班', '001', 0)",
                 "insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                 "('2024001010102', '计算机网络技术2024级2班', '001', null)",
                 "insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                 "('2024002010101', '机电一体化2024级1班', '002', 0)",
                 "insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values ('01', '学费', "
                 "'001', 1)",
                 "insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values ('001', '住宿费', "
                 "'001', 1)",
             })
            account().exec(QString::fromUtf8(sql));
    }

    // The window of a menu item, opened by triggering the item.
    QWidget* openMenu(int tag) {
        auto* item = m_main->findChild<QAction*>(QStringLiteral("mi%1").arg(tag));
        EXPECT_NE(item, nullptr) << tag;
        if (!item) return nullptr;
        item->trigger();
        QCoreApplication::processEvents();
        QMdiSubWindow* sub = m_main->mdiArea()->activeSubWindow();
        EXPECT_NE(sub, nullptr) << tag << " " << prompts->texts().join(QLatin1Char('|')).toStdString();
        return sub ? sub->widget() : nullptr;
    }
    bool isOpen(QWidget* w) const {
        for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList())
            if (sub->widget() == w) return true;
        return false;
    }
    template <class T = QWidget> static T* child(QWidget* w, const char* name) {
        T* c = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void pick(QWidget* w, const QString& code) {
        auto* tree = child<QTreeWidget>(w, "TreeView1");
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* at = nullptr;
        for (QTreeWidgetItem* it : tree->findItems(code, Qt::MatchContains | Qt::MatchRecursive))
            if (it->data(0, Qt::UserRole).toString() == code) at = it;
        ASSERT_NE(at, nullptr) << code.toStdString();
        tree->setCurrentItem(at);
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w, const char* name) {
        auto* b = child<QAbstractButton>(w, name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // A click into a field, as the clerk puts the cursor there before typing.
    static void clickInto(QWidget* field) {
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isVisible() && field->isEnabled());
        QTest::mouseClick(field, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // A click into a field, its text selected and typed over.
    static void typeOver(QWidget* field, const QString& text) {
        clickInto(field);
        sendKey(Qt::Key_A, Qt::ControlModifier);
        typeText(text);
    }
    // Presses a button by the keyboard: the focus on it, then Enter.
    static void press(QWidget* w, const char* name) { pressButton(w, name); }
    static QWidget* focus() { return focused(); }
    static QString focusName() { return focus() ? focus()->objectName() : QStringLiteral("(none)"); }
    static void key(int k) { sendKey(k); }
    static void type(const QString& text) { typeText(text); }
    QStringList rows(const QString& sql) { return rowsOf(account(), sql); }
    // 收费任务 opened from the menu, a node of its tree picked and a button clicked; null when the window
    // did not open.
    QWidget* openAt(const QString& node, const char* button) {
        QWidget* w = openMenu(505);
        if (!w) return nullptr;
        pick(w, node);
        click(w, button);
        return w;
    }
};

// A new task of a class: the year proposed is this year and typed over; the term taken by its digit
// (a digit naming no term changes nothing); entering the empty name field proposes the name; the
// save and the approval, pressed by the keyboard, each say so and leave the focus on the task list,
// so the next Enter does not close the window.
TEST_P(FeeTaskWindow, ANewTaskFromTheKeyboardSavedAndApprovedWithTheFocusOnTheList) {
    QWidget* w = openAt(QStringLiteral("2024001010101"), "btnNew");
    ASSERT_NE(w, nullptr);
    auto* year = child<QLineEdit>(w, "edtTheYear");
    ASSERT_EQ(focus(), year) << focusName().toStdString();
    EXPECT_EQ(year->text(), QString::number(QDate::currentDate().year()));
    type(QStringLiteral("2025"));
    EXPECT_EQ(year->text(), QStringLiteral("2025"));

    key(Qt::Key_Tab);
    auto* term = child<QComboBox>(w, "cbTheTerm");
    ASSERT_EQ(focus(), term) << focusName().toStdString();
    const struct {
        const char* typed;
        const char* shown;
    } digits[] = {{"2", "第2学期"}, {"1", "第1学期"}, {"3", "第1学期"}};
    for (const auto& d : digits) {
        type(QString::fromLatin1(d.typed));
        EXPECT_EQ(term->currentText(), QString::fromUtf8(d.shown)) << d.typed;
    }

    auto* name = child<QLineEdit>(w, "edtTaskName");
    for (int i = 0; i < 5 && focus() != name; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focus(), name) << focusName().toStdString();
    EXPECT_EQ(name->text(), QStringLiteral("2024001010101班2025年第1学期收费标准"));

    press(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(
        rows(QStringLiteral("select TheYear, TheTerm, ClassNO, DepartNO, TaskName, CheckID from fee_Task")),
        QStringList{QStringLiteral("2025|1|2024001010101|001|2024001010101班2025年第1学期收费标准|F")});
    auto* list = child<QTableView>(w, "DBGridEhMain");
    EXPECT_EQ(focus(), list) << focusName().toStdString();

    const QString task = account().scalar(QStringLiteral("select TaskNO from fee_Task")).toString();
    press(w, "btnCheck");
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("审核"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("收费任务[%1]已审核！").arg(task));
    EXPECT_EQ(rows(QStringLiteral("select CheckID, CheckMan from fee_Task")),
              QStringList{QStringLiteral("T|系统管理员")});
    EXPECT_EQ(focus(), list) << focusName().toStdString();
    key(Qt::Key_Return);
    EXPECT_TRUE(isOpen(w));
}

// 修改 puts the cursor into the year, 删除 names the task it asks about and says what it deleted; after
// either the work goes on where the clerk expects it.
TEST_P(FeeTaskWindow, EditStartsInTheYearAndDeleteSaysWhatItDeleted) {
    account().exec(QStringLiteral(
        "insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, DepartNO, "
        "CheckID, "
        "CreatedDueID) values ('RW001/25090001', '旧任务', 2024, 2, 1, '2024001010101', '001', 'F', 'F')"));
    QWidget* w = openAt(QStringLiteral("2024001010101"), "btnEdit");
    ASSERT_NE(w, nullptr);
    auto* year = child<QLineEdit>(w, "edtTheYear");
    EXPECT_EQ(focus(), year) << focusName().toStdString();
    EXPECT_EQ(year->text(), QStringLiteral("2024"));
    EXPECT_EQ(child<QComboBox>(w, "cbTheTerm")->currentText(), QStringLiteral("第2学期"));
    click(w, "btnCancel");

    prompts->answer(true);
    press(w, "btnDelete");
    ASSERT_EQ(prompts->shown().size(), 2u) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts->shown().front().question);
    EXPECT_EQ(prompts->shown().front().caption, QStringLiteral("删除"));
    EXPECT_EQ(prompts->shown().front().text,
              QStringLiteral(
                  "警告：当前操作表示删除整张单据（任务单号：RW001/25090001，任务名称：旧任务），确认删除"
                  "吗？如果您是想删除从表中的一条数据，请通过[修改]按钮实现。"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("收费任务[RW001/25090001]已删除！"));
    EXPECT_EQ(account().scalar(QStringLiteral("select count(*) from fee_Task")).toInt(), 0);
    EXPECT_EQ(focus(), child<QTableView>(w, "DBGridEhMain")) << focusName().toStdString();
    EXPECT_TRUE(isOpen(w));
}

// The proposed name follows class, year and term in the order the clerk fills them (class first, the
// term last), also while the term is changed again, and is saved whole; a name the clerk typed
// himself stays through later changes of class, year and term.
TEST_P(FeeTaskWindow, TheProposedNameFollowsClassYearAndTermUntilOneIsTyped) {
    QWidget* w = openAt(QStringLiteral("001"), "btnNew");
    ASSERT_NE(w, nullptr);
    auto* year = child<QLineEdit>(w, "edtTheYear");
    auto* term = child<QComboBox>(w, "cbTheTerm");
    auto* cls = child<QComboBox>(w, "cbClassNO");
    auto* name = child<QLineEdit>(w, "edtTaskName");
    ASSERT_TRUE(year && term && cls && name);

    clickInto(cls->lineEdit());
    type(QStringLiteral("2024001010102"));
    EXPECT_EQ(name->text(), QString()); // no term yet: nothing half proposed
    typeOver(year, QStringLiteral("2025"));
    EXPECT_EQ(name->text(), QString());
    clickInto(term);
    type(QStringLiteral("2"));
    EXPECT_EQ(name->text(), QStringLiteral("2024001010102班2025年第2学期收费标准"));
    type(QStringLiteral("1"));
    EXPECT_EQ(name->text(), QStringLiteral("2024001010102班2025年第1学期收费标准"));

    press(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(rows(QStringLiteral("select TheYear, TheTerm, ClassNO, TaskName from fee_Task")),
              QStringList{QStringLiteral("2025|1|2024001010102|2024001010102班2025年第1学期收费标准")});

    click(w, "btnEdit");
    typeOver(name, QStringLiteral("春季学费"));
    clickInto(term);
    type(QStringLiteral("2"));
    typeOver(year, QStringLiteral("2026"));
    typeOver(cls->lineEdit(), QStringLiteral("2024001010101"));
    EXPECT_EQ(name->text(), QStringLiteral("春季学费"));
    press(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(rows(QStringLiteral("select TheYear, TheTerm, ClassNO, TaskName from fee_Task")),
              QStringList{QStringLiteral("2026|2|2024001010101|春季学费")});
}

// Whether a line edit shows its whole text.
bool showsWhole(QLineEdit* e) {
    const int room = e->contentsRect().width() - 4; // the line edit's own margins
    return e->fontMetrics().horizontalAdvance(e->text()) <= room;
}

// At 1024×768 the class code picked in the tree shows whole above the list, and the class box of a
// new task shows the whole code and name of each class it offers.
TEST_P(FeeTaskWindow, TheClassBoxShowsTheWholeCodeAndName) {
    QWidget* w = openMenu(505);
    ASSERT_NE(w, nullptr);
    pick(w, QStringLiteral("2024001010102"));
    auto* picked = child<QLineEdit>(w, "edtClassNO");
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->text(), QStringLiteral("2024001010102"));
    EXPECT_TRUE(showsWhole(picked)) << picked->width();
    pick(w, QStringLiteral("001"));
    click(w, "btnNew");
    auto* box = child<QComboBox>(w, "cbClassNO");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        if (!box->itemText(i).isEmpty()) offered << box->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("2024001010101 计算机应用技术2024级1班"),
                                    QStringLiteral("2024001010102 计算机网络技术2024级2班")}));
    box->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < box->count(); ++i) {
        box->setCurrentIndex(i);
        QCoreApplication::processEvents();
        EXPECT_TRUE(showsWhole(box->lineEdit())) << box->currentText().toStdString();
    }
}

// Every term box of the fee windows takes the term's digit: the task's, typed after Tab, and the query
// windows' one, typed into its list opened by a click.
TEST_P(FeeTaskWindow, EveryTermBoxTakesTheTermsDigit) {
    QWidget* tasks = openAt(QStringLiteral("2024001010101"), "btnNew");
    ASSERT_NE(tasks, nullptr);
    key(Qt::Key_Tab);
    auto* term = child<QComboBox>(tasks, "cbTheTerm");
    ASSERT_EQ(focus(), term) << focusName().toStdString();
    type(QStringLiteral("2"));
    EXPECT_EQ(term->currentData().toInt(), 2);
    click(tasks, "btnCancel");

    QWidget* query = openMenu(510);
    ASSERT_NE(query, nullptr);
    auto* box = child<QComboBox>(query, "cmbTerm");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->currentData().toInt(), 1);
    QTest::mouseClick(box, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->view()->isVisible());
    type(QStringLiteral("2"));
    EXPECT_EQ(box->currentData().toInt(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("第2学期"));
    EXPECT_FALSE(box->view()->isVisible());
    box->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("1"));
    EXPECT_EQ(box->currentText(), QStringLiteral("第1学期"));
}

// Item code 999 (no item), Tab, 100, Enter: the code is refused where it is typed, with the line, the
// caption and the code, and nothing lands. An amount typed on a line without an item, beside a real
// line 001 with 1500, is never dropped: 保存 is refused on that line with its caption and amount,
// nothing is written and both lines stay. Without that line the task saves the other.
TEST_P(FeeTaskWindow, ALineWithAnAmountIsNeverDroppedAtTheSave) {
    QWidget* w = openAt(QStringLiteral("2024001010101"), "btnNew");
    ASSERT_NE(w, nullptr);
    type(QStringLiteral("2025"));
    key(Qt::Key_Tab);
    type(QStringLiteral("1"));
    auto* lines = child<QTableView>(w, "gridDetail");
    ASSERT_NE(lines, nullptr);
    QAbstractItemModel* m = lines->model();
    clickCell(lines, m->index(0, 0));
    prompts->clear();
    type(QStringLiteral("999"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(prompts->texts().join(QLatin1Char('|')).contains(QStringLiteral("第1行[收费项目代码]“999”")))
        << prompts->texts().join(QLatin1Char('|')).toStdString();
    key(Qt::Key_Escape);
    EXPECT_EQ(m->index(0, 0).data().toString(), QString());

    clickCell(lines, m->index(0, 2));
    type(QStringLiteral("100"));
    key(Qt::Key_Return);
    key(Qt::Key_Insert);
    ASSERT_EQ(m->rowCount(), 2);
    type(QStringLiteral("001"));
    key(Qt::Key_Tab);
    type(QStringLiteral("1500"));
    key(Qt::Key_Return);
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("100.00"));
    EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("001"));
    EXPECT_EQ(m->index(1, 2).data().toString(), QStringLiteral("1500.00"));

    prompts->clear();
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("第1行[收费项目代码]不可为空！该行[收费标准金额]为 100.00。\n"
                             "请输入收费项目代码，或删除该行后再保存。"));
    EXPECT_EQ(account().scalar(QStringLiteral("select count(*) from fee_Task")).toInt(), 0);
    EXPECT_EQ(account().scalar(QStringLiteral("select count(*) from fee_TaskDetail")).toInt(), 0);
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("100.00"));

    clickCell(lines, m->index(0, 2));
    key(Qt::Key_Delete);
    ASSERT_EQ(m->rowCount(), 1);
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(rows(QStringLiteral("select SumFee from fee_Task")), QStringList{QStringLiteral("150000")});
    EXPECT_EQ(rows(QStringLiteral("select FeeItemNO, NormalFee from fee_TaskDetail")),
              QStringList{QStringLiteral("001|150000")});
}

INSTANTIATE_TEST_SUITE_P(Db, FeeTaskWindow, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
