// The exchange window opened through "Load_Lumbrix": a department exported from one database and
// imported into another, driven through the window's own controls.

#include "common/globals.h"
#include "common/moduleentry.h"
#include "schema/schema.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLibrary>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tavu;

namespace {

// Resolves the module's entry point. The static QLibrary stays loaded across tests, so later calls
// skip the load. A failed load or a missing symbol returns null, which each test stops on with
// ASSERT_NE.
LoadModuleFn loadEntry() {
    static QLibrary lib(QStringLiteral(TAVU_LUMBRIX_FILE));
    if (!lib.isLoaded() && !lib.load()) return nullptr;
    return reinterpret_cast<LoadModuleFn>(lib.resolve("Load_Lumbrix"));
}

// Returns the process-wide prompter() as a plain function. This is what HostScreen::prompter
// stores, and the module's messages are then read back through prompts->lastText().
Prompter& hostPrompter() {
    return prompter();
}

// Parameterised over database kinds, so every TEST_P below runs once for each kind in
// TAVU_DB_KINDS.
class ExchangeWindowTest : public ::testing::TestWithParam<db::DbKind> {};

// Selects the entry whose text starts with the code followed by "---". The loop does not break, so
// if several entries match, the last one wins. If none match, the current index stays as it is.
// ASSERT_NE inside a void helper returns only from the helper, not from the calling test.
void chooseDepart(QWidget* w, const QString& code) {
    auto* box = w->findChild<QComboBox*>(QStringLiteral("edtDepartNO"));
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(code + QStringLiteral("---"))) box->setCurrentIndex(i);
}

TEST_P(ExchangeWindowTest, ExportsADepartmentAndImportsItElsewhere) {
    LoadModuleFn load = loadEntry();
    ASSERT_NE(load, nullptr);
    // Two separate databases of the same kind, so the import cannot read the exporter's rows.
    test::TestDatabase src(GetParam()), dst(GetParam());
    // Both sides get the schema and department 001, which chooseDepart later picks in each window.
    for (auto* t : {&src, &dst}) {
        schema::ensureSchema(t->conn(), schema::DbRole::Account);
        t->conn().exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)"));
    }
    // Only the source holds the class and the student, so anything in the destination afterwards
    // came through the file.
    src.conn().exec(
        QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) "
                       "values ('001', 'C2401', '24级计算机1班', 2024, 3, 0)"));
    src.conn().exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
                                   "values ('S01', '张一', '男', '001', 'C2401')"));
    // Records every prompt shown while it lives. The checks below read its last text or the whole
    // list.
    test::PrompterScope prompts;
    HostScreen host;
    host.prompter = &hostPrompter;
    gUserID = QStringLiteral("admin");
    QTemporaryDir dir;
    // The file sits inside the temporary directory and is removed with it when the test ends.
    const QString file = dir.filePath(QStringLiteral("导出数据_admin.db"));

    // Code 55 opens the export window, as the object name check confirms. The window works on the
    // source connection.
    QWidget* out = load(qApp, &host, 55, "admin", "", &src.conn());
    // If loading fails, the recorded prompts are printed to show why.
    ASSERT_NE(out, nullptr) << prompts->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out->objectName(), QStringLiteral("fm_ExportData"));
    EXPECT_EQ(out->windowTitle(), QStringLiteral("数据导出(上报数据)"));
    // Without a file name nothing happens.
    QTest::mouseClick(out->findChild<QPushButton*>(QStringLiteral("btnExport")), Qt::LeftButton);
    // An empty file field stops the export at this prompt, before any table is touched.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请指定文件名！"));
    out->findChild<QLineEdit*>(QStringLiteral("edtFile"))->setText(file);
    chooseDepart(out, QStringLiteral("001"));
    auto* list = out->findChild<QTreeWidget*>(QStringLiteral("lvTables"));
    ASSERT_GE(list->topLevelItemCount(), 3);
    QTest::mouseClick(out->findChild<QPushButton*>(QStringLiteral("btnSelectAll")), Qt::LeftButton);
    // The click returns only after the export has finished, so the completion prompt can be
    // checked right after it.
    QTest::mouseClick(out->findChild<QPushButton*>(QStringLiteral("btnExport")), Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据处理完毕！"));
    // Column 4 names the table. For bs_Student, columns 2 and 3 must both read 1, matching the
    // single student inserted.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(4) == QLatin1String("bs_Student")) {
            EXPECT_EQ(list->topLevelItem(i)->text(2), QStringLiteral("1"));
            EXPECT_EQ(list->topLevelItem(i)->text(3), QStringLiteral("1"));
        }
    EXPECT_TRUE(out->findChild<QPlainTextEdit*>(QStringLiteral("memReport"))
                    ->toPlainText()
                    .contains(QStringLiteral("[结束时间]")));
    // After exporting, the source marks its exported rows with 'T' in ExportID.
    EXPECT_EQ(src.conn().scalar(QStringLiteral("select ExportID from bs_Student")).toString(),
              QStringLiteral("T"));

    // Code 56 opens the import window, this time on the destination connection.
    QWidget* in = load(qApp, &host, 56, "admin", "", &dst.conn());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->objectName(), QStringLiteral("fm_ImportData"));
    auto* from = in->findChild<QLineEdit*>(QStringLiteral("edtFromFile"));
    from->setText(file);
    // Return in the file field loads the file's table list, which must list as many tables as the
    // export did.
    QTest::keyClick(from, Qt::Key_Return);
    auto* inList = in->findChild<QTreeWidget*>(QStringLiteral("lvTables"));
    EXPECT_EQ(inList->topLevelItemCount(), list->topLevelItemCount());
    chooseDepart(in, QStringLiteral("001"));
    QTest::mouseClick(in->findChild<QPushButton*>(QStringLiteral("btnSelectAll")), Qt::LeftButton);
    // Row by row: the code lists both sides have already are refused row by row, the rest is written.
    in->findChild<QCheckBox*>(QStringLiteral("chkRowByRow"))->setChecked(true);
    // The completion prompt, followed by S01 appearing in the destination, shows the student row
    // was written.
    QTest::mouseClick(in->findChild<QPushButton*>(QStringLiteral("btnImport")), Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据处理完毕！"));
    EXPECT_EQ(dst.conn()
                  .scalar(QStringLiteral("select StudentName from bs_Student where StudentNO = 'S01'"))
                  .toString(),
              QStringLiteral("张一"));

    // A file that is not an exchange file.
    from->setText(dir.filePath(QStringLiteral("missing.db")));
    // A path that does not exist fails on opening. The prompt starts with the open failure text
    // and a carriage return before the reason.
    QTest::keyClick(from, Qt::Key_Return);
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("来源数据无法打开！原因：\r")));

    // Closes every window, then delivers deferred deletions so that windows scheduled for deletion
    // are gone before src and dst are destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Rights of the exchange windows: importing needs the new right, exporting the export right; the
// buttons say so before anything is tried.
TEST_P(ExchangeWindowTest, AUserWithoutTheRightsCanNeitherImportNorExport) {
    LoadModuleFn load = loadEntry();
    ASSERT_NE(load, nullptr);
    test::TestDatabase src(GetParam()), dst(GetParam());
    for (auto* t : {&src, &dst}) {
        schema::ensureSchema(t->conn(), schema::DbRole::Account);
        t->conn().exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)"));
        // A clerk who may look, print and export everywhere, but add nothing; a second one who may
        // only look.
        for (const char* user : {"viewer", "looker"})
            t->conn().exec(
                QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) "
                               "values (:U, :U, 1, 'T')"),
                {{QStringLiteral("U"), QString::fromLatin1(user)}});
        // Both users get the same flags on both windows. viewer has CanNew 0 but CanExport 1;
        // looker additionally has CanPrint and CanExport 0.
        for (const char* key : {"fm_ImportData", "fm_ExportData"}) {
            t->conn().exec(
                QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, "
                               "CanDelete, CanBrowse, CanSeek, CanPrint, CanExport) values "
                               "('viewer', :K, 0, 0, 0, 1, 1, 1, 1)"),
                {{QStringLiteral("K"), QString::fromLatin1(key)}});
            t->conn().exec(
                QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, "
                               "CanDelete, CanBrowse, CanSeek, CanPrint, CanExport) values "
                               "('looker', :K, 0, 0, 0, 1, 1, 0, 0)"),
                {{QStringLiteral("K"), QString::fromLatin1(key)}});
        }
    }
    // No bs_Class row is inserted in this test; only the student is exported.
    src.conn().exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
                                   "values ('S01', '张一', '男', '001', 'C2401')"));
    test::PrompterScope prompts;
    HostScreen host;
    host.prompter = &hostPrompter;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("导出数据_viewer.db"));

    // The one who may export writes the file.
    gUserID = QStringLiteral("viewer");
    QWidget* out = load(qApp, &host, 55, "viewer", "", &src.conn());
    ASSERT_NE(out, nullptr) << prompts->texts().join(QLatin1Char('\n')).toStdString();
    // viewer's CanExport of 1 leaves the export button enabled.
    EXPECT_TRUE(out->findChild<QPushButton*>(QStringLiteral("btnExport"))->isEnabled());
    out->findChild<QLineEdit*>(QStringLiteral("edtFile"))->setText(file);
    chooseDepart(out, QStringLiteral("001"));
    QTest::mouseClick(out->findChild<QPushButton*>(QStringLiteral("btnSelectAll")), Qt::LeftButton);
    QTest::mouseClick(out->findChild<QPushButton*>(QStringLiteral("btnExport")), Qt::LeftButton);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据处理完毕！"));
    // The window is closed and flushed before the next load, so only one exchange window is alive
    // at a time.
    out->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // ... but cannot import it anywhere.
    QWidget* in = load(qApp, &host, 56, "viewer", "", &dst.conn());
    ASSERT_NE(in, nullptr);
    auto* go = in->findChild<QPushButton*>(QStringLiteral("btnImport"));
    // CanNew of 0 disables the import button as soon as the window opens.
    EXPECT_FALSE(go->isEnabled());
    auto* from = in->findChild<QLineEdit*>(QStringLiteral("edtFromFile"));
    from->setText(file);
    QTest::keyClick(from, Qt::Key_Return);
    chooseDepart(in, QStringLiteral("001"));
    QTest::mouseClick(in->findChild<QPushButton*>(QStringLiteral("btnSelectAll")), Qt::LeftButton);
    // A click on a disabled button does nothing, so the destination keeps zero students even with
    // file, department and tables chosen.
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(dst.conn().scalar(QStringLiteral("select count(*) from bs_Student")).toInt(), 0);
    in->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Without the export right the export button waits disabled.
    gUserID = QStringLiteral("looker");
    out = load(qApp, &host, 55, "looker", "", &src.conn());
    ASSERT_NE(out, nullptr);
    // Without CanExport, both export buttons start disabled.
    EXPECT_FALSE(out->findChild<QPushButton*>(QStringLiteral("btnExport"))->isEnabled());
    EXPECT_FALSE(out->findChild<QPushButton*>(QStringLiteral("btnExportErrorData"))->isEnabled());
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While an export runs the window answers clicks (its gauge moves, 取消 works), but a second click on
// the export button does not start another export on top of the first.
TEST_P(ExchangeWindowTest, ASecondClickWhileExportingStartsNothing) {
    LoadModuleFn load = loadEntry();
    ASSERT_NE(load, nullptr);
    test::TestDatabase src(GetParam());
    schema::ensureSchema(src.conn(), schema::DbRole::Account);
    src.conn().exec(QStringLiteral(
        "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)"));
    // Three hundred students inserted in one transaction make the export long enough for the timer
    // below to fire while it runs.
    src.conn().inTransactionScope([&] {
        for (int i = 0; i < 300; ++i)
            src.conn().exec(
                QStringLiteral("insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO) "
                               "values (:s, :n, '001', 'C2401')"),
                {{QStringLiteral("s"), QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'))},
                 {QStringLiteral("n"), QStringLiteral("学生%1").arg(i)}});
    });
    test::PrompterScope prompts;
    HostScreen host;
    host.prompter = &hostPrompter;
    gUserID = QStringLiteral("admin");
    QTemporaryDir dir;
    QWidget* out = load(qApp, &host, 55, "admin", "", &src.conn());
    ASSERT_NE(out, nullptr) << prompts->texts().join(QLatin1Char('\n')).toStdString();
    out->findChild<QLineEdit*>(QStringLiteral("edtFile"))->setText(dir.filePath(QStringLiteral("out.db")));
    chooseDepart(out, QStringLiteral("001"));
    QTest::mouseClick(out->findChild<QPushButton*>(QStringLiteral("btnSelectAll")), Qt::LeftButton);
    auto* go = out->findChild<QPushButton*>(QStringLiteral("btnExport"));
    int clicksWhileRunning = 0;
    bool enabledWhileRunning = true;
    QTimer poke;
    // The timer fires only when the export hands control back to the event loop. An enabled cancel
    // button is taken as the sign that an export is in progress.
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!out->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isEnabled()) return;
        ++clicksWhileRunning;
        // Stays true only if the export button was enabled on every tick during the run. The test
        // expects it false.
        enabledWhileRunning = enabledWhileRunning && go->isEnabled();
        QTest::mouseClick(go, Qt::LeftButton);
    });
    // An interval of 0 fires on every pass of the event loop.
    poke.start(0);
    // This click blocks until the export ends, and the timer's nested clicks happen inside it.
    QTest::mouseClick(go, Qt::LeftButton);
    poke.stop();
    EXPECT_GT(clicksWhileRunning, 0);
    EXPECT_FALSE(enabledWhileRunning);
    // Once the run is over, the export button is enabled again.
    EXPECT_TRUE(go->isEnabled());
    // Exactly one completion prompt shows the nested clicks started no second export.
    EXPECT_EQ(prompts->texts().count(QStringLiteral("数据处理完毕！")), 1)
        << prompts->texts().join(QLatin1Char('\n')).toStdString();
    // All 300 rows are marked, so the single run exported every student.
    EXPECT_EQ(
        src.conn().scalar(QStringLiteral("select count(*) from bs_Student where ExportID = 'T'")).toInt(),
        300);
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creates one instance of the suite per database kind, named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, ExchangeWindowTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
