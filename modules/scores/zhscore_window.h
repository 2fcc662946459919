#pragma once

#include "modules/scores/mbfmscore.h"
#include "modules/scores/zhscore_print.h"

#include <QPointer>
#include <QVector>

class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace tavu::ovelti {

class TfmCJ_GetKCInfo;

// One course column of the open sheet.
struct SheetCourse {
    QString courseNo;
    QString column;        // the score column as the database names it
    QString courseName;    // "未知名称" + column when bs_Course has no name for it
    QString gradingSystem; // "A", "B", "C", "L", or "ERR"
    bool audited = false;  // the sheet's note of the course is audited: its scores are locked
};

// 总成绩: a whole score sheet of a class, one row per student and one column per course, with the
// total, the rank, the failed-course count and the comprehensive evaluation. Confirming finds or
// creates the sheet (a new number from the sheet counter), gives every course of the class plan a
// note and a column, and opens the grid; a save sends the edited rows and the stamps of the sheet's
// course notes in one transaction. Audited courses are read-only.
class TfmCJ_ZHScore : public TMBFMScore {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmcj_ZHScore";
    explicit TfmCJ_ZHScore(QWidget* parent = nullptr);
    ~TfmCJ_ZHScore() override;

    // The open sheet and its course columns (empty before a confirm).
    const QString& sheetNumber() const { return m_ksno; }
    const QVector<SheetCourse>& courses() const { return m_courses; }
    bool newSheet() const { return m_newSheet; }

    // Condition page additions.
    QRadioButton *radInputedScoreKC = nullptr, *radAllKC = nullptr;
    QCheckBox *chkXueFen = nullptr, *chkJiDian = nullptr, *chkZHCP = nullptr;
    // Sheet page.
    QLabel *lbHdClassName = nullptr, *lbHdTerm = nullptr, *lbHdClassNO = nullptr, *lbKCCount = nullptr;
    QLabel* lbCHKWarning = nullptr; // "(已审核成绩不能修改)" with the audited courses, in red
    QLineEdit* edtKSNO = nullptr;
    QRadioButton *radEnterRight = nullptr, *radEnterDown = nullptr;
    QTabWidget* pcScore = nullptr;
    DataGrid *DBGridEh_AllScore = nullptr, *DBGridEh_XueF = nullptr, *DBGridEh_JiD = nullptr;
    db::DataSet *adoXueF = nullptr, *adoJiD = nullptr;
    QPushButton *btnSumScore = nullptr, *btnMingCi = nullptr, *btnImport = nullptr,
                *btnUpdateStudents = nullptr, *btnPrior = nullptr, *btnUpdateCard = nullptr,
                *btnZHCPMingCi = nullptr, *btnHeCheng = nullptr, *btnDeleteStudent = nullptr;
    QCheckBox *chkSortNo = nullptr, *chkSortSum = nullptr, *chkHideNo = nullptr, *chkVoice = nullptr;
    QPlainTextEdit* edtReport = nullptr;
    QToolButton *btnRefresh = nullptr, *btnPrintSet = nullptr;
    // The print menu: 式样1(默认), 式样2, 学习成绩统计总表, 综合素质测评成绩统计总表.
    QMenu* pmPrint = nullptr;
    QAction *mnStyle1 = nullptr, *mnStyle2 = nullptr, *mnSumScore = nullptr, *mnZHCPSum = nullptr;

protected:
    void btnInitSetClick() override;
    bool btnFilterClick() override;
    void btnYesClick() override;
    void btnSetBtnsClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnCancelClick() override;
    void btnPropClick() override;
    void btnExportClick() override;
    void btnPrintClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds the course columns from the sheet row; false (and the message) when there is none.
    bool loadCourses();
    void openGrids();
    void applySort();
    void refresh();
    void sumScores();
    void rank(bool evaluation);
    void updateStudents();
    void deleteStudent();
    void openImportPicker();
    void updateCard();
    void mergeCourses();
    void normaliseScores(db::DataSet& ds) const;
    // Stamps the notes of the courses saved: the edit stamp where an input stamp is, else the input.
    void writeStamps(db::Connection& conn, const QStringList& courses) const;
    // The course columns with a changed value among the pending rows.
    QStringList changedColumns() const;
    QString courseNameOf(const QString& courseNo) const;
    // Back to the condition page; waiting changes are saved or dropped as the user says.
    void back();
    // The course columns and titles of the main grid (audited courses read-only), and showing them.
    QVector<db::ColumnSpec> mainColumns() const;
    void showMainColumns();
    // Marks the courses audited and makes their columns read-only.
    void showAuditMarks(const QStringList& audited);
    // Prints: the whole sheet, the grid as shown, the totals lists; the settings dialog.
    void printStyle1();
    void printStyle2();
    void printTotals(bool evaluation);
    void printSettings();
    ZHReportInfo reportInfo() const;

    QString m_ksno;
    bool m_newSheet = false;
    bool m_onlyEntered = false;
    bool m_editing = false;   // "修改" pressed and not yet saved or cancelled
    bool m_stampSave = false; // the save running is the user's "保存"
    QVector<SheetCourse> m_courses;
    QStringList m_savedCourses; // the courses whose column the save running changes
    QStringList m_auditedNow;   // the audited courses that refused the last save
    QPointer<TfmCJ_GetKCInfo> m_picker;
};

} // namespace tavu::ovelti
