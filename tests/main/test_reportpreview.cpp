// The print preview of a report as the clerk meets it on a screen of 1024×768 (run by ctest on an
// offscreen screen of that size): opened from a window of the menus, it takes the screen, and the
// buttons of the print setup and of printing show on its toolbar, not behind its overflow.
#include "schema/schema.h"
#include "tests/main/mainwindowfixture.h"
#include "tests/support/nextdialog.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QToolBar>

namespace tavu::test {
namespace {

class ReportPreviewTest : public MainWindowFixture {
protected:
    void prepareAccount() override { schema::ensureDemoData(account()); }
};

// The overall score sheet of the demonstration class printed with 打印: the preview takes the
// screen's free area, and its page setup and print buttons are on the toolbar where they can be
// clicked.
TEST_P(ReportPreviewTest, ThePrintButtonsShowOnAScreenOf1024x768) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->availableGeometry(), QRect(0, 0, 1024, 768))
        << "run through ctest, which gives this program an offscreen screen of 1024×768";
    for (const char* course : {"00001", "00002", "00003", "01002", "01003"})
        account().exec(QStringLiteral("insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, "
                                      "CourseNO, KHFS_ID) values ('001', '2024001010101', 2025, 1, :K, 'T')"),
                       {{QStringLiteral("K"), QString::fromLatin1(course)}});
    QWidget* w = openFromMenu(*m_main, MenuHandler::CJMenuFunc, 403);
    ASSERT_NE(w, nullptr);
    fillScoreConditions(w, QStringLiteral("2024001010101"), 2025, 1, QStringLiteral("02"));
    ASSERT_FALSE(w->findChild<QLineEdit*>(QStringLiteral("edtKSNO"))->text().isEmpty())
        << prompts->texts().join(QLatin1Char('|')).toStdString();

    bool seen = false;
    onNextDialog([&](QDialog* d) {
        seen = true;
        auto* preview = qobject_cast<QPrintPreviewDialog*>(d);
        ASSERT_NE(preview, nullptr) << d->metaObject()->className();
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        EXPECT_GE(preview->width(), screen->availableGeometry().width() - 16) << preview->width();
        auto* bar = preview->findChild<QToolBar*>();
        ASSERT_NE(bar, nullptr);
        for (const char* text : {"Page setup", "Print"}) {
            const QString label = QCoreApplication::translate("QPrintPreviewDialog", text);
            QAction* action = nullptr;
            for (QAction* a : bar->actions())
                if (a->text() == label) action = a;
            ASSERT_NE(action, nullptr) << text;
            QWidget* button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr) << text;
            EXPECT_TRUE(button->isVisible()) << text << " lies behind the toolbar's overflow";
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << text;
        }
        preview->reject();
    });
    pressButton(w, "btnPrint");
    EXPECT_TRUE(seen) << prompts->texts().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, ReportPreviewTest, ::testing::Values(db::DbKind::SQLite), TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
