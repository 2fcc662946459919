#pragma once

#include "modules/fees/feevoucher.h"
#include "modules/fees/reducefee_rules.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace tavu::fees {

// 费用减免: the reduction vouchers of one student and one fee task, their lines and approval.
// Vouchers made by the cashier desk show here with their receipt number and stay locked.
class TfmFee_ReduceFee : public TfmFee_VoucherBase {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_ReduceFee";
    explicit TfmFee_ReduceFee(QWidget* parent = nullptr);

    QLineEdit *edtOS_NO = nullptr, *edtUserSelfNO = nullptr, *edtTheYear = nullptr, *edtTheTerm = nullptr,
              *edtRemark = nullptr, *edtTaskName = nullptr, *edtStudentName = nullptr;
    QComboBox *cbDepartNO = nullptr, *cbClassNO = nullptr, *cbStudentNO = nullptr, *cbTaskNO = nullptr;
    QRadioButton *rbClassStandard = nullptr, *rbStudentStandard = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override {}
    void btnCheckClick() override;
    void showDocument() override;
    void taskPicked() override;

private:
    void lineItemChanged(int column, int row);

    QString m_savedNumber;
    QVector<ItemStandard> m_standards;
};

} // namespace tavu::fees
