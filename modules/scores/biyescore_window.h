#pragma once

// 学生毕业成绩: the graduation scores of one class. The condition page adds the class and the pass
// filter to the base's conditions; the result page lists the class's students (all, those who
// passed everything, or those who failed something), one student's graduation rows, and the sheets
// and sheet courses the class's graduation scores are made of. "更新数据..." opens the non-modal
// rebuild dialog; "打印>>" offers the printed transcripts and the spreadsheet pages.

#include "modules/scores/graduation.h"
#include "modules/scores/mbfm_bukaobiye.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTreeWidget;

namespace tavu {
class DataGrid;
}

namespace tavu::ovelti {

class TfmCJ_UpdateBiYeCJ;

class TfmCJ_BiYeScore : public TMBFM_BuKao_BiYe_Score {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmCJ_BiYeScore";
    explicit TfmCJ_BiYeScore(QWidget* parent = nullptr);
    ~TfmCJ_BiYeScore() override;

    // The chosen class and conditions as the lists and transcripts use them.
    grad::Conditions conditions() const;
    QString classNo() const;
    // The student whose rows are shown (the typed one when "指定学生" is ticked, else the listed one).
    QString currentStudent() const;

    // Tab1 additions
    QComboBox* edtClassNO_BY = nullptr;
    QLineEdit* edtClassName_BY = nullptr;
    QGroupBox* GroupBoxCJ = nullptr;
    QRadioButton *radAllCJ = nullptr, *radPassedCJ = nullptr, *radNoPassedCJ = nullptr;
    QCheckBox* chkOnlyNoPassCourse = nullptr;
    // Tab2
    QPushButton *btnPrint = nullptr, *btnUpdate = nullptr, *btnClose = nullptr, *btnMSG = nullptr;
    QCheckBox *chkReplZero = nullptr, *ckPrintIMG = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QTreeWidget *lvLeftList = nullptr, *lvExam = nullptr, *lvExamCourse = nullptr;
    QLabel* lbSumSTDNum = nullptr;
    DataGrid* DBGridEhMain = nullptr;
    db::DataSet* adoMain = nullptr;
    QMenu* pmPrint = nullptr;
    QAction *menuPrintAll = nullptr, *menuPrintCurrent = nullptr, *Excel1 = nullptr, *Excel2 = nullptr;

protected:
    void btnInitSetClick() override;
    void btnTab1_YesClick() override;
    void btnGotoTab1Click() override;
    void classesLoaded() override;

private:
    void lvLeftListSelectItem();
    void btnUpdateClick();
    // tag 11: every listed student; 22: the student of the current row.
    void menuPrintAllClick(int tag);
    void Excel1Click(int tag);
    QString printStudent(int tag) const;

    grad::Conditions m_conditions; // as confirmed on Tab1
    QPointer<TfmCJ_UpdateBiYeCJ> m_update;
    bool m_gridBound = false;
};

// 更新毕业成绩数据: rebuilds the graduation rows of the window's class for its span and exam type.
// Non-modal, one at a time, freed when closed.
class TfmCJ_UpdateBiYeCJ : public QDialog {
    Q_OBJECT
public:
    TfmCJ_UpdateBiYeCJ(db::Connection* conn, const QString& classNo, const grad::Span& span,
                       const QString& examTypeNo, const QString& caption, QWidget* parent);

    QPushButton *btnGO = nullptr, *btnCancel = nullptr;
    QLabel *lbStep1 = nullptr, *lbStep2 = nullptr, *lbStep3 = nullptr;
    QProgressBar* Gauge1 = nullptr;

private:
    void btnGOClick();

    db::Connection* m_conn;
    QString m_classNo;
    grad::Span m_span;
    QString m_examTypeNo;
};

} // namespace tavu::ovelti
