#pragma once

// Score merging without widgets: a score is built from the same course's scores in other exams of
// the class, year and term, each weighted by the percentage of its exam type, and written into the
// calling window's grid data set (which keeps it unsaved until the user saves there).
//
// Within one run the first contribution a student gets in a target column replaces the value he
// had, and every later one is added to it; a student who gets none keeps his value.

#include "modules/scores/scoresheet_store.h"

#include <QString>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::ovelti {

// One exam type chosen as a source, with the percentage of this run.
struct MergeSource {
    QString examTypeNo;
    QString examName;
    double percent = 0;
};

// One column of the calling grid that receives merged scores.
struct MergeTarget {
    QString courseNo;
    QString courseName;
    QString column;       // the grid's score column, as SCORE3
    bool audited = false; // the course is audited on the target sheet: never written
};

struct MergeOptions {
    bool multi = false; // the several-course dialog's wording of the report
    std::function<void(const QString&)> log;
    std::function<void(int done, int total)> progress;    // over the exam types
    std::function<void(int done, int total)> subProgress; // over the rows of one source sheet
};

// The texts of a run that cannot start.
inline const QString kNoTargetChosen = QStringLiteral("对不起，您尚未选择要合成的目标成绩！ ");
QString auditedTargetText(const MergeTarget& target);

// The message of a refused run (a target audited, none chosen); empty when the run may start.
QString mergeRefusal(const QVector<MergeTarget>& targets);

// Merges the sources, in their order, into the targets of the grid (rows found by StudentNO) for the
// class, year and term of key (its exam type is not read). Returns how many source sheets were found.
// Throws db::DbError on a database failure; what was merged until then stays in the grid.
int mergeScores(db::Connection& conn, db::DataSet& grid, const SheetKey& key,
                const QVector<MergeSource>& sources, const QVector<MergeTarget>& targets,
                const MergeOptions& options = {});

} // namespace tavu::ovelti
