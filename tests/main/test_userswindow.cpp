// 用户与权限设置 in the real program, opened from the main window's menu as the administrator: after
// 修改, pressed by the keyboard or clicked, the cursor is in 用户姓名 and what is typed there is saved.
#include "tests/main/mainwindowfixture.h"
#include "tests/support/testdb.h"

#include <QLineEdit>
#include <QTableView>

namespace tavu::test {
namespace {

class UsersWindow : public MainWindowFixture {
protected:
    void prepareAccount() override {
        addUser(QStringLiteral("clerk1"), QStringLiteral("王芳"), QString());
        addUser(QStringLiteral("clerk2"), QStringLiteral("李强"), QString());
    }
};

// The clerk picks a user in the list with the mouse, then starts 修改 by the keyboard or by a click:
// the cursor is in the name field wherever it was before (in the list; in the name field left there
// by an edit given up with 取消 or saved with a click; in the name field clicked while browsing), and
// the name typed there is saved for that user.
TEST_P(UsersWindow, EditStartsInTheUsersName) {
    QWidget* w = openFromMenu(*m_main, MenuHandler::SysMenuFunc, 801);
    ASSERT_NE(w, nullptr);
    auto* list = w->findChild<QTableView*>(QStringLiteral("DBGridEhUserList"));
    auto* name = w->findChild<QLineEdit*>(QStringLiteral("edtRealName"));
    ASSERT_TRUE(list && name);
    const auto clickButton = [w](const char* button) {
        auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    enum class Before { List, Cancelled, ClickedName };
    const struct {
        const char* user;
        Before before;
        bool byMouse; // 修改 and 保存 clicked, else pressed by the keyboard
        const char* typed;
    } cases[] = {
        {"clerk1", Before::List, false, "王小芳"},
        {"clerk2", Before::Cancelled, true, "李强强"},
        {"clerk1", Before::Cancelled, false, "王芳芳"},
        {"clerk2", Before::ClickedName, true, "李小强"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + std::to_string(int(c.before)));
        const QString user = QString::fromLatin1(c.user);
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == user) row = r;
        ASSERT_GE(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 1)).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtUserID"))->text(), user);
        if (c.before == Before::Cancelled) {
            clickButton("btnEdit");
            clickButton("btnCancel");
        } else if (c.before == Before::ClickedName) {
            QTest::mouseClick(name, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        if (c.byMouse)
            clickButton("btnEdit");
        else
            pressButton(w, "btnEdit");
        ASSERT_EQ(focused(), name) << (focused() ? focused()->objectName().toStdString() : "nothing");
        sendKey(Qt::Key_A, Qt::ControlModifier);
        typeText(QString::fromUtf8(c.typed));
        prompts->clear();
        if (c.byMouse)
            clickButton("btnSave");
        else
            pressButton(w, "btnSave");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
        EXPECT_EQ(account()
                      .scalar(QStringLiteral("select RealName from sy_Users where UserID = :U"),
                              {{QStringLiteral("U"), user}})
                      .toString(),
                  QString::fromUtf8(c.typed));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, UsersWindow, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
