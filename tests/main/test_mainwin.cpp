// The main window after the login (edition, prompt on close, background, user log) and the tip of
// the day.
#include "common/edition.h"
#include "common/globals.h"
#include "common/help.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/windowkeys.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "main/tips.h"
#include "platform/db/command.h"
#include "platform/settings/ini.h"
#include "schema/setup.h"
#include "tests/main/programfixture.h"
#include "tests/support/testdb.h"
#include <QCoreApplication>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace tavu::test {
namespace {

// Fixture run once per database kind in TAVU_DB_KINDS; loggedIn and logRows are shared by every
// MainWindow test, including the maintenance-items one at the end.
class MainWindow : public ProgramFixture {
protected:
    // Logs in through the login window and shows the main window.
    std::unique_ptr<TfmMain> loggedIn(const QString& user = QStringLiteral("admin")) {
        auto main = std::make_unique<TfmMain>();
        // The login window is given the main window as its parent, so login's outcome is seen by
        // the main window that FormShow then prepares.
        TfmLogin login(main.get());
        login.edtUserID->setText(user);
        login.btnLoginClick();
        // The prompts joined with "|" are printed on failure, so a refused login shows the message
        // that refused it.
        EXPECT_TRUE(login.loggedIn()) << prompts->texts().join(QLatin1Char('|')).toStdString();
        main->FormShow();
        return main;
    }
    // Counts every row of sy_UserLog, whatever its user, account set or module, so the count is
    // only meaningful while the table holds nothing but this session's rows.
    int logRows() { return systemDb().scalar(QStringLiteral("select count(*) from sy_UserLog")).toInt(); }
};

// On SQLite no user log object exists and neither login nor close writes a row; on the other kinds
// the login writes one row whose LogOutTime stays null until the window closes.
TEST_P(MainWindow, UserLogRowOnlyInTheServerInstallation) {
    auto main = loggedIn();
    if (kind() == db::DbKind::SQLite) {
        // GetDBType reports 128 for the SQLite installation and 64 for the server one; these tests
        // check only those two values.
        EXPECT_EQ(GetDBType(), 128);
        EXPECT_EQ(main->userLog(), nullptr);
        main->close();
        EXPECT_EQ(logRows(), 0);
        return;
    }
    EXPECT_EQ(GetDBType(), 64);
    ASSERT_EQ(logRows(), 1);
    // The column order fixes the indexes 0 to 7 read below.
    db::Command q(systemDb(), QStringLiteral("select UserID, RealName, AccCode, MouldNO, MouldName, PrgType, "
                                             "LoginTime, LogOutTime from sy_UserLog"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("admin"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("系统管理员"));
    EXPECT_EQ(q.value(2).toString(), gDBInfo.DBName);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("Main"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("登录系统"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("App"));
    EXPECT_FALSE(q.value(6).isNull());
    EXPECT_TRUE(q.value(7).isNull());
    EXPECT_TRUE(main->close());
    // The single row written at login is the one stamped at close; scalar reads it as the table's
    // only row.
    const QVariant out = systemDb().scalar(QStringLiteral("select LogOutTime from sy_UserLog"));
    EXPECT_FALSE(out.isNull());
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
}

// The window opens over the whole available screen the first time, and where the user left it
// (place and size) the next time; a damaged remembered place falls back to the screen.
TEST_P(MainWindow, OpensOnTheScreenOrWhereItWasLeft) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto main = loggedIn();
        main->placeOnScreen();
        main->show();
        QCoreApplication::processEvents();
        // With no remembered place, the first show maximizes over the available area, which
        // excludes taskbars and docks.
        EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
        // One pixel of slack allows for rounding in the frame size.
        EXPECT_GE(main->frameGeometry().width(), screen.width() - 1);
        // Leaving the maximized state first makes the size set next the normal geometry, which is
        // what close remembers.
        main->setWindowState(Qt::WindowNoState);
        main->setGeometry(40, 30, 700, 500);
        // Lets the resize take effect before close stores the place and size.
        QCoreApplication::processEvents();
        ASSERT_TRUE(main->close());
    }
    {
        auto main = loggedIn();
        main->placeOnScreen();
        main->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(main->windowState() & Qt::WindowMaximized);
        // The second login restores the 700×500 size and does not maximize.
        EXPECT_EQ(main->size(), QSize(700, 500));
        main->close();
    }
    // "@@" cannot be read as a place, so placeOnScreen falls back to maximizing as on a first run.
    WriteIniStr(gMyConfigFile, QStringLiteral("System"), QStringLiteral("MainWindowPlace"),
                QStringLiteral("@@"));
    auto main = loggedIn();
    main->placeOnScreen();
    EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
}

TEST_P(MainWindow, LogFailuresAreSilentUnlessAskedFor) {
    if (kind() != db::DbKind::PostgreSQL) GTEST_SKIP() << "logs are written only in the server installation";
    // The installed connection file is read once so each variant below is written from the same
    // original text.
    const QString ini = readFile(programPath() + QStringLiteral("/DBConFig.Ini"));
    // Prefixing the SystemDB name points the log at a database that does not exist, and "abc" is
    // not a number for LogTimeOut.
    writeProgramFile(QStringLiteral("DBConFig.Ini"),
                     QString(ini).replace(QStringLiteral("SystemDB="), QStringLiteral("SystemDB=nosuchdb_")) +
                         QStringLiteral("LogTimeOut=abc\n"));
    {
        TUserLog log;
        // A LogTimeOut that is not a number leaves the timeout at 10.
        EXPECT_EQ(log.LogTimeOut, 10);
        log.LogIn();
        log.LogOut();
        TDataLog data;
        data.Write();
        // Login, logout and data log writes all fail without any prompt while ShowLogErrMSG is
        // absent.
        EXPECT_TRUE(prompts->shown().empty());
    }
    writeProgramFile(QStringLiteral("DBConFig.Ini"),
                     QString(ini).replace(QStringLiteral("SystemDB="), QStringLiteral("SystemDB=nosuchdb_")) +
                         QStringLiteral("ShowLogErrMSG=1\n"));
    TUserLog log;
    log.LogIn();
    // With ShowLogErrMSG=1 the first failing write shows exactly one message.
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("模块登录日志错误！原因：\n")));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("\n连接字符串为：\n")));
    // The message includes the connection string, yet contains no "assword" in any letter case.
    EXPECT_FALSE(prompts->lastText().contains(QStringLiteral("assword"), Qt::CaseInsensitive));
}

// A data log row is written to the system database with AccCode '***', the value expected when no
// login preceded the write.
TEST_P(MainWindow, DataLogRowOnTheSystemDatabase) {
    if (kind() != db::DbKind::PostgreSQL) GTEST_SKIP() << "logs are written only in the server installation";
    gUserID = QStringLiteral("admin");
    TDataLog log;
    log.MouldNO = QStringLiteral("fmFee_FeeDesk");
    log.OPCode = QStringLiteral("PRINT");
    log.DataKeyCode = QStringLiteral("SK0001");
    log.Write();
    EXPECT_TRUE(prompts->shown().empty());
    EXPECT_EQ(systemDb()
                  .scalar(QStringLiteral("select count(*) from sy_DataLog where OPCode = 'PRINT' and "
                                         "DataKeyCode = 'SK0001' and AccCode = '***'"))
                  .toInt(),
              1);
}

// The retention options of the system settings are applied at login to the rows of this account
// set only; "不保存日志" also stops the writing of that log for the session.
TEST_P(MainWindow, LogRetentionIsAppliedAtLogin) {
    const QDate today = QDate::currentDate();
    // Five rows per log for ACC001, from 100 days old to today, so each retention option removes a
    // different number.
    const int ages[] = {100, 50, 10, 1, 0}; // days before today, oldest first
    // Worked counts: option "3" with "2" keeps the two newest rows (ages 1 and 0), "4" with "30"
    // keeps rows younger than 30 days (10, 1, 0), "1" removes all five, and an empty option, "2",
    // or "3" with "0" keep all five.
    const struct {
        const char* option; // empty: no stored row
        const char* number;
        int mineLeft; // of the five rows of this account set
    } cases[] = {
        {"", "", 5},    {"2", "", 5},    {"3", "2", 2}, {"3", "0", 5},
        {"4", "30", 3}, {"4", "abc", 4}, {"1", "", 0},
    };
    // Each case empties both logs and the stored LogConfig rows so no case sees another's
    // leftovers.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.number);
        systemDb().exec(QStringLiteral("delete from sy_UserLog"));
        systemDb().exec(QStringLiteral("delete from sy_DataLog"));
        account().exec(QStringLiteral("delete from sy_CommConfig where ParaCode = 'LogConfig'"));
        const auto addRow = [&](const QString& acc, int age) {
            const QDateTime t(today.addDays(-age), QTime(9, 0));
            systemDb().exec(
                QStringLiteral("insert into sy_UserLog (UserID, AccCode, MouldNO, LoginTime) values "
                               "('u', :a, 'T', :t)"),
                {{QStringLiteral("a"), acc}, {QStringLiteral("t"), t}});
            systemDb().exec(QStringLiteral("insert into sy_DataLog (UserID, AccCode, MouldNO, OPTime) values "
                                           "('u', :a, 'T', :t)"),
                            {{QStringLiteral("a"), acc}, {QStringLiteral("t"), t}});
        };
        // A 400-day-old row of another account set must survive every option, since retention
        // touches this account set only.
        addRow(QStringLiteral("ACCDEMO"), 400); // another account set's row: never touched
        for (int age : ages)
            addRow(QStringLiteral("ACC001"), age);
        // An empty option stores no LogConfig row at all, testing the default.
        if (*c.option) {
            // Both logs get the same option and number, so the same count is expected in each
            // table.
            for (const char* name : {"UserLogSaveOption", "DataLogSaveOption"})
                account().exec(
                    QStringLiteral("insert into sy_CommConfig (ParaCode, ParaName, ParaValue1, ParaValue2) "
                                   "values ('LogConfig', :n, :o, :v)"),
                    {{QStringLiteral("n"), QString::fromLatin1(name)},
                     {QStringLiteral("o"), QString::fromLatin1(c.option)},
                     {QStringLiteral("v"), QString::fromLatin1(c.number)}});
        }
        // Retention is applied during this login, before the counts below.
        auto main = loggedIn();
        for (const char* table : {"sy_UserLog", "sy_DataLog"}) {
            SCOPED_TRACE(table);
            const auto count = [&](const char* acc) {
                return systemDb()
                    .scalar(QStringLiteral("select count(*) from %1 where MouldNO = 'T' and AccCode = :a")
                                .arg(QLatin1String(table)),
                            {{QStringLiteral("a"), QString::fromLatin1(acc)}})
                    .toInt();
            };
            EXPECT_EQ(count("ACC001"), c.mineLeft);
            EXPECT_EQ(count("ACCDEMO"), 1);
        }
        // For keep-two, the oldest remaining row must be yesterday's, proving the newest rows were
        // kept rather than any two.
        if (QByteArray(c.option) == "3" && QByteArray(c.number) == "2") { // the newest rows stay
            EXPECT_EQ(systemDb()
                          .scalar(QStringLiteral("select min(LoginTime) from sy_UserLog where MouldNO = 'T' "
                                                 "and AccCode = 'ACC001'"))
                          .toDateTime()
                          .date(),
                      today.addDays(-1));
        }
        // The session's own rows (the main window's row only in the server installation): none
        // while "不保存日志" is chosen.
        gUserID = QStringLiteral("admin");
        TDataLog data;
        data.MouldNO = QStringLiteral("W");
        data.Write();
        // Sums the login row of module 'Main' and the data row 'W' just written.
        const int written =
            systemDb()
                .scalar(QStringLiteral("select count(*) from sy_UserLog where MouldNO = 'Main'"))
                .toInt() +
            systemDb().scalar(QStringLiteral("select count(*) from sy_DataLog where MouldNO = 'W'")).toInt();
        const bool server = kind() == db::DbKind::PostgreSQL;
        // Option "1" writes neither; otherwise the server writes both rows (2) and SQLite only the
        // data row (1), having no user log.
        EXPECT_EQ(written, QByteArray(c.option) == "1" ? 0 : (server ? 2 : 1));
        // UserLogWritten reports whether logging stayed on for this session.
        EXPECT_EQ(UserLogWritten(), QByteArray(c.option) != "1");
        EXPECT_TRUE(main->close());
    }
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
}

// Without SoftVerType.ini the school edition's menus show; VerType=903 switches to the bureau's
// menus.
TEST_P(MainWindow, EditionDecidesTheMenus) {
    {
        auto main = loggedIn();
        EXPECT_EQ(main->panelText(2), QStringLiteral("软件风格：学校版"));
        EXPECT_TRUE(main->menu(QStringLiteral("mnuBase"))->menuAction()->isVisible());
        EXPECT_FALSE(main->menu(QStringLiteral("mnuEduBase"))->menuAction()->isVisible());
        EXPECT_TRUE(main->menu(QStringLiteral("mnuFee"))->menuAction()->isEnabled());
        EXPECT_FALSE(main->action(QStringLiteral("mnuData"), 703)->isEnabled());
        // With no registered school name and no configuration file the title ends with this fixed
        // suffix.
        EXPECT_TRUE(main->windowTitle().endsWith(QStringLiteral(" --(未登记学校名称[未找到配置文件])")));
    }
    // Written after the first window is destroyed, so only the second window reads it.
    writeProgramFile(QStringLiteral("SoftVerType.ini"), QStringLiteral("[Style]\nVerType=903\n"));
    auto main = std::make_unique<TfmMain>();
    // No login precedes this FormShow; the edition alone decides the menus checked below.
    main->FormShow();
    EXPECT_EQ(main->panelText(2), QStringLiteral("软件风格：教委版"));
    EXPECT_FALSE(main->menu(QStringLiteral("mnuBase"))->menuAction()->isVisible());
    EXPECT_TRUE(main->menu(QStringLiteral("mnuEduBase"))->menuAction()->isVisible());
    EXPECT_EQ(main->menu(QStringLiteral("mnuEduBase"))->title(), QStringLiteral("基本资料(&B)"));
    // These menus stay visible but are disabled in the 903 edition.
    for (const char* name : {"mnuXJ", "mnuCJ", "mnuRoom", "mnuFee", "mnuExcelImport"}) {
        EXPECT_TRUE(main->menu(QLatin1String(name))->menuAction()->isVisible()) << name;
        EXPECT_FALSE(main->menu(QLatin1String(name))->menuAction()->isEnabled()) << name;
    }
    EXPECT_TRUE(main->action(QStringLiteral("mnuData"), 703)->isEnabled());
}

TEST_P(MainWindow, PromptOnCloseAndBackground) {
    auto main = loggedIn();
    EXPECT_TRUE(main->backgroundFile().isEmpty());
    // An existing "MyConFig.Ini" without BackGroundImage keeps the built-in picture even with "UserImg.jpg".
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(programPath() + QStringLiteral("/UserImg.jpg")));
    WriteIniStr(gMyConfigFile, QStringLiteral("System"), QStringLiteral("PromptOnClose"),
                QStringLiteral("1"));
    // FormShow rereads the configuration, so the settings just written take effect on the open
    // window.
    main->FormShow();
    EXPECT_TRUE(main->backgroundFile().isEmpty());
    EXPECT_TRUE(main->promptOnClose());
    // A queued "no" answer to the close question keeps the window open, so close returns false.
    prompts->answer(false);
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("确认退出系统吗？\n")));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("退出系统"));
    // A named picture is used; one that cannot be loaded leaves the built-in one.
    WriteIniStr(gMyConfigFile, QStringLiteral("System"), QStringLiteral("BackGroundImage"),
                programPath() + QStringLiteral("/UserImg.jpg"));
    // With BackGroundImage naming a loadable file, FormShow takes that file as the background.
    main->FormShow();
    EXPECT_EQ(main->backgroundFile(), programPath() + QStringLiteral("/UserImg.jpg"));
    // A queued "yes" lets the close go through.
    prompts->answer(true);
    EXPECT_TRUE(main->close());
}

TEST_P(MainWindow, OwnCommandsAnswerWithTheirMessages) {
    auto main = loggedIn(QStringLiteral("admin"));
    // "联机帮助" opens the built-in help at the main window's page (no outside file needed).
    main->HelpMenuFunc(901);
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    auto* help = main->findChild<THelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browser()->source().path(), QStringLiteral("/help/fmmain.html"));
    help->close();
    main->HelpMenuFunc(905);
    // Code 905 looks for AutoUpdate.exe and reports it missing with its name on a second line.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("智能升级程序未找到！\nAutoUpdate.exe"));
    addUser(QStringLiteral("t3"), QStringLiteral("三"), QString());
    // Switching gUserID without a new login is enough for the batch delete item to refuse a user
    // other than admin.
    gUserID = QStringLiteral("t3");
    main->findChild<QAction*>(QStringLiteral("miBatchDelete"))->trigger();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("此模块只允许用户名为 [admin] 的用户访问！"));
    prompts->clear();
    main->HelpMenuFunc(906); // no address set: nothing opens, nothing is said
    main->HelpMenuFunc(4242);
    EXPECT_TRUE(prompts->shown().empty());
}

// Open windows hold the program's connection for their whole life: one the server dropped (closed
// here as a restart leaves it) is reopened in place, never replaced.
TEST_P(MainWindow, DroppedConnectionIsReopenedInPlace) {
    auto main = loggedIn();
    // The pointer is kept to show the same object survives the drop.
    db::Connection* const held = main->connection();
    ASSERT_NE(held, nullptr);
    // Closing the underlying database imitates a server restart dropping the link.
    held->db().close();
    EXPECT_EQ(main->connection(), held);
    // The same object reports open again and answers a query, so windows holding the pointer keep
    // working.
    EXPECT_TRUE(held->isOpen());
    EXPECT_EQ(held->scalar(QStringLiteral("select 1")).toInt(), 1);
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
}

// TAB moves to the next control of the same child window: out of a grid's cell editor (what was
// typed stays) to the control after the grid, never into another child window such as the tip of
// the day, which stays behind.
TEST_P(MainWindow, TabStaysInTheChildWindow) {
    // The static initializer installs the window keys once per process, however many database
    // kinds run this test.
    static const bool installed = [] {
        installWindowKeys(qApp);
        return true;
    }();
    Q_UNUSED(installed);
    auto main = loggedIn();
    main->show();
    // The page has no parent; addSubWindow makes the MDI area's child window own it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("fmWork"));
    auto* lay = new QVBoxLayout(page);
    auto* first = new QLineEdit(page);
    auto* table = new QTableWidget(2, 2, page);
    auto* after = new QLineEdit(page);
    lay->addWidget(first);
    lay->addWidget(table);
    lay->addWidget(after);
    QMdiSubWindow* work = main->mdiArea()->addSubWindow(page);
    work->show();
    main->openTips(); // a child window made later: next in the focus chain of the cell editor
    ASSERT_NE(main->tipWindow(), nullptr);
    main->mdiArea()->setActiveSubWindow(work);
    // The main window must be active for setFocus and the key clicks to reach the editor.
    QApplication::setActiveWindow(main.get());
    table->setFocus();
    // editItem needs an item in the cell, so an empty one is placed first.
    table->setItem(0, 0, new QTableWidgetItem);
    table->setCurrentCell(0, 0);
    table->editItem(table->item(0, 0));
    QCoreApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // The focus widget must be the cell editor inside the table, not the table itself.
    ASSERT_TRUE(table->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("half"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), work);
    // The typed text is committed to the cell when Tab leaves the editor.
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("half"));
    // From the last control the focus wraps within the same child window.
    QTest::keyClick(after, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), work);
    // A queued "yes" answers any question the close raises.
    prompts->answer(true);
    main->close();
}

// Instantiates every MainWindow test, including the one after this line, for each database kind.
INSTANTIATE_TEST_SUITE_P(Db, MainWindow, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

class FreshInstallation : public ProgramFixture {};

// A fresh machine: the first run prepares the files, "admin" logs into the demonstration database,
// the school edition's main window opens, and a module not yet present answers "file not found".
TEST_P(FreshInstallation, AdminReachesTheSchoolEditionOnTheDemonstrationDatabase) {
    // Removing DBConFig.Ini makes prepareFileInstallation write the connection files as on a new
    // machine.
    QFile::remove(programPath() + QStringLiteral("/DBConFig.Ini"));
    schema::prepareFileInstallation(programPath());
    auto main = std::make_unique<TfmMain>();
    TfmLogin login(main.get());
    // The login window lists three databases, with the third one selected.
    EXPECT_EQ(login.edtDB->count(), 3);
    EXPECT_EQ(login.edtDB->currentIndex(), 2);
    login.edtUserID->setText(QStringLiteral("admin"));
    login.btnLoginClick();
    // result is Accepted only when the login succeeded; the prompts explain a failure.
    ASSERT_EQ(login.result(), QDialog::Accepted) << prompts->texts().join(QLatin1Char('|')).toStdString();
    main->FormShow();
    EXPECT_EQ(main->panelText(2), QStringLiteral("软件风格：学校版"));
    EXPECT_TRUE(
        main->windowTitle().endsWith(QStringLiteral(" --") + QString::fromUtf8(schema::kDemoSchoolName)));
    // Item 103 of mnuBase loads a module library that is absent, so the message names its path
    // under the program folder.
    main->action(QStringLiteral("mnuBase"), 103)->trigger();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("加载 DLL 文件失败#1！DLL文件名是 ") + programPath() +
                                       QStringLiteral("/libPrandel.so\n出错原因：DLL 文件不存在！"));
}

// A fresh installation is tried on SQLite only.
INSTANTIATE_TEST_SUITE_P(Db, FreshInstallation, ::testing::Values(db::DbKind::SQLite), TAVU_DB_KIND_NAME);

class Tips : public ProgramFixture {};

TEST_P(Tips, StepsThroughTheTipsAndRemembers) {
    // Only tips 1 and 2 have text although MaxRec is 3, so record 3 shows the empty-tip text.
    writeProgramFile(
        QStringLiteral("Help/Tips.txt"),
        QStringLiteral("[ConFig]\nNextRec=3\nMaxRec=3\nShowTips=1\n[Tips]\n1=第一帖\n2=第二帖\n"));
    auto main = std::make_unique<TfmMain>();
    main->FormShow(); // ShowTips=1 opens the tip window at start
    TfmSy_Tips* tips = main->tipWindow();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->lbRec->text(), QStringLiteral("记录号:1"));
    EXPECT_EQ(tips->MemoTip->toPlainText(), QStringLiteral("第一帖"));
    EXPECT_EQ(ReadIniInt(tipsFile(), QStringLiteral("ConFig"), QStringLiteral("NextRec"), 0), 1);
    // Prior from record 1 wraps to record 3, which has no text.
    tips->btnPrior->click();
    EXPECT_EQ(tips->lbRec->text(), QStringLiteral("记录号:3"));
    EXPECT_EQ(tips->MemoTip->toPlainText(), QStringLiteral("(无数据)"));
    tips->btnNext->click();
    // Two Next steps go from 3 back to 1 and then to 2.
    tips->btnNext->click();
    EXPECT_EQ(tips->MemoTip->toPlainText(), QStringLiteral("第二帖"));
    // The help menu brings the open window forward instead of a second one.
    main->HelpMenuFunc(903);
    EXPECT_EQ(main->tipWindow(), tips);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    // Unchecking the box is saved at once, so tipsShownAtStart turns false.
    tips->chkShowTips->setChecked(false);
    EXPECT_FALSE(tipsShownAtStart());
    // Its own close button takes the child window's frame along.
    tips->btnClose->click();
    // Deletions posted while the first ones run are flushed by the second pass after the events
    // are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// Without Tips.txt tips are shown at start by default, every tip reads as "(无数据)", Prior gives
// record 1, and reading never creates the file.
TEST_P(Tips, WithoutTheFileEveryTipIsEmpty) {
    EXPECT_TRUE(tipsShownAtStart());
    EXPECT_EQ(ReadTip(TipDirection::Next).text, QStringLiteral("(无数据)"));
    EXPECT_EQ(ReadTip(TipDirection::Prior).number, 1);
    EXPECT_FALSE(QFileInfo::exists(tipsFile()));
}

TEST_P(Tips, EditionReader) {
    struct Case {
        const char* content;
        int edition;
    };
    // No file gives 901; any file whose value is not 901, even an empty one, gives 903; section
    // and key match whatever their letter case.
    const Case cases[] = {{nullptr, 901},
                          {"[Style]\nVerType=901\n", 901},
                          {"[Style]\nVerType=\n", 903},
                          {"[Style]\nVerType=902\n", 903},
                          {"[style]\nvertype=903\n", 903}};
    for (const Case& c : cases) {
        // Each case starts without the file so an earlier case's content cannot remain.
        QFile::remove(programPath() + QStringLiteral("/SoftVerType.ini"));
        if (c.content) writeProgramFile(QStringLiteral("SoftVerType.ini"), QString::fromUtf8(c.content));
        EXPECT_EQ(GetEditionType(), c.edition) << (c.content ? c.content : "(no file)");
    }
}

INSTANTIATE_TEST_SUITE_P(Db, Tips, ::testing::Values(db::DbKind::SQLite), TAVU_DB_KIND_NAME);

// "数据清空..." and "记录批次删除..." open their windows modally on the program's connection.
TEST_P(MainWindow, MaintenanceItemsOpenTheWipeAndTheBatchDeleteModally) {
    // One sy_SystemSet row with a known school name lets the wipe window's school box be checked.
    account().exec(QStringLiteral("delete from sy_SystemSet"));
    account().exec(QStringLiteral("insert into sy_SystemSet (SchoolName) values ('第七中学')"));
    auto main = loggedIn();
    QStringList opened;
    // Queues a zero-delay timer that fires inside the modal window's own event loop, records its
    // object name and any school name, then closes it.
    const auto closeModal = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            opened << w->objectName();
            if (auto* school = w->findChild<QLineEdit*>(QStringLiteral("edtSchoolName")))
                opened << school->text();
            w->close();
        });
    };
    // Armed before the trigger because trigger blocks until the modal window closes.
    closeModal();
    main->findChild<QAction*>(QStringLiteral("miDataClear"))->trigger();
    closeModal();
    main->findChild<QAction*>(QStringLiteral("miBatchDelete"))->trigger();
    // The wipe window records its name and the school; the batch delete window records only its
    // name.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("fmSy_DataClear"), QStringLiteral("第七中学"),
                                   QStringLiteral("fmBatchDelete")}));
}

} // namespace
} // namespace tavu::test
