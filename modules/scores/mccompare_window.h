#pragma once

#include "modules/scores/mbfm_depcls.h"

class QPlainTextEdit;

namespace tavu {
class DataGrid;
}

namespace tavu::ovelti {

// 名次比较: for the students of one class, the total and rank in two exams side by side and how many
// places each moved (rank in the second exam minus rank in the first). The totals and ranks are the
// work columns TempSumScore and TempMingCi, recomputed on request by the exam scores library.
class TfmCJ_MCCompare : public TMBFM_DepCLS {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmCJ_MCCompare";
    explicit TfmCJ_MCCompare(QWidget* parent = nullptr);

    void setConnection(db::Connection* conn) override;

    QString classNo() const { return comboCode(edtClassNO); }

    // Tab1 additions.
    QComboBox* edtClassNO = nullptr;
    QLineEdit* edtClassName = nullptr;
    QSpinBox* edtTheYear2 = nullptr;
    QComboBox *edtTheJiDu2 = nullptr, *edtExamTypeNO2 = nullptr;
    QLineEdit* edtExamName2 = nullptr;
    // Tab2.
    QLineEdit *edtKSNO1 = nullptr, *edtKSNO2 = nullptr;
    QPushButton *btnSeekKSNO = nullptr, *SpeedButton5 = nullptr, *SpeedButton6 = nullptr,
                *btnExport = nullptr;
    QPlainTextEdit* listMSG = nullptr;
    DataGrid* DBGridEhMain = nullptr;
    db::DataSet* adoMain = nullptr;

protected:
    void btnInitSetClick() override;
    void btnYesClick() override;
    void classesLoaded() override;

private:
    void btnSeekKSNOClick();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void btnExportClick();
    void edtClassNOCloseUp();
    void edtExamTypeNO2Change();
    // Both sheet numbers filled; otherwise the user is told.
    bool haveSheets();
};

} // namespace tavu::ovelti
