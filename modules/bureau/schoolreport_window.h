#pragma once

// "导出数据到教委" (function code 702): the school chooses departments, a class and a range of
// entrance dates, looks at what will be sent and writes the report file for the education bureau.

#include "modules/bureau/schoolreport.h"

#include "modules/bureau/reportpanes.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavu {
class DateInput;
}

namespace tavu {
class DataGrid;
struct HostScreen;
} // namespace tavu
namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::zentaro {

class Tfmbs_ExportDataToJW : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_ExportDataToJW";

    explicit Tfmbs_ExportDataToJW(QWidget* parent = nullptr);
    ~Tfmbs_ExportDataToJW() override;

    // Points the data sets at the program's connection and fills the lists; throws db::DbError.
    void initSet(db::Connection* conn);
    void seek();
    void exportReport();
    QString reportText() const;

    // The save dialog of "导出...", replaceable (tests answer it without a window); an empty
    // function restores the dialog.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // The student grid's column title of a field: the report's title list, else the name in capitals.
    static QString studentTitle(const QString& field);

private:
    void say(const QString& line);
    ReportCriteria criteria() const;

    db::Connection* m_conn = nullptr;
    FileChooser m_chooser;
    bool m_queried = false;
    QVector<ReportTable> m_tables;
    QCheckBox* m_byDepart = nullptr;
    QComboBox* m_depart = nullptr;
    QCheckBox* m_byClass = nullptr;
    QLineEdit* m_class = nullptr;
    QCheckBox* m_byInDate = nullptr;
    DateInput* m_from = nullptr;
    DateInput* m_to = nullptr;
    QCheckBox* m_showSql = nullptr;
    QPushButton* m_export = nullptr;
    ReportPanes m_panes; // the report memo, the gauge and the four pages of the report's tables
};

QWidget* openSchoolReport(HostScreen* host, db::Connection* conn, int code);

} // namespace tavu::zentaro
