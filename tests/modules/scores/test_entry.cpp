// The module entry and the condition page of the score windows.

#include "tests/modules/scores/oveltifixture.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace tavu::test {
namespace {

using OveltiEntryTest = OveltiTest;

// Each of these codes returns null without raising any prompt.
TEST_P(OveltiEntryTest, CodesWithoutAWindowOpenNothing) {
    for (int code : {400, 412, 499})
        EXPECT_EQ(open(code), nullptr) << code;
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_P(OveltiEntryTest, OneWindowPerCodeStartingAtTheCurrentYear) {
    QWidget* w = open(403);
    ASSERT_NE(w, nullptr);
    // A second open of the same code hands back the window already open instead of building
    // another.
    EXPECT_EQ(open(403), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("总成绩"));
    EXPECT_EQ(child<QSpinBox>(w, "edtTheYear")->value(), QDate::currentDate().year());
    EXPECT_EQ(child<QComboBox>(w, "edtTheTerm")->currentText(), QStringLiteral("1"));
    EXPECT_EQ(child<QStackedWidget>(w, "Page1")->currentIndex(), 0);
}

TEST_P(OveltiEntryTest, WithoutTheNewRightTheWindowCloses) {
    // u1 has the edit right but not the new right for fmcj_ZHScore. The window shows one prompt
    // and closes, so open returns null.
    addUser(QStringLiteral("u1"), QStringLiteral("fmcj_ZHScore"), {QStringLiteral("D01")}, false, true);
    EXPECT_EQ(open(403, QStringLiteral("u1")), nullptr);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("在当前模块中您没有足够执行权限！")});
}

TEST_P(OveltiEntryTest, DepartmentAndClassListsFollowTheUsersRights) {
    addUser(QStringLiteral("u1"), QStringLiteral("fmcj_ZHScore"), {QStringLiteral("D01")});
    QWidget* w = open(403, QStringLiteral("u1"));
    ASSERT_NE(w, nullptr);
    auto* departs = child<QComboBox>(w, "edtDepartNO");
    auto* classes = child<QComboBox>(w, "edtClassNO");
    ASSERT_EQ(departs->count(), 1);
    EXPECT_EQ(departs->itemText(0), QStringLiteral("D01 计算机系"));
    // D02 is not among u1's granted departments, so it is not in the list.
    EXPECT_FALSE(choose(w, "edtDepartNO", QStringLiteral("D02")));
    ASSERT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D01")));
    EXPECT_EQ(child<QLabel>(w, "lbDepartName")->text(), QStringLiteral("计算机系"));
    EXPECT_EQ(classes->count(), 2); // C01, C02; the graduated C03 is filtered out
    // the graduation filter takes effect when a department is picked again
    child<QRadioButton>(w, "radHadBiYe")->setChecked(true);
    // Checking the radio button alone does not refill the list; the count stays 2 until a
    // department is picked again.
    EXPECT_EQ(classes->count(), 2);
    ASSERT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D01")));
    ASSERT_EQ(classes->count(), 1);
    EXPECT_EQ(classes->itemText(0), QStringLiteral("C03 老班"));
    // the history list needs a class
    child<QRadioButton>(w, "radAllClass")->setChecked(true);
    ASSERT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D01")));
    // Index -1 clears the class choice so that the filter button's check is reached.
    classes->setCurrentIndex(-1);
    click(w, "btnFilter");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择班级!"));
}

INSTANTIATE_TEST_SUITE_P(Db, OveltiEntryTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
