#pragma once

#include "modules/fees/feevoucher.h"
#include "modules/fees/refundfee_rules.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavu::fees {

// 费用退回: refund vouchers of one fee task for students of one class, their lines with each line's
// history, and approval. An approved voucher is read-only.
class TfmFee_MoreRefundFee : public TfmFee_VoucherBase {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_MoreRefundFee";
    explicit TfmFee_MoreRefundFee(QWidget* parent = nullptr);

    QLineEdit *edtOS_NO = nullptr, *edtUserSelfNO = nullptr, *edtRemark = nullptr, *edtTaskName = nullptr;
    QComboBox *cbDepartNO = nullptr, *cbClassNO = nullptr, *cbTaskNO = nullptr;
    QPushButton* btnLoad = nullptr;

    // The picker's lines appended to the voucher being edited.
    void addLines(const QVector<RefundPickLine>& lines);

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override {}
    void btnCheckClick() override;
    void showDocument() override;

private:
    void openPicker();

    QString m_savedNumber;
    RefundSaveCounts m_counts;
};

} // namespace tavu::fees
