// "数据库备份/还原(单机版)..." of the data menu: the program closes first (each window with changes
// asks, by its name), and only then is the backup program started; a save question answered with
// 取消 keeps the program and starts nothing.
#include "main/damagecheck.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "tests/main/programfixture.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace tavu::test {
namespace {

class BackupMenu : public ProgramFixture {
protected:
    struct Start {
        QString program;
        bool mainVisible = true;
        qsizetype openWindows = -1;
    };

    void SetUp() override {
        ProgramFixture::SetUp();
        const QDir modules(QStringLiteral(TAVU_MODULE_DIR));
        ASSERT_TRUE(QFile::link(modules.absoluteFilePath(QStringLiteral("libPrandel.so")),
                                programPath() + QStringLiteral("/libPrandel.so")));
        writeProgramFile(QStringLiteral("Rasmelt"), QStringLiteral("#!/bin/sh\n"));
        main = std::make_unique<TfmMain>();
        TfmLogin login(main.get());
        login.edtUserID->setText(QStringLiteral("admin"));
        login.btnLoginClick();
        ASSERT_TRUE(login.loggedIn()) << prompts->texts().join(QLatin1Char('|')).toStdString();
        main->FormShow();
        main->show();
        previous = setProgramStarter([this](const QString& program, const QStringList&) {
            starts.push_back({program, main->isVisible(), main->mdiArea()->subWindowList().size()});
            return true;
        });
    }
    void TearDown() override {
        setProgramStarter(previous);
        main.reset();
        ProgramFixture::TearDown();
    }

    // The departments window from its menu item, with a new department's code typed and not saved.
    QWidget* departmentsWithChanges(const QString& code) {
        main->moduleMenu(MenuHandler::MenuFunc, 101);
        QWidget* w = nullptr;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("fmbs_Depart"))
                w = sub->widget();
        EXPECT_NE(w, nullptr) << prompts->texts().join(QLatin1Char('|')).toStdString();
        if (!w) return nullptr;
        QApplication::setActiveWindow(main.get());
        w->findChild<QAbstractButton*>(QStringLiteral("btnNew"))->click();
        for (const QChar c : code)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        return w;
    }
    int departs(const QString& code) {
        return account()
            .scalar(QStringLiteral("select count(*) from bs_Depart where DepartNO = :c"), {{"c", code}})
            .toInt();
    }
    bool departmentsOpen() const {
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("fmbs_Depart")) return true;
        return false;
    }
    void backupItem() { main->findChild<QAction*>(QStringLiteral("miBackup"))->trigger(); }

    std::unique_ptr<TfmMain> main;
    std::vector<Start> starts;
    ProgramStarter previous;
};

TEST_P(BackupMenu, TheProgramClosesBeforeTheBackupProgramStarts) {
    // A sound database file: the check after the login finds nothing and says nothing.
    ASSERT_TRUE(main->damageCheck()->waitUntilTold());
    EXPECT_EQ(main->damageCheck()->result().sound(), kind() == db::DbKind::SQLite);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(departmentsWithChanges(QStringLiteral("D91")), nullptr);

    // 否 to the first question: nothing is asked of the windows, nothing starts.
    prompts->answer(false);
    backupItem();
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(departmentsOpen());

    // 是, then 取消 on the window's save question: the program stays, nothing starts.
    prompts->clear();
    prompts->answer(true);
    prompts->answerChoice(2);
    backupItem();
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("数据库备份/还原时主程序必须退出,是否继续?")));
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("“科系信息”窗口：数据已修改，是否保存？")))
        << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(departmentsOpen());

    // 是, then 不保存: nothing written, the program has closed, and then the backup program starts.
    prompts->answer(true);
    prompts->answerChoice(1);
    backupItem();
    EXPECT_EQ(departs(QStringLiteral("D91")), 0);
    ASSERT_EQ(starts.size(), 1u) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(starts[0].program, programPath() + QStringLiteral("/Rasmelt"));
    EXPECT_FALSE(starts[0].mainVisible);
    EXPECT_EQ(starts[0].openWindows, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, BackupMenu, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
