#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/fees/reducefee_rules.h"

#include <QHash>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTreeWidgetItem;

namespace tavu::fees {

// 费用减免: the reduction vouchers of one student and one fee task, their lines and approval.
// Vouchers made by the cashier desk show here with their receipt number and stay locked.
class TfmFee_ReduceFee : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_ReduceFee";
    explicit TfmFee_ReduceFee(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QLineEdit *edtOS_NO = nullptr, *edtUserSelfNO = nullptr, *edtTheYear = nullptr, *edtTheTerm = nullptr,
              *edtRemark = nullptr, *edtTaskName = nullptr, *edtStudentName = nullptr;
    QComboBox *cbDepartNO = nullptr, *cbClassNO = nullptr, *cbStudentNO = nullptr, *cbTaskNO = nullptr;
    QRadioButton *rbClassStandard = nullptr, *rbStudentStandard = nullptr;
    db::DataSet* adoDetail = nullptr;
    DataGrid* gridDetail = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnCancelClick() override;
    void btnDeleteClick() override {}
    void btnCheckClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    void reloadList(const QString& keep = {});
    void openLines();
    void showVoucher();
    void writeField(const QString& field, const QVariant& value);
    void departChanged();
    void classChanged();
    void taskChanged();
    void lineItemChanged(int column, int row);

    QString m_nodeDepart, m_nodeClass, m_savedNumber;
    int m_nodeLevel = 0;
    bool m_showing = false;
    QHash<QString, QString> m_itemNames, m_studentNames;
    QVector<ItemStandard> m_standards;
};

} // namespace tavu::fees
