#pragma once

// Opens the windows of libPrandel.so through "Load_Prandel" on a fresh account database of each
// kind, with the message boxes answered by a scripted prompter.

#include "common/moduleentry.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace tavu::test {

class BaseOrgTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Calls the entry with a function code as the given user.
    QWidget* open(int code, const QString& user = QStringLiteral("admin"), db::Connection* conn = nullptr);
    db::Connection& conn() { return m_db->conn(); }
    TestDatabase& database() { return *m_db; }
    ScriptedPrompter& msgs() { return **m_prompter; }

    // A user with every right on the given window keys, limited to the given departments.
    void addUser(const QString& user, const QStringList& windowKeys, const QStringList& departs);

    // Database look-ups.
    int count(const QString& sql, const QVariantMap& params = {});
    QString text(const QString& sql, const QVariantMap& params = {});

    // Window parts.
    static QToolButton* button(QWidget* w, const char* name);
    static void press(QWidget* w, const char* name);
    static QTableView* grid(QWidget* w, const char* name = "DBGridEhMain");
    static int column(QTableView* g, const QString& title);
    // The text a cell shows, and typing into a cell of the current editing grid.
    static QString cell(QTableView* g, int row, const QString& title);
    static bool type(QTableView* g, int row, const QString& title, const QVariant& value);
    static int rowOf(QTableView* g, const QString& title, const QString& value);
    // Chooses the tree node whose text ends with "[code]" (the root for an empty code).
    static void chooseNode(QWidget* w, const QString& code);

    // The message texts shown since the last clear, joined.
    QString shown() { return m_prompter ? (*m_prompter)->texts().join(QStringLiteral(" | ")) : QString(); }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::optional<PrompterScope> m_prompter;
    HostScreen m_host;
    LoadPrandelFn m_load = nullptr;
};

} // namespace tavu::test
