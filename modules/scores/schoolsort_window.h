#pragma once

#include "modules/scores/mbfm_depcls.h"

#include <QStringList>

class QProgressBar;
class QTreeWidget;

namespace tavu {
class DataGrid;
}

namespace tavu::ovelti {

// 全校指定课程总分排名: ranks the students of several classes of one department together on the sum
// of chosen courses that their sheets of one year and term have in common. The user ticks sheets,
// asks for their common courses, ticks courses; the sums go into TempSumScore of the sheets' student
// rows and "排名" writes the ranks into TempMingCi, each in one transaction.
class TfmCJ_SchoolSort : public TMBFM_DepCLS {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmCJ_SchoolSort";
    explicit TfmCJ_SchoolSort(QWidget* parent = nullptr);

    // The ticked sheet and course numbers, in list order.
    QStringList tickedSheets() const;
    QStringList tickedCourses() const;

    // Tab2: the sheets and their common courses.
    QWidget* Tab3 = nullptr;
    QTreeWidget *lvKSNO = nullptr, *lvCourse = nullptr;
    QPushButton *SpeedButton5 = nullptr, *SpeedButton6 = nullptr, *btnSelectAll = nullptr,
                *btnCancelAll = nullptr, *btnShowPublicCourse = nullptr, *btnSortNext = nullptr;
    // Tab3: the students with their sums and ranks.
    DataGrid* DBGridEhMain = nullptr;
    db::DataSet* adoMain = nullptr;
    QPushButton *btnPaiMing = nullptr, *btnExport = nullptr, *btnTab3_Before = nullptr,
                *SpeedButton1 = nullptr, *btnMSG = nullptr;
    QRadioButton *radAllScore = nullptr, *radStudentNO = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    void setConnection(db::Connection* conn) override;

protected:
    void btnInitSetClick() override;
    void btnYesClick() override;

private:
    void btnShowPublicCourseClick();
    void btnSortNextClick();
    void btnPaiMingClick();
    void btnExportClick();
    void sortGrid();
    void openGrid();

    // What the sums were last made of.
    QStringList m_sheets;
    QStringList m_courses;
};

} // namespace tavu::ovelti
