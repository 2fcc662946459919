#pragma once

// The blank score book of a class: the students in two columns of 35 a page, with empty ruled cells
// for the teacher to fill in by hand, ending on a full page.

#include "common/report/pagemodel.h"

#include <QString>
#include <QVector>

namespace tavu::ovelti {

inline constexpr int kBookRowsPerColumn = 35;
inline constexpr int kBookRowsPerPage = 2 * kBookRowsPerColumn;

struct ScoreBookLine {
    QString studentNo; // empty on a blank line
    QString studentName;
};

struct ScoreBookInfo {
    QString schoolName;
    QString classTitle; // entry year + "级" + class name
    bool sign = false;  // the fourth column is "签名" instead of "平时"
    int studentCount = 0;
};

// The students followed by blank lines up to a whole number of pages (none for an empty class).
QVector<ScoreBookLine> padScoreBook(QVector<ScoreBookLine> students);

// The book: the lines in order, the left column of a page filled before the right one.
report::Document buildScoreBook(const ScoreBookInfo& info, const QVector<ScoreBookLine>& lines);

// A name for a file made from a class name: path separators, ".." and control characters become "_".
QString safeFileNamePart(const QString& text);

} // namespace tavu::ovelti
