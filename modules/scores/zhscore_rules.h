#pragma once

// The row rules of the overall score sheet: each course cell holds a mark within the course's
// grading system (0 to 100, 120 or 150) or a special value (-901 缺考, -902 缓考, -903 作弊); the cells
// of an audited course do not change; the evaluation score is a number.

#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"

#include <QVector>
#include <functional>

namespace tavu::ovelti {

struct SheetCourse;

// Two scores of a cell are the same: both empty, or numbers that differ by less than half a hundredth.
bool sameScore(const QVariant& a, const QVariant& b);

// The text of a refused score: the course, the row's student and what was typed.
QString badScoreText(const QString& courseName, const QString& student, const QString& typed,
                     const QString& gradingSystem);

// Installs the rules; `courses` gives the course columns of the sheet open at the time of the check.
void applyZHScoreRules(core::Maintenance& m, std::function<QVector<SheetCourse>()> courses);

} // namespace tavu::ovelti
