/*
 * Sends score-list documents to a replaceable receiver, and falls back to the report preview when
 * no receiver is set.
 */
#include "modules/scores/scorereport_preview.h"

#include "common/report/reportoutput.h"

namespace tavu::ovelti {

namespace {
// A function-local static, so the receiver exists before its first use.
ScoreReportFn& slot() {
    static ScoreReportFn fn;
    return fn;
}
} // namespace

ScoreReportFn setScoreReportPreview(ScoreReportFn fn) {
    ScoreReportFn old = std::move(slot());
    slot() = std::move(fn);
    return old;
}

void showScoreReport(const report::Document& doc, QWidget* parent, int copies) {
    if (slot())
        slot()(doc, parent, copies);
    else
        report::previewReport(doc, parent, copies);
}

} // namespace tavu::ovelti
