#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;

namespace tavu {

namespace db {
class Connection;
}

// What one batch delete removes: by department code or by class code, and which kinds of data.
struct BatchDeleteRequest {
    bool byDepart = true;
    QString code; // trimmed before use
    bool depart = false, major = false, classes = false, students = false, residents = false;
};

// Runs the chosen deletes, each on its own, with the code bound as a parameter. The residents of a
// department are found through their students, then through their classes; they go before the
// classes and students, so that those deleted in the same run still lead to them. Returns the number of
// statements run and appends the report (each statement with its value) to *report.
int runBatchDelete(db::Connection& conn, const BatchDeleteRequest& request, QString* report);

// "数据批次删除": removes the departments, majors, classes, students and dormitory residents of one
// department or class code. Modal, on the program's connection; only for the user "admin".
class TfmBatchDelete : public QDialog {
    Q_OBJECT
public:
    explicit TfmBatchDelete(db::Connection* conn, QWidget* parent = nullptr);

    void run(); // "确定"

    QRadioButton* byDepart() const { return m_rbDepart; }
    QRadioButton* byClass() const { return m_rbClass; }
    QLineEdit* departBox() const { return m_departNo; }
    QLineEdit* classBox() const { return m_classNo; }
    QCheckBox* box(const QString& objectName) const;
    QPlainTextEdit* report() const { return m_report; }

private:
    void modeChanged();

    db::Connection* m_conn;
    QRadioButton* m_rbDepart = nullptr;
    QRadioButton* m_rbClass = nullptr;
    QLineEdit* m_departNo = nullptr;
    QLineEdit* m_classNo = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QTabWidget* m_pages = nullptr;
};

} // namespace tavu
