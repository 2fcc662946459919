#pragma once

#include "modules/fees/refundfee_rules.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tavu::fees {

// 选择学生: ticks students of the voucher's class and items of its task and adds one refund line per
// student and item, each with its history. Stays open after each 确定 until 关闭.
class TfmFee_AddDataToRefundFee : public QDialog {
    Q_OBJECT
public:
    TfmFee_AddDataToRefundFee(db::Connection* conn, const QString& taskNo, const QString& classNo,
                              std::function<void(const QVector<RefundPickLine>&)> add,
                              QWidget* parent = nullptr);

    QLineEdit* edtTaskNO = nullptr;
    QTableWidget *lvItems = nullptr, *lvStudents = nullptr;
    QCheckBox *cbReduceChecked = nullptr, *cbFactChecked = nullptr, *cbRefundChecked = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton *btnOK = nullptr, *btnClose = nullptr;

private:
    void confirm();

    db::Connection* m_conn;
    QString m_taskNo;
    std::function<void(const QVector<RefundPickLine>&)> m_add;
};

} // namespace tavu::fees
