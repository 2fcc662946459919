// System settings (school name, log options, asking to end the program) and user preferences.
#include "tests/modules/system/sidranefixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

namespace tavu::test {
namespace {

// Settings (module 803) and preferences (module 804) open as dialogs and load returns null, so the
// checks read the database, the ini files and the prompts.
class Settings : public SidraneFixture {
protected:
    QString schoolIni() const { return programDir() + QStringLiteral("/SysConFig/School.Ini"); }
    QStringList logRows() {
        // Ordered by ParaName, so the data log option row comes before the user log one.
        return rows(QStringLiteral("select ParaName, ParaValue1, ParaValue2 from sy_CommConfig where "
                                   "ParaCode='LogConfig' order by ParaName"));
    }
};

TEST_P(Settings, SavingStoresTheSchoolNameAndTheLogOptions) {
    ASSERT_FALSE(QFile::exists(schoolIni()));
    // The answer is set before load because the question is asked during the save inside that
    // call.
    prompts->answer(false); // do not end the program now
    onNextDialog([](QDialog* d) {
        // Leading and trailing spaces are trimmed before storing, as the expected "青禾职业技术学校|0"
        // shows.
        child<QLineEdit>(d, "edtSchoolName")->setText(QStringLiteral("  青禾职业技术学校 "));
        child<QRadioButton>(d, "rbUserLog3")->setChecked(true);
        child<QSpinBox>(d, "spinUserLogRecords")->setValue(500);
        child<QRadioButton>(d, "rbDataLog1")->setChecked(true);
        click(d, "btnOK");
    });
    EXPECT_EQ(load(803), nullptr);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("您的设置已成功保存！您需要重新启动程序,以便配置信息生效。\n"
                             "确定关闭本程序吗？ "));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("提示"));
    EXPECT_EQ(rows(QStringLiteral("select SchoolName, IsVerifyFlag from sy_SystemSet")),
              QStringList{QStringLiteral("青禾职业技术学校|0")});
    // User log option 3 keeps its record count, 500, in ParaValue2; data log option 1 stores an
    // empty second value.
    EXPECT_EQ(logRows(), (QStringList{QStringLiteral("DataLogSaveOption|1|"),
                                      QStringLiteral("UserLogSaveOption|3|500")}));
    EXPECT_TRUE(QFile::exists(schoolIni()));
    // The save also creates School.Ini, which is where GetSchoolName finds the name.
    EXPECT_EQ(GetSchoolName(), QStringLiteral("青禾职业技术学校"));

    // Opened again, the dialog shows what was stored; a stored day count that is not a number
    // shows 60 days.
    conn().exec(QStringLiteral("update sy_CommConfig set ParaValue1='4', ParaValue2='abc' where "
                               "ParaName='DataLogSaveOption'"));
    // This flag proves the handler ran; if the dialog never opened, the expectations inside it
    // would not fail.
    bool checked = false;
    onNextDialog([&](QDialog* d) {
        EXPECT_EQ(child<QLineEdit>(d, "edtSchoolName")->text(), QStringLiteral("青禾职业技术学校"));
        EXPECT_TRUE(child<QRadioButton>(d, "rbUserLog3")->isChecked());
        EXPECT_EQ(child<QSpinBox>(d, "spinUserLogRecords")->value(), 500);
        EXPECT_TRUE(child<QRadioButton>(d, "rbDataLog4")->isChecked());
        EXPECT_EQ(child<QSpinBox>(d, "spinDataLogDays")->value(), 60);
        checked = true;
        click(d, "btnClose");
    });
    load(803);
    EXPECT_TRUE(checked);
    // Closing without saving leaves the single sy_SystemSet row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_SystemSet")), 1);
}

TEST_P(Settings, EmptyNameIsRefusedAndYesEndsTheProgramThroughTheMainWindow) {
    // Shown first so that its later hiding can be observed.
    mainWindow->show();
    onNextDialog([](QDialog* d) {
        child<QLineEdit>(d, "edtSchoolName")->setText(QStringLiteral("   "));
        click(d, "btnOK");
        // A name of spaces only is refused and the dialog stays open; nothing reaches sy_SystemSet
        // or sy_CommConfig.
        EXPECT_TRUE(d->isVisible());
    });
    load(803);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("学校名称不能为空！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_SystemSet")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_CommConfig")), 0);
    EXPECT_TRUE(mainWindow->isVisible());

    // Answering yes to the end-program question closes the main window, after both log option rows
    // have been saved.
    prompts->answer(true);
    onNextDialog([](QDialog* d) {
        child<QLineEdit>(d, "edtSchoolName")->setText(QStringLiteral("一中"));
        click(d, "btnOK");
    });
    load(803);
    EXPECT_FALSE(mainWindow->isVisible()); // closed in order, not killed
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_CommConfig")), 2);
}

TEST_P(Settings, UserWithoutTheRightIsRefused) {
    addUser(QStringLiteral("u1"));
    // A user with no rights row for the module gets two refusal prompts in this order, and nothing
    // is stored.
    EXPECT_EQ(load(803, QStringLiteral("u1")), nullptr);
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("在当前模块中您没有足够执行权限！"),
                                             QStringLiteral("在当前模块中，您没有任何执行权限！")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_SystemSet")), 0);
}

TEST_P(Settings, PreferencesCreateTheUsersFileAndStoreEveryKey) {
    const QString cfg = userFolderOf(QStringLiteral("u9")) + QStringLiteral("/MyConFig.Ini");
    ASSERT_FALSE(QFile::exists(cfg));
    onNextDialog([](QDialog* d) {
        // XPStyle shows as checked and cannot be changed, yet it is still written as 1. The IME
        // list starts empty, so the name is typed in.
        auto* xp = child<QCheckBox>(d, "chkXPStyle");
        EXPECT_TRUE(xp->isChecked());
        EXPECT_FALSE(xp->isEnabled());
        EXPECT_EQ(child<QComboBox>(d, "edtIMEName")->count(), 0);
        child<QCheckBox>(d, "chkPromptOnClose")->setChecked(true);
        child<QCheckBox>(d, "chkAutoOpenIME")->setChecked(false);
        child<QComboBox>(d, "edtIMEName")->setEditText(QStringLiteral("拼音输入法"));
        child<QLineEdit>(d, "edtBackImg")->setText(QStringLiteral("/tmp/pic.jpg"));
        // Clear empties the background image path. The key is still written, with an empty value,
        // as the ignored "x" default shows below.
        click(d, "btnClear");
        click(d, "btnOK");
    });
    EXPECT_EQ(load(804, QStringLiteral("u9")), nullptr);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据保存成功！请重新启动程序，以便系统配置生效!"));
    ASSERT_TRUE(QFile::exists(cfg));
    EXPECT_EQ(ReadIniStr(cfg, QStringLiteral("SYSTEM"), QStringLiteral("PromptOnClose"), {}),
              QStringLiteral("1"));
    EXPECT_EQ(ReadIniStr(cfg, QStringLiteral("System"), QStringLiteral("XPStyle"), {}), QStringLiteral("1"));
    EXPECT_TRUE(IniFile(cfg).hasKey(QStringLiteral("System"), QStringLiteral("BackGroundImage")));
    EXPECT_EQ(
        ReadIniStr(cfg, QStringLiteral("System"), QStringLiteral("BackGroundImage"), QStringLiteral("x")),
        QString());
    EXPECT_EQ(ReadIniStr(cfg, QStringLiteral("IME"), QStringLiteral("AutoOpenIME"), {}), QStringLiteral("0"));
    EXPECT_EQ(ReadIniStr(cfg, QStringLiteral("IME"), QStringLiteral("IMEName"), {}),
              QStringLiteral("拼音输入法"));

    // Opened again, the stored choices are shown.
    onNextDialog([](QDialog* d) {
        EXPECT_TRUE(child<QCheckBox>(d, "chkPromptOnClose")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "chkAutoOpenIME")->isChecked());
        EXPECT_EQ(child<QComboBox>(d, "edtIMEName")->currentText(), QStringLiteral("拼音输入法"));
        click(d, "btnClose");
    });
    load(804, QStringLiteral("u9"));
}

TEST_P(Settings, PreferencesThatCannotBeWrittenAreReportedAsAFailure) {
    // The per-user folder's place is taken by a plain file: nothing can be created there.
    const QString folder = userFolderOf(QStringLiteral("u8"));
    // Only the parent is created; the per-user folder's own path is then taken by an empty file.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    onNextDialog([](QDialog* d) { click(d, "btnOK"); });
    load(804, QStringLiteral("u8"));
    // Saving fails, so the success prompt never appears and the failure prompt is the last one.
    EXPECT_FALSE(prompts->anyContains(QStringLiteral("数据保存成功")));
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("用户个性化设置保存失败！")));
}

INSTANTIATE_TEST_SUITE_P(Db, Settings, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
