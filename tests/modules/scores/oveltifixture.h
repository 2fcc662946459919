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

// A fresh account database of the test's kind with its schema and a small school: department "D01"
// (class "C01" with three students S1..S3, class "C02" with none), department "D02" (class "C09"),
// courses K01..K05, exam type "E1" (期中考试), the scores module loaded from the build.
class OveltiTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return m_db->conn(); }
    TestDatabase& database() { return *m_db; }

    // Opens a window of the module as the user; null when none opened.
    QWidget* open(int code, const QString& user = QStringLiteral("admin"));
    static void click(QWidget* w, const char* button);
    static int columnOf(QAbstractItemModel* m, const QString& title);
    static QString cell(QTableView* g, int row, const QString& title);
    static bool setCell(QTableView* g, int row, const QString& title, const QVariant& value);

    // A child of a window by object name (the window's own class lives in the loaded library).
    template <class T> static T* child(QWidget* w, const char* name) {
        return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // Picks a code in a look-up combo box as the user does (the lines read "code name"); false when the
    // list has no such code.
    static bool choose(QWidget* w, const char* combo, const QString& code);
    // Fills the condition page: department, class, year, term and exam type.
    static void pick(QWidget* w, const QString& depart, const QString& classNo, int year, int term,
                     const QString& examType);

    // Rows of the test database.
    void addStudent(const QString& classNo, const QString& studentNo, int sn, const QString& depart = "D01");
    void addPlan(const QString& classNo, int year, int term, const QString& courseNo,
                 const QString& depart = "D01");
    void addUser(const QString& user, const QString& windowKey, const QStringList& departs,
                 bool canNew = true, bool canEdit = true);
    QVariant scalar(const QString& sql, const QVariantMap& params = {});
    int count(const QString& sql, const QVariantMap& params = {}) { return scalar(sql, params).toInt(); }

    PrompterScope prompts;

private:
    std::unique_ptr<TestDatabase> m_db;
    HostScreen m_host;
};

} // namespace tavu::test
