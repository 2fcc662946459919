#pragma once

// Where the printed lists of the scores module go: the print preview with the number of copies set
// on its printer, unless a test put its own receiver in place.

#include "common/report/pagemodel.h"

#include <functional>

class QWidget;

namespace tavu::ovelti {

using ScoreReportFn = std::function<void(const report::Document& doc, QWidget* parent, int copies)>;
// Replaces the receiver (an empty one restores the preview); returns the former one.
ScoreReportFn setScoreReportPreview(ScoreReportFn fn);
void showScoreReport(const report::Document& doc, QWidget* parent, int copies = 1);

} // namespace tavu::ovelti
