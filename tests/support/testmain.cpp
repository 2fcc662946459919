// Test entry shared by every test program: a headless application and isolated folders.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir programDir, dataDir;
    if (qEnvironmentVariableIsEmpty("TAVU_PROGRAM_DIR"))
        qputenv("TAVU_PROGRAM_DIR", programDir.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("TAVU_DATA_DIR"))
        qputenv("TAVU_DATA_DIR", dataDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
