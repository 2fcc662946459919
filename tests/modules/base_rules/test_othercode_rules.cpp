/*
 * Tests the rules for bs_OtherCode lists: how a row of one list is checked, that a code already in
 * the list is refused, and that saves and deletes on the LEAGUE list are carried over to bs_League
 * while other lists leave it alone. openList loads one type's rows in code order. It gives the
 * rules a callback returning the type the window shows, which may differ in letter case from the
 * type loaded. pairs, league and list turn both tables into sorted code=name lists, so bs_League
 * can be compared with a list.
 */
#include "modules/base/othercode_rules.h"
#include "rulesfixture.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

using namespace tavu;
using namespace tavu::test;

namespace {

class OtherCodeRules : public RulesFixture {
protected:
    // The list of one type under the core, with the window's rules for that type.
    core::Maintenance& openList(const QString& type, const QString& shown) {
        core::Maintenance& m = open(QStringLiteral("bs_OtherCode"), QStringLiteral("where TypeID='") + type +
                                                                        QStringLiteral("' order by Code"));
        // The callback captures shown by value, so it keeps returning the same type after openList
        // has returned.
        prandel::applyOtherCodeRules(m, [shown] { return shown; });
        return m;
    }
    // "code=name" of every row of a query, in code order.
    QStringList pairs(const QString& sql) {
        db::Command c(conn(), sql);
        c.exec();
        QStringList out;
        while (c.next())
            out << c.value(0).toString().trimmed() + QLatin1Char('=') + c.value(1).toString().trimmed();
        out.sort();
        return out;
    }
    QStringList league() { return pairs(QStringLiteral("select LeagueNO, LeagueName from bs_League")); }
    QStringList list(const QString& type) {
        return pairs(QStringLiteral("select Code, Name from bs_OtherCode where TypeID='") + type +
                     QLatin1Char('\''));
    }
    int rowOf(const QString& code) {
        for (int r = 0; r < ds().rowCount(); ++r)
            if (ds().value(r, ds().fieldIndex(QStringLiteral("Code"))).toString().trimmed() == code) return r;
        return -1;
    }
};

QVariantMap code(const char* type, const char* no, const char* name) {
    QVariantMap m{{QStringLiteral("Code"), QString::fromUtf8(no)},
                  {QStringLiteral("Name"), QString::fromUtf8(name)}};
    // An empty type leaves TypeID out of the map, which the "no type" case relies on.
    if (*type) m.insert(QStringLiteral("TypeID"), QString::fromUtf8(type));
    return m;
}

TEST_P(OtherCodeRules, RowsAreCheckedInTheWindowsOrder) {
    openList(QStringLiteral("XUELI"), QStringLiteral("XUELI"));
    expectCases({
        {"fit", code("XUELI", "06", "研究生"), {}, {}},
        {"no code", code("XUELI", "", "研究生"), QStringLiteral("代码、名称不可为空!"),
         QStringLiteral("Code")},
        {"no name", code("XUELI", "06", " "), QStringLiteral("代码、名称不可为空!"), QStringLiteral("Name")},
        {"no type", code("", "06", "研究生"), QStringLiteral("[系统识别码]不可为空！"),
         QStringLiteral("TypeID")},
        {"code too long", code("XUELI", "061", "研究生"), QStringLiteral("[代码]最长只能有2个字符！"),
         QStringLiteral("Code")},
        {"code with a backslash", code("XUELI", "\\", "研究生"), QStringLiteral("[代码]中不可含有"),
         QStringLiteral("Code")},
        {"name too long", code("XUELI", "06", "一二三四五六七八九十一二三四五六七八九十一"),
         QStringLiteral("[名称]最长只能有20个字符！"), QStringLiteral("Name")},
    });
}

TEST_P(OtherCodeRules, CodeTwiceInTheListIsRefused) {
    core::Maintenance& m = openList(QStringLiteral("LEAGUE"), QStringLiteral("LEAGUE"));
    // Taken before the save, so the refused row can be shown to have left bs_League unchanged.
    const QStringList before = league();
    ds().append();
    // Code '01' is already on the LEAGUE list, so the save must refuse this new row.
    for (auto [field, value] : code("LEAGUE", "01", "重复").asKeyValueRange())
        ds().setValue(field, value);
    const core::Result r = m.save();
    ASSERT_EQ(r.outcome, core::Result::Outcome::Refused);
    EXPECT_TRUE(r.refusal.text.startsWith(QStringLiteral("字段名[代码] 是主键")))
        << r.refusal.text.toStdString();
    EXPECT_EQ(league(), before);
}

TEST_P(OtherCodeRules, SaveMirrorsTheLeagueListOnly) {
    struct Case {
        const char* name;
        QString type;  // the list loaded
        QString shown; // the type the window shows
        bool mirrored;
    };
    const Case cases[] = {
        {"political status", QStringLiteral("LEAGUE"), QStringLiteral("LEAGUE"), true},
        {"political status in small letters", QStringLiteral("LEAGUE"), QStringLiteral("league"), true},
        {"another list with the same codes", QStringLiteral("XUELI"), QStringLiteral("XUELI"), false},
    };
    // n numbers the cases, so each rename and added code differs; for example, the third case adds
    // code 93.
    int n = 0;
    for (const Case& c : cases) {
        // The second case loads LEAGUE but shows lower-case 'league' and is still carried over, so
        // the shown type is matched without regard to case.
        core::Maintenance& m = openList(c.type, c.shown);
        const QStringList before = league();
        // Rename the first row and add one.
        ds().setRecNo(0);
        // Row 0 holds the lowest code of the loaded list.
        ds().setValue(QStringLiteral("Name"), QStringLiteral("改名%1").arg(++n));
        ds().post();
        ds().append();
        ds().setValue(QStringLiteral("TypeID"), c.type);
        ds().setValue(QStringLiteral("Code"), QStringLiteral("9%1").arg(n));
        ds().setValue(QStringLiteral("Name"), QStringLiteral("新增%1").arg(n));
        const core::Result r = m.save();
        ASSERT_TRUE(r.done()) << c.name << ": " << r.refusal.text.toStdString() << r.error.toStdString();
        // After a LEAGUE save, bs_League must equal the whole stored list, rename and new code
        // included; for any other list it must match the copy taken before.
        if (c.mirrored)
            EXPECT_EQ(league(), list(c.type)) << c.name;
        else
            EXPECT_EQ(league(), before) << c.name;
    }
}

// Two offices on the political-status list, each opened before either save: B adds a code, then A
// renames another; the mirror holds the list as the database has it, B's code with A's name.
TEST_P(OtherCodeRules, TheMirrorKeepsWhatAnotherOfficeSavedMeanwhile) {
    core::Maintenance& a = openList(QStringLiteral("LEAGUE"), QStringLiteral("LEAGUE"));
    // A second connection with its own data set and Maintenance stands for the other office. It
    // loads its rows before either save, just as a has.
    auto otherConn = db::Connection::open(conn().spec());
    db::DataSet other(otherConn.get());
    other.setCommandText(QStringLiteral("select * from bs_OtherCode where TypeID='LEAGUE' order by Code"));
    core::Maintenance b(other, &core::table(QStringLiteral("bs_OtherCode")));
    prandel::applyOtherCodeRules(b, [] { return QStringLiteral("LEAGUE"); });
    other.open();
    other.append();
    for (auto [field, value] : code("LEAGUE", "98", "新党派").asKeyValueRange())
        other.setValue(field, value);
    // b's save writes code 98 while a still holds the list as loaded, without 98.
    ASSERT_TRUE(b.save().done());

    ds().setRecNo(0);
    ds().setValue(QStringLiteral("Name"), QStringLiteral("改名"));
    const core::Result r = a.save();
    ASSERT_TRUE(r.done()) << r.refusal.text.toStdString() << r.error.toStdString();
    const QStringList stored = list(QStringLiteral("LEAGUE"));
    EXPECT_TRUE(stored.contains(QStringLiteral("98=新党派")));
    EXPECT_TRUE(stored.contains(QStringLiteral("01=改名"))) << stored.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(league(), stored);
}

TEST_P(OtherCodeRules, DeleteTakesTheLeagueCodeAlongOnlyFromTheLeagueList) {
    struct Case {
        const char* name;
        QString type;
        QString code;
        bool leagueLoses;
    };
    const Case cases[] = {
        {"political status", QStringLiteral("LEAGUE"), QStringLiteral("04"), true},
        {"another list, a code the league list has too", QStringLiteral("XUELI"), QStringLiteral("05"),
         false},
    };
    for (const Case& c : cases) {
        core::Maintenance& m = openList(c.type, c.type);
        // Counts the case's code in bs_League directly on the database.
        const auto leagueHas = [&] {
            return conn()
                .scalar(QStringLiteral("select count(*) from bs_League where LeagueNO=:C"),
                        {{QStringLiteral("C"), c.code}})
                .toInt();
        };
        // Both codes start out in bs_League, so a code kept there proves the XUELI delete did not
        // touch it.
        ASSERT_EQ(leagueHas(), 1) << c.name;
        const int row = rowOf(c.code);
        ASSERT_GE(row, 0) << c.name;
        // remove() writes the delete itself: the database is checked right after, with no save.
        ASSERT_TRUE(m.remove(row).done()) << c.name;
        EXPECT_EQ(conn()
                      .scalar(QStringLiteral("select count(*) from bs_OtherCode where TypeID=:T and Code=:C"),
                              {{QStringLiteral("T"), c.type}, {QStringLiteral("C"), c.code}})
                      .toInt(),
                  0)
            << c.name;
        EXPECT_EQ(leagueHas(), c.leagueLoses ? 0 : 1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Db, OtherCodeRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
