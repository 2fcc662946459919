#pragma once

// The students of the demonstration school, made by code rather than kept as a script: every class
// of the demonstration database gets 36 to 52 students with plausible names, sexes, birth dates,
// identity numbers, addresses and codes. The numbers come from a fixed seed, so every
// demonstration database holds the same students.

#include <QString>
#include <QVector>
#include <cstdint>

namespace tavu::db {
class Connection;
}

namespace tavu::schema {

// A small random-number source that gives the same sequence on every platform and library.
class DemoRandom {
public:
    explicit DemoRandom(uint64_t seed) : m_state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint32_t next();
    // 0 <= result < bound (bound > 0).
    int below(int bound);
    // lo <= result <= hi.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True with the given chance in percent.
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t m_state;
};

// The 18th character of a mainland identity number from its first 17 digits (ISO 7064 MOD 11-2).
QChar identityCheckChar(const QString& first17);

// One generated student (only what the generator fills).
struct DemoStudent {
    QString studentNo, departNo, classNo, name, sex, bodyId, nationNo, nation, leagueNo, league, jiGuan,
        bodyStatus, address, zipCode, mobileNo, parentName, fromSchool, lodgeCode, xjUnusual;
    int snNo = 0;
    QString birthDay; // "yyyy-MM-dd"
    double inSumScore = 0;
    int isSuspend = 0, isDropOut = 0, isTurnSchoolOut = 0;
};

// The students of one class: count students numbered 1..count, the student number being the class
// code followed by the two-digit number. inYear gives the birth years (15 or 16 years before).
// leagues: (code, name) pairs of the political-status list; may be empty.
QVector<DemoStudent> makeDemoClass(DemoRandom& rnd, const QString& departNo, const QString& classNo,
                                   int inYear, int count, const QVector<QPair<QString, QString>>& leagues);

// Fills bs_Student from the classes of the database (upgrade step of the demonstration data).
void addDemoStudents(db::Connection& conn);

} // namespace tavu::schema
