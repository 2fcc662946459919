#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace tavu {

namespace db {
class Connection;
}

// The status-change tables of the data wipe's first page, in the order they are emptied.
struct WipeTable {
    const char* box;     // object name of the check box
    const char* caption; // its caption
    const char* table;
};
const std::vector<WipeTable>& wipeTables();

// The fixed statement list of the complete wipe, one line each, blank and marker lines included.
const QStringList& wipeStatements();

// The data wipe's special password: compared with the salted hash kept in "SysConFig/SystemSet.ini"
// [Security] DataClearPassword (written at the installation's first run). No setting: nothing matches.
bool wipePasswordMatches(const QString& typed);

// Runs every line of the complete wipe on its own; returns the lines marked "----[OK]" or "----[ERR]".
// A blank or marker line is not a statement and is marked "----[ERR]" without being sent.
QStringList runWipeStatements(db::Connection& conn);

// "数据清空": empties the status-change tables, renames the school, or runs the complete wipe. Modal,
// on the program's connection.
class TfmSy_DataClear : public QDialog {
    Q_OBJECT
public:
    explicit TfmSy_DataClear(db::Connection* conn, QWidget* parent = nullptr);

    // "确定删除" and "删除所有表".
    void deleteCommon();
    void deleteAll();

    QLineEdit* passwordBox() const { return m_password; }
    QCheckBox* box(const QString& objectName) const;
    QLineEdit* schoolNameBox() const { return m_schoolName; }
    QPlainTextEdit* statementList() const { return m_memo; }
    QLineEdit* yesBox() const { return m_yes; }
    QTabWidget* pages() const { return m_pages; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool passwordCheck();
    bool renameSchool();
    void loadSchoolName();

    db::Connection* m_conn;
    QLineEdit* m_password = nullptr;
    QTabWidget* m_pages = nullptr;
    QCheckBox* m_chkSchoolName = nullptr;
    QLineEdit* m_schoolName = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLineEdit* m_yes = nullptr;
    bool m_schoolNameEdited = false;
    QVariant m_setId; // the settings row, null when the table has none
};

} // namespace tavu
