#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/fees/refundfee_rules.h"

#include <QHash>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;

namespace tavu::fees {

// 费用退回: refund vouchers of one fee task for students of one class, their lines with each line's
// history, and approval.
class TfmFee_MoreRefundFee : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_MoreRefundFee";
    explicit TfmFee_MoreRefundFee(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QLineEdit *edtOS_NO = nullptr, *edtUserSelfNO = nullptr, *edtRemark = nullptr, *edtTaskName = nullptr;
    QComboBox *cbDepartNO = nullptr, *cbClassNO = nullptr, *cbTaskNO = nullptr;
    QPushButton* btnLoad = nullptr;
    db::DataSet* adoDetail = nullptr;
    DataGrid* gridDetail = nullptr;

    // The picker's lines appended to the voucher being edited.
    void addLines(const QVector<RefundPickLine>& lines);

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
    void openPicker();

    QString m_nodeDepart, m_nodeClass, m_savedNumber;
    int m_nodeLevel = 0;
    bool m_showing = false;
    RefundSaveCounts m_counts;
    QHash<QString, QString> m_itemNames, m_studentNames;
};

} // namespace tavu::fees
