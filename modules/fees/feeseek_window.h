#pragma once

// The fee query family: the base window with its filter panel, and its members (paid, reduced and
// refunded lines, arrears).

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/fees/feeseek_query.h"

class QCheckBox;
class QGridLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace tavu {
class DateInput;
}

namespace tavu::fees {

// 费用明细查询模板: read-only result grid over adoMain, a filter panel (each filter switched on by its
// box), footer sums and export. Members give their statement and columns.
class TMBFM_FeeSeek : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    TMBFM_FeeSeek(const QString& name, const QString& caption, QWidget* parent = nullptr);

    // The filters as the panel sets them.
    SeekFilter filter() const;

    QFrame* pnFilter = nullptr;
    QCheckBox *cbDepart = nullptr, *cbClass = nullptr, *cbStudent = nullptr, *cbTask = nullptr,
              *cbTerm = nullptr, *cbCreateMan = nullptr, *cbCreateDate = nullptr, *cbHideCancel = nullptr;
    QComboBox *lcDepart = nullptr, *lcClass = nullptr, *lcStudent = nullptr, *lcTask = nullptr,
              *cmbTerm = nullptr;
    QSpinBox* seYear = nullptr;
    QLineEdit* edtCreateMan = nullptr;
    DateInput *dtFrom = nullptr, *dtTo = nullptr;
    QLabel *lbFrom = nullptr, *lbTo = nullptr; // "从：" and "到：" before the dates
    QPushButton* btnQuery = nullptr;
    QPushButton* btnTaskPick = nullptr; // the task look-up dialog

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    // 查找: runs the member's search; a refused statement is shown and the grid keeps its rows.
    virtual void search() = 0;
    // Opens adoMain on a statement; on a refusal shows the error and reads the previous rows again.
    void openResult(const QString& sql, const QVariantMap& params);
    QGridLayout* filterGrid() const { return m_grid; }

private:
    void loadDeparts();
    void loadClasses();
    void loadStudents();
    void loadTasks();
    void pickTask();
    QGridLayout* m_grid = nullptr;
    QVariantMap m_lastParams; // of the rows the grid shows
};

// The line query windows (paid, reduced, refunded).
class TfmFee_SeekLines : public TMBFM_FeeSeek {
    Q_OBJECT
public:
    TfmFee_SeekLines(SeekKind kind, const QString& name, const QString& caption, QWidget* parent = nullptr);

protected:
    void search() override;

private:
    SeekKind m_kind;
};

// 已交费用查询
class TfmFee_SeekIncomeDetail : public TfmFee_SeekLines {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_SeekIncomeDetail";
    explicit TfmFee_SeekIncomeDetail(QWidget* parent = nullptr);
};

// 减免明细表
class TfmFee_SeekReduceDetail : public TfmFee_SeekLines {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_SeekReduceDetail";
    explicit TfmFee_SeekReduceDetail(QWidget* parent = nullptr);
};

// 退款明细
class TfmFee_SeekRefundDetail : public TfmFee_SeekLines {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_SeekRefundDetail";
    explicit TfmFee_SeekRefundDetail(QWidget* parent = nullptr);
};

// 欠款明细: one row per due line with what was reduced, paid and refunded and what is still owed,
// worked out in the connection's own work table.
class TfmFee_SeekArrearDetail : public TMBFM_FeeSeek {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_SeekArrearDetail";
    explicit TfmFee_SeekArrearDetail(QWidget* parent = nullptr);

    ArrearOptions options() const;

    QCheckBox *cbPaidChecked = nullptr, *cbReduceChecked = nullptr, *cbRefundChecked = nullptr,
              *cbSkipNoDue = nullptr, *cbOnlyArrears = nullptr;
    QFrame* pnMessage = nullptr;
    QLabel* lbMessage = nullptr;
    QProgressBar* pbProgress = nullptr;

protected:
    void btnInitSetClick() override;
    void search() override;
};

} // namespace tavu::fees
