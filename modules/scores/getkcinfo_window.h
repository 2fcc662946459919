#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

class TfmCJ_ZHScore;

// What the import of a score column from a spreadsheet needs: the sheet, the score column and its
// course name, the connection and the per-user settings file (already made when missing).
struct ImportRequest {
    QString ksno;
    QString scoreField;
    QString courseName;
    db::Connection* conn = nullptr;
    QString settingsFile;
    QString functionName; // "ExternalCJ" from the overall sheet
};
// Opens the import window of the exam-scores library; false when it could not be opened (the user
// was told why). Replaceable, so the library's launcher can be plugged in and tests can record calls.
using ImportLauncher = std::function<bool(const ImportRequest&)>;
ImportLauncher setImportLauncher(ImportLauncher launcher);
ImportLauncher importLauncher();

// 获取当前考试科目信息: a small window beside the overall sheet in which the user picks the score
// column to import into by clicking it in the sheet's grid, then confirms.
class TfmCJ_GetKCInfo : public QWidget {
    Q_OBJECT
public:
    // parent: the program's main window (the picker outlives the sheet window), or none.
    TfmCJ_GetKCInfo(TfmCJ_ZHScore* sheet, db::Connection* conn, const QString& ksno,
                    QWidget* parent = nullptr);
    ~TfmCJ_GetKCInfo() override;

    // A click on the sheet's grid: the column's field name and title.
    void takeColumn(const QString& field, const QString& title);

    QLineEdit *edtKSNO = nullptr, *edtFieldCode = nullptr, *edtFieldName = nullptr;
    QPushButton *btnOK = nullptr, *btnClose = nullptr;

private:
    void btnOKClick();
    QPointer<TfmCJ_ZHScore> m_sheet;
    db::Connection* m_conn = nullptr;
};

} // namespace tavu::ovelti
