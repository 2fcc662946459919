#pragma once

#include "common/core/tabledesc.h"
#include "common/moduleentry.h"
#include "modules/scores/mbfmscore.h"
#include "modules/scores/onescore_rules.h"

#include <QPointer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavu::ovelti {

class Tfmcj_ScoreStyle;

// "单科成绩": the scores of one course for one class and one exam. The condition page picks class,
// year, term, exam type and course; "确定(&Y)" finds or makes the sheet, gives the course a note and a
// score column and shows one row per student on the sheet page, where scores are typed and saved.
class TfmCJ_OneScore : public TMBFMScore {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmcj_OneScore";
    static constexpr const char* kRightsCode = "D002";

    explicit TfmCJ_OneScore(QWidget* parent = nullptr);

    const OpenCourse& openCourse() const { return m_course; }
    // Picks a course of the list by its code as the user would (false when the list has none).
    bool chooseCourse(const QString& code);
    QString courseNo() const;

    // Condition page
    QComboBox* edtCourseNO = nullptr;
    QLabel* lbCourseName = nullptr;
    QCheckBox* chkXueFen = nullptr;
    QCheckBox* chkJiDian = nullptr;
    // Sheet page
    DataGrid* DBGridEhOneKC = nullptr;
    QLineEdit* edtKSNO = nullptr;
    QLineEdit* edtScoreColName = nullptr;
    QLabel *lbCourse = nullptr, *lbClass = nullptr, *lbExam = nullptr, *lbYearTerm = nullptr,
           *lbKHFS = nullptr;
    QCheckBox *chkCHK_Yes = nullptr, *chkCHK_No = nullptr;
    QLabel* lbCHKWarning = nullptr;
    QLabel *lbInputUser = nullptr, *lbEditUser = nullptr, *lbCHKUser = nullptr;
    QLabel* lbLegend = nullptr;
    QPushButton *btnImport = nullptr, *btnUpdateStudents = nullptr, *btnSwitch = nullptr,
                *btnScoreStyle = nullptr, *btnPrior = nullptr, *btnTJ = nullptr, *btnXueFen = nullptr,
                *btnJiDian = nullptr, *btnMingCi = nullptr, *btnHeCheng = nullptr, *btnDelStudent = nullptr,
                *btnRefresh = nullptr;
    QRadioButton *radSortNo = nullptr, *radSortScore = nullptr;
    QCheckBox* chkPrintMingCi = nullptr;
    QCheckBox* chkVoice = nullptr;  // "语音报分"
    QLabel* lbWait = nullptr;       // the wait message of a confirm
    QProgressBar* Gauge1 = nullptr; // rows done while ranks, credits or grade points are written
    // Statistics page
    QPushButton *btnTJExport = nullptr, *btnTJBack = nullptr, *btnTJClose = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    bool btnFilterClick() override;
    void btnYesClick() override;
    void btnSaveClick() override;
    void btnEditClick() override;
    void btnPrintClick() override;
    void btnExportClick() override;

private:
    void loadCourses();
    void showCourse();
    // The audit marks of the header, the rights on the rows and the buttons after the open course's
    // audit state.
    void showAuditState();
    void openGrid();
    // The grid's columns and titles over the open data: the score column bound to the open column
    // at the noted positions of the score, credit and grade-point columns.
    void initGridTitle(bool credits, bool points);
    void applySort();
    void refresh();
    void updateStudents();
    void deleteStudent();
    void importScores();
    void toggleLevels();
    void back();
    void statistics();
    void rank();
    void credits();
    void gradePoints();
    // Runs a tool that writes the sheet's tables: unsaved typing is settled first, the tool's
    // failure is shown with the prefix, and the grid is read again on the row it was on.
    bool runSheetTool(const std::function<void()>& tool, const QString& failurePrefix);
    // Moves the gauge (rows done of all).
    void showProgress(int done, int total);
    void editScoreStyle();
    void mergeCourse();

    // The described detail table, with the sheet number taken as plain text: it carries "/" by design.
    core::TableDesc m_detailTable;
    OpenCourse m_course;
    QString m_courseName;
    QString m_className;
    bool m_withCredits = false; // the open grid shows credits / grade points
    bool m_withPoints = false;
    HostScreen m_host; // where the import window is placed: this window's main window
    QString m_userId;
    bool m_levels = false;
    bool m_courseOpen = false;
    // Grid positions of the score, credit and grade-point columns, noted when the window starts.
    int m_fieldIndex[3] = {-1, -1, -1};
    db::DataSet* adoClass = nullptr;         // the classes, read when the window starts
    QPointer<Tfmcj_ScoreStyle> m_scoreStyle; // kept while open, freed when it closes
};

} // namespace tavu::ovelti
