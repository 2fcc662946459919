#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavu::fees {

// 应收款: the students' due orders by department, class or task; the items and amounts one student
// owes are changed here, the orders themselves come from the generation of a fee task.
class TfmFee_DueOrder : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_DueOrder";
    explicit TfmFee_DueOrder(QWidget* parent = nullptr);

    QLineEdit *edtDepartNO = nullptr, *edtClassNO = nullptr, *edtTaskNO = nullptr, *edtStudentNO = nullptr,
              *edtStudentName = nullptr;
    QComboBox *cbView = nullptr, *cbSort = nullptr;
    QTreeWidget* lvTask = nullptr;
    QCheckBox* cbDesc = nullptr;
    QTabWidget* PageControl1 = nullptr;
    db::DataSet* adoDetail = nullptr;
    db::DataSet* adoReportView = nullptr;
    DataGrid* gridDetail = nullptr;
    DataGrid* gridReport = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnCancelClick() override;
    void btnDeleteClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    void reloadList();
    void openReport();
    void fillTasks();
    void pickTask(QTreeWidgetItem* item);
    void openLines();
    void showOrder();
    void checkItem(int column, int row);

    QString m_nodeDepart, m_nodeClass, m_pickedTask;
    int m_nodeLevel = 0;
    QString m_reportSql;
    QString m_unknownItem;
    QHash<QString, QString> m_itemNames, m_studentNames;
};

} // namespace tavu::fees
