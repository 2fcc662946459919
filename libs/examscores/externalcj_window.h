#pragma once

// The spreadsheet score import window: pre-reads a file into the staging rows of a sheet, shows
// them, and writes them into one score column of the sheet.

#include "libs/examscores/importcore.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

namespace tavu::db {
class Connection;
}

namespace tavu::examscores {

// The file types the browse dialog offers.
inline const QString kBrowseFilter = QStringLiteral("Excel File (*.xls *.xlsx)");

class TfmKs_ExternalCJ : public QWidget {
    Q_OBJECT
public:
    TfmKs_ExternalCJ(db::Connection* conn, const QString& userCode, const QString& scoreField,
                     const QString& courseName, const QString& ksno, const QString& settingsFile,
                     QWidget* parent = nullptr);

    // Shows the column layout of the settings file and the staged rows of the sheet.
    void loadSettings();

    // The buttons' work, callable from tests.
    void preRead();
    void applyImport();
    void saveSettings();
    void browse();

private:
    ImportLayout layout() const;
    void showLayout(const ImportLayout& l);
    void updateOptionalColumns();
    void refreshGrid();
    void log(const QString& line);

    db::Connection* m_conn;
    QString m_user;
    QString m_settingsFile;
    ImportTarget m_target;                // the sheet and course the calling window chose
    QVector<UnreadableCell> m_unreadable; // of the last pre-read

    QLineEdit* m_scoreField;
    QLineEdit* m_scoreName;
    QLineEdit* m_ksno;
    QLineEdit* m_iniFile;
    QLineEdit* m_fileName;
    QSpinBox* m_fieldName;
    QSpinBox* m_fieldValue;
    QSpinBox* m_stdNoCol;
    QSpinBox* m_nameCol;
    QSpinBox* m_scoreCol;
    QCheckBox* m_importFailed;
    QSpinBox* m_failedCol;
    QCheckBox* m_importZongHe;
    QSpinBox* m_zongHeCol;
    QPushButton* m_ok;
    QLabel* m_recCount;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    QWidget* m_statusPanel;
    QPlainTextEdit* m_status;
    QProgressBar* m_progress;
};

} // namespace tavu::examscores
