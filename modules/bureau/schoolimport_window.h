#pragma once

// "导入下属学校之数据" (function code 703): the education bureau opens a school's report file, looks
// at what it holds and imports it under one of its subordinate schools.

#include "modules/bureau/schoolimport.h"

#include "modules/bureau/reportpanes.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavu {
class DataGrid;
struct HostScreen;
} // namespace tavu
namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::zentaro {

class Tfmbs_GetSchoolData : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_GetSchoolData";

    explicit Tfmbs_GetSchoolData(QWidget* parent = nullptr);
    ~Tfmbs_GetSchoolData() override;

    // Points the window at the program's connection and fills the school list; throws db::DbError.
    void initSet(db::Connection* conn);
    // "浏览...": asks for a file and opens it; false when none was opened.
    bool browse();
    // Opens a report file and shows its tables and remark; false (after the message) when it cannot.
    bool openFile(const QString& fileName);
    // "确定": imports the open file under the chosen school.
    void importFile();
    QString reportText() const;

    // The open dialog of "浏览...", replaceable (tests answer it without a window); an empty function
    // restores the dialog.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

private:
    void say(const QString& line);
    void showSchoolName();
    void closeFile();

    db::Connection* m_conn = nullptr;
    std::unique_ptr<ReportFile> m_file;
    FileChooser m_chooser;
    QLineEdit* m_fromFile = nullptr;
    QComboBox* m_school = nullptr;
    QLineEdit* m_schoolName = nullptr;
    QPushButton* m_import = nullptr;
    ReportPanes m_panes; // the report memo, the gauge and the four pages of the report's tables
    db::DataSet* m_schools = nullptr;
};

QWidget* openGetSchoolData(HostScreen* host, db::Connection* conn, int code);

} // namespace tavu::zentaro
