#pragma once

#include "common/moduleentry.h"
#include "platform/db/connection.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractItemModel>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// A fresh account database of the test's kind with its schema, the module library loaded from the
// build, and helpers to drive its windows by their object names.
class PrandelTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return m_db->conn(); }

    // Opens a window of the module as the given user; null when none opened.
    QWidget* open(int code, const QString& user = QStringLiteral("admin"));
    static void click(QWidget* w, const char* button);
    // The visible grid of a window (DBGridEhMain while browsing, the editing grid while editing).
    static QTableView* grid(QWidget* w, const char* name);
    static int columnOf(QAbstractItemModel* m, const QString& title);
    // Sets a cell of a grid row by its column title.
    static void setCell(QTableView* g, int row, const QString& title, const QVariant& value);
    static QString cell(QTableView* g, int row, const QString& title);
    // Chooses the tree node whose text contains the code ("" = the root).
    static void chooseNode(QWidget* w, const QString& code);

    // Plain rows of the test database.
    void addDepart(const QString& no, const QString& name);
    void addClass(const QString& depart, const QString& classNo, const QString& name, int graduated = 0);
    void addUser(const QString& user, const QString& windowKey, const QStringList& departs);
    QVariant scalar(const QString& sql, const QVariantMap& params = {});

    PrompterScope prompts;

private:
    std::unique_ptr<TestDatabase> m_db;
    HostScreen m_host;
};

} // namespace tavu::test
