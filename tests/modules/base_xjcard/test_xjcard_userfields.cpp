// The user-defined fields: administrator checks, storing, applying and restoring the layout, the
// settings window and the "LoadUserField" setting.

#include "platform/settings/ini.h"
#include "tests/modules/base_xjcard/cardfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace tavu::test {

using prandel::kAdminOnly;

class CardUserFields : public CardTest {
protected:
    QWidget* control(const char* name) const {
        return m_card->userFieldPage()->findChild<QWidget*>(QString::fromLatin1(name));
    }
    int layoutRows() { return count(QStringLiteral("select count(*) from sy_UserField")); }
};

TEST_P(CardUserFields, OnlyTheAdministratorDesignsStoresAndRestores) {
    conn().exec(
        QStringLiteral("insert into sy_UserField (MouldCode, ControlName, IsShow, ControlLeft, ControlTop) "
                       "values ('fmbs_Student', 'lb_User_Int_1', 1, 33, 44)"));
    gUserID = QStringLiteral("clerk");
    card();
    for (QPushButton* b : {m_card->btnFieldDesign, m_card->btnSaveUserField, m_card->Button2}) {
        prompts->clear();
        b->click();
        EXPECT_EQ(prompts->lastText(), kAdminOnly) << b->objectName().toStdString();
    }
    EXPECT_FALSE(m_card->designMode());
    EXPECT_EQ(m_card->fieldSetup(), nullptr);
    EXPECT_EQ(layoutRows(), 1);
    EXPECT_EQ(text(QStringLiteral("select ControlLeft from sy_UserField")), QStringLiteral("33"));

    // "Admin" in any letter case may.
    gUserID = QStringLiteral("ADMIN");
    prompts->clear();
    m_card->btnSaveUserField->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("共80个控件被保存！"));
}

TEST_P(CardUserFields, StoreReopenAndRestore) {
    card();
    // An empty layout leaves the built-in places.
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(10, 10));
    control("edt_User_Varchar_2")->hide();
    control("lb_User_Varchar_1")->move(300, 200);
    control("edt_User_Date_3")->resize(90, 30);
    m_card->btnSaveUserField->click();
    EXPECT_EQ(layoutRows(), 80);
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from sy_UserField where IsShow=1 and MouldCode='fmbs_Student'")),
              80);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UserField where IsLabel=1")), 40);
    EXPECT_EQ(
        text(QStringLiteral("select ControlLeft from sy_UserField where ControlName='lb_User_Varchar_1'")),
        QStringLiteral("300"));
    EXPECT_EQ(text(QStringLiteral(
                  "select ControlLeft_Def from sy_UserField where ControlName='lb_User_Varchar_1'")),
              QStringLiteral("10"));
    EXPECT_EQ(text(QStringLiteral("select FieldTag from sy_UserField where ControlName='edt_User_Date_3'")),
              QStringLiteral("94"));
    // An input carries the captions of the label stored before it.
    EXPECT_EQ(
        text(QStringLiteral("select LableCaption_User from sy_UserField where ControlName='edt_User_Int_2'")),
        QStringLiteral("自定义(整数)2"));

    // Reopening applies the layout, captions and hidden fields included; unknown controls are skipped.
    conn().exec(QStringLiteral("update sy_UserField set LableCaption_User='家长职业', IsShow=1 where "
                               "ControlName='lb_User_Varchar_3'"));
    conn().exec(QStringLiteral("update sy_UserField set IsShow=0 where ControlName='edt_User_Varchar_4'"));
    conn().exec(
        QStringLiteral("insert into sy_UserField (MouldCode, ControlName, IsShow) values ('fmbs_Student', "
                       "'lb_Gone', 1)"));
    card();
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(300, 200));
    EXPECT_EQ(control("edt_User_Date_3")->size(), QSize(90, 30));
    EXPECT_EQ(qobject_cast<QLabel*>(control("lb_User_Varchar_3"))->text(), QStringLiteral("家长职业"));
    EXPECT_EQ(control("lb_User_Varchar_3")->toolTip(), QStringLiteral("家长职业"));
    EXPECT_TRUE(control("edt_User_Varchar_4")->isHidden());
    EXPECT_FALSE(control("edt_User_Varchar_2")->isHidden()); // stored shown

    // Restoring returns the built-in places.
    m_card->Button2->click();
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(10, 10));
    EXPECT_EQ(
        text(QStringLiteral("select ControlTop from sy_UserField where ControlName='lb_User_Varchar_1'")),
        QStringLiteral("10"));
    EXPECT_FALSE(m_card->designMode());
}

TEST_P(CardUserFields, AFailedStoreKeepsTheOldLayout) {
    card();
    m_card->btnSaveUserField->click();
    ASSERT_EQ(layoutRows(), 80);
    blockWrites(QStringLiteral("sy_UserField"), QStringLiteral("insert"));
    control("lb_User_Varchar_1")->move(250, 150);
    prompts->clear();
    m_card->btnSaveUserField->click();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("保存自定义位置时出错！原因：")));
    EXPECT_EQ(layoutRows(), 80);
    EXPECT_EQ(
        text(QStringLiteral("select ControlLeft from sy_UserField where ControlName='lb_User_Varchar_1'")),
        QStringLiteral("10"));
}

TEST_P(CardUserFields, SettingsWindowAppliesAndConfirms) {
    card();
    m_card->btnSaveUserField->click();
    m_card->btnFieldDesign->click();
    ASSERT_NE(m_card->fieldSetup(), nullptr);
    EXPECT_TRUE(m_card->designMode());
    prandel::Tfmbs_UserFieldSetup* setup = m_card->fieldSetup();
    QTreeWidget* texts = setup->list(0);
    ASSERT_EQ(texts->topLevelItemCount(), 30);
    EXPECT_EQ(setup->list(3)->topLevelItemCount(), 20);
    QTreeWidgetItem* hideMe = nullptr;
    for (int i = 0; i < texts->topLevelItemCount(); ++i)
        if (texts->topLevelItem(i)->text(1) == QStringLiteral("edt_User_Varchar_5"))
            hideMe = texts->topLevelItem(i);
    ASSERT_NE(hideMe, nullptr);
    EXPECT_EQ(hideMe->text(2), QStringLiteral("输入框"));
    hideMe->setCheckState(0, Qt::Unchecked);
    setup->btnApply->click();
    EXPECT_TRUE(control("edt_User_Varchar_5")->isHidden());
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("界面配置参数值已应用到[学生学籍卡]窗体中。")));
    EXPECT_EQ(text(QStringLiteral("select IsShow from sy_UserField where ControlName='edt_User_Varchar_5'")),
              QStringLiteral("1")); // held, not yet saved
    setup->btnOK->click();
    EXPECT_EQ(text(QStringLiteral("select IsShow from sy_UserField where ControlName='edt_User_Varchar_5'")),
              QStringLiteral("0"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("字段/标签保存成功！"));
    EXPECT_FALSE(m_card->designMode());
}

TEST_P(CardUserFields, LoadUserFieldIsReadAtOpenAndWrittenAtClose) {
    card();
    control("lb_User_Varchar_1")->move(200, 100);
    m_card->btnSaveUserField->click();
    writeSetting(QStringLiteral("admin"), QStringLiteral("StudentInfo"), QStringLiteral("LoadUserField"),
                 QStringLiteral("0"));
    card();
    EXPECT_FALSE(m_card->ckLoadUserField->isChecked());
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(10, 10));
    m_card->ckLoadUserField->setChecked(true);
    m_card->close();
    EXPECT_EQ(ReadIniInt(gMyConfigFile, QStringLiteral("StudentInfo"), QStringLiteral("LoadUserField"), -1),
              1);
    card();
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(200, 100));
}

INSTANTIATE_TEST_SUITE_P(Db, CardUserFields, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
