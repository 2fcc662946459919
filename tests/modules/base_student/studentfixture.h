#pragma once

#include "common/moduleentry.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QTableView>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// A fresh account database of the test's kind with two departments, four classes and a few
// students; the students window is opened through the module entry "Load_Prandel" (code 105).
//
//   department 001 信息技术系: classes C1, C2 (current) and G1 (graduated)
//   department 002 机电工程系: class D1
//   students: C101 张三 (C1, 1), C102 李四 (C1, 2), C103 王五 (C1, 3, transferred out),
//             C104 赵六 (C1, 4, suspended), D101 钱七 (D1, 1)
class StudentWindowTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return m_db->conn(); }

    // Opens the window as a user; null after a failure of the entry.
    QWidget* open(const QString& user = QStringLiteral("admin"));
    void closeWindow();
    // A user with every right on the students window and only the given departments.
    void addLimitedUser(const QString& user, const QStringList& departs);
    // Writes keys into the user's "MyConFig.Ini" (created as needed).
    void writeSetting(const QString& user, const QString& section, const QString& key, const QString& value);

    template <class T> T* child(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    QTreeWidget* tree() const { return child<QTreeWidget>("TreeView1"); }
    QTableView* browseGrid() const { return child<QTableView>("DBGridEhMain"); }
    QTableView* editGrid() const { return child<QTableView>("wwDBGridMain"); }
    void click(const char* button);
    // Chooses the tree node whose text holds "[code]" (the root for an empty code).
    void choose(const QString& code);
    // Column of a title in a grid; -1 when missing.
    static int column(QTableView* grid, const QString& title);
    // The texts of one column of the browsing grid, top to bottom.
    QStringList columnTexts(const QString& title) const;
    // Writes a cell of the current row of the editing grid and moves the cell cursor there first.
    void type(const QString& title, const QVariant& value);
    // Moves the editing grid's cell cursor to a column of the current row.
    void moveTo(const QString& title);
    int count(const QString& sql);
    QString text(const QString& sql);

    std::unique_ptr<TestDatabase> m_db;
    PrompterScope prompts;
    HostScreen m_host;
    QPointer<QWidget> m_window;
};

} // namespace tavu::test
