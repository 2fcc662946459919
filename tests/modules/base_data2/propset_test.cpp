// Base data settings: written by the dialog, read back by the dialog and by the classes window;
// a missing settings file is created, a file that cannot be written is reported.

#include "common/globals.h"
#include "common/helpers.h"
#include "common/input/dateinput.h"
#include "modules/base/settings/propset_dialog.h"
#include "platform/settings/ini.h"
#include "tests/modules/base_data2/prandelfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace tavu::test {

using prandel::PropSetPage;
using prandel::Tfmbs_PropSet;

namespace {

// Settings tests read and write gMyConfigFile, whose path InitUserPaths derives from gUserID.
class PropSet : public PrandelTest {
protected:
    void SetUp() override {
        PrandelTest::SetUp();
        // The same user as the module's windows, so the same "MyConFig.Ini".
        gUserID = QStringLiteral("admin");
        InitUserPaths();
        // Removing the file gives each test a start with no settings; the first test asserts that
        // the file is absent.
        QFile::remove(gMyConfigFile);
        // Department 001 gives the classes window a tree node to choose.
        addDepart(QStringLiteral("001"), QStringLiteral("信息技术系"));
    }
    QString key(const QString& section, const QString& k) {
        return ReadIniStr(gMyConfigFile, section, k, QStringLiteral("<none>"));
    }
};

} // namespace

TEST_P(PropSet, ClassDefaultsAreWrittenIntoANewFileAndUsedForNewClasses) {
    ASSERT_FALSE(QFileInfo::exists(gMyConfigFile));
    {
        Tfmbs_PropSet dlg(&conn());
        // The third name, at index 2, is chosen below; the test expects it to be stored as name
        // "中专" with code "03".
        dlg.setXueLiNames({QStringLiteral("初中"), QStringLiteral("高中"), QStringLiteral("中专")});
        dlg.openOnPage(PropSetPage::ClassInfo);
        // On a new file, the picker starts at today and the "no" radio is checked.
        EXPECT_EQ(dlg.edtDate->date(), QDate::currentDate());
        EXPECT_TRUE(dlg.radNo->isChecked());
        dlg.chkStudyYears->setChecked(true);
        dlg.edtTheYear->setValue(4);
        dlg.chkXueLi->setChecked(true);
        dlg.edtXueLiName->setCurrentIndex(2);
        dlg.chkNewClassID->setChecked(true);
        dlg.radYes->setChecked(true);
        dlg.btnOK->click();
        // The dialog is destroyed at the end of this block, before the file and the prompts are
        // checked.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(prompts->lastText(), QStringLiteral("用户设置保存成功!"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("保存设置"));
    ASSERT_TRUE(QFileInfo::exists(gMyConfigFile));
    EXPECT_EQ(key(QStringLiteral("ClassInfo"), QStringLiteral("StudyYears_Auto")), QStringLiteral("1"));
    EXPECT_EQ(key(QStringLiteral("ClassInfo"), QStringLiteral("StudyYears")), QStringLiteral("4"));
    EXPECT_EQ(key(QStringLiteral("ClassInfo"), QStringLiteral("XueLiName")), QStringLiteral("中专"));
    EXPECT_EQ(key(QStringLiteral("ClassInfo"), QStringLiteral("XueLiCode")), QStringLiteral("03"));
    // The "yes" radio is written as "T".
    EXPECT_EQ(key(QStringLiteral("ClassInfo"), QStringLiteral("NewClassID")), QStringLiteral("T"));
    // The date switch was off: its picker kept today, which is written.
    EXPECT_EQ(key(QStringLiteral("ClassInfo"), QStringLiteral("InDate_Auto")), QStringLiteral("0"));
    EXPECT_EQ(key(QStringLiteral("ClassInfo"), QStringLiteral("InDate")),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    // The dialog reads them back.
    Tfmbs_PropSet again(&conn());
    again.setXueLiNames({QStringLiteral("初中"), QStringLiteral("高中"), QStringLiteral("中专")});
    again.openOnPage(PropSetPage::ClassInfo);
    EXPECT_TRUE(again.chkStudyYears->isChecked());
    EXPECT_EQ(again.edtTheYear->value(), 4);
    EXPECT_EQ(again.edtXueLiName->currentText(), QStringLiteral("中专"));
    EXPECT_TRUE(again.radYes->isChecked());

    // The classes window gives a new class these defaults.
    QWidget* w = open(103);
    ASSERT_NE(w, nullptr);
    chooseNode(w, QStringLiteral("001"));
    click(w, "btnNew");
    QTableView* g = grid(w, "wwDBGridMain");
    // The new row is the last one.
    const int row = g->model()->rowCount() - 1;
    EXPECT_EQ(cell(g, row, QStringLiteral("学制(年)")), QStringLiteral("4"));
    EXPECT_EQ(cell(g, row, QStringLiteral("学历名称")), QStringLiteral("中专"));
    // Cancelling leaves no unsaved row for TearDown to meet.
    click(w, "btnCancel");
}

TEST_P(PropSet, StudentOptionsAreWrittenAndReadBack) {
    // The test starts from a file that exists but has none of the student keys, so the dialog
    // shows its built-in defaults.
    ASSERT_TRUE(EnsureConfigFile(gMyConfigFile, true));
    {
        Tfmbs_PropSet dlg(&conn());
        dlg.openOnPage(PropSetPage::StudentInfo);
        // Defaults of a file without the keys.
        EXPECT_TRUE(dlg.chkHideSuspend->isChecked());
        EXPECT_FALSE(dlg.chkWhichClass->isChecked());
        EXPECT_FALSE(dlg.chkCanMoveRecOnError->isChecked());
        dlg.chkHideSuspend->setChecked(false);
        dlg.chkWhichClass->setChecked(true);
        dlg.chkWav[2]->setChecked(true);
        dlg.btnOK->click();
    }
    EXPECT_EQ(prompts->lastText(), QStringLiteral("用户设置保存成功!"));
    // Keys the test never touched are still written with their shown values, such as
    // HideTurnSchOut as "1".
    EXPECT_EQ(key(QStringLiteral("StudentInfo"), QStringLiteral("HideSuspend")), QStringLiteral("0"));
    EXPECT_EQ(key(QStringLiteral("StudentInfo"), QStringLiteral("HideTurnSchOut")), QStringLiteral("1"));
    EXPECT_EQ(key(QStringLiteral("StudentInfo"), QStringLiteral("WhichClass")), QStringLiteral("1"));
    EXPECT_EQ(key(QStringLiteral("StudentInfo"), QStringLiteral("CanMoveRecOnError")), QStringLiteral("3"));
    // Checking the third sound box is expected to write StudentNO as "1" and leave ClassNO at "0".
    EXPECT_EQ(key(QStringLiteral("Student_WAV"), QStringLiteral("StudentNO")), QStringLiteral("1"));
    EXPECT_EQ(key(QStringLiteral("Student_WAV"), QStringLiteral("ClassNO")), QStringLiteral("0"));
    // Only the shown page is written.
    EXPECT_EQ(key(QStringLiteral("ClassInfo"), QStringLiteral("StudyYears_Auto")), QStringLiteral("<none>"));

    // A new dialog shows the saved student options.
    Tfmbs_PropSet again(&conn());
    again.openOnPage(PropSetPage::StudentInfo);
    EXPECT_FALSE(again.chkHideSuspend->isChecked());
    EXPECT_TRUE(again.chkWhichClass->isChecked());
    EXPECT_TRUE(again.chkWav[2]->isChecked());
    EXPECT_FALSE(again.chkWav[0]->isChecked());
}

TEST_P(PropSet, AFileThatCannotBeWrittenIsReportedAndTheDialogStaysOpen) {
    // A regular file named "blocker" is then used as a directory in the settings path, so the
    // dialog cannot create or write the file.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Tfmbs_PropSet dlg(&conn());
    // The dialog writes to this path instead of gMyConfigFile.
    dlg.setConfigFile(blocker + QStringLiteral("/MyConFig.Ini"));
    dlg.openOnPage(PropSetPage::StudentInfo);
    dlg.btnOK->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("用户设置保存失败！无法写入文件:\n") + blocker +
                                       QStringLiteral("/MyConFig.Ini"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("错误"));
    // The failed write leaves the dialog not accepted.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

// Runs every test of the suite once per database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, PropSet, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
