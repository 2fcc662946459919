#pragma once

// The transfer of a score sheet's term into the students' record cards: the total, rank and failed
// count of each student go to xjCard_SumScore, the comprehensive evaluation and its rank to
// xjCard_ZongHeCP, in the columns of the school year (counted from the class's entry year) and the
// term. No widgets: the window asks and shows the report.

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::ovelti {

// Where a sheet's term goes on the card: school year n (1..6) and term t (1, 2); refusal is the
// message when it cannot go anywhere.
struct CardTerm {
    int year = 0;
    int term = 0;
    QString refusal;
};

// Reads the class's entry year and places the sheet year and term (a term that cannot be read as a
// number counts as 1).
CardTerm cardTermOf(db::Connection& conn, const QString& classNo, int sheetYear, const QVariant& sheetTerm);

// The question asked before the transfer.
QString cardQuestion(const QString& classNo, const CardTerm& target);

// One student's values as the grid holds them; a value the grid has no column for is missing.
struct CardRow {
    QString studentNo;
    QVariant sumScore, rank, failed;     // SumScore, ZMingCi, FailedNums
    QVariant evaluation, evaluationRank; // ZongHeCPScore, MingCiZongHeCP
    bool hasFailed = true;
};

// The rows of a grid data set (columns missing in it are marked).
QVector<CardRow> cardRowsOf(const db::DataSet& grid);

struct CardResult {
    int updated = 0;  // rows changed (both tables)
    int inserted = 0; // rows added (both tables)
    int failed = 0;   // students whose write failed (both tables)
};

// Writes every row into both tables: an existing card row is updated, a student without one gets a
// row with his number and the values. A failing student is reported and skipped; the others are
// still written. The report lines go to log.
CardResult transferToCard(db::Connection& conn, const CardTerm& target, const QVector<CardRow>& rows,
                          const std::function<void(const QString&)>& log);

} // namespace tavu::ovelti
