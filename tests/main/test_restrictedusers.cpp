// Rights as the users they restrict, in the real program: a clerk and an approver who are not the
// administrator log in, open the fee reduction and refund windows and the bureau's students window
// from the menus (the real module libraries), and each sees and may do what their rights and their
// department say, beside the other user who holds the other right.
#include "common/core/maintenance.h"
#include "common/globals.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "platform/db/command.h"
#include "tests/main/mainwindowstart.h"
#include "tests/main/programfixture.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace tavu::test {
namespace {

// A list as one text, for readable comparisons.
std::string joined(const QStringList& l) {
    return l.join(QLatin1Char('|')).toStdString();
}

// The rights of a window, a letter each: N new, E edit, D delete, S find, P print, X export, C approve
// (审核).
struct Grant {
    const char* user;
    const char* realName;
    const char* rights;
};

class RestrictedUsers : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        linkModules(programPath());
    }
    void TearDown() override {
        closeMain();
        ProgramFixture::TearDown();
    }

    // A user bound to the listed departments with the rights on the window key.
    void addBoundUser(const Grant& g, const QString& windowKey, const QStringList& departs) {
        if (account()
                .scalar(QStringLiteral("select count(*) from sy_Users where UserID=:U"),
                        {{QStringLiteral("U"), QString::fromLatin1(g.user)}})
                .toInt() == 0) {
            addUser(QString::fromLatin1(g.user), QString::fromUtf8(g.realName), QStringLiteral("pw"));
            account().exec(QStringLiteral("update sy_Users set NoLimitForDepart='F' where UserID=:U"),
                           {{QStringLiteral("U"), QString::fromLatin1(g.user)}});
            for (const QString& d : departs)
                account().exec(
                    QStringLiteral("insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) "
                                   "values (:U, :D, 1)"),
                    {{QStringLiteral("U"), QString::fromLatin1(g.user)}, {QStringLiteral("D"), d}});
        }
        const QString r = QString::fromLatin1(g.rights);
        const auto flag = [&](QChar c) { return r.contains(c) ? 1 : 0; };
        account().exec(
            QStringLiteral(
                "insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                "CanBrowse, CanSeek, CanPrint, CanExport, CanCheck) values (:U, :K, :N, :E, :D, 0, "
                ":S, :P, :X, :C)"),
            {{QStringLiteral("U"), QString::fromLatin1(g.user)},
             {QStringLiteral("K"), windowKey.toUpper()},
             {QStringLiteral("N"), flag(QLatin1Char('N'))},
             {QStringLiteral("E"), flag(QLatin1Char('E'))},
             {QStringLiteral("D"), flag(QLatin1Char('D'))},
             {QStringLiteral("S"), flag(QLatin1Char('S'))},
             {QStringLiteral("P"), flag(QLatin1Char('P'))},
             {QStringLiteral("X"), flag(QLatin1Char('X'))},
             {QStringLiteral("C"), flag(QLatin1Char('C'))}});
    }

    // The main window after the user's login, as the login window does it.
    void login(const QString& user, const QString& password = QStringLiteral("pw")) {
        closeMain();
        m_main = std::make_unique<TfmMain>();
        TfmLogin dlg(m_main.get());
        dlg.edtUserID->setText(user);
        dlg.edtPassWord->setText(password);
        dlg.btnLoginClick();
        ASSERT_EQ(gUserID, user) << prompts->texts().join(QLatin1Char('|')).toStdString();
        m_main->FormShow();
        m_main->setWindowState(Qt::WindowNoState);
        m_main->setGeometry(0, 0, 1024, 768);
        m_main->show();
        QApplication::setActiveWindow(m_main.get());
        QCoreApplication::processEvents();
    }
    void closeMain() {
        if (!m_main) return;
        for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList())
            sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window of a menu item, opened by triggering the item.
    QWidget* openMenu(int tag) {
        auto* item = m_main->findChild<QAction*>(QStringLiteral("mi%1").arg(tag));
        EXPECT_NE(item, nullptr) << tag;
        if (!item) return nullptr;
        EXPECT_TRUE(item->isEnabled()) << tag;
        item->trigger();
        QCoreApplication::processEvents();
        QMdiSubWindow* sub = m_main->mdiArea()->activeSubWindow();
        EXPECT_NE(sub, nullptr) << tag << " " << prompts->texts().join(QLatin1Char('|')).toStdString();
        return sub ? sub->widget() : nullptr;
    }

    template <class T = QWidget> static T* child(QWidget* w, const char* name) {
        T* c = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static bool enabled(QWidget* w, const char* name) {
        auto* b = child<QAbstractButton>(w, name);
        return b && b->isVisible() && b->isEnabled();
    }
    // The tree's nodes as "code" paths below the root ("001", "001/C1").
    static QStringList nodes(QWidget* w) {
        QStringList out;
        auto* tree = child<QTreeWidget>(w, "TreeView1");
        QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
        for (int i = 0; root && i < root->childCount(); ++i) {
            const QString d = root->child(i)->data(0, Qt::UserRole).toString();
            out << d;
            for (int j = 0; j < root->child(i)->childCount(); ++j)
                out << d + QLatin1Char('/') + root->child(i)->child(j)->data(0, Qt::UserRole).toString();
        }
        return out;
    }
    // Picks the node of the code ("" the root).
    static void pick(QWidget* w, const QString& code) {
        auto* tree = child<QTreeWidget>(w, "TreeView1");
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* at = tree->topLevelItem(0);
        if (!code.isEmpty())
            for (QTreeWidgetItem* it : tree->findItems(code, Qt::MatchContains | Qt::MatchRecursive))
                if (it->data(0, Qt::UserRole).toString() == code) at = it;
        ASSERT_NE(at, nullptr);
        tree->setCurrentItem(at);
        QCoreApplication::processEvents();
    }
    // The texts the column of the grid titled so shows, row by row.
    static QStringList shown(QWidget* w, const char* grid, const QString& title) {
        QStringList out;
        auto* g = child<QTableView>(w, grid);
        if (!g) return out;
        const QAbstractItemModel* m = g->model();
        int col = -1;
        for (int c = 0; c < m->columnCount() && col < 0; ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title) col = c;
        EXPECT_GE(col, 0) << title.toStdString();
        for (int r = 0; col >= 0 && r < m->rowCount(); ++r)
            out << m->index(r, col).data(Qt::DisplayRole).toString().trimmed();
        return out;
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    // Replaces the text of the box by typing into it, key by key.
    static void typeInto(QWidget* box, const QString& text) {
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_NE(focus(), nullptr);
        QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus(), Qt::Key_Backspace);
        for (const QChar ch : text) {
            int code = 0;
            if (ch.isDigit())
                code = Qt::Key_0 + ch.digitValue();
            else if (ch.unicode() < 128 && ch.isLetter())
                code = Qt::Key_A + (ch.toUpper().unicode() - 'A');
            QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key(code), QString(ch), Qt::NoModifier);
        }
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w, const char* name) {
        auto* b = child<QAbstractButton>(w, name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        QCoreApplication::processEvents();
    }

    QStringList rows(const QString& sql) { return rowsOf(account(), sql); }

    std::unique_ptr<TfmMain> m_main;
};

// ---------------------------------------------------------------- the reduction and refund vouchers

// The fee windows: the key, the menu tag, the voucher table and its two stored vouchers.
struct VoucherWindow {
    const char* key;
    int tag;
    const char* table;
    const char* numberTitle;
};
const VoucherWindow kVoucherWindows[] = {
    {"fmFee_ReduceFee", 508, "fee_Reduce", "减免单号"},
    {"fmFee_MoreRefundFee", 509, "fee_Refund", "退款单号"},
};

// Two departments: 001 with the classes C1 and C1B, 002 with C2; a task of each class and a task for
// every class; in each voucher table an open voucher of 001 (class C1) and one of 002.
class VoucherRights : public RestrictedUsers {
protected:
    void SetUp() override {
        RestrictedUsers::SetUp();
        const auto run = [this](const char* sql) { account().exec(QString::fromUtf8(sql)); };
        run("delete from bs_Depart");
        run("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息系', 0)");
        run("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电系', 0)");
        run("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C1', '信息一班', "
            "'001', 0)");
        run("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C1B', '信息二班', "
            "'001', "
            "null)");
        run("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C2', '机电一班', "
            "'002', 0)");
        run("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values ('S1', '张一', "
            "'C1', '001', '男')");
        run("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values ('S2', '李二', "
            "'C1B', '001', '女')");
        run("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values ('S3', '王三', "
            "'C2', '002', '男')");
        run("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values ('01', '学费', '001', 1)");
        run("insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, DepartNO, "
            "CheckID, CreatedDueID) values ('T1', '信息一班学费', 2025, 1, 1, 'C1', '001', 'T', 'T')");
        run("insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, DepartNO, "
            "CheckID, CreatedDueID) values ('T1B', '信息二班学费', 2025, 1, 1, 'C1B', '001', 'T', 'T')");
        run("insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, DepartNO, "
            "CheckID, CreatedDueID) values ('T2', '机电一班学费', 2025, 1, 1, 'C2', '002', 'T', 'T')");
        run("insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, DepartNO, "
            "CheckID, CreatedDueID) values ('TALL', '全校杂费', 2025, 2, 0, null, null, 'T', 'T')");
        for (const char* t : {"fee_Reduce", "fee_Refund"}) {
            const QString table = QString::fromLatin1(t);
            const QString student =
                table == QLatin1String("fee_Reduce") ? QStringLiteral("StudentNO, ") : QString();
            const auto voucher = [&](const char* no, const char* dep, const char* cls, const char* stu,
                                     const char* task) {
                account().exec(
                    QStringLiteral("insert into %1 (OS_NO, DepartNO, ClassNO, %2TaskNO, CheckID, CancelID, "
                                   "CreateMan) values (:No, :D, :C, %3:T, 'F', 'F', '旧')")
                        .arg(table, student, student.isEmpty() ? QString() : QStringLiteral(":S, ")),
                    {{QStringLiteral("No"), QString::fromLatin1(no)},
                     {QStringLiteral("D"), QString::fromLatin1(dep)},
                     {QStringLiteral("C"), QString::fromLatin1(cls)},
                     {QStringLiteral("S"), QString::fromLatin1(stu)},
                     {QStringLiteral("T"), QString::fromLatin1(task)}});
            };
            voucher("V001", "001", "C1", "S1", "T1");
            voucher("V002", "002", "C2", "S3", "T2");
        }
    }
    // One voucher typed after 新增 at a node of the tree (fill types its fields) and saved: either
    // refused with its message and nothing stored, or stored, the newest row of the picture (its
    // vouchers newest first, the number last) spelling stored.
    void saveVoucher(QWidget* w, const char* node, const QString& table, const std::function<void()>& fill,
                     const char* refusal, const QString& picture, const char* stored) {
        pick(w, QString::fromLatin1(node));
        const QString count = QStringLiteral("select count(*) from %1").arg(table);
        const int before = account().scalar(count).toInt();
        click(w, "btnNew");
        fill();
        click(w, "btnSave");
        const int after = account().scalar(count).toInt();
        if (*refusal) {
            EXPECT_EQ(prompts->lastText().toStdString(), refusal);
            EXPECT_EQ(after, before);
            click(w, "btnCancel");
            return;
        }
        EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据已成功保存！")))
            << prompts->lastText().toStdString();
        EXPECT_EQ(after, before + 1);
        // Read back exactly as stored, letter case included.
        const QStringList saved = rows(picture);
        ASSERT_FALSE(saved.isEmpty());
        QStringList shown = saved.first().split(QLatin1Char('|'));
        shown.removeLast();
        EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(), stored);
    }
};

// The clerk may enter and edit but not approve; the approver may only approve. Both see only the
// vouchers of their department 001, and only the approver's approval reaches the database.
TEST_P(VoucherRights, TheApproveButtonFollowsTheApproveRightAndTheListKeepsToTheDepartment) {
    const Grant clerk{"clerk", "录入员", "NE"}, approver{"checker", "审核员", "C"};
    for (const VoucherWindow& v : kVoucherWindows) {
        addBoundUser(clerk, QString::fromLatin1(v.key), {QStringLiteral("001")});
        addBoundUser(approver, QString::fromLatin1(v.key), {QStringLiteral("001")});
    }
    for (const VoucherWindow& v : kVoucherWindows)
        for (const Grant& g : {clerk, approver}) {
            SCOPED_TRACE(std::string(v.key) + " " + g.user);
            const bool mayApprove = QString::fromLatin1(g.rights).contains(QLatin1Char('C'));
            const bool mayEdit = QString::fromLatin1(g.rights).contains(QLatin1Char('E'));
            const bool mayAdd = QString::fromLatin1(g.rights).contains(QLatin1Char('N'));
            login(QString::fromLatin1(g.user));
            QWidget* w = openMenu(v.tag);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(joined(nodes(w)), "001|001/C1|001/C1B");
            pick(w, QString());
            EXPECT_EQ(joined(shown(w, "DBGridEhMain", QString::fromUtf8(v.numberTitle))), "V001");
            EXPECT_EQ(enabled(w, "btnNew"), mayAdd);
            EXPECT_EQ(enabled(w, "btnEdit"), mayEdit);
            EXPECT_EQ(enabled(w, "btnCheck"), mayApprove);
            if (mayApprove) {
                click(w, "btnCheck");
                EXPECT_FALSE(enabled(w, "btnCheck")); // approved once, not again
            }
            EXPECT_EQ(joined(rows(QStringLiteral("select OS_NO, CheckID, CheckMan from %1 order by OS_NO")
                                      .arg(QString::fromLatin1(v.table)))),
                      mayApprove ? "V001|T|审核员|V002|F|" : "V001|F||V002|F|");
            closeMain();
        }
}

// The task picker offers the chosen class's own tasks only (not the other class's of the same
// department, not another department's, not the task for every class); a save takes a task of the
// voucher's class or for every class and refuses any other, writing nothing.
TEST_P(VoucherRights, TheTaskPickerAndTheSaveKeepToTheVouchersClass) {
    const Grant clerk{"clerk", "录入员", "NE"};
    for (const VoucherWindow& v : kVoucherWindows)
        addBoundUser(clerk, QString::fromLatin1(v.key), {QStringLiteral("001"), QStringLiteral("002")});
    struct Typed {
        const char* task;
        const char* refusal; // empty: saved
    };
    const Typed typed[] = {
        {"T1B", "收费任务[T1B]是班级[C1B]的收费任务，不是本单据班级[C1]的收费任务！请重新选择收费任务！"},
        {"T2", "收费任务[T2]是班级[C2]的收费任务，不是本单据班级[C1]的收费任务！请重新选择收费任务！"},
        {"NOPE", "收费任务[NOPE]不存在！请重新选择收费任务！"},
        {"TALL", ""},
        {"T1", ""},
    };
    login(QStringLiteral("clerk"));
    for (const VoucherWindow& v : kVoucherWindows) {
        SCOPED_TRACE(v.key);
        const QString table = QString::fromLatin1(v.table);
        const bool reduction = table == QLatin1String("fee_Reduce");
        QWidget* w = openMenu(v.tag);
        ASSERT_NE(w, nullptr);
        pick(w, QStringLiteral("C1"));
        bool editing = false;
        for (const Typed& t : typed) {
            SCOPED_TRACE(t.task);
            const int before = account().scalar(QStringLiteral("select count(*) from ") + table).toInt();
            auto* tasks = child<QComboBox>(w, "cbTaskNO");
            ASSERT_NE(tasks, nullptr);
            if (!editing) {
                click(w, "btnNew");
                QStringList offered;
                for (int i = 0; i < tasks->count(); ++i)
                    if (!tasks->itemText(i).isEmpty())
                        offered << tasks->itemText(i).section(QLatin1Char(' '), 0, 0);
                EXPECT_EQ(joined(offered), "T1");
                if (reduction) typeInto(child<QComboBox>(w, "cbStudentNO"), QStringLiteral("S1"));
            }
            typeInto(tasks, QString::fromLatin1(t.task));
            click(w, "btnSave");
            const int after = account().scalar(QStringLiteral("select count(*) from ") + table).toInt();
            editing = *t.refusal;
            if (editing) {
                EXPECT_EQ(prompts->lastText().toStdString(), t.refusal);
                EXPECT_EQ(after, before);
                // The voucher is still being entered: the task can be typed again.
                EXPECT_TRUE(tasks->isEnabled());
                continue;
            }
            EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据已成功保存！")))
                << prompts->lastText().toStdString();
            EXPECT_EQ(after, before + 1);
            EXPECT_EQ(
                account()
                    .scalar(QStringLiteral("select count(*) from %1 where TaskNO=:T and ClassNO='C1' and "
                                           "OS_NO <> 'V001'")
                                .arg(table),
                            {{QStringLiteral("T"), QString::fromLatin1(t.task)}})
                    .toInt(),
                1);
        }
        w->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The department picker of a new voucher offers a clerk bound to 001 only 001 (the administrator
// both), and a voucher of 002 typed in anyway is refused to the clerk and saved for the
// administrator.
TEST_P(VoucherRights, TheDepartmentPickerAndTheSaveKeepToTheClerksDepartment) {
    const Grant clerk{"clerk", "录入员", "NE"};
    for (const VoucherWindow& v : kVoucherWindows)
        addBoundUser(clerk, QString::fromLatin1(v.key), {QStringLiteral("001")});
    for (const char* user : {"clerk", "admin"}) {
        const bool admin = QString::fromLatin1(user) == QLatin1String("admin");
        login(QString::fromLatin1(user), admin ? QString() : QStringLiteral("pw"));
        for (const VoucherWindow& v : kVoucherWindows) {
            SCOPED_TRACE(std::string(v.key) + " " + user);
            const QString table = QString::fromLatin1(v.table);
            const bool reduction = table == QLatin1String("fee_Reduce");
            QWidget* w = openMenu(v.tag);
            ASSERT_NE(w, nullptr);
            pick(w, QString());
            click(w, "btnNew");
            auto* departs = child<QComboBox>(w, "cbDepartNO");
            ASSERT_NE(departs, nullptr);
            QStringList offered;
            for (int i = 0; i < departs->count(); ++i)
                if (!departs->itemText(i).isEmpty()) offered << departs->itemText(i);
            EXPECT_EQ(joined(offered), admin ? "001 信息系|002 机电系" : "001 信息系");
            const int before = account().scalar(QStringLiteral("select count(*) from ") + table).toInt();
            typeInto(departs, QStringLiteral("002"));
            typeInto(child<QComboBox>(w, "cbClassNO"), QStringLiteral("C2"));
            if (reduction) typeInto(child<QComboBox>(w, "cbStudentNO"), QStringLiteral("S3"));
            typeInto(child<QComboBox>(w, "cbTaskNO"), QStringLiteral("T2"));
            click(w, "btnSave");
            const int after = account().scalar(QStringLiteral("select count(*) from ") + table).toInt();
            if (admin) {
                EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据已成功保存！")))
                    << prompts->lastText().toStdString();
                EXPECT_EQ(after, before + 1);
                EXPECT_EQ(
                    joined(rows(QStringLiteral("select DepartNO, ClassNO, TaskNO from %1 where OS_NO not "
                                               "like 'V%'")
                                    .arg(table))),
                    "002|C2|T2");
            } else {
                EXPECT_EQ(prompts->lastText().toStdString(), "科系代码[002]不存在或您无权使用该科系！");
                EXPECT_EQ(after, before);
                click(w, "btnCancel");
            }
            w->parentWidget()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        closeMain();
    }
}

// A reduction voucher takes only a student of its class (without a class, of its department) and
// stores the codes as their own rows spell them, whatever letter case was typed.
TEST_P(VoucherRights, AReductionTakesOnlyAStudentOfItsClass) {
    addBoundUser({"clerk", "录入员", "NE"}, QStringLiteral("fmFee_ReduceFee"),
                 {QStringLiteral("001"), QStringLiteral("002")});
    struct Case {
        const char* node;
        const char* student;
        const char* task;
        const char* refusal; // empty: saved
        const char* stored;  // StudentNO, ClassNO, DepartNO, TaskNO of the saved voucher
    };
    const Case cases[] = {
        {"C1", "S2", "T1", "学生[S2]是班级[C1B]的学生，不是本单据班级[C1]的学生！请重新选择学生！", ""},
        {"C1", "S3", "T1", "学生[S3]是班级[C2]的学生，不是本单据班级[C1]的学生！请重新选择学生！", ""},
        {"C1", "S9", "T1", "学号[S9]不存在或您无权使用该学生！", ""},
        {"001", "S3", "TALL", "学生[S3]是科系[002]的学生，不是本单据科系[001]的学生！请重新选择学生！", ""},
        {"001", "S2", "T1",
         "收费任务[T1]是班级[C1]的收费任务，不是本单据班级[C1B]的收费任务！请重新选择收费任务！", ""},
        {"C1", "s1", "t1", "", "S1|C1|001|T1"},
        {"001", "s2", "t1b", "", "S2||001|T1B"},
    };
    login(QStringLiteral("clerk"));
    QWidget* w = openMenu(508);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.student + " " + c.task);
        saveVoucher(
            w, c.node, QStringLiteral("fee_Reduce"),
            [&] {
                typeInto(child<QComboBox>(w, "cbStudentNO"), QString::fromLatin1(c.student));
                typeInto(child<QComboBox>(w, "cbTaskNO"), QString::fromLatin1(c.task));
            },
            c.refusal,
            QStringLiteral("select StudentNO, ClassNO, DepartNO, TaskNO, OS_NO from fee_Reduce where OS_NO "
                           "like 'JM%' order by OS_NO desc"),
            c.stored);
    }
}

// A refund voucher made at a department node names no class: it takes a task for every class, not a
// class's task; one made at a class stores the task as the task's own code.
TEST_P(VoucherRights, ARefundWithoutAClassTakesOnlyATaskForEveryClass) {
    addBoundUser({"clerk", "录入员", "NE"}, QStringLiteral("fmFee_MoreRefundFee"), {QStringLiteral("001")});
    struct Case {
        const char* node;
        const char* task;
        const char* refusal; // empty: saved
        const char* stored;  // DepartNO, ClassNO, TaskNO of the saved voucher
    };
    const Case cases[] = {
        {"001", "T1",
         "收费任务[T1]是班级[C1]的收费任务，本单据没有指定班级！请先选择班级，或重新选择收费任务！", ""},
        {"001", "T1B",
         "收费任务[T1B]是班级[C1B]的收费任务，本单据没有指定班级！请先选择班级，或重新选择收费任务！", ""},
        {"001", "TALL", "", "001||TALL"},
        {"C1", "t1", "", "001|C1|T1"},
    };
    login(QStringLiteral("clerk"));
    QWidget* w = openMenu(509);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.task);
        saveVoucher(
            w, c.node, QStringLiteral("fee_Refund"),
            [&] { typeInto(child<QComboBox>(w, "cbTaskNO"), QString::fromLatin1(c.task)); }, c.refusal,
            QStringLiteral("select DepartNO, ClassNO, TaskNO, OS_NO from fee_Refund where OS_NO like 'TK%' "
                           "order by OS_NO desc"),
            c.stored);
    }
}

// 收费任务 as a clerk bound to 001: a class of 002 typed into the class box is refused, the
// administrator's task of that class is saved with its department.
TEST_P(VoucherRights, ATaskTakesOnlyAClassOfTheClerksDepartments) {
    addBoundUser({"clerk", "录入员", "NE"}, QStringLiteral("fmFee_TaskInfo"), {QStringLiteral("001")});
    for (const char* user : {"clerk", "admin"}) {
        SCOPED_TRACE(user);
        const bool admin = QString::fromLatin1(user) == QLatin1String("admin");
        login(QString::fromLatin1(user), admin ? QString() : QStringLiteral("pw"));
        QWidget* w = openMenu(505);
        ASSERT_NE(w, nullptr);
        pick(w, QStringLiteral("001"));
        const int before = account().scalar(QStringLiteral("select count(*) from fee_Task")).toInt();
        click(w, "btnNew");
        typeInto(child<QComboBox>(w, "cbTheTerm"), QStringLiteral("1"));
        typeInto(child<QComboBox>(w, "cbClassNO"), QStringLiteral("c2"));
        click(w, "btnSave");
        const int after = account().scalar(QStringLiteral("select count(*) from fee_Task")).toInt();
        if (admin) {
            EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
            EXPECT_EQ(after, before + 1);
            EXPECT_EQ(joined(rows(
                          QStringLiteral("select ClassNO, DepartNO, TheTerm from fee_Task where TaskNO like "
                                         "'RW001/%'"))),
                      "C2|002|1");
        } else {
            EXPECT_EQ(prompts->lastText().toStdString(), "班级代码[c2]不存在或您无权使用该班级！");
            EXPECT_EQ(after, before);
            click(w, "btnCancel");
        }
        closeMain();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, VoucherRights, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// ---------------------------------------------------------------- the departments window

// Three departments without classes, every one granted to the users of the test.
class DepartRights : public RestrictedUsers {
protected:
    void SetUp() override {
        RestrictedUsers::SetUp();
        account().exec(QStringLiteral("delete from bs_Depart"));
        for (const char* sql : {
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息系', 0)",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电系', 0)",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('003', '经贸系', 0)",
             })
            account().exec(QString::fromUtf8(sql));
    }
    // Clicks a button that the user's rights keep disabled, as if it had been reached all the same.
    static void reach(QWidget* w, const char* name) {
        auto* b = child<QAbstractButton>(w, name);
        ASSERT_NE(b, nullptr);
        b->setEnabled(true);
        b->click();
        QCoreApplication::processEvents();
    }
    // Puts the grid's cell cursor on the column titled so of the department's row.
    static void cellOf(QWidget* w, const QString& departNo, const QString& title) {
        auto* g = child<QTableView>(w, "DBGridEhMain");
        ASSERT_NE(g, nullptr);
        const QAbstractItemModel* m = g->model();
        int row = -1, col = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title) col = c;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().trimmed() == departNo) row = r;
        ASSERT_GE(row, 0) << departNo.toStdString();
        ASSERT_GE(col, 0) << title.toStdString();
        g->setFocus(Qt::MouseFocusReason);
        g->setCurrentIndex(m->index(row, col));
        QCoreApplication::processEvents();
    }
};

// An editor who may add, edit, find and export but not delete, beside a clerk who may only delete and
// print: each sees the toolbar of his own rights; the editor's new name is saved and his delete is
// refused even when its button is reached; the clerk's change is refused even when the edit and save
// buttons are reached, and his delete removes the department.
TEST_P(DepartRights, EditWithoutDeleteBesideDeleteWithoutEdit) {
    const Grant editor{"editor", "编辑员", "NESX"}, remover{"remover", "删除员", "DP"};
    const QStringList all{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")};
    addBoundUser(editor, QStringLiteral("fmbs_Depart"), all);
    addBoundUser(remover, QStringLiteral("fmbs_Depart"), all);
    for (const Grant& g : {editor, remover}) {
        SCOPED_TRACE(g.user);
        const QString r = QString::fromLatin1(g.rights);
        const bool mayEdit = r.contains(QLatin1Char('E')), mayDelete = r.contains(QLatin1Char('D'));
        login(QString::fromLatin1(g.user));
        QWidget* w = openMenu(101);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(enabled(w, "btnNew"), r.contains(QLatin1Char('N')));
        EXPECT_EQ(enabled(w, "btnEdit"), mayEdit);
        EXPECT_EQ(enabled(w, "btnDelete"), mayDelete);
        EXPECT_EQ(enabled(w, "btnExport"), r.contains(QLatin1Char('X')));
        EXPECT_FALSE(enabled(w, "btnSave"));

        // A new name for 002, typed key by key after 修改 (reached without its button by the clerk).
        reach(w, "btnEdit");
        cellOf(w, QStringLiteral("002"), QStringLiteral("名称"));
        for (const char key : {'J', 'D', 'X'})
            QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key(Qt::Key_A + (key - 'A')),
                                QString(QLatin1Char(key)), Qt::NoModifier);
        QTest::keyClick(focus(), Qt::Key_Return);
        prompts->clear();
        reach(w, "btnSave");
        EXPECT_EQ(prompts->lastText().toStdString(),
                  mayEdit ? "恭喜您！数据已成功保存！" : core::kNoEditRight.toStdString());
        if (enabled(w, "btnCancel")) click(w, "btnCancel");

        // The delete of 003 (reached without its button by the editor).
        cellOf(w, QStringLiteral("003"), QStringLiteral("名称"));
        prompts->clear();
        if (mayDelete) prompts->answer(true);
        reach(w, "btnDelete");
        if (!mayDelete) {
            EXPECT_EQ(prompts->lastText().toStdString(), core::kNoDeleteRight.toStdString());
        }
        EXPECT_EQ(prompts->unansweredLeft(), 0u);
        closeMain();
    }
    // Only the editor's name and the clerk's delete reached the database.
    EXPECT_EQ(joined(rows(QStringLiteral("select DepartNO, DepartName from bs_Depart order by DepartNO"))),
              "001|信息系|002|JDX");
}

INSTANTIATE_TEST_SUITE_P(Db, DepartRights, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// ---------------------------------------------------------------- the bureau's student search

// A bureau installation with two schools' students; the bureau's own department list holds 010 and 020.
class BureauSearchRights : public RestrictedUsers {
protected:
    db::ColumnNames accountNames() const override { return db::ColumnNames::Bureau; }
    void SetUp() override {
        RestrictedUsers::SetUp();
        writeProgramFile(QStringLiteral("SoftVerType.ini"), QStringLiteral("[Style]\nVerType=903\n"));
        for (const char* sql : {
                 "delete from bs_Depart",
                 "insert into bs_Depart (DepartNO, DepartName) values ('010', '基础教育科')",
                 "insert into bs_Depart (DepartNO, DepartName) values ('020', '职业教育科')",
                 "insert into bs_EduSchool (SchoolNO, SchoolName) values ('A01', '青禾中学')",
                 "insert into bs_EduSchool (SchoolNO, SchoolName) values ('B02', '临江职校')",
                 "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('A01', '001', '初中部')",
                 "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('B02', '002', '机电系')",
                 "insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) values "
                 "('A01', '001', 'C2401', '初一(1)班', 0)",
                 "insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) values "
                 "('B02', '002', 'M2401', '数控1班', 0)",
                 "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName) "
                 "values ('A01', 'S01', '001', 'C2401', 1, '张一')",
                 "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName) "
                 "values ('A01', 'S02', '001', 'C2401', 2, '王二')",
                 "insert into bs_EduStudent (SchoolNO, StudentNO, DepartNO, ClassNO_L, SN_NO, StudentName) "
                 "values ('B02', 'S01', '002', 'M2401', 1, '周一')",
             })
            account().exec(QString::fromUtf8(sql));
    }
};

// A bureau clerk bound to the bureau's own department 010, with only the right to look up students:
// the search finds a student number in every school that reported it, as it does for the
// administrator (the schools' departments are not the bureau's, so no grant of them applies).
TEST_P(BureauSearchRights, TheSearchFindsTheSchoolsStudentsForAClerk) {
    addBoundUser({"clerk", "录入员", "S"}, QStringLiteral("fmbs_Student"), {QStringLiteral("010")});
    for (const char* user : {"admin", "clerk"}) {
        SCOPED_TRACE(user);
        const bool admin = QString::fromLatin1(user) == QLatin1String("admin");
        login(QString::fromLatin1(user), admin ? QString() : QStringLiteral("pw"));
        QWidget* w = openMenu(9902);
        ASSERT_NE(w, nullptr);
        // The tree's root lists every school's students.
        pick(w, QString());
        EXPECT_EQ(shown(w, "DBGridEhMain", QStringLiteral("姓名")).size(), 3);
        click(w, "btnSeek");
        QWidget* seek = child(w, "fmbs_SeekStudent");
        ASSERT_NE(seek, nullptr);
        ASSERT_TRUE(seek->isVisible());
        // The bureau's own departments, not only the one the clerk is bound to.
        EXPECT_EQ(child<QComboBox>(seek, "cbDepartNO")->count(), 2);
        child<QAbstractButton>(seek, "chkStudentNO")->setChecked(true);
        typeInto(child<QLineEdit>(seek, "edtStudentNO"), QStringLiteral("S01"));
        QTest::keyClick(focus(), Qt::Key_Return); // Enter starts the search
        QCoreApplication::processEvents();
        EXPECT_EQ(child<QLineEdit>(seek, "edtSumRec")->text(), QStringLiteral("2"));
        QStringList names = shown(w, "DBGridEhMain", QStringLiteral("姓名"));
        names.sort();
        EXPECT_EQ(joined(names), "周一|张一");
        seek->close();
        closeMain();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, BureauSearchRights, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
