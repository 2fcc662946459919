#pragma once

// Opens the windows of libHulvane.so through "Load_Hulvane" on a fresh account database of each
// kind, with the message boxes answered by a scripted prompter, on a small school: two departments,
// three classes (one graduated), students of both sexes, two buildings with rooms of both sexes.

#include "common/moduleentry.h"
#include "tests/support/nextdialog.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QDialog>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tavu::test {

class HulvaneTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Calls the entry with a function code as the given user.
    QWidget* open(int code, const QString& user = QStringLiteral("admin"));
    db::Connection& conn() { return m_db->conn(); }
    ScriptedPrompter& msgs() { return **m_prompter; }
    HostScreen& host() { return m_host; }

    // A user with the given rights (new, edit, delete; seek, print, export always) on window keys,
    // limited to the given departments.
    void addUser(const QString& user, const QStringList& windowKeys, const QStringList& departs,
                 int canNew = 1, int canEdit = 1, int canDelete = 1);

    // Database look-ups.
    int count(const QString& sql, const QVariantMap& params = {});
    QString text(const QString& sql, const QVariantMap& params = {});
    // Every row of a statement, its columns joined by "|" (NULL as "~").
    QStringList rows(const QString& sql, const QVariantMap& params = {});

    // The three records of residence, as sorted texts, to compare before and after a write.
    QStringList roomManRows();     // rm_RoomMan: building|room|student|name|bed|class
    QStringList studentRoomRows(); // bs_Student: student|RoomNO|BedNO|RoomTelNO
    QStringList bedColumnRows();   // bs_Room: room|NO1..NO20

    // Window parts.
    static QToolButton* button(QWidget* w, const char* name);
    static void press(QWidget* w, const char* name);
    static QTableView* grid(QWidget* w, const char* name = "DBGridEhMain");
    static int column(QTableView* g, const QString& title);
    static QString cell(QTableView* g, int row, const QString& title);
    static bool type(QTableView* g, int row, const QString& title, const QVariant& value);
    static int rowOf(QTableView* g, const QString& title, const QString& value);
    // Chooses the tree node that keeps this code at this depth (the root for depth 0).
    static void chooseNode(QWidget* w, int depth, const QString& code);

    // Closes every window the test opened.
    void TearDownWindows();

    QString shown() { return m_prompter ? (*m_prompter)->texts().join(QStringLiteral(" | ")) : QString(); }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::optional<PrompterScope> m_prompter;
    HostScreen m_host;
    LoadModuleFn m_load = nullptr;
};

} // namespace tavu::test
