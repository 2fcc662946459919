/*
 * Generates the demonstration students. DemoRandom supplies a reproducible stream of numbers.
 * makeDemoClass turns that stream into one class of DemoStudent records, drawing names, birth
 * dates, identity numbers, addresses and register status from the tables below. addDemoStudents
 * reads the classes and the political-status list from the database and inserts each generated
 * student into bs_Student. One DemoRandom is passed through every class in turn, so each draw
 * depends on all draws before it: changing the order of draws, a table or the class list changes
 * every student generated afterwards.
 */
#include "schema/demo_students.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace tavu::schema {

uint32_t DemoRandom::next() {
    // xorshift64*: the same numbers everywhere, unlike the distributions of the standard library.
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    // The state is multiplied by a fixed constant and only the upper 32 bits of the 64-bit product
    // are returned.
    return uint32_t((m_state * 0x2545F4914F6CDD1Dull) >> 32);
}

int DemoRandom::below(int bound) {
    // A bound of 0 or 1 returns 0 without calling next(), so such calls leave the sequence
    // unchanged for every later draw.
    return bound <= 1 ? 0 : int(next() % uint32_t(bound));
}

// Each of the first 17 digits is multiplied by its weight, and the sum modulo 11 picks one of the
// eleven characters of codes. The loop stops after 17 characters or at the end of a shorter
// string, so shorter input is summed over the digits it has.
QChar identityCheckChar(const QString& first17) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char codes[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17 && i < first17.size(); ++i)
        sum += first17.at(i).digitValue() * weights[i];
    return QLatin1Char(codes[sum % 11]);
}

namespace {

struct Region {
    const char* code;     // first six digits of the identity number
    const char* jiGuan;   // place of origin
    const char* district; // address prefix
    const char* zip;
    const char* shortName; // for school names
};

// The school's own city first: most students come from near by.
const Region kRegions[] = {
    {"330109", "浙江杭州", "杭州市萧山区", "311200", "萧山区"},
    {"330110", "浙江杭州", "杭州市余杭区", "311100", "余杭区"},
    {"330106", "浙江杭州", "杭州市西湖区", "310013", "西湖区"},
    {"330105", "浙江杭州", "杭州市拱墅区", "310011", "拱墅区"},
    {"330102", "浙江杭州", "杭州市上城区", "310002", "上城区"},
    {"330108", "浙江杭州", "杭州市滨江区", "310051", "滨江区"},
    {"330111", "浙江杭州", "杭州市富阳区", "311400", "富阳区"},
    {"330112", "浙江杭州", "杭州市临安区", "311300", "临安区"},
    {"330122", "浙江杭州", "杭州市桐庐县", "311500", "桐庐县"},
    {"330127", "浙江杭州", "杭州市淳安县", "311700", "淳安县"},
    {"330182", "浙江建德", "建德市", "311600", "建德市"},
    {"330203", "浙江宁波", "宁波市海曙区", "315000", "海曙区"},
    {"330402", "浙江嘉兴", "嘉兴市南湖区", "314000", "南湖区"},
    {"330602", "浙江绍兴", "绍兴市越城区", "312000", "越城区"},
    {"330702", "浙江金华", "金华市婺城区", "321000", "婺城区"},
    {"341502", "安徽六安", "六安市金安区", "237000", "金安区"},
    {"362502", "江西抚州", "抚州市临川区", "344000", "临川区"},
};

// Common surnames, most frequent first.
const char* const kSurnames =
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任"
    "沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
const char* const kMaleChars =
    "伟强磊军洋勇杰涛超明刚平辉鹏华飞鑫波斌宇浩凯健俊帆帅旭宁龙林阳建峰亮成博文晨昊天睿轩皓然泽宏嘉航志振家铭"
    "豪锋毅康晟卓骏翔诚晖正海";
const char* const kFemaleChars =
    "芳娜敏静丽艳娟霞燕玲婷雪慧颖琳欣怡佳悦倩晶璐瑶涵雨梦思萱诗琪月彤馨蕾洁薇婉妍晓露菲秀丹岚琴璇语桐佩莉蓉";
const char* const kStreets[] = {"解放路", "建设路", "人民路", "文化路", "中山路", "环城北路", "新华路",
                                "学院路", "振兴路", "和平路", "胜利路", "青年路", "育才路",   "市心路"};
const char* const kNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八"};
const char* const kMobilePrefixes[] = {"135", "136", "137", "138", "139", "150", "151", "152", "157", "158",
                                       "159", "182", "187", "188", "130", "131", "132", "155", "156", "185",
                                       "186", "133", "153", "180", "181", "189", "177", "199"};

// The minorities that occur beside the majority, with their codes of bs_Nation.
const char* const kMinorities[][2] = {{"03", "回族"},   {"11", "满族"}, {"08", "壮族"},
                                      {"15", "土家族"}, {"06", "苗族"}, {"22", "畲族"}};

// Wraps the index by the string length, so any nonnegative index is valid; the string must not be
// empty.
QChar charAt(const QString& chars, int i) {
    return chars.at(i % chars.size());
}

// A surname: the frequent ones come up more often.
QString surname(DemoRandom& rnd) {
    static const QString all = QString::fromUtf8(kSurnames);
    // The smaller of two uniform draws favours the front of the list. With n surnames, index i
    // (from 0) comes up with chance (2(n−i)−1)/n², so the first surname appears almost twice as
    // often as under a single draw, and the last only 1/n² of the time.
    return QString(all.at(std::min(rnd.below(all.size()), rnd.below(all.size()))));
}

QString givenName(DemoRandom& rnd, bool male) {
    static const QString maleChars = QString::fromUtf8(kMaleChars);
    static const QString femaleChars = QString::fromUtf8(kFemaleChars);
    const QString& chars = male ? maleChars : femaleChars;
    const QChar first = charAt(chars, rnd.below(int(chars.size())));
    // About 22% of given names are a single character.
    if (rnd.chance(22)) return QString(first);
    QChar second = charAt(chars, rnd.below(int(chars.size())));
    // A repeated character is replaced by the one seven places further on, wrapping past the end
    // through charAt.
    if (second == first) second = charAt(chars, chars.indexOf(first) + 7);
    return QString(first) + second;
}

// One draw per digit; used for the eight digits after a mobile prefix.
QString digits(DemoRandom& rnd, int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + rnd.below(10));
    return s;
}

} // namespace

QVector<DemoStudent> makeDemoClass(DemoRandom& rnd, const QString& departNo, const QString& classNo,
                                   int inYear, int count, const QVector<QPair<QString, QString>>& leagues) {
    QVector<DemoStudent> out;
    out.reserve(count);
    // Technical majors have more boys, business and general classes more girls.
    const int malePercent = 40 + rnd.below(35);
    // Index of the first entry whose name contains the league-member word and of the first
    // containing the masses word; each stays −1 when no entry matches.
    int leagueMember = -1, masses = -1;
    for (int i = 0; i < leagues.size(); ++i) {
        if (leagueMember < 0 && leagues[i].second.contains(QStringLiteral("团员"))) leagueMember = i;
        if (masses < 0 && leagues[i].second.contains(QStringLiteral("群众"))) masses = i;
    }
    for (int sn = 1; sn <= count; ++sn) {
        DemoStudent s;
        s.departNo = departNo;
        s.classNo = classNo;
        s.snNo = sn;
        // Class "2401" and number 7 give "240107".
        s.studentNo = classNo + QStringLiteral("%1").arg(sn, 2, 10, QLatin1Char('0'));
        const bool male = rnd.chance(malePercent);
        s.sex = male ? QStringLiteral("男") : QStringLiteral("女");
        const QString family = surname(rnd);
        s.name = family + givenName(rnd, male);
        s.parentName = family + givenName(rnd, true);

        // 70% are 15. Of the rest, 85% are 16 (25.5% overall), and the remaining 4.5% are 17.
        const int age = rnd.chance(70) ? 15 : (rnd.chance(85) ? 16 : 17);
        // inYear Y and age 15 give a day of year Y−15: 1 January plus 0 to 364 days, so 31
        // December of a leap year never occurs.
        const QDate birth = QDate(inYear - age, 1, 1).addDays(rnd.below(365));
        s.birthDay = birth.toString(QStringLiteral("yyyy-MM-dd"));
        // 80% come from the first eleven regions, the rest from all seventeen, so the first eleven
        // appear far more often.
        const Region& region =
            rnd.chance(80) ? kRegions[rnd.below(11)] : kRegions[rnd.below(int(std::size(kRegions)))];
        // 0..999, odd for boys and even for girls: a draw of 123 gives 247 for a boy and 246 for a
        // girl.
        int seq = rnd.below(500) * 2 + (male ? 1 : 0);
        // 6 region digits + 8 birth digits + 3 sequence digits = the 17 characters
        // identityCheckChar expects.
        const QString first17 = QString::fromLatin1(region.code) +
                                birth.toString(QStringLiteral("yyyyMMdd")) +
                                QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0'));
        s.bodyId = first17 + identityCheckChar(first17);
        s.jiGuan = QString::fromUtf8(region.jiGuan);
        s.zipCode = QString::fromLatin1(region.zip);
        s.address = QString::fromUtf8(region.district) +
                    QString::fromUtf8(kStreets[rnd.below(int(std::size(kStreets)))]) +
                    QString::number(rnd.between(1, 380)) + QStringLiteral("号");
        s.fromSchool = QString::fromUtf8(region.shortName) + QStringLiteral("第") +
                       QString::fromUtf8(kNumerals[rnd.below(int(std::size(kNumerals)))]) +
                       (rnd.chance(60) ? QStringLiteral("中学") : QStringLiteral("初级中学"));
        s.mobileNo =
            QString::fromLatin1(kMobilePrefixes[rnd.below(int(std::size(kMobilePrefixes)))]) + digits(rnd, 8);

        if (rnd.chance(95)) {
            s.nationNo = QStringLiteral("01");
            s.nation = QStringLiteral("汉族");
        } else {
            const auto& m = kMinorities[rnd.below(int(std::size(kMinorities)))];
            s.nationNo = QString::fromLatin1(m[0]);
            s.nation = QString::fromUtf8(m[1]);
        }
        // Without a political-status list, both league fields stay empty and are later inserted as
        // nulls.
        if (!leagues.isEmpty()) {
            // 55% take the league-member entry and the others the masses entry; when the chosen
            // entry was not found, the first row of the list is used.
            int pick = rnd.chance(55) ? leagueMember : masses;
            if (pick < 0) pick = 0;
            s.leagueNo = leagues[pick].first;
            s.league = leagues[pick].second;
        }
        s.bodyStatus = rnd.chance(94) ? QStringLiteral("健康") : QStringLiteral("良好");
        s.lodgeCode = rnd.chance(42) ? QStringLiteral("1") : QStringLiteral("0");
        // Half of 760..1280 gives entrance scores from 380.0 to 640.0 in steps of 0.5.
        s.inSumScore = rnd.between(760, 1280) / 2.0;

        // A few students have left the register, so the list filters have something to hide.
        const int fate = rnd.below(1000);
        if (fate < 10) {
            s.isSuspend = 1;
            s.xjUnusual = QStringLiteral("休学");
        } else if (fate < 22) {
            s.isDropOut = 1;
            s.xjUnusual = QStringLiteral("退学");
        } else if (fate < 29) {
            s.isTurnSchoolOut = 1;
            s.xjUnusual = QStringLiteral("转学(转出)");
        }
        out.append(s);
    }
    return out;
}

// Loads the political-status list and the classes, then generates and inserts each class's
// students in ClassNO order.
void addDemoStudents(db::Connection& conn) {
    QVector<QPair<QString, QString>> leagues;
    // The political-status table is optional; without it, no student gets a league.
    if (conn.hasTable(QStringLiteral("bs_League"))) {
        db::Command q(conn, QStringLiteral("select LeagueNO, LeagueName from bs_League order by LeagueNO"));
        q.exec();
        while (q.next())
            leagues.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    }
    struct ClassRow {
        QString departNo, classNo;
        int inYear;
    };
    QVector<ClassRow> classes;
    {
        db::Command q(
            conn, QStringLiteral("select DepartNO, ClassNO, InYear, InDate from bs_Class order by ClassNO"));
        q.exec();
        while (q.next()) {
            int year = q.value(2).toInt();
            // A zero or null InYear falls back to the year of InDate, then to the current year. A
            // null InDate gives an invalid date whose year is 0, which moves on to the last
            // fallback.
            if (year <= 0) year = q.value(3).toDateTime().date().year();
            if (year <= 0) year = QDate::currentDate().year();
            classes.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), year});
        }
    }

    // The two borrow flags are always 0. Every other column is bound from the generated student.
    db::Command ins(
        conn, QStringLiteral(
                  "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex, BirthDay, "
                  "BodyID, NationNO, Nation, LeagueNO, League, JiGuan, BodyStatus, Address, ZipCode, "
                  "MobileNO, ParentName, FromSchool, InSumScore, LodgeCode, IsTurnSchoolOut, IsSuspend, "
                  "IsDropOut, IsBorrowSTDOut, IsBorrowSTDIn, XJUnusual) values (:StudentNO, :DepartNO, "
                  ":ClassNO, :SN_NO, :StudentName, :Sex, :BirthDay, :BodyID, :NationNO, :Nation, :LeagueNO, "
                  ":League, :JiGuan, :BodyStatus, :Address, :ZipCode, :MobileNO, :ParentName, :FromSchool, "
                  ":InSumScore, :LodgeCode, :IsTurnSchoolOut, :IsSuspend, :IsDropOut, 0, 0, :XJUnusual)"));
    // With a fixed seed and the classes taken in ClassNO order, the output repeats exactly. Adding
    // or removing a class changes every class after it in that order.
    DemoRandom rnd(20240901);
    // Empty strings are bound as typed null strings, so the optional columns hold null rather than
    // ''.
    const auto orNull = [](const QString& s) {
        return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
    };
    for (const ClassRow& c : classes) {
        // Class codes longer than 13 characters leave no room for a two-digit number.
        if (c.classNo.size() > 13) continue;
        // The class size, 36 to 52, is drawn before any of the class's students.
        const int count = rnd.between(36, 52);
        for (const DemoStudent& s : makeDemoClass(rnd, c.departNo, c.classNo, c.inYear, count, leagues)) {
            ins.bind(QStringLiteral("StudentNO"), s.studentNo)
                .bind(QStringLiteral("DepartNO"), s.departNo)
                .bind(QStringLiteral("ClassNO"), s.classNo)
                .bind(QStringLiteral("SN_NO"), s.snNo)
                .bind(QStringLiteral("StudentName"), s.name)
                .bind(QStringLiteral("Sex"), s.sex)
                .bind(QStringLiteral("BirthDay"),
                      QDateTime(QDate::fromString(s.birthDay, QStringLiteral("yyyy-MM-dd")), QTime(0, 0)))
                .bind(QStringLiteral("BodyID"), s.bodyId)
                .bind(QStringLiteral("NationNO"), s.nationNo)
                .bind(QStringLiteral("Nation"), s.nation)
                .bind(QStringLiteral("LeagueNO"), orNull(s.leagueNo))
                .bind(QStringLiteral("League"), orNull(s.league))
                .bind(QStringLiteral("JiGuan"), s.jiGuan)
                .bind(QStringLiteral("BodyStatus"), s.bodyStatus)
                .bind(QStringLiteral("Address"), s.address)
                .bind(QStringLiteral("ZipCode"), s.zipCode)
                .bind(QStringLiteral("MobileNO"), s.mobileNo)
                .bind(QStringLiteral("ParentName"), s.parentName)
                .bind(QStringLiteral("FromSchool"), s.fromSchool)
                .bind(QStringLiteral("InSumScore"), s.inSumScore)
                .bind(QStringLiteral("LodgeCode"), s.lodgeCode)
                .bind(QStringLiteral("IsTurnSchoolOut"), s.isTurnSchoolOut)
                .bind(QStringLiteral("IsSuspend"), s.isSuspend)
                .bind(QStringLiteral("IsDropOut"), s.isDropOut)
                .bind(QStringLiteral("XJUnusual"), orNull(s.xjUnusual));
            // The one prepared command is reused; every placeholder is bound again for each row
            // before it runs.
            ins.exec();
        }
    }
}

} // namespace tavu::schema
