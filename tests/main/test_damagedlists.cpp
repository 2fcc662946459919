// A damaged page of the demonstration database under each module's main list (a page zeroed in a
// copy of the file): the clerk opens the window from the menu and asks for its list as usual, and the
// window says that the list could not be read, naming its table, and shows none of it.
#include "common/globals.h"
#include "main/damagecheck.h"
#include "main/launcher.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "schema/setup.h"
#include "tests/support/scriptedprompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace tavu::test {
namespace {

// The program folder with the demonstration school, made once; each case works on a copy of it.
const QString& templateFolder() {
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        schema::prepareFileInstallation(d->path());
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir())
            copyFolder(fi.absoluteFilePath(), target);
        else
            QFile::copy(fi.absoluteFilePath(), target);
    }
}

// The leaf pages of a table's rows in a database file, and the file's page size.
QVector<int> leafPages(const QString& file, const QString& table, int* pageSize) {
    QVector<int> leaves;
    db::ConnectionSpec spec;
    spec.database = file;
    auto conn = db::Connection::open(spec);
    *pageSize = conn->scalar(QStringLiteral("pragma page_size")).toInt();
    db::Command q(*conn, QStringLiteral("select pageno from dbstat where name = :T and pagetype = 'leaf' "
                                        "order by pageno"));
    q.bind(QStringLiteral("T"), table).exec();
    while (q.next())
        leaves << q.value(0).toInt();
    return leaves;
}

// Zeroes pages of a table's rows in a database file: the one in the middle, or every one.
void damageTable(const QString& file, const QString& table, bool everyPage) {
    int pageSize = 0;
    const QVector<int> leaves = leafPages(file, table, &pageSize);
    ASSERT_FALSE(leaves.isEmpty()) << table.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QVector<int> hit = everyPage ? leaves : QVector<int>{leaves[leaves.size() / 2]};
    for (const int page : hit) {
        ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
        ASSERT_EQ(f.write(QByteArray(pageSize, '\0')), pageSize);
    }
}

// Makes the middle page of a table's rows say it holds one row: every read passes over the others
// without an error.
void passOverRows(const QString& file, const QString& table) {
    int pageSize = 0;
    const QVector<int> leaves = leafPages(file, table, &pageSize);
    ASSERT_FALSE(leaves.isEmpty()) << table.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(leaves[leaves.size() / 2] - 1) * pageSize + 3));
    ASSERT_EQ(f.write(QByteArray("\0\1", 2)), 2);
}

// The rows of a table as a list reads them (through the table, not an index of it).
int rowsOf(const QString& file, const QString& table) {
    db::ConnectionSpec spec;
    spec.database = file;
    return db::Connection::open(spec)
        ->scalar(QStringLiteral("select count(*) from %1 not indexed").arg(table))
        .toInt();
}

// The main window after the administrator's login in a program folder (as the program's start does).
// The program runs from programDir (its module libraries linked in) with its settings in dataDir.
void runFrom(const QString& programDir, const QString& dataDir) {
    qputenv("TAVU_PROGRAM_DIR", programDir.toLocal8Bit());
    qputenv("TAVU_DATA_DIR", dataDir.toLocal8Bit());
    const QDir modules(QStringLiteral(TAVU_MODULE_DIR));
    for (const QString& lib : modules.entryList({QStringLiteral("lib*.so")}, QDir::Files))
        QFile::link(modules.absoluteFilePath(lib), programDir + QLatin1Char('/') + lib);
}

void logIn(TfmMain& main) {
    TfmLogin login(&main);
    login.edtUserID->setText(QStringLiteral("admin"));
    login.btnLoginClick();
    main.FormShow();
    main.setGeometry(0, 0, 1024, 768);
    main.show();
    QApplication::setActiveWindow(&main);
    QCoreApplication::processEvents();
}

struct DamagedList {
    int tag;
    const char* table;
    bool everyPage; // false: one page in the middle, the read fails part-way
};

void PrintTo(const DamagedList& d, std::ostream* os) {
    *os << d.tag << " " << d.table;
}

class DamagedLists : public ::testing::TestWithParam<DamagedList> {};

TEST_P(DamagedLists, TheWindowSaysItsListCouldNotBeRead) {
    const DamagedList& c = GetParam();
    QTemporaryDir programDir, dataDir;
    copyFolder(templateFolder(), programDir.path());
    damageTable(programDir.path() + QStringLiteral("/Data/") + QLatin1String(schema::kDefaultTavuTestDb),
                QString::fromLatin1(c.table), c.everyPage);
    runFrom(programDir.path(), dataDir.path());
    PrompterScope prompts;
    {
        TfmMain main;
        logIn(main);
        // The check that follows the login tells the damage once, naming the table.
        ASSERT_TRUE(main.damageCheck()->waitUntilTold());
        EXPECT_EQ(main.damageCheck()->result().tables, QStringList{QString::fromLatin1(c.table)});
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("数据表 %1").arg(QLatin1String(c.table))));
        prompts->clear();

        const QString said = QStringLiteral("无法读取数据表 %1 的列表").arg(QLatin1String(c.table));
        const auto told = [&] {
            for (const QString& t : prompts->texts())
                if (t.contains(said)) return true;
            return false;
        };
        std::optional<ModuleCommand> found;
        for (const ModuleCommand& m : moduleCommands())
            if (m.tag == c.tag) found = m;
        ASSERT_TRUE(found);
        main.launcher().run(*found);
        QCoreApplication::processEvents();
        QMdiSubWindow* sub = main.mdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr) << prompts->texts().join(QLatin1Char('|')).toStdString();
        QWidget* window = sub->widget();
        // A window that lists by its tree: the clerk clicks the root, then down the first branch.
        if (auto* tree = window->findChild<QTreeWidget*>(); tree && !told()) {
            QTreeWidgetItem* item = tree->topLevelItem(0);
            for (int depth = 0; item && depth < 4 && !told(); ++depth) {
                tree->scrollToItem(item);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
                QCoreApplication::processEvents();
                item->setExpanded(true);
                item = item->child(0);
            }
        }
        EXPECT_TRUE(told()) << prompts->texts().join(QLatin1Char('|')).toStdString();
        if (!c.everyPage) {
            EXPECT_TRUE(
                prompts->texts().join(QLatin1Char('|')).contains(QStringLiteral("已读出的数据不完整")))
                << prompts->texts().join(QLatin1Char('|')).toStdString();
        }
        EXPECT_TRUE(prompts->texts().join(QLatin1Char('|')).contains(QStringLiteral("已损坏")));
        // Told in Chinese alone: SQLite's own words ("database disk image is malformed") stay in the log.
        for (const QString& t : prompts->texts())
            EXPECT_FALSE(t.contains(QStringLiteral("malformed")) || t.contains(QStringLiteral("disk image")))
                << t.toStdString();
        // Nothing of the list stands in the window as if it were the list.
        if (auto* ds = window->findChild<db::DataSet*>(QStringLiteral("adoMain"))) {
            EXPECT_TRUE(!ds->isOpen() || ds->rowCount() == 0) << ds->rowCount() << " rows shown";
        }
        sub->close();
        QCoreApplication::processEvents();
    }
    qunsetenv("TAVU_PROGRAM_DIR");
    qunsetenv("TAVU_DATA_DIR");
}

const DamagedList kLists[] = {
    {105, "bs_Student", false},  // 学生基本资料: one page among 287
    {103, "bs_Class", true},     // 班级资料
    {208, "xj_DropOut", true},   // 退学/开除/流失/伤亡
    {506, "fee_DueOrder", true}, // 应收款
    {304, "bs_Room", true},      // 宿舍入住人员信息: the rooms with their residents
};

INSTANTIATE_TEST_SUITE_P(Menu, DamagedLists, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<DamagedList>& i) {
                             return "Tag" + std::to_string(i.param.tag) + "_" + std::string(i.param.table);
                         });

// Damage SQLite reads past without an error (a page of dues that says it holds one row): the dues
// list shows part of its rows and no window says a word. The check after the login tells it once in
// the session, naming the table and how to mend it, and the windows of other tables work on.
TEST(DamagedFile, DamageReadPastWithoutAnErrorIsToldOnceAfterTheLogin) {
    QTemporaryDir programDir, dataDir;
    copyFolder(templateFolder(), programDir.path());
    const QString file =
        programDir.path() + QStringLiteral("/Data/") + QLatin1String(schema::kDefaultTavuTestDb);
    const int dues = rowsOf(file, QStringLiteral("fee_DueOrder"));
    passOverRows(file, QStringLiteral("fee_DueOrder"));
    const int shown = rowsOf(file, QStringLiteral("fee_DueOrder"));
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, dues);
    runFrom(programDir.path(), dataDir.path());
    PrompterScope prompts;
    {
        TfmMain main;
        logIn(main);
        ASSERT_TRUE(main.damageCheck()->waitUntilTold());
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QLatin1Char('|')).toStdString();
        const QString notice = prompts->lastText();
        for (const QString& part :
             {QStringLiteral("数据库文件“%1”已损坏").arg(QLatin1String(schema::kDefaultTavuTestDb)),
              QStringLiteral("数据表 fee_DueOrder 中"),
              QStringLiteral("“数据 → 数据库常规维护 → 数据库备份/还原(单机版)...”"),
              QStringLiteral("还原数据库")})
            EXPECT_TRUE(notice.contains(part)) << notice.toStdString();

        // The departments window lists as before, without a word.
        prompts->clear();
        const std::optional<ModuleCommand> departments = moduleCommand(MenuHandler::MenuFunc, 101);
        ASSERT_TRUE(departments);
        main.launcher().run(*departments);
        QCoreApplication::processEvents();
        QTableView* grid = nullptr;
        for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("fmbs_Depart"))
                grid = sub->widget()->findChild<QTableView*>();
        ASSERT_NE(grid, nullptr) << prompts->texts().join(QLatin1Char('|')).toStdString();
        EXPECT_GT(grid->model()->rowCount(), 0);
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    }
    {
        // Logged in again in the same session: told already.
        TfmMain main;
        logIn(main);
        ASSERT_TRUE(main.damageCheck()->waitUntilTold());
        EXPECT_TRUE(main.damageCheck()->result().damaged());
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    }
    qunsetenv("TAVU_PROGRAM_DIR");
    qunsetenv("TAVU_DATA_DIR");
}

} // namespace
} // namespace tavu::test
