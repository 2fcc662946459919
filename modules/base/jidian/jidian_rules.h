#pragma once

// The grade-point table bs_ScoreJiDian: one row per whole-number score with its grade point, filled
// by one of three preset styles or typed by hand.

#include "common/core/refusal.h"

#include <QString>
#include <QStringList>

namespace tavu::db {
class Connection;
}

namespace tavu::core {
class Maintenance;
struct RowRights;
} // namespace tavu::core

namespace tavu::prandel {

enum class JiDianStyle { None, One, Two, Three, Custom };

// The caption of a style as the window shows it.
QString jiDianStyleCaption(JiDianStyle style);
// The statements of a preset style, run in order; empty for None and Custom.
QStringList jiDianStyleStatements(JiDianStyle style);

// Empties the table and writes the scores 100 down to 0 with empty grade points, all in one unit of
// work (a savepoint when the caller has a transaction open): a failure leaves the table as it was.
// Throws DbError.
void initJiDianTable(db::Connection& conn);

// Runs the statements of a style in order as one unit of work: the first failure stops the run
// (DbError) and undoes the ones before it, so the table never holds half of a style.
void runJiDianStatements(db::Connection& conn, const QStringList& statements);

// The typed table saved through the core: only the grade points are written (the scores are the
// table's key, made by the initialisation); a grade point must be a number (its description).
void applyJiDianRules(core::Maintenance& m);

// A preset style rewrites the grade points of every row: it needs the right to change rows.
core::Refusal checkJiDianStyleRights(const core::RowRights& rights);
// The initialisation deletes every row and writes new ones: it needs the delete and new rights.
core::Refusal checkJiDianInitRights(const core::RowRights& rights);

} // namespace tavu::prandel
