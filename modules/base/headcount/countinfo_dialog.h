#pragma once

#include "modules/base/headcount/headcount_rules.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

// 数据统计: recounts the students of each class and stores the five totals in bs_Class.
class Tfmbs_CountInfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfmbs_CountInfo(db::Connection* conn, QWidget* parent = nullptr);

    QCheckBox* ckNotSuppend = nullptr;
    QCheckBox* ckNotTurnSchOut = nullptr;
    QCheckBox* ckNotBorrOut = nullptr;
    QCheckBox* ckNotBorrIn = nullptr;
    QCheckBox* ckNotDropOut = nullptr;
    QCheckBox* ckNotBiYeClass = nullptr;
    QCheckBox* ckClassNO = nullptr;
    QLineEdit* edtClassNO = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* Button1 = nullptr; // 统计/更新
    QPushButton* Button2 = nullptr; // 关闭

    HeadCountOptions options() const;
    // Runs the recount as the button does; true on success.
    bool recount();

private:
    db::Connection* m_conn;
};

// Opens the head-count dialog modally on a connection, with a class code in its class field (the
// classes window's current class), and frees it when it closes.
void openCountInfo(QWidget* parent, db::Connection* conn, const QString& classNo);

} // namespace tavu::prandel
