#pragma once

#include "modules/fees/feevoucher.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavu::fees {

// 应收款: the students' due orders by department, class or task; the items and amounts one student
// owes are changed here, the orders themselves come from the generation of a fee task.
class TfmFee_DueOrder : public TfmFee_VoucherBase {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmFee_DueOrder";
    explicit TfmFee_DueOrder(QWidget* parent = nullptr);

    QLineEdit *edtDepartNO = nullptr, *edtClassNO = nullptr, *edtTaskNO = nullptr, *edtStudentNO = nullptr,
              *edtStudentName = nullptr;
    QComboBox *cbView = nullptr, *cbSort = nullptr;
    QTreeWidget* lvTask = nullptr;
    QCheckBox* cbDesc = nullptr;
    db::DataSet* adoReportView = nullptr;
    DataGrid* gridReport = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void nodeChanged() override;
    void reloadList(const QString& keep = {}) override;
    void openLines() override;
    void showDocument() override;
    bool isEditingDocument() const override;

private:
    void openReport();
    void fillTasks();
    void pickTask(QTreeWidgetItem* item);
    void checkItem(int column, int row);

    QString m_pickedTask;
    QString m_reportSql;
    QString m_unknownItem;
};

} // namespace tavu::fees
