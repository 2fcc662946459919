// The user-defined fields: administrator checks, storing, applying and restoring the layout, the
// settings window and the "LoadUserField" setting.

#include "modules/base/xjcard/carddateedit.h"
#include "platform/settings/ini.h"
#include "tests/modules/base_xjcard/cardfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace tavu::test {

using prandel::kAdminOnly;

class CardUserFields : public CardTest {
protected:
    // Looks the control up by object name anywhere below the user-field page, since findChild
    // searches recursively by default; it returns null when no child has that name, and callers
    // that dereference the result assume the name exists.
    QWidget* control(const char* name) const {
        return m_card->userFieldPage()->findChild<QWidget*>(QString::fromLatin1(name));
    }
    // Counts every stored layout row whatever its MouldCode, so a test can tell whether a store
    // replaced the rows or added to them.
    int layoutRows() { return count(QStringLiteral("select count(*) from sy_UserField")); }
};

TEST_P(CardUserFields, OnlyTheAdministratorDesignsStoresAndRestores) {
    // One seeded row with ControlLeft 33 marks the stored layout: if any of the three buttons
    // wrote or restored the layout, the row count or that value would change.
    conn().exec(
        QStringLiteral("insert into sy_UserField (MouldCode, ControlName, IsShow, ControlLeft, ControlTop) "
                       "values ('fmbs_Student', 'lb_User_Int_1', 1, 33, 44)"));
    // A user other than the administrator: each of the three buttons must answer with the
    // admin-only prompt and do nothing else.
    gUserID = QStringLiteral("clerk");
    card();
    for (QPushButton* b : {m_card->btnFieldDesign, m_card->btnSaveUserField, m_card->Button2}) {
        // Cleared before each click so that lastText belongs to that button; the object name in
        // the failure message tells which button failed.
        prompts->clear();
        b->click();
        EXPECT_EQ(prompts->lastText(), kAdminOnly) << b->objectName().toStdString();
    }
    // The design button opened neither design mode nor the settings window, and the seeded row is
    // untouched: still one row, left still 33.
    EXPECT_FALSE(m_card->designMode());
    EXPECT_EQ(m_card->fieldSetup(), nullptr);
    EXPECT_EQ(layoutRows(), 1);
    EXPECT_EQ(text(QStringLiteral("select ControlLeft from sy_UserField")), QStringLiteral("33"));

    // "Admin" in any letter case may.
    gUserID = QStringLiteral("ADMIN");
    prompts->clear();
    // The same button now stores the page, and the prompt reports the count of controls stored,
    // 96.
    m_card->btnSaveUserField->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("共96个控件被保存！"));
}

TEST_P(CardUserFields, StoreReopenAndRestore) {
    card();
    // An empty layout leaves the built-in places.
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(10, 40));
    // Three kinds of change, a hidden input, a moved label and a resized date input, so that
    // storing and reapplying can be checked for each.
    control("edt_User_Varchar_2")->hide();
    control("lb_User_Varchar_1")->move(300, 200);
    control("edt_User_Date_3")->resize(90, 30);
    m_card->btnSaveUserField->click();
    // 96 rows: 46 labels plus 50 inputs (15 text, 5 whole-number, 10 decimal and 10 date inputs,
    // and 10 date-and-time edits).
    EXPECT_EQ(layoutRows(), 96);
    // All 96 rows are stored with IsShow=1, so the input hidden with hide() above is still stored
    // as shown, which the reopened card checks below.
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from sy_UserField where IsShow=1 and MouldCode='fmbs_Student'")),
              96);
    // 46 labels: 15 + 5 + 10 + 10 field labels and the six captions.
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UserField where IsLabel=1")), 46);
    // Each group with its own count: 15 texts, 5 whole numbers and the 10 date-and-time edits, 10
    // decimals, 10 dates, each text, number and date with its label; the six captions in group 0.
    for (const auto& [tag, rows] : {std::pair{91, 30}, {92, 20}, {93, 20}, {94, 20}, {0, 6}})
        EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UserField where FieldTag=%1").arg(tag)), rows)
            << tag;
    // The moved label stores its new left, 300, while ControlLeft_Def keeps the built-in 10 that
    // restoring goes back to.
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
    // Hidden through the stored IsShow=0, unlike edt_User_Varchar_2, which was only hidden on the
    // widget.
    conn().exec(QStringLiteral("update sy_UserField set IsShow=0 where ControlName='edt_User_Varchar_4'"));
    // A row naming a control the page does not have; reopening must skip it rather than fail.
    conn().exec(
        QStringLiteral("insert into sy_UserField (MouldCode, ControlName, IsShow) values ('fmbs_Student', "
                       "'lb_Gone', 1)"));
    // A new card reads the rows changed above.
    card();
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(300, 200));
    EXPECT_EQ(control("edt_User_Date_3")->size(), QSize(90, 30));
    EXPECT_EQ(qobject_cast<QLabel*>(control("lb_User_Varchar_3"))->text(), QStringLiteral("家长职业"));
    // The stored user caption also becomes the label's tooltip.
    EXPECT_EQ(control("lb_User_Varchar_3")->toolTip(), QStringLiteral("家长职业"));
    EXPECT_TRUE(control("edt_User_Varchar_4")->isHidden());
    EXPECT_FALSE(control("edt_User_Varchar_2")->isHidden()); // stored shown

    // Restoring returns the built-in places.
    m_card->Button2->click();
    // Button2 puts back the built-in place (10, 40) and writes it to the stored row as well, so
    // the next reopen keeps it.
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(10, 40));
    EXPECT_EQ(
        text(QStringLiteral("select ControlTop from sy_UserField where ControlName='lb_User_Varchar_1'")),
        QStringLiteral("40"));
    EXPECT_FALSE(m_card->designMode());
}

TEST_P(CardUserFields, AFailedStoreKeepsTheOldLayout) {
    card();
    // A first store gives 96 rows holding the built-in places.
    m_card->btnSaveUserField->click();
    ASSERT_EQ(layoutRows(), 96);
    // From here on, inserts into sy_UserField are blocked, so the second store fails.
    blockWrites(QStringLiteral("sy_UserField"), QStringLiteral("insert"));
    control("lb_User_Varchar_1")->move(250, 150);
    prompts->clear();
    m_card->btnSaveUserField->click();
    // The failure prompt starts with a fixed text and carries the reason after it.
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("保存自定义位置时出错！原因：")));
    // The earlier rows survive the failed store: still 96, and the label's left is still 10, not
    // the moved 250.
    EXPECT_EQ(layoutRows(), 96);
    EXPECT_EQ(
        text(QStringLiteral("select ControlLeft from sy_UserField where ControlName='lb_User_Varchar_1'")),
        QStringLiteral("10"));
}

TEST_P(CardUserFields, SettingsWindowAppliesAndConfirms) {
    card();
    // Stored first, so that the rows exist for the settings window and for the IsShow checks.
    m_card->btnSaveUserField->click();
    m_card->btnFieldDesign->click();
    ASSERT_NE(m_card->fieldSetup(), nullptr);
    EXPECT_TRUE(m_card->designMode());
    prandel::Tfmbs_UserFieldSetup* setup = m_card->fieldSetup();
    // list(0) is the text group: 30 entries, one for each text label and input. list(1) holds 20
    // (5 whole-number inputs with their labels plus 10 date-and-time edits), and list(3) holds the
    // dates.
    QTreeWidget* texts = setup->list(0);
    ASSERT_EQ(texts->topLevelItemCount(), 30);
    EXPECT_EQ(setup->list(1)->topLevelItemCount(), 20); // the date-and-time edits count with the numbers
    EXPECT_EQ(setup->list(3)->topLevelItemCount(), 20);
    // The captions grid has one row per control of the page.
    EXPECT_EQ(setup->gridCaptions->rowCount(), 96);
    QTreeWidgetItem* hideMe = nullptr;
    // Finds the entry by the control name in column 1; column 2 names its kind and column 0
    // carries the check that shows or hides it.
    for (int i = 0; i < texts->topLevelItemCount(); ++i)
        if (texts->topLevelItem(i)->text(1) == QStringLiteral("edt_User_Varchar_5"))
            hideMe = texts->topLevelItem(i);
    ASSERT_NE(hideMe, nullptr);
    EXPECT_EQ(hideMe->text(2), QStringLiteral("输入框"));
    hideMe->setCheckState(0, Qt::Unchecked);
    // Apply hides the control on the card at once but only holds the change; the stored row still
    // reads 1 until OK.
    setup->btnApply->click();
    EXPECT_TRUE(control("edt_User_Varchar_5")->isHidden());
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("界面配置参数值已应用到[学生学籍卡]窗体中。")));
    EXPECT_EQ(text(QStringLiteral("select IsShow from sy_UserField where ControlName='edt_User_Varchar_5'")),
              QStringLiteral("1")); // held, not yet saved
    // OK writes IsShow 0, reports the save and leaves design mode.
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
    // The administrator's StudentInfo/LoadUserField is set to 0, so the next card must ignore the
    // stored layout at (200, 100).
    writeSetting(QStringLiteral("admin"), QStringLiteral("StudentInfo"), QStringLiteral("LoadUserField"),
                 QStringLiteral("0"));
    card();
    EXPECT_FALSE(m_card->ckLoadUserField->isChecked());
    // With the setting off, the label keeps its built-in place even though a layout is stored.
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(10, 40));
    // Ticking the box and closing writes 1; the default of -1 in the read tells a missing key
    // apart from 0.
    m_card->ckLoadUserField->setChecked(true);
    m_card->close();
    EXPECT_EQ(ReadIniInt(gMyConfigFile, QStringLiteral("StudentInfo"), QStringLiteral("LoadUserField"), -1),
              1);
    card();
    // The next card reads 1 and applies the stored layout again.
    EXPECT_EQ(control("lb_User_Varchar_1")->pos(), QPoint(200, 100));
}

// Every named control of the page, of its kind and group: texts, whole numbers and decimals as text
// inputs, the dates as date inputs, the date-and-time edits as text inputs, the six captions.
TEST_P(CardUserFields, ThePageHasEveryNamedControl) {
    card();
    // One entry per control family: name patterns with %1 standing for 1 to count, the fieldTag
    // that input and label carry, and whether the input is a date input.
    struct Group {
        const char* input;
        const char* label; // "" none
        int count;
        int tag;
        bool date;
    };
    // The date-and-time edits have no label of their own and share tag 92 with the whole numbers.
    for (const Group& g : {Group{"edt_User_Varchar_%1", "lb_User_Varchar_%1", 15, 91, false},
                           Group{"edt_User_Int_%1", "lb_User_Int_%1", 5, 92, false},
                           Group{"edt_User_Float_%1", "lb_User_Float_%1", 10, 93, false},
                           Group{"edt_User_Date_%1", "lb_User_Date_%1", 10, 94, true},
                           Group{"edt_User_DateTime_%1", "", 10, 92, false}})
        for (int i = 1; i <= g.count; ++i) {
            const QString input = QString::fromLatin1(g.input).arg(i);
            SCOPED_TRACE(input.toStdString());
            QWidget* e = m_card->userFieldPage()->findChild<QWidget*>(input);
            ASSERT_NE(e, nullptr);
            // A date family is a QDateTimeEdit and never a QLineEdit; every other family is the
            // reverse.
            EXPECT_EQ(qobject_cast<QDateTimeEdit*>(e) != nullptr, g.date);
            EXPECT_EQ(qobject_cast<QLineEdit*>(e) != nullptr, !g.date);
            EXPECT_EQ(e->property("fieldTag").toInt(), g.tag);
            EXPECT_FALSE(e->accessibleName().isEmpty());
            // Only the first character is tested: an empty label pattern skips the label checks.
            if (*g.label) {
                auto* l = m_card->userFieldPage()->findChild<QLabel*>(QString::fromLatin1(g.label).arg(i));
                ASSERT_NE(l, nullptr);
                // The label's buddy is its input, so the label's shortcut moves focus to that
                // input.
                EXPECT_EQ(l->buddy(), e);
                EXPECT_EQ(l->property("fieldTag").toInt(), g.tag);
            }
        }
    // Captions are the lb_User_ labels with tag 0: 46 labels less the 40 field labels leaves 6.
    int captions = 0;
    for (QLabel* l : m_card->userFieldPage()->findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("lb_User_")) && l->property("fieldTag").toInt() == 0)
            ++captions;
    EXPECT_EQ(captions, 6);
}

// A date typed by keys into the date input, and a date and time into its edit beside it, are saved,
// read back by a card opened anew and printed; Delete empties a date.
TEST_P(CardUserFields, DatesTypedByKeysAreSavedReadBackAndPrinted) {
    // Gives User_Date_4 a value, so that Delete has something to empty.
    conn().exec(QStringLiteral("update bs_Student set User_Date_4 = '2020-05-06' where StudentNO = 'C102'"));
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    // The card is shown and must become the active window so that key events reach the focused
    // widget.
    m_card->show();
    m_card->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_card.get()));
    m_card->pcMain->setCurrentIndex(m_card->pcMain->indexOf(m_card->findChild<QWidget*>("tsUserField")));
    m_card->btnEdit->click();
    // Focuses the named control and checks that focus landed on it or inside it, since a composite
    // input may hand focus to a child. It then types the keys into whichever widget holds focus
    // and ends with Tab to leave the field, or with the given key.
    const auto typeAt = [&](const char* name, const QString& keys, Qt::Key end = Qt::Key_Tab) {
        control(name)->setFocus();
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f == control(name) || control(name)->isAncestorOf(f)) << name;
        QTest::keyClicks(f, keys);
        QTest::keyClick(QApplication::focusWidget(), end);
    };
    // Typed without leading zeros, it reads as 2024-09-03, and the date-and-time edit with the
    // same number shows that date at once.
    typeAt("edt_User_Date_2", QStringLiteral("2024-9-3"));
    auto* date2 = qobject_cast<QDateTimeEdit*>(control("edt_User_Date_2"));
    EXPECT_EQ(date2->date(), QDate(2024, 9, 3));
    // The edit beside it shows the same date at once.
    EXPECT_EQ(qobject_cast<QLineEdit*>(control("edt_User_DateTime_2"))->text(), QStringLiteral("2024-09-03"));
    // Typed into the date-and-time edit with a time: date input 5 follows with the date only,
    // while 08:30 is kept for storing.
    typeAt("edt_User_DateTime_5", QStringLiteral("2023-01-02 08:30"));
    EXPECT_EQ(qobject_cast<QDateTimeEdit*>(control("edt_User_Date_5"))->date(), QDate(2023, 1, 2));
    // Delete with no typed keys empties date 4, which is then stored as null.
    typeAt("edt_User_Date_4", QString(), Qt::Key_Delete);
    // Eight digits without separators read as 2025-12-31.
    typeAt("edt_User_Date_7", QStringLiteral("20251231"));
    m_card->btnSave->click();
    // Saving must return to browsing; the last prompt explains a failed save.
    ASSERT_TRUE(m_card->data().isBrowsing()) << prompts->lastText().toStdString();

    const auto stored = [&](const char* column) {
        return conn()
            .scalar(QStringLiteral("select %1 from bs_Student where StudentNO = 'C102'")
                        .arg(QLatin1String(column)))
            .toDateTime();
    };
    // A date typed into a date input is stored at midnight; the time typed into a date-and-time
    // edit is kept.
    EXPECT_EQ(stored("User_Date_2"), QDateTime(QDate(2024, 9, 3), QTime(0, 0)));
    EXPECT_EQ(stored("User_Date_5"), QDateTime(QDate(2023, 1, 2), QTime(8, 30)));
    EXPECT_EQ(stored("User_Date_7"), QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    EXPECT_TRUE(conn()
                    .scalar(QStringLiteral("select User_Date_4 from bs_Student where StudentNO = 'C102'"))
                    .isNull());

    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    EXPECT_EQ(qobject_cast<QDateTimeEdit*>(control("edt_User_Date_2"))->date(), QDate(2024, 9, 3));
    // After reloading, the date-and-time edit shows seconds even though they were not typed.
    EXPECT_EQ(qobject_cast<QLineEdit*>(control("edt_User_DateTime_5"))->text(),
              QStringLiteral("2023-01-02 08:30:00"));
    EXPECT_EQ(qobject_cast<QDateTimeEdit*>(control("edt_User_Date_4"))->text().trimmed(), QString());
    const report::Document doc = m_card->printDocument(false, false);
    QString printed;
    for (const QString& t : doc.allTexts())
        printed += t;
    // The printout joins all texts. Date 2, at midnight, prints without a time, date 5 prints with
    // its time, and the emptied date 4 prints not at all.
    EXPECT_TRUE(printed.contains(QStringLiteral("自定义(日期)2：2024-09-03；"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("自定义(日期)5：2023-01-02 08:30:00；")))
        << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("自定义(日期)4")));
}

// A layout stored before the date-and-time edits and the captions existed still applies: its controls
// take their stored places, the new ones go below them, and storing again writes the whole page.
TEST_P(CardUserFields, ALayoutStoredBeforeTheNewControlsStillLoads) {
    // Inserts one stored row in the old layout's shape: every row in group 94, height 24, the same
    // text as default and user caption, and the parameter c bound for both.
    const auto row = [&](const char* name, int isLabel, int left, int top, int width, const char* caption) {
        conn().exec(
            QStringLiteral("insert into sy_UserField (MouldCode, ControlName, IsLabel, LableCaption_Def, "
                           "LableCaption_User, IsShow, ControlWidth, ControlHeight, ControlLeft, "
                           "ControlTop, FieldTag) values ('fmbs_Student', :n, :l, :c, :c, 1, :w, 24, "
                           ":x, :y, 94)"),
            {{QStringLiteral("n"), QString::fromLatin1(name)},
             {QStringLiteral("l"), isLabel},
             {QStringLiteral("c"), QString::fromUtf8(caption)},
             {QStringLiteral("w"), width},
             {QStringLiteral("x"), left},
             {QStringLiteral("y"), top}});
    };
    // The old page's places: the dates in the third column from the top, 170 wide.
    row("lb_User_Date_1", 1, 610, 10, 100, "入团日期");
    row("edt_User_Date_1", 0, 714, 10, 170, "入团日期");
    row("lb_User_Date_10", 1, 610, 280, 100, "自定义(日期)10");
    row("edt_User_Date_10", 0, 714, 280, 170, "自定义(日期)10");
    // Opening the card applies the four old rows; the page's other controls have no rows.
    card();
    // The stored width 170 and height 24 apply along with the place.
    EXPECT_EQ(control("edt_User_Date_1")->geometry(), QRect(714, 10, 170, 24));
    EXPECT_EQ(qobject_cast<QLabel*>(control("lb_User_Date_1"))->text(), QStringLiteral("入团日期"));
    EXPECT_EQ(control("edt_User_Date_10")->pos(), QPoint(714, 280));
    // Nothing new covers a stored control.
    for (const char* added : {"edt_User_DateTime_1", "lb_User_Group_Date", "edt_User_Varchar_1"}) {
        // The lowest stored control ends at 280 + 24 = 304; each new control tested starts at or
        // below that and stays visible on the page.
        EXPECT_GE(control(added)->y(), 280 + 24) << added;
        EXPECT_TRUE(control(added)->isVisibleTo(m_card->userFieldPage())) << added;
    }
    // Storing again writes all 96 rows, and the old ones keep their places (edt_User_Date_10 still
    // at top 280).
    m_card->btnSaveUserField->click();
    EXPECT_EQ(layoutRows(), 96);
    EXPECT_EQ(
        text(QStringLiteral("select ControlTop from sy_UserField where ControlName='edt_User_Date_10'")),
        QStringLiteral("280"));
}

// The card opens at a size that a screen 1024 pixels wide holds, and its page shows the four columns
// whole: the date-and-time edits of the last column need no scrolling sideways.
TEST_P(CardUserFields, TheColumnsFitACardOnAScreen1024PixelsWide) {
    card();
    m_card->show();
    // The frame width includes the window decorations.
    EXPECT_LE(m_card->frameGeometry().width(), 1024);
    m_card->pcMain->setCurrentWidget(m_card->findChild<QWidget*>(QStringLiteral("tsUserField")));
    QCoreApplication::processEvents();
    // The page sits in the viewport of a QScrollArea, two parents up; the cast gives null if the
    // page is placed any other way.
    auto* scroll = qobject_cast<QScrollArea*>(m_card->userFieldPage()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    const QRect view = scroll->viewport()->rect();
    int seen = 0;
    // Only direct children named edt_User_ or lb_User_ count; once mapped into the viewport, each
    // must lie within its left and right edges.
    for (QWidget* w : m_card->userFieldPage()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->objectName().startsWith(QLatin1String("edt_User_")) &&
            !w->objectName().startsWith(QLatin1String("lb_User_")))
            continue;
        ++seen;
        const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_GE(r.left(), view.left()) << w->objectName().toStdString();
        EXPECT_LE(r.right(), view.right()) << w->objectName().toStdString();
    }
    EXPECT_EQ(seen, 96);
    // A horizontal scrollbar maximum of 0 means there is nothing to scroll sideways.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
}

// What the printout shows of the user-defined fields: filled fields whose label and input are shown,
// under the administrator's caption when there is one; a date with the time its date-and-time edit
// shows, only the date when that edit is hidden, and printed while either of its inputs is shown.
TEST(CardUserFieldPrint, FilledShownFieldsUnderTheirCaptions) {
    using prandel::UserFieldRow;
    // A stored label row with a user caption and a shown flag.
    const auto label = [](const char* name, const char* caption, int show) {
        UserFieldRow r;
        r.controlName = QString::fromLatin1(name);
        r.isLabel = 1;
        r.captionUser = QString::fromUtf8(caption);
        r.isShow = show;
        return r;
    };
    // A stored input row that is hidden.
    const auto hidden = [](const char* name) {
        UserFieldRow r;
        r.controlName = QString::fromLatin1(name);
        r.isShow = 0;
        return r;
    };
    // Varchar_1 has a user caption; Float_1's blank caption falls back to the default one; Int_1's
    // hidden label drops Int_1 although it is filled; the upper-case EDT_USER_INT_2 still hides
    // Int_2, so names match in any letter case; Int_3 has no row and prints under its default
    // caption.
    const QVector<UserFieldRow> layout = {label("lb_User_Varchar_1", "家长职业", 1),
                                          label("lb_User_Float_1", "  ", 1),
                                          label("lb_User_Int_1", "", 0),
                                          hidden("EDT_USER_INT_2"),
                                          hidden("edt_User_DateTime_2"),
                                          hidden("edt_User_Date_3"),
                                          hidden("edt_User_Date_5"),
                                          hidden("edt_User_DateTime_5"),
                                          label("lb_User_Date_6", "报到时间", 1)};
    // Column keys match in any letter case (USER_VARCHAR_1). Varchar_2 holds only blanks and is
    // not printed. Date 5 has both of its inputs hidden and is not printed either.
    const QVariantMap student = {
        {QStringLiteral("USER_VARCHAR_1"), QStringLiteral("教师")},
        {QStringLiteral("User_Varchar_2"), QStringLiteral("  ")},
        {QStringLiteral("User_Int_1"), 5},
        {QStringLiteral("User_Int_2"), 6},
        {QStringLiteral("User_Int_3"), 7},
        {QStringLiteral("User_Float_1"), 2.50},
        {QStringLiteral("User_Date_1"), QDateTime(QDate(2024, 9, 1), QTime(10, 0))},
        {QStringLiteral("User_Date_2"), QDateTime(QDate(2024, 9, 2), QTime(8, 30))},
        {QStringLiteral("User_Date_3"), QDateTime(QDate(2024, 9, 3), QTime(7, 5, 9))},
        {QStringLiteral("User_Date_4"), QDateTime(QDate(2024, 9, 4), QTime(0, 0))},
        {QStringLiteral("User_Date_5"), QDateTime(QDate(2024, 9, 5), QTime(9, 0))},
        // as a file database hands a date and time back
        {QStringLiteral("User_Date_6"), QStringLiteral("2024-09-06T23:59:58.000")}};
    // Decimal 2.50 prints as 2.5; dates at midnight print without a time; the string date 6 is
    // read and printed in the same form as the others.
    const QStringList printed = {
        QStringLiteral("家长职业：教师"),
        QStringLiteral("自定义(整数)3：7"),
        QStringLiteral("自定义(小数)1：2.5"),
        QStringLiteral("自定义(日期)1：2024-09-01 10:00:00"),
        QStringLiteral("自定义(日期)2：2024-09-02"),          // its date-and-time edit hidden
        QStringLiteral("自定义(日期)3：2024-09-03 07:05:09"), // its date input hidden
        QStringLiteral("自定义(日期)4：2024-09-04"),
        QStringLiteral("报到时间：2024-09-06 23:59:58"),
    };
    EXPECT_EQ(prandel::userFieldPrintText(student, layout).toStdString(),
              printed.join(QStringLiteral("；")).toStdString());
    // With no values, nothing is printed.
    EXPECT_EQ(prandel::userFieldPrintText({}, layout), QString());
}

// The date input by keyboard: the parts typed with or without separators, short parts, Delete.
TEST(CardDateInput, TakesDatesTypedByKeysAndEmpties) {
    prandel::CardDateEdit d;
    QVector<QVariant> edited;
    // Records the value of each edited signal.
    QObject::connect(&d, &prandel::CardDateEdit::edited, [&](const QVariant& v) { edited << v; });
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.setFocus();
    EXPECT_TRUE(d.value().isNull());
    EXPECT_EQ(d.text().trimmed(), QString());
    // Separators -, / and . or none at all, with months and days of one or two digits.
    const struct {
        const char* keys;
        QDate date;
    } cases[] = {{"2024-09-01", {2024, 9, 1}}, {"1999-1-3", {1999, 1, 3}},  {"2000/12/31", {2000, 12, 31}},
                 {"2010.2.28", {2010, 2, 28}}, {"20230315", {2023, 3, 15}}, {"2001-10-3", {2001, 10, 3}}};
    for (const auto& c : cases) {
        // Delete empties the input before each case, so each typing starts from empty.
        QTest::keyClick(&d, Qt::Key_Delete);
        EXPECT_TRUE(d.value().isNull()) << c.keys;
        QTest::keyClicks(&d, QString::fromLatin1(c.keys));
        QTest::keyClick(&d, Qt::Key_Return);
        // Return commits the typing; the value is the date at midnight as a QDateTime.
        EXPECT_EQ(d.value(), QVariant(QDateTime(c.date, QTime(0, 0)))) << c.keys;
    }
    ASSERT_FALSE(edited.isEmpty());
    // The last edit is the last case typed.
    EXPECT_EQ(edited.last(), QVariant(QDateTime(QDate(2001, 10, 3), QTime(0, 0))));
    // A value set by the program is no edit; an unreadable one empties the input.
    edited.clear();
    // setValue takes date-and-time text; neither this call nor the unreadable text below emits
    // edited.
    d.setValue(QStringLiteral("2022-02-02 00:00:00"));
    EXPECT_EQ(d.date(), QDate(2022, 2, 2));
    d.setValue(QStringLiteral("kein Datum"));
    EXPECT_TRUE(d.value().isNull());
    EXPECT_TRUE(edited.isEmpty());
}

// Each CardUserFields test runs once for each database kind, named by kind.
INSTANTIATE_TEST_SUITE_P(Db, CardUserFields, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
