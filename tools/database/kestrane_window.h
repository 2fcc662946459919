/*
 * Declares the database manager's main window, which keeps its pages in a stacked widget, one
 * value of Page per page, with a private build function for each. It owns the account-set
 * connection and data set through unique pointers, while the model and all widgets are raw
 * pointers. The public accessors and the button lookup by object name hand out the widgets and the
 * account data set, so code outside the class can read or drive each page directly.
 */
#pragma once

#include "tools/database/kestrane_core.h"

#include <QMainWindow>
#include <memory>

// Forward declarations suffice because the class stores only pointers to these widgets, which
// keeps the Qt widget headers out of every file that includes this one.
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTabWidget;

namespace tavu::db {
// These types are only declared here, so members of type unique_ptr to DataSet need a complete
// type wherever the window is destroyed.
class DataSet;
class DataSetModel;
} // namespace tavu::db

namespace tavu::kestrane {

// The database manager's window: a column of buttons switching its pages.
class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    enum Page { StartPage, AccountPage, CreatePage, BackupPage, RestorePage, SqlPage };
    explicit TfmMain(QWidget* parent = nullptr);
    // The destructor is declared out of line because a unique_ptr to an incomplete DataSet can
    // only be destroyed where DataSet is fully defined.
    ~TfmMain() override;

    void showPage(Page page);
    int currentPage() const;

    // The start page's values.
    ServerLogin login() const;

    // Account sets page.
    void openAccountSets();
    void addAccountSet();
    void editAccountSet();
    void deleteAccountSet();
    void saveAccountSet();
    void cancelAccountSet();
    // Creation page.
    void createDatabase();
    // Database list of the backup, restore and SQL pages.
    void fillDatabaseList(QComboBox* list);
    void fillRestoreList();
    // Backup, restore, SQL page.
    void backupNow();
    void restoreNow();
    void runSqlNow();

    QLineEdit* serverBox() const { return m_server; }
    QLineEdit* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }
    QLineEdit* accountDbBox() const { return m_accDb; }
    db::DataSet* accountSets() const { return m_accSets.get(); }
    QPushButton* button(const QString& objectName) const;
    QLineEdit* newDatabaseBox() const { return m_newDb; }
    QPlainTextEdit* createReport() const { return m_createReport; }
    QComboBox* backupDatabaseList() const { return m_backupDb; }
    QLineEdit* backupFileBox() const { return m_backupFile; }
    QLineEdit* restoreSourceBox() const { return m_restoreSource; }
    QListWidget* restoreList() const { return m_restoreList; }
    QLineEdit* restoreTargetBox() const { return m_restoreTarget; }
    QPlainTextEdit* restoreReport() const { return m_restoreReport; }
    QComboBox* sqlDatabaseList() const { return m_sqlDb; }
    QPlainTextEdit* sqlText() const { return m_sqlText; }
    QTableWidget* sqlGrid() const { return m_sqlGrid; }
    QPlainTextEdit* sqlStatus() const { return m_sqlStatus; }
    QTabWidget* sqlResultPages() const { return m_sqlPages; }

private:
    QWidget* buildStartPage();
    QWidget* buildAccountPage();
    QWidget* buildCreatePage();
    QWidget* buildBackupPage();
    QWidget* buildRestorePage();
    QWidget* buildSqlPage();
    void setAccountButtons();
    // Hands the start page's password to the password file before a connection is made.
    bool preparePassword();

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_accDb = nullptr;
    QTableView* m_accGrid = nullptr;
    // Members are destroyed in reverse order of declaration, so m_accSets is released before
    // m_accConn. Keep the connection declared first if the data set depends on it.
    std::unique_ptr<db::Connection> m_accConn;
    std::unique_ptr<db::DataSet> m_accSets;
    db::DataSetModel* m_accModel = nullptr;
    QLineEdit* m_newDb = nullptr;
    QPlainTextEdit* m_createReport = nullptr;
    QComboBox* m_backupDb = nullptr;
    QLineEdit* m_backupFile = nullptr;
    QLabel* m_backupBusy = nullptr;
    QLineEdit* m_restoreSource = nullptr;
    QListWidget* m_restoreList = nullptr;
    QLineEdit* m_restoreTarget = nullptr;
    QPlainTextEdit* m_restoreReport = nullptr;
    QComboBox* m_sqlDb = nullptr;
    QPlainTextEdit* m_sqlText = nullptr;
    QTabWidget* m_sqlPages = nullptr;
    QTableWidget* m_sqlGrid = nullptr;
    QPlainTextEdit* m_sqlStatus = nullptr;
    PasswordFile m_passwordFile;
};

// The reference texts of the SQL page's "常用命令".
QString referenceTexts();

} // namespace tavu::kestrane
