// The module launcher: rights before loading, the library from the program folder, the entry by
// name with its arguments, and every numbered failure.
#include "common/globals.h"
#include "main/launcher.h"
#include "main/mainwin.h"
#include "platform/connection/connlib.h"
#include "tests/main/programfixture.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QFile>
#include <QMdiSubWindow>
#include <dlfcn.h>

namespace tavu::test {
namespace {

class Launcher : public ProgramFixture {
protected:
    // A main window logged in as the user, on this test's account database.
    std::unique_ptr<TfmMain> mainAs(const QString& user) {
        // The global user id is set before the window is built, so the window and any module it
        // loads see this user; the global stays set for the rest of the test.
        gUserID = user;
        auto m = std::make_unique<TfmMain>();
        // Index 0 takes the first connection entry in the program folder's DBConFig.Ini, which is
        // the test's account database.
        m->setConnStr(getConnStr(0, programPath() + QStringLiteral("/DBConFig.Ini")).ConnStr);
        return m;
    }
    // What the copy of the test module in the program folder last received.
    QMap<QString, QString> record(const QString& fileName = QStringLiteral("libTestModule.so")) {
        QMap<QString, QString> r;
        const QByteArray path = QFile::encodeName(programPath() + QLatin1Char('/') + fileName);
        void* h = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return r;
        // The module's record is one string of key=value pairs joined by ';', e.g. "app=1;code=1"
        // gives {app: 1, code: 1}.
        auto fn = reinterpret_cast<const char* (*)()>(dlsym(h, "TestModule_Record"));
        // fn is still callable after this because the launcher's own load keeps the library
        // mapped.
        dlclose(h); // only drops the reference taken here
        for (const QString& part : QString::fromUtf8(fn()).split(QLatin1Char(';'))) {
            // A part with no '=' gives eq = -1; left(-1) and mid(0) both return the whole part, so
            // it becomes its own key and value.
            const int eq = part.indexOf(QLatin1Char('='));
            r.insert(part.left(eq), part.mid(eq + 1));
        }
        return r;
    }
    QString path(const QString& file) const { return programPath() + QLatin1Char('/') + file; }
};

TEST_P(Launcher, UserWithoutRightsIsRefusedBeforeLoading) {
    // Arguments are id, real name and password; no rights are granted, so fmFee_FeeDesk must be
    // refused.
    addUser(QStringLiteral("u1"), QStringLiteral("无权"), QString());
    installTestModule();
    auto main = mainAs(QStringLiteral("u1"));
    EXPECT_FALSE(main->launcher().LoadModule(QStringLiteral("libTestModule.so"),
                                             QStringLiteral("Load_TestModule"),
                                             QStringLiteral("fmFee_FeeDesk"), 1));
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("对不起,在当前模块中您没有任何执行权限！系统拒绝调用此模块！"));
    EXPECT_EQ(gUserFlag.NoRight, 1);
    EXPECT_FALSE(main->launcher().isLoaded(QStringLiteral("libTestModule.so")));
    EXPECT_TRUE(record().isEmpty()); // never loaded into the process from this folder
}

TEST_P(Launcher, UserWithRightsReachesTheEntryWithTheProgramsArguments) {
    addUser(QStringLiteral("u2"), QStringLiteral("有权"), QString());
    grantAll(QStringLiteral("u2"), QStringLiteral("fmFee_FeeDesk"));
    installTestModule();
    auto main = mainAs(QStringLiteral("U2"));
    ASSERT_TRUE(main->launcher().LoadModule(QStringLiteral("libTestModule.so"),
                                            QStringLiteral("Load_TestModule"),
                                            QStringLiteral("fmFee_FeeDesk"), 1))
        << prompts->texts().join(QLatin1Char('|')).toStdString();
    // The rights check leaves its result in gUserFlag, which the module can read; full rights give
    // NoRight 0 and CanNew 1.
    EXPECT_EQ(gUserFlag.NoRight, 0);
    EXPECT_EQ(gUserFlag.CanNew, 1);
    auto r = record();
    EXPECT_EQ(r.value(QStringLiteral("app")), QStringLiteral("1"));
    EXPECT_EQ(r.value(QStringLiteral("code")), QStringLiteral("1"));
    EXPECT_EQ(r.value(QStringLiteral("user")), QStringLiteral("U2"));
    EXPECT_EQ(r.value(QStringLiteral("gUserID")), QStringLiteral("U2"));
    EXPECT_EQ(r.value(QStringLiteral("key")), QStringLiteral("fmFee_FeeDesk"));
    // Both addresses are compared as lower-case hex with no prefix, so the module must format the
    // host and connection pointers the same way.
    EXPECT_EQ(r.value(QStringLiteral("host")),
              QString::number(reinterpret_cast<quintptr>(&main->launcher().host()), 16));
    EXPECT_EQ(r.value(QStringLiteral("conn")),
              QString::number(reinterpret_cast<quintptr>(main->connection()), 16));
    EXPECT_EQ(r.value(QStringLiteral("connOpen")), QStringLiteral("1"));
    EXPECT_FALSE(r.contains(QStringLiteral("studentNo")));
    // The window lives in the main window's MDI area; the second command raises it.
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main->mdiArea()->subWindowList().first()->widget()->objectName(),
              QStringLiteral("fmTestModule"));
    // A second command with the same window key calls the entry again (calls becomes 2) but still
    // leaves a single MDI sub-window.
    EXPECT_TRUE(main->launcher().LoadModule(QStringLiteral("libTestModule.so"),
                                            QStringLiteral("Load_TestModule"),
                                            QStringLiteral("fmFee_FeeDesk"), 1));
    EXPECT_EQ(record().value(QStringLiteral("calls")), QStringLiteral("2"));
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    // Nothing was prompted across both successful loads.
    EXPECT_TRUE(prompts->shown().empty());

    // The module's own message boxes and errors reach the program's prompter.
    main->launcher().LoadModule(QStringLiteral("libTestModule.so"), QStringLiteral("Load_TestModule"),
                                QStringLiteral("fmFee_FeeDesk"), 3);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("来自测试模块的消息"));
    main->launcher().LoadModule(QStringLiteral("libTestModule.so"), QStringLiteral("Load_TestModule"),
                                QStringLiteral("fmFee_FeeDesk"), 2);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:模块内部错误"));
}

TEST_P(Launcher, BaseDataEntryGetsTheEmptyStudentNumber) {
    // The test module is installed as libPrandel.so, so the menu command below, which names the
    // Prandel library, loads it.
    installTestModule(QStringLiteral("libPrandel.so"));
    auto main = mainAs(QStringLiteral("admin"));
    // MenuFunc tag 103 maps to library Prandel, window key fmbs_Class and code 103.
    main->moduleMenu(MenuHandler::MenuFunc, 103);
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    auto r = record(QStringLiteral("libPrandel.so"));
    EXPECT_EQ(r.value(QStringLiteral("code")), QStringLiteral("103"));
    EXPECT_EQ(r.value(QStringLiteral("key")), QStringLiteral("fmbs_Class"));
    EXPECT_EQ(r.value(QStringLiteral("studentNo")), QStringLiteral("[]"));
}

TEST_P(Launcher, NumberedFailuresLeaveTheProgramUsable) {
    // One window goes through the numbered failures #1 to #3 in turn, then must still load a
    // module.
    auto main = mainAs(QStringLiteral("admin"));
    // #1: "收费台..." with the fee module missing, from the menu.
    QAction* desk = main->action(QStringLiteral("mnuFee"), 507);
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->text(), QStringLiteral("收费台..."));
    desk->trigger();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("加载 DLL 文件失败#1！DLL文件名是 ") +
                                       path(QStringLiteral("libTesmori.so")) +
                                       QStringLiteral("\n出错原因：DLL 文件不存在！"));
    // #2: a file that is not a library.
    writeProgramFile(QStringLiteral("libBroken.so"), QStringLiteral("not a library"));
    EXPECT_FALSE(main->launcher().LoadModule(QStringLiteral("libBroken.so"), QStringLiteral("Load_Broken"),
                                             QStringLiteral("fmbs_Depart"), 101));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("加载 DLL 文件失败#2！DLL文件名是 ") +
                                       path(QStringLiteral("libBroken.so")) +
                                       QStringLiteral("\n可能是此DLL文件不存在！"));
    // #3: the entry's letter case counts.
    installTestModule();
    // Symbol lookup is case sensitive, so "load_testmodule" is not found although the library
    // loads, giving failure #3 with the name as called.
    EXPECT_FALSE(main->launcher().LoadModule(QStringLiteral("libTestModule.so"),
                                             QStringLiteral("load_testmodule"), QStringLiteral("fmbs_Depart"),
                                             101));
    EXPECT_EQ(
        prompts->lastText(),
        QStringLiteral(
            "加载DLL文件失败#3！因为其返回值为 Nil ！\n原因：\n"
            "可能是DLL文件损坏或函数不存在或程序调用时未区分大小写！\n调用时的函数名为：load_testmodule"));
    // A name with a folder in it is not looked for outside the program folder.
    EXPECT_FALSE(main->launcher().LoadModule(QStringLiteral("../libTestModule.so"),
                                             QStringLiteral("Load_TestModule"), QStringLiteral("fmbs_Depart"),
                                             101));
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("加载 DLL 文件失败#1！")));
    // After all that the program still launches.
    EXPECT_TRUE(main->launcher().LoadModule(QStringLiteral("libTestModule.so"),
                                            QStringLiteral("Load_TestModule"), QStringLiteral("fmbs_Depart"),
                                            1));
}

// TAVU_DB_KINDS runs the suite once for each kind of test database.
INSTANTIATE_TEST_SUITE_P(Db, Launcher, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// Checks the menu-to-module table without a database.
TEST(FunctionCodes, TableFollowsTheMenus) {
    struct Case {
        MenuHandler h;
        int tag;
        const char* lib;
        const char* key;
        int code;
    };
    // The same tag can map differently per handler: MenuFunc 702 opens Zentaro with code 702,
    // while DataMenuFunc 702 opens Lumbrix with code 22, so code need not equal tag.
    const Case cases[] = {
        {MenuHandler::MenuFunc, 105, "Prandel", "fmbs_Student", 105},
        {MenuHandler::MenuFunc, 702, "Zentaro", "fmbs_ExportSchoolData", 702},
        {MenuHandler::DataMenuFunc, 702, "Lumbrix", "fmbs_STDParaSet", 22},
        {MenuHandler::DataMenuFunc, 706, "Lumbrix", "fm_ImportData", 56},
        {MenuHandler::RoomMenuFunc, 310, "Hulvane", "fmRm_FreeBed", 310},
        {MenuHandler::XJMenuFunc, 2081, "Vardosi", "fmXj_DropOutBak", 2081},
        {MenuHandler::SysMenuFunc, 8012, "Sidrane", "fmSy_MyFlag", 8012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto cmd = moduleCommand(c.h, c.tag);
        ASSERT_TRUE(cmd.has_value());
        // A library base name X becomes the file libX.so and the entry Load_X.
        EXPECT_EQ(moduleFileName(cmd->library), QStringLiteral("lib%1.so").arg(QLatin1String(c.lib)));
        EXPECT_EQ(cmd->entry, QStringLiteral("Load_%1").arg(QLatin1String(c.lib)));
        EXPECT_EQ(cmd->windowKey, QLatin1String(c.key));
        EXPECT_EQ(cmd->code, c.code);
    }
    // Commands the main window handles itself, or that are not module commands, have no table
    // entry.
    EXPECT_FALSE(moduleCommand(MenuHandler::SysMenuFunc, 805).has_value()); // the main window's own command
    EXPECT_FALSE(moduleCommand(MenuHandler::FeeMenuFunc, 401).has_value());
}

} // namespace
} // namespace tavu::test
