#pragma once

// The spreadsheet import wizard: one window for the four kinds, fixed when it is opened. The
// parameter pages choose the workbook, its header and first data rows and the field of each column;
// the sheet is then staged, shown in a grid, checked and written (importer.h does the work).

#include "modules/exchange/import/importer.h"
#include "modules/exchange/import/importkinds.h"
#include "platform/spreadsheet/firstsheet.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QLabel;

namespace tavu::db {
class Connection;
class DataSet;
class DataSetModel;
} // namespace tavu::db

namespace tavu::lumbrix {

class TMBParaSet : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "MBParaSet";

    explicit TMBParaSet(QWidget* parent = nullptr);
    ~TMBParaSet() override;

    void setConnection(db::Connection* conn) { m_conn = conn; }
    // The kind's set-up: rights (students only), caption, sample panel, proposed workbook, fields.
    // False when the user has no right (the set-up has said so; the window must not open).
    bool setUpKind(ImportKind kind);
    ImportKind kind() const { return m_kind; }

private:
    void buildParameterPage();
    void buildDataPage();
    void showWizardPage(int page);
    void nextPage();
    void priorPage();
    void browse();
    // Reads the workbook's header; false (said in a box) when the workbook cannot be read.
    bool readHeader();
    void readIntoStaging();
    void addStatus(const QString& line);
    void updateMoveButtons();
    void moveChosen(bool all);
    void moveBack(bool all);
    void swapChosen(int step);

    // Data page.
    void openStaging();
    bool sendStaging(bool quiet);
    void checkInside();
    void checkExisting();
    void checkValid();
    void writeToDatabase();
    void autoFill(int which);
    Progress progress(const QString& label);

    db::Connection* m_conn = nullptr;
    ImportKind m_kind = ImportKind::Students;
    std::optional<sheet::Sheet> m_sheet;
    SheetLayout m_layout;
    QString m_toldSheetsOf; // the workbook whose sheets left unread were told

    QStackedWidget* m_pages = nullptr;  // parameter page / data page
    QStackedWidget* m_wizard = nullptr; // 选择文件 / 指定Excel参数 / 设置对应列
    QLabel* m_sample = nullptr;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_deleteOld = nullptr;
    QSpinBox* m_headerRow = nullptr;
    QSpinBox* m_firstRow = nullptr;
    QListWidget* m_available = nullptr;
    QListWidget* m_chosen = nullptr;
    QPlainTextEdit* m_headerMemo = nullptr;
    QPushButton* m_btnPrior = nullptr;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_moveOne = nullptr;
    QPushButton* m_moveAll = nullptr;
    QPushButton* m_backOne = nullptr;
    QPushButton* m_backAll = nullptr;
    QProgressBar* m_gauge = nullptr;
    QPlainTextEdit* m_status = nullptr;

    QLabel* m_dataTitle = nullptr;
    QTableView* m_grid = nullptr;
    db::DataSet* m_staging = nullptr;
    db::DataSetModel* m_model = nullptr;
    QMenu* m_checkMenu = nullptr;
    QWidget* m_fillPanel = nullptr;
    QPlainTextEdit* m_checkMemo = nullptr;
};

} // namespace tavu::lumbrix
