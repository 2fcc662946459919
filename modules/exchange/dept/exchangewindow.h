#pragma once

// The department exchange window: export ("上报", function code 55) writes the chosen department's
// rows of the ticked tables into an exchange file; import ("接收", code 56) reads them from one.
// The window works on its own connection, opened like the program's.

#include "modules/exchange/dept/deptexchange.h"
#include "modules/exchange/lumbrix_windows.h"
#include "platform/records.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace tavu {
class DataGrid;
}
namespace tavu::db {
class DataSet;
}

namespace tavu {
struct HostScreen;
}
namespace tavu::db {
class Connection;
}

namespace tavu::lumbrix {

class TMBDataInOut : public QWidget {
    Q_OBJECT
public:
    enum Mode { ExportMode = 11, ImportMode = 22 };
    static constexpr const char* kExportKey = "fm_ExportData";
    static constexpr const char* kImportKey = "fm_ImportData";

    TMBDataInOut(Mode mode, QWidget* parent = nullptr);
    ~TMBDataInOut() override;

    // Opens the window's own connection like the program's and fills the lists; throws db::DbError.
    void initSet(const db::Connection& host);
    // Import: reads the table list of an exchange file; false (after saying why) when it cannot.
    bool loadFile(const QString& fileName);
    void runExport();
    void runImport();
    QString reportText() const;
    // The hidden log of the changes made to the exchanged tables' columns.
    QString logText() const;
    // The rows of the error grid (a failed check before an export).
    int errorRowCount() const;

private:
    void applyRights();
    // False (said in a box) when the user's rights do not allow the run of this window's mode.
    bool mayRun();
    void fillTables(const QVector<ExchangeEntry>& entries);
    QVector<ExchangeEntry> tickedEntries() const;
    void putCounts(const QVector<ExchangeEntry>& done);
    QString departNo() const;
    ExchangeFeedback feedback();
    void setRunning(bool running);
    void say(const QString& line);
    void showErrorRows(const QString& sql);

    Mode m_mode;
    TmyUserFlag m_flag;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Connection> m_file;
    bool m_cancel = false;
    QComboBox* m_depart = nullptr;
    QSpinBox* m_timeout = nullptr;
    QTreeWidget* m_tables = nullptr;
    QLineEdit* m_exportFile = nullptr;
    QLineEdit* m_fromFile = nullptr;
    QCheckBox* m_onlyNew = nullptr;
    QCheckBox* m_rowByRow = nullptr;
    QCheckBox* m_showReason = nullptr;
    QCheckBox* m_rowByRowOut = nullptr;
    db::DataSet* m_errorData = nullptr;
    DataGrid* m_errorGrid = nullptr;
    QProgressBar* m_total = nullptr;
    QProgressBar* m_part = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_go = nullptr;
    QPushButton* m_exportErrors = nullptr;
    QTabWidget* m_pages = nullptr;
};

} // namespace tavu::lumbrix
