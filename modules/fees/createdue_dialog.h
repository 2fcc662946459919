#pragma once

#include "modules/fees/feetasks.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

// 生成学生应收款: find students, tick them and write their due orders for the task.
class Tfmfee_CreateDueFee : public QDialog {
    Q_OBJECT
public:
    Tfmfee_CreateDueFee(db::Connection* conn, QWidget* parent = nullptr);

    // The task handed over by the task window; a task of one class lists that class at once.
    void setTask(const DueTask& task, int range, const QString& classNo, const QString& departNo);

    // The rows listed (student number, ticked).
    int rowCount() const;
    bool isTicked(int row) const;
    void setTicked(int row, bool on);

    QCheckBox *chkDepart = nullptr, *chkClass = nullptr, *chkStudent = nullptr, *chkSex = nullptr,
              *chkHuKou = nullptr, *chkLodge = nullptr, *chkMajor = nullptr;
    QComboBox *cbDepart = nullptr, *cbClass = nullptr, *cbSex = nullptr, *cbHuKou = nullptr,
              *cbLodge = nullptr;
    QLineEdit* edtStudentNO = nullptr;
    QTableWidget* lvStudents = nullptr;
    QLabel* lbFound = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton *btnFind = nullptr, *btnAll = nullptr, *btnInvert = nullptr, *btnPicked = nullptr,
                *btnCreate = nullptr, *btnClose = nullptr;

private:
    void fill(const QVector<FoundStudent>& students);
    void find();
    void create();
    void loadClasses();

    db::Connection* m_conn;
    DueTask m_task;
};

} // namespace tavu::fees
