#pragma once

#include "modules/scores/onescore_rules.h"

#include <QDialog>
#include <QString>

class QRadioButton;
class QSpinBox;
class QPushButton;

namespace tavu::ovelti {

// "单科成绩参数设定": asked when a course gets its first scores on a sheet. "确定" hands back the
// grading system ("A" marks, "L" five levels) and the pass mark; closing the dialog any other way
// keeps the defaults "A" and 60.
class TfmCJ_NewOneScoreSet : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmCJ_NewOneScoreSet";

    explicit TfmCJ_NewOneScoreSet(QWidget* parent = nullptr);

    // What the dialog gives back: the choice after "确定", the defaults otherwise.
    QString gradingSystem() const { return m_gradingSystem; }
    int passMark() const { return m_passMark; }

    QRadioButton* rbA = nullptr;
    QRadioButton* lbL = nullptr;
    QSpinBox* edtPassedScore = nullptr;
    QPushButton* btnOK = nullptr;

private:
    void confirm();
    QString m_gradingSystem = QStringLiteral("A");
    int m_passMark = 60;
};

// What a new course gets: the dialog shown modally over parent.
NewCourseSettings askNewCourseSettings(QWidget* parent);

} // namespace tavu::ovelti
