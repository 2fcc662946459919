// The login window: refusals, the fourth press, the files it writes, the remembered choices.
#include "common/globals.h"
#include "common/helpers.h"
#include "main/launcher.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "tests/main/programfixture.h"
#include "tests/support/testdb.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

namespace tavu::test {
namespace {

// Fixture for the login window; press() fills the form and presses the login button.
class Login : public ProgramFixture {
protected:
    // db = -1 clears the combo box selection, the "no database chosen" case; the default 0 picks
    // the first database.
    void press(TfmLogin& login, const QString& user, const QString& password, int db = 0) {
        login.edtDB->setCurrentIndex(db);
        login.edtUserID->setText(user);
        login.edtPassWord->setText(password);
        // The click handler is called directly, so each press runs the full check synchronously.
        login.btnLoginClick();
    }
};

TEST_P(Login, RefusalsKeepTheWindowOpenAndOnlyCountedPressesCount) {
    TfmMain main;
    TfmLogin login(&main);
    // The reserved user, in any case and with a blank after it: refused before any check.
    press(login, QStringLiteral("webpublic "), QString());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("WebPublic 是系统保留用户，请勿使用此用户代码登录！"));
    EXPECT_EQ(login.attempts(), 0);
    // No database chosen: not counted.
    press(login, QStringLiteral("admin"), QString(), -1);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择要登录的数据库！"));
    EXPECT_EQ(login.attempts(), 0);
    // Wrong password, unknown user, unsafe code: counted, reported with the check's reason.
    press(login, QStringLiteral("admin"), QStringLiteral("wrong"));
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("用户登录失败！原因：\n")));
    EXPECT_EQ(login.edtPassWord->selectedText(), QStringLiteral("wrong"));
    press(login, QStringLiteral("nobody"), QString());
    press(login, QStringLiteral("../etc"), QString());
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("用户登录失败！原因：\n")));
    EXPECT_EQ(login.attempts(), 3);
    EXPECT_NE(login.result(), QDialog::Accepted);
    EXPECT_FALSE(login.forcedExit());
    EXPECT_FALSE(login.loggedIn());
    EXPECT_FALSE(QFileInfo::exists(dataPath() + QStringLiteral("/TavuXJ/../etc@TAVU")));

    // The fourth press ends the program even with the right password.
    prompts->clear();
    // admin with an empty password is valid, yet the fourth counted press forces the exit instead
    // of logging in.
    press(login, QStringLiteral("admin"), QString());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("用户名或口令错误次数已达到3次，系统将强行退出！"));
    EXPECT_TRUE(login.forcedExit());
    EXPECT_FALSE(login.loggedIn());
    EXPECT_EQ(login.result(), QDialog::Rejected);
}

TEST_P(Login, SuccessWritesTheUserFilesAndTheSchoolEdition) {
    addUser(QStringLiteral("T01"), QStringLiteral("张老师"), QStringLiteral("pw"));
    TfmMain main;
    TfmLogin login(&main);
    login.rbSchoolVer->setChecked(true);
    press(login, QStringLiteral("t01"), QStringLiteral("pw"), 2);
    ASSERT_TRUE(login.loggedIn()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(gUserID, QStringLiteral("T01"));
    EXPECT_EQ(gUserRealName, QStringLiteral("张老师"));
    // On success the login hands its connection string to the main window.
    EXPECT_EQ(main.connStr(), login.connStr());
    EXPECT_EQ(main.panelText(0), QStringLiteral("用户：T01[张老师]"));
    EXPECT_TRUE(main.panelText(1).startsWith(QStringLiteral("数据库: 系统演示数据库(系统自带测试数据)[")));

    // The per-user folder and "MyConFig.Ini": the header line, then the current user.
    const QString myConfig = dataPath() + QStringLiteral("/TavuXJ/T01@TAVU/MyConFig.Ini");
    // The per-user folder is named <user>@TAVU under TavuXJ in the data path.
    EXPECT_EQ(gMyConfigFile, myConfig);
    const QString text = readFile(myConfig);
    EXPECT_TRUE(text.startsWith(QStringLiteral("#此文件由Tavu软件自动建立。时间："))) << text.toStdString();
    EXPECT_EQ(ReadIniStr(myConfig, QStringLiteral("CurrUserInfo"), QStringLiteral("CurrUserRealName"), {}),
              QStringLiteral("张老师"));
    EXPECT_EQ(ReadIniStr(myConfig, QStringLiteral("CurrUserInfo"), QStringLiteral("CurrAccCode"), {}),
              QStringLiteral("ACCDEMO"));

    // "SoftVerType.ini" holds only [Style] VerType=901.
    const QString ver = programPath() + QStringLiteral("/SoftVerType.ini");
    IniFile f(ver);
    EXPECT_EQ(f.sections(), QStringList{QStringLiteral("Style")});
    EXPECT_EQ(f.keys(QStringLiteral("Style")), QStringList{QStringLiteral("VerType")});
    EXPECT_EQ(f.read(QStringLiteral("Style"), QStringLiteral("VerType")), QStringLiteral("901"));
    // Unlike MyConFig.Ini, this file gets no '#' header line.
    EXPECT_FALSE(readFile(ver).contains(QLatin1Char('#')));
}

// The login of a bureau installation: the account database names its columns for the bureau.
class BureauLogin : public Login {
protected:
    // Returning Bureau makes this fixture's account database name its columns the bureau way.
    db::ColumnNames accountNames() const override { return db::ColumnNames::Bureau; }
};

TEST_P(BureauLogin, BureauEditionIsStoredAndReadBack) {
    // The old file has a header, another section and VerType 901; after login only [Style] is
    // left, so the edition write replaces the whole file.
    writeProgramFile(QStringLiteral("SoftVerType.ini"),
                     QStringLiteral("#old header\n[Other]\nX=1\n[Style]\nVerType=901\n"));
    {
        TfmMain main;
        TfmLogin login(&main);
        // VerType 901 is read as the school edition when the window opens.
        EXPECT_TRUE(login.rbSchoolVer->isChecked());
        login.rbEduVer->setChecked(true);
        press(login, QStringLiteral("admin"), QString(), 0);
        ASSERT_TRUE(login.loggedIn()) << prompts->texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ReadIniStr(programPath() + QStringLiteral("/SoftVerType.ini"), QStringLiteral("Style"),
                             QStringLiteral("VerType"), {}),
                  QStringLiteral("903"));
        EXPECT_EQ(IniFile(programPath() + QStringLiteral("/SoftVerType.ini")).sections(),
                  QStringList{QStringLiteral("Style")});
        EXPECT_EQ(
            ReadIniStr(gMyConfigFile, QStringLiteral("CurrUserInfo"), QStringLiteral("CurrAccCode"), {}),
            QStringLiteral("ACC001"));
    }
    TfmMain main;
    TfmLogin again(&main);
    EXPECT_TRUE(again.rbEduVer->isChecked());
}

// An edition that does not fit the database's column names is told before anything is written,
// and does not count as a failed attempt; the same holds the other way round on a school database.
TEST_P(BureauLogin, AnEditionThatDoesNotFitTheDatabaseIsToldFirst) {
    const QString ver = QStringLiteral("[Style]\nVerType=901\n");
    writeProgramFile(QStringLiteral("SoftVerType.ini"), ver);
    TfmMain main;
    TfmLogin login(&main);
    login.rbSchoolVer->setChecked(true);
    // Four presses and still no forced exit: an edition mismatch is not a counted attempt.
    for (int i = 0; i < 4; ++i)
        press(login, QStringLiteral("admin"), QString(), 0);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral(
                  "不能以“学校版”登录“标准数据库”！\n"
                  "这是教委版的数据库（班级、学期等数据按教委版的方式存放），学校版的窗口不能在它上面工作。\n"
                  "请选择“教委版”后再登录。"));
    EXPECT_FALSE(login.loggedIn());
    EXPECT_FALSE(login.forcedExit());
    EXPECT_EQ(readFile(programPath() + QStringLiteral("/SoftVerType.ini")), ver);
    // No user config was written either, since the mismatch is reported before any file is
    // written.
    EXPECT_FALSE(QFileInfo::exists(dataPath() + QStringLiteral("/TavuXJ/admin@TAVU/MyConFig.Ini")));

    // The installation switched to the school edition by hand: the windows refuse in words, and
    // their libraries are not even loaded.
    login.rbEduVer->setChecked(true);
    press(login, QStringLiteral("admin"), QString(), 0);
    ASSERT_TRUE(login.loggedIn()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    // Rewriting 901 after a successful login stands for an installation switched to the school
    // edition by hand.
    writeProgramFile(QStringLiteral("SoftVerType.ini"), ver);
    installTestModule(QStringLiteral("libPrandel.so"));
    prompts->clear();
    main.moduleMenu(MenuHandler::MenuFunc, 103);
    EXPECT_TRUE(prompts->lastText().startsWith(
        QStringLiteral("此模块不能在当前数据库上使用！原因：\n这是教委版的数据库")))
        << prompts->lastText().toStdString();
    // The refusal happens before the library is loaded.
    EXPECT_FALSE(main.launcher().isLoaded(QStringLiteral("libPrandel.so")));
}

TEST_P(Login, TheBureauEditionIsRefusedOnASchoolDatabase) {
    TfmMain main;
    TfmLogin login(&main);
    login.rbEduVer->setChecked(true);
    press(login, QStringLiteral("admin"), QString(), 2);
    EXPECT_FALSE(login.loggedIn());
    EXPECT_TRUE(prompts->lastText().startsWith(
        QStringLiteral("不能以“教委版”登录“系统演示数据库(系统自带测试数据)”！\n这是学校版的数据库")))
        << prompts->lastText().toStdString();
    // The default 901 is what an absent file also reads as, so this shows the file still does not
    // hold the bureau edition.
    EXPECT_EQ(ReadIniStr(programPath() + QStringLiteral("/SoftVerType.ini"), QStringLiteral("Style"),
                         QStringLiteral("VerType"), QStringLiteral("901")),
              QStringLiteral("901"));
    // Like the bureau case, an edition mismatch is not counted.
    EXPECT_EQ(login.attempts(), 0);
}

TEST_P(Login, RemembersDatabaseAndUserFromDbConfig) {
    struct Case {
        const char* value;
        int index;
    };
    // Valid indices select that database, a non-number or empty value selects 0, and an
    // out-of-range or negative value selects none (-1).
    const Case cases[] = {{"1", 1}, {"2", 2}, {"abc", 0}, {"5", -1}, {"-1", -1}, {"", 0}};
    // Read once, so each case appends [OtherPara] to the original file and the cases do not build
    // on each other.
    const QString ini = readFile(programPath() + QStringLiteral("/DBConFig.Ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        writeProgramFile(
            QStringLiteral("DBConFig.Ini"),
            ini + QStringLiteral("[OtherPara]\nDBIndex=%1\nUserID=t09\n").arg(QString::fromUtf8(c.value)));
        TfmLogin login(nullptr);
        EXPECT_EQ(login.edtDB->currentIndex(), c.index);
        EXPECT_EQ(login.edtUserID->text(), QStringLiteral("t09"));
        // The status hint is checked only when no database is selected, where it asks for one.
        login.showDatabaseHint();
        if (c.index < 0) {
            EXPECT_EQ(login.statusText(), QStringLiteral("请选择要登录的数据库！"));
        }
    }
}

TEST_P(Login, NewsPageWithoutAddressShowsTheBannerAtOnce) {
    writeProgramFile(QStringLiteral("SysConFig/SystemSet.Ini"), QStringLiteral("[ADWeb]\nDelayTimes=30\n"));
    // DelayTimes=30 is written, yet the delay is expected to stay at 10 seconds, which the timer
    // uses as 10000 ms.
    EXPECT_EQ(newsDelaySeconds(), 10);
    TfmLogin login(nullptr);
    EXPECT_EQ(login.Timer1->interval(), 10000);
    // The timer slot is called directly; with no news address it stops the timer and stays on page
    // 0, the banner.
    login.Timer1Timer();
    EXPECT_FALSE(login.Timer1->isActive());
    EXPECT_EQ(login.Notebook1->currentIndex(), 0);
    // No address set is no network failure: the status never ends in a failure without a reason.
    EXPECT_EQ(login.statusText(), QStringLiteral("测试用户名为admin，密码为空。就绪,等待用户登录......"));
    EXPECT_TRUE(prompts->shown().empty());
}

// The title stands at the top of the window, with no empty band above it, and the window is no
// higher than what it shows.
TEST_P(Login, TheTitleStandsAtTheTop) {
    TfmLogin login(nullptr);
    // The window is shown and events processed so the layout has placed the title before it is
    // measured.
    login.show();
    QCoreApplication::processEvents();
    QLabel* title = nullptr;
    for (QLabel* l : login.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Tavu学生学籍管理系统")) title = l;
    ASSERT_NE(title, nullptr);
    // The title's top must lie within three title heights of the window's top edge.
    EXPECT_LT(title->mapTo(&login, QPoint(0, 0)).y(), 3 * title->height());
    // The window may be at most 2 pixels taller than its size hint.
    EXPECT_LE(login.height(), login.sizeHint().height() + 2);
}

TEST_P(Login, NewsPageThatCannotBeShownSaysWhy) {
    // Only web addresses are shown as the news page; an ftp address yields a status that names the
    // address and gives the reason.
    writeProgramFile(QStringLiteral("Ver.Ini"), QStringLiteral("[ADUrl]\nURL1=ftp://news.example/a\n"));
    TfmLogin login(nullptr);
    login.Timer1Timer();
    EXPECT_EQ(login.Notebook1->currentIndex(), 0);
    EXPECT_EQ(login.statusText(), QStringLiteral("测试用户名为admin，密码为空。无法访问网络:"
                                                 "新闻页地址“ftp://news.example/a”不是网页地址"));
}

INSTANTIATE_TEST_SUITE_P(Db, Login, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
// The bureau fixture runs over the same database kinds as the plain login tests.
INSTANTIATE_TEST_SUITE_P(Db, BureauLogin, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
