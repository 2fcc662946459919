#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;

namespace tavu::fees {

// 收费任务: the fee tasks of the departments and classes in the tree, their lines, approval and the
// generation of the students' due orders.
class TfmFee_TaskInfo : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_TaskInfo";
    explicit TfmFee_TaskInfo(QWidget* parent = nullptr);

    QLineEdit *edtDepartNO = nullptr, *edtDepartName = nullptr, *edtClassNO = nullptr,
              *edtClassName = nullptr;
    QPushButton* btnCreateDue = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit *edtTheYear = nullptr, *edtTaskName = nullptr, *edtUserSelfNO = nullptr, *edtRemark = nullptr;
    QComboBox *cbTheTerm = nullptr, *cbRange = nullptr, *cbClassNO = nullptr;
    db::DataSet* adoDetail = nullptr;
    db::DataSet* adoItem = nullptr;
    DataGrid* gridDetail = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnCancelClick() override;
    void btnDeleteClick() override;
    void btnCheckClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    void reloadList(const QString& keepTask = {});
    void openLines();
    void showTask();
    void writeField(const QString& field, const QVariant& value);
    void fillClasses();
    void proposeName();
    void createDues();

    QString m_nodeDepart, m_nodeClass;
    int m_nodeLevel = 0;
    QString m_savedNumber;
    bool m_showing = false;
};

} // namespace tavu::fees
