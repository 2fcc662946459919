#pragma once

#include "tools/backup/rasmelt_core.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;

namespace tavu::rasmelt {

// "数据库备份-还原": the backup page and the restore page, one of them shown.
class TfmMain : public QDialog {
    Q_OBJECT
public:
    enum Page { BackupPage = 0, RestorePage = 1 };
    explicit TfmMain(Page page, QWidget* parent = nullptr);

    // Choosing a database kind on the shown page.
    void chooseKind(int kind);
    // "另存为..." with the dialog's answer already given (the chosen name and whether the first filter
    // was used).
    void saveAsChosen(const QString& chosen, bool backupFilter);
    void sourceChosen(const QString& file);
    void restoreFolderChosen(const QString& folder);
    // "备份开始" and "还原开始".
    void startBackup();
    void startRestore();
    // "另存为...": without a kind chosen, the message; otherwise the save dialog.
    void saveAs();

    QLineEdit* backupDatabaseBox() const { return m_backupDb; }
    QLineEdit* saveAsBox() const { return m_saveAs; }
    QCheckBox* labelOption() const { return m_withLabel; }
    QLineEdit* restoreDatabaseBox() const { return m_restoreDb; }
    QLineEdit* sourceBox() const { return m_source; }
    QLineEdit* restoreFolderBox() const { return m_folder; }
    QLineEdit* confirmBox() const { return m_confirm; }
    QProgressBar* progressBar() const { return m_progress; }
    // What the bar shows: the copy or its check.
    QLabel* progressLabel() const { return m_progressText; }
    // True when "DBConFig.Ini" was missing and the program is ending.
    bool ending() const { return m_ending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildBackupPage();
    QWidget* buildRestorePage();
    void chooseSource();
    void chooseRestoreFolder();
    void setProgress(Stage stage, qint64 done, qint64 total);
    void report(bool ok, const QString& error);
    int chosenKind() const;

    Page m_page;
    QStackedWidget* m_pages = nullptr;
    QButtonGroup* m_backupKinds = nullptr;
    QButtonGroup* m_restoreKinds = nullptr;
    QLineEdit* m_backupDb = nullptr;
    QLineEdit* m_saveAs = nullptr;
    QCheckBox* m_withLabel = nullptr;
    QLineEdit* m_restoreDb = nullptr;
    QLineEdit* m_source = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_confirm = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    bool m_server = false;
    bool m_ending = false;
};

// "启动向导 2.0": backup, restore, close.
class TfmBoot : public QDialog {
    Q_OBJECT
public:
    explicit TfmBoot(QWidget* parent = nullptr);
};

} // namespace tavu::rasmelt
