#pragma once

#include "modules/scores/mbfmscore.h"

namespace tavu::ovelti {

// 总成绩: a whole score sheet of a class, one row per student and one column per course, with the
// total, the rank, the failed-course count and the comprehensive evaluation.
class TfmCJ_ZHScore : public TMBFMScore {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmcj_ZHScore";
    explicit TfmCJ_ZHScore(QWidget* parent = nullptr);

protected:
    void btnInitSetClick() override;
};

} // namespace tavu::ovelti
