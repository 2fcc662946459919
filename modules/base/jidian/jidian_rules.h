#pragma once

// The grade-point table bs_ScoreJiDian: one row per whole-number score with its grade point, filled
// by one of three preset styles or typed by hand.

#include <QString>
#include <QStringList>

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

enum class JiDianStyle { None, One, Two, Three, Custom };

// The caption of a style as the window shows it.
QString jiDianStyleCaption(JiDianStyle style);
// The statements of a preset style, run in order; empty for None and Custom.
QStringList jiDianStyleStatements(JiDianStyle style);

// Empties the table and writes the scores 100 down to 0 with empty grade points, all in one
// transaction (started unless one is open): a failure leaves the table as it was. Throws DbError.
void initJiDianTable(db::Connection& conn);

// Runs the statements in order; the first failure stops the run (DbError), the ones before it stay.
void runJiDianStatements(db::Connection& conn, const QStringList& statements);

} // namespace tavu::prandel
