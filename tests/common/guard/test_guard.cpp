// The application object's guard: an error thrown by an event handler is shown and the program
// keeps running.
#include "common/guardedapp.h"
#include "platform/db/dberror.h"
#include "tests/support/scriptedprompter.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <stdexcept>

using tavu::TGuardedApplication;
using tavu::test::PrompterScope;

TEST(GuardedApplication, ErrorsThrownByHandlersAreShownAndTheLoopGoesOn) {
    PrompterScope p;
    int after = 0;
    // A click whose handler fails the way a lost connection does, then an ordinary error, then
    // something that is no exception class at all; the loop must survive all three and go on.
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked,
                     [] { throw tavu::db::DbError(QStringLiteral("事务无法开始：连接已断开")); });
    // The signal is emitted as a click emits it, not through click(): the widgets library is built
    // without unwinding cleanups, and an exception passing through it would leave its state behind.
    QTimer::singleShot(0, [&] { Q_EMIT button.clicked(); });
    QTimer::singleShot(0, [] { throw std::runtime_error("module list update failed"); });
    QTimer::singleShot(0, [] { throw 42; });
    QTimer::singleShot(0, [] { throw tavu::db::AbortPost(); }); // refused on purpose: silent
    QTimer::singleShot(20, [&] {
        ++after;
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(p->shown().size(), 3u) << p->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(p->shown()[0].text.contains(QStringLiteral("事务无法开始：连接已断开")));
    EXPECT_TRUE(p->shown()[1].text.contains(QStringLiteral("module list update failed")));
    EXPECT_TRUE(p->shown()[2].text.contains(QStringLiteral("未知错误")));
    for (const auto& s : p->shown()) {
        EXPECT_EQ(s.caption, tavu::kCaptionError);
        EXPECT_TRUE(s.text.startsWith(QStringLiteral("操作未能完成！原因：")));
    }
}

// The program's file dialogs show a file's time as the program writes dates, whatever language the
// machine is set to.
TEST(GuardedApplication, FileDialogsShowTimesInTheProgramsForm) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("上报.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 30));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
    file.close();
    QFileDialog dlg(nullptr, QStringLiteral("导入"), dir.path());
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.show();
    auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QAbstractItemModel* m = view->model();
            for (int r = 0; r < m->rowCount(view->rootIndex()); ++r)
                if (m->index(r, 0, view->rootIndex()).data().toString() == QStringLiteral("上报.dat"))
                    shown = m->index(r, 3, view->rootIndex()).data().toString();
            return !shown.isEmpty();
        },
        5000));
    EXPECT_EQ(shown, QStringLiteral("2026-03-05 14:07"));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TGuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
