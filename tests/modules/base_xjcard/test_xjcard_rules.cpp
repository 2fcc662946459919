// The card's rules without a database: design zones, display words, history and award texts, the
// household key filter, the button rules and the photo paths.

#include "common/helpers.h"
#include "modules/base/student/student_rules.h"
#include "modules/base/xjcard/userfield.h"
#include "modules/base/xjcard/xjcard_rules.h"
#include "platform/settings/paths.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>

namespace tavu::prandel {
namespace {

TEST(XJCardRules, DesignZonesFollowTheTenPixelBorder) {
    // A control of 100 × 40.
    struct Case {
        int x, y;
        DesignZone zone;
        Qt::CursorShape cursor;
    };
    // A control of 100×40 with a 10-pixel border. Left covers x ≤ 10 and right x ≥ 90; top covers
    // y ≤ 10 and bottom y ≥ 30. Corners need both, so (11,11) and (89,29) fall in Move.
    const Case cases[] = {
        {5, 20, DesignZone::Left, Qt::SizeHorCursor},
        {10, 20, DesignZone::Left, Qt::SizeHorCursor},
        {90, 20, DesignZone::Right, Qt::SizeHorCursor},
        {99, 29, DesignZone::Right, Qt::SizeHorCursor},
        {50, 10, DesignZone::Top, Qt::SizeVerCursor},
        {3, 3, DesignZone::TopLeft, Qt::SizeFDiagCursor},
        {95, 0, DesignZone::TopRight, Qt::SizeBDiagCursor},
        {50, 30, DesignZone::Bottom, Qt::SizeVerCursor},
        {0, 39, DesignZone::BottomLeft, Qt::SizeBDiagCursor},
        {90, 30, DesignZone::BottomRight, Qt::SizeFDiagCursor},
        {11, 11, DesignZone::Move, Qt::SizeAllCursor},
        {50, 20, DesignZone::Move, Qt::SizeAllCursor},
        {89, 29, DesignZone::Move, Qt::SizeAllCursor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(designZone(c.x, c.y, 100, 40), c.zone) << c.x << "," << c.y;
        EXPECT_EQ(designCursor(designZone(c.x, c.y, 100, 40)), c.cursor) << c.x << "," << c.y;
    }
    // Dragging: a move keeps the size, the bottom-right corner keeps the top-left.
    const QRect start(20, 30, 100, 40);
    EXPECT_EQ(DesignMouseFilter::dragged(start, DesignZone::Move, {5, -3}), QRect(25, 27, 100, 40));
    EXPECT_EQ(DesignMouseFilter::dragged(start, DesignZone::BottomRight, {10, 5}), QRect(20, 30, 110, 45));
    // A left drag moves the left edge by dx and shrinks the width by as much; dy is ignored. In
    // the same way, a top drag ignores dx.
    EXPECT_EQ(DesignMouseFilter::dragged(start, DesignZone::Left, {10, 99}), QRect(30, 30, 90, 40));
    EXPECT_EQ(DesignMouseFilter::dragged(start, DesignZone::Top, {99, -10}), QRect(20, 20, 100, 50));
}

TEST(XJCardRules, DisplayWordsAndValues) {
    // The T/F codes are read without regard to case, and a word already in Chinese passes through
    // unchanged.
    EXPECT_EQ(cardSexText(QStringLiteral("t")), QStringLiteral("男"));
    EXPECT_EQ(cardSexText(QStringLiteral("F")), QStringLiteral("女"));
    EXPECT_EQ(cardSexText(QStringLiteral("女")), QStringLiteral("女"));
    EXPECT_EQ(cardHuKouText(QStringLiteral("T")), QStringLiteral("城镇"));
    EXPECT_EQ(cardHuKouText(QStringLiteral("f")), QStringLiteral("农村"));
    // An unknown household code is shown as it is.
    EXPECT_EQ(cardHuKouText(QStringLiteral("X")), QStringLiteral("X"));

    CardField date;
    date.editor = CardEditor::Date;
    QVariant v;
    EXPECT_TRUE(cardValueOf(date, QStringLiteral("2024-09-01"), &v));
    EXPECT_EQ(cardDisplayText(date, v), QStringLiteral("2024-09-01"));
    EXPECT_FALSE(cardValueOf(date, QStringLiteral("2024-13-01"), &v));
    // A blank date is accepted and gives a null value; an impossible month is refused.
    EXPECT_TRUE(cardValueOf(date, QStringLiteral("  "), &v));
    EXPECT_TRUE(v.isNull());
    CardField lodge;
    lodge.editor = CardEditor::Lodge;
    EXPECT_EQ(cardDisplayText(lodge, QStringLiteral("1")), QStringLiteral("住校"));
    EXPECT_EQ(cardDisplayText(lodge, QStringLiteral("0")), QStringLiteral("走读"));
    CardField number;
    number.editor = CardEditor::Number;
    // Numbers print without padding, and text that is not a number is refused.
    EXPECT_EQ(cardDisplayText(number, 512.5), QStringLiteral("512.5"));
    EXPECT_FALSE(cardValueOf(number, QStringLiteral("5x"), &v));
}

TEST(XJCardRules, HistoryLinesArePaddedAndAwardsJoined) {
    const QString line =
        historyLine(QDate(2024, 3, 1), QStringLiteral("休学"), QStringLiteral("病"), QString());
    // A history line is padded to fields of 15, 24, 70 and 30 characters, 139 in all. The reason
    // starts at column 39, and a line with nothing in it is 139 spaces.
    EXPECT_EQ(line.size(), 15 + 24 + 70 + 30);
    EXPECT_TRUE(line.startsWith(QStringLiteral("2024-03-01     休学")));
    EXPECT_EQ(line.mid(15 + 24, 1), QStringLiteral("病"));
    EXPECT_EQ(historyLine({}, {}, {}, {}), QString(139, QLatin1Char(' ')));

    const QStringList entries = {awardEntry(QDate(2024, 5, 4), QStringLiteral("校级")),
                                 awardEntry(QDate(2024, 6, 1), QStringLiteral("市级"))};
    EXPECT_EQ(entries[0], QStringLiteral("●2024-05-04,校级。"));
    // Without one-per-line, every entry is followed by two spaces, including the last. With it,
    // entries are separated by a newline and nothing trails.
    EXPECT_EQ(joinAwards(entries, false), QStringLiteral("●2024-05-04,校级。  ●2024-06-01,市级。  "));
    EXPECT_EQ(joinAwards(entries, true), QStringLiteral("●2024-05-04,校级。\n●2024-06-01,市级。"));
}

TEST(XJCardRules, HouseholdKeyFilter) {
    struct Case {
        const char* current;
        QChar key;
        bool refused;
    };
    // An empty field takes any key. On a field holding "T", only t/f, 1/0 and Enter pass; another
    // letter, another digit or a non-Latin character is refused.
    const Case cases[] = {
        {"", QLatin1Char('x'), false}, // an empty field takes any first key
        {"T", QLatin1Char('x'), true},  {"T", QLatin1Char('5'), true},   {"T", QLatin1Char('f'), false},
        {"F", QLatin1Char('T'), false}, {"T", QLatin1Char('\r'), false}, {"T", QLatin1Char('1'), false},
        {"T", QLatin1Char('0'), false}, {"T", QChar(0x4E2D), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(huKouKeyRefused(QString::fromLatin1(c.current), c.key), c.refused)
            << c.current << " + " << int(c.key.unicode());
}

TEST(XJCardRules, ButtonsFollowTheCardsOwnRights) {
    TmyUserFlag limited;
    limited.CanEdit = 1; // may edit, not add, delete or print
    // As this test uses it, a first argument of true means browsing and false means editing.
    // Rights come only from the flags passed in.
    CardButtons b = cardButtonRules(true, limited, false);
    EXPECT_FALSE(b.btnNew);
    EXPECT_TRUE(b.btnEdit);
    EXPECT_FALSE(b.btnDelete);
    EXPECT_FALSE(b.btnPrint);
    EXPECT_FALSE(b.btnSave);
    EXPECT_FALSE(b.autoNew);
    // While editing, save, cancel, automatic new and class copying are on whatever the rights, and
    // edit is off.
    b = cardButtonRules(false, limited, false);
    EXPECT_FALSE(b.btnEdit);
    EXPECT_TRUE(b.btnSave && b.btnCancel && b.autoNew && b.copyClass);

    TmyUserFlag all;
    all.CanNew = all.CanEdit = all.CanDelete = all.CanPrint = 1;
    // With the third argument true, even full rights leave only printing enabled.
    b = cardButtonRules(true, all, true);
    EXPECT_FALSE(b.btnNew || b.btnEdit || b.btnDelete || b.btnSave || b.btnCancel);
    EXPECT_TRUE(b.btnPrint);
}

TEST(XJCardRules, PhotoImportPathsRefuseUnsafeCodes) {
    // Photos go to stdimages/<department>/<class>/<number>.jpg under the program folder.
    EXPECT_EQ(photoImportPath(QStringLiteral("001"), QStringLiteral("C1"), QStringLiteral("C101")),
              programDir() + QStringLiteral("/stdimages/001/C1/C101.jpg"));
    EXPECT_TRUE(
        photoImportRefusal(QStringLiteral("001"), QStringLiteral("C1"), QStringLiteral("C101")).isEmpty());
    // Any empty code is refused with one message that names all three fields.
    EXPECT_EQ(photoImportRefusal(QStringLiteral("001"), QString(), QStringLiteral("C101")),
              QStringLiteral("[科系代码]、[班级代码]、[学号]都不可为空！"));
    // A code that could leave the folder or contain a control character gives an empty path and a
    // non-empty refusal.
    for (const QString& bad :
         {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a\tb")}) {
        EXPECT_TRUE(photoImportPath(QStringLiteral("001"), bad, QStringLiteral("C101")).isEmpty());
        EXPECT_FALSE(photoImportRefusal(QStringLiteral("001"), bad, QStringLiteral("C101")).isEmpty());
    }
}

TEST(XJCardRules, OneTableNamesEveryFieldOnce) {
    const QVector<CardField>& fields = cardFields(schoolStudentNames());
    QSet<QString> names;
    int user = 0;
    for (const CardField& f : fields) {
        // Editor names must be unique, since widgets are looked up by them.
        EXPECT_FALSE(names.contains(f.editorName())) << f.editorName().toStdString();
        names.insert(f.editorName());
        if (f.page == CardPage::UserFields) ++user;
    }
    // The user page counts 40 columns plus one date-and-time edit for each of the ten dates, 50
    // editors in all.
    EXPECT_EQ(user, 50); // 40 columns, the ten dates with a date-and-time edit each
    // The bureau's class column comes from its names.
    bool bureauClass = false;
    for (const CardField& f : cardFields(bureauStudentNames()))
        bureauClass =
            bureauClass || (f.editor == CardEditor::Class && f.column == bureauStudentNames().classNo);
    EXPECT_TRUE(bureauClass);
}

} // namespace
} // namespace tavu::prandel
