// Test entry shared by every test program: a headless application and isolated folders.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QtMessageHandler g_previous = nullptr;

// Qt's PostgreSQL driver says so, and only so, when a read loses its remaining rows to another
// statement on the same connection: such a loss fails the test that caused it.
void failOnLostRows(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("Query results lost")))
        ADD_FAILURE() << "rows of a read were lost to another statement: " << message.toStdString();
    if (g_previous) g_previous(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    // Headless; a test program may give the offscreen platform its options (a screen's size).
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir programDir, dataDir;
    if (qEnvironmentVariableIsEmpty("TAVU_PROGRAM_DIR"))
        qputenv("TAVU_PROGRAM_DIR", programDir.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("TAVU_DATA_DIR")) qputenv("TAVU_DATA_DIR", dataDir.path().toLocal8Bit());
    g_previous = qInstallMessageHandler(failOnLostRows);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
