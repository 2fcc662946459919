#pragma once

#include "modules/fees/feevoucher.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavu::fees {

// 收费任务: the fee tasks of the departments and classes in the tree, their lines, approval and the
// generation of the students' due orders. The lines are entered in the line grid.
class TfmFee_TaskInfo : public TfmFee_VoucherBase {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_TaskInfo";
    explicit TfmFee_TaskInfo(QWidget* parent = nullptr);

    QLineEdit *edtDepartNO = nullptr, *edtDepartName = nullptr, *edtClassNO = nullptr,
              *edtClassName = nullptr;
    QPushButton* btnCreateDue = nullptr;
    QLineEdit *edtTheYear = nullptr, *edtTaskName = nullptr, *edtUserSelfNO = nullptr, *edtRemark = nullptr;
    QComboBox *cbTheTerm = nullptr, *cbRange = nullptr, *cbClassNO = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnCheckClick() override;
    void nodeChanged() override;
    void reloadList(const QString& keepTask = {}) override;
    void openLines() override;
    void showDocument() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillClasses();
    // The name proposed for the task's class, year and term; empty while one of them is missing.
    QString currentProposal() const;
    void proposeName();
    void createDues();

    QString m_savedNumber;
    QString m_proposedName; // the name last proposed, followed while the clerk has not typed another
};

} // namespace tavu::fees
