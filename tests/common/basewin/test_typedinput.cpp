// Dates and codes as the clerk types them into the date editors and pick-lists: the reading of a
// typed date as a table of cases, and the editors' own keys (typing from anywhere, a part after a
// click, the arrows, Delete, the open list).
#include "common/input/dateinput.h"
#include "common/input/pickbox.h"
#include "common/input/typedinput.h"
#include "tests/support/scriptedprompter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace tavu::test {
namespace {

TEST(TypedDate, ReadsTheDateAsTypedOrNamesNone) {
    const QDate shown(2024, 12, 15);
    const struct {
        const char* typed;
        QDate date; // invalid: no date
    } cases[] = {
        {"2026-09-01", {2026, 9, 1}},
        {"2026/9/1", {2026, 9, 1}},
        {"2026.09.01", {2026, 9, 1}},
        {"20260901", {2026, 9, 1}},
        {" 2026-9-1 ", {2026, 9, 1}},
        {"２０２６－０９－０１", {2026, 9, 1}}, // full-width, as a Chinese input method types it
        {"2026", {2026, 12, 15}},               // the year alone keeps month and day
        {"2026-9", {2026, 9, 15}},
        {"202609", {2026, 9, 15}},
        {"2026-02-30", {}},
        {"2026-13-01", {}},
        {"2026-00-01", {}},
        {"2026-9/1", {}}, // two kinds of separator
        {"26-9-1", {}},
        {"2026091", {}},
        {"2026-09-01x", {}},
        {"", {}},
        {"1899-12-31", {}},
    };
    for (const auto& c : cases) {
        const std::optional<QDate> d = typedDate(QString::fromUtf8(c.typed), shown);
        EXPECT_EQ(d.value_or(QDate()), c.date) << c.typed;
    }
    // without a date shown only a whole date counts
    EXPECT_FALSE(typedDate(QStringLiteral("2026"), QDate()));
    EXPECT_EQ(typedDate(QStringLiteral("2026.9.1"), QDate()).value_or(QDate()), QDate(2026, 9, 1));
}

class Editors : public ::testing::Test {
protected:
    void show(QWidget* w) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->setFocus();
    }
    PrompterScope prompts;
};

// A date typed in full lands wherever the editor was clicked; one or two digits after a click on the
// day or the month set that part; ↑ steps it; an impossible date is refused in the editor's caption
// and the date stays.
TEST_F(Editors, DateInputTakesWhatWasTyped) {
    DateInput d;
    d.setAccessibleName(QStringLiteral("入校时间"));
    d.setDate(QDate(2026, 9, 1));
    show(&d);
    const QLineEdit* edit = d.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const auto clickAt = [&](int chars) {
        const int x = edit->fontMetrics().horizontalAdvance(QStringLiteral("2026-09-01").left(chars)) + 3;
        QTest::mouseClick(const_cast<QLineEdit*>(edit), Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    };
    clickAt(9); // on the day
    QTest::keyClicks(&d, QStringLiteral("2025-10-05"));
    EXPECT_EQ(edit->text(), QStringLiteral("2025-10-05")); // shown as typed until taken
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.date(), QDate(2025, 10, 5));
    clickAt(9);
    QTest::keyClicks(&d, QStringLiteral("7"));
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.date(), QDate(2025, 10, 7));
    clickAt(6); // on the month
    QTest::keyClicks(&d, QStringLiteral("3"));
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.date(), QDate(2025, 3, 7));
    QTest::keyClick(&d, Qt::Key_Up); // the arrows step the part as ever
    EXPECT_NE(d.date(), QDate(2025, 3, 7));
    const QDate before = d.date();
    clickAt(1);
    QTest::keyClicks(&d, QStringLiteral("2026-02-30"));
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.date(), before);
    EXPECT_EQ(prompts->lastText(), badDateText(QStringLiteral("入校时间"), QStringLiteral("2026-02-30")));
    EXPECT_EQ(edit->text(), before.toString(QStringLiteral("yyyy-MM-dd")));
}

TEST_F(Editors, ADateThatMayStayEmptyIsEmptiedByDelete) {
    DateInput d;
    d.setEmptyAllowed(true);
    d.setDate(QDate(2026, 9, 1));
    show(&d);
    QTest::keyClick(&d, Qt::Key_Delete);
    EXPECT_TRUE(d.isEmpty());
    QTest::keyClicks(&d, QStringLiteral("20260902"));
    QTest::keyClick(&d, Qt::Key_Tab);
    EXPECT_EQ(d.date(), QDate(2026, 9, 2));
}

// A code typed lands as the item spells it when it names one, the whole shown text too; a code that
// names nothing is refused and the box shows what it showed; the open list is chosen by its first
// letters and Enter.
TEST_F(Editors, PickBoxTakesOnlyCodesOfItsList) {
    PickBox box;
    box.setAccessibleName(QStringLiteral("专业代码"));
    box.addItem(QStringLiteral("00101 计算机"), QStringLiteral("00101"));
    box.addItem(QStringLiteral("00102 会计"), QStringLiteral("00102"));
    box.addItem(QStringLiteral("T0101 张老师"), QStringLiteral("T0101"));
    box.setTakesTyped(true);
    QVector<int> chosen;
    QObject::connect(&box, &QComboBox::activated, [&](int i) { chosen << i; });
    show(&box);
    const auto typeInto = [&](const QString& text) {
        box.lineEdit()->selectAll();
        for (const QChar ch : text) // as an input method hands the characters over
            QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(&box, Qt::Key_Return);
    };
    typeInto(QStringLiteral("t0101"));
    EXPECT_EQ(box.currentIndex(), 2);
    typeInto(QStringLiteral("00102 会计"));
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(chosen, (QVector<int>{2, 1}));
    for (const char* nothing : {"00199", "001", "T9999"}) {
        typeInto(QString::fromLatin1(nothing));
        EXPECT_EQ(box.currentIndex(), 1) << nothing;
        EXPECT_EQ(box.currentText(), QStringLiteral("00102 会计")) << nothing;
        EXPECT_EQ(prompts->lastText(),
                  unknownPickText(QStringLiteral("专业代码"), QString::fromLatin1(nothing)));
    }
    EXPECT_EQ(chosen.size(), 2);
    // the open list: the first letters and Enter choose
    box.showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.view()->isVisible(); }));
    QTest::keyClicks(box.view(), QStringLiteral("T"));
    QTest::keyClick(box.view(), Qt::Key_Return);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(chosen.last(), 2);
}

} // namespace
} // namespace tavu::test
