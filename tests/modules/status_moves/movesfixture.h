#pragma once

#include "common/moduleentry.h"
#include "platform/db/connection.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// A fresh account database of the test's kind with a small school, its years counted back from the
// server's current year Y:
//   D01 计算机系: C01 (entered Y-3, 3 years, 30 students, 王老师), C02 (Y-2, 3 years, 25),
//                 C08 (already graduated)
//   D02 机电系:   C'Q (a code with a quote: Y-4, 4 years, 12), C09 (Y-5, 3 years, 40)
//   students S1, S2 in C01 and S3 in C'Q.
// The status module is loaded from the build.
class MovesTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return m_db->conn(); }
    int year() const { return m_year; }

    // Opens a window of the module as the user; null when none opened.
    QWidget* open(int code, const QString& user = QStringLiteral("admin"));
    // A user with the rights of one window key on the listed departments (edit, delete, new as given).
    void addUser(const QString& user, const QString& windowKey, const QStringList& departs,
                 bool canEdit = true, bool canNew = true, bool canDelete = true);
    void addStudent(const QString& departNo, const QString& classNo, const QString& studentNo,
                    const QString& name);
    // Makes the database refuse a new or changed row of the table that meets the condition, whose
    // column names are written as "%1Column" (e.g. "%1ItemName = '复学'").
    void refuseRows(const QString& table, const QString& condition);
    // Takes every refusal of refuseRows() away again.
    void dropRefusals();

    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return conn().scalar(sql, params); }
    int count(const QString& sql, const QVariantMap& params = {}) { return scalar(sql, params).toInt(); }
    QString text(const QString& sql, const QVariantMap& params = {}) {
        return scalar(sql, params).toString().trimmed();
    }

    static void click(QWidget* w, const char* button);
    template <class T> static T* child(QWidget* w, const char* name) {
        return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // Picks an item in a combo box as the user does, by its text or its code; false when the list
    // has no such item.
    static bool choose(QWidget* w, const char* combo, const QString& code);
    // The item texts of a combo box.
    static QStringList items(QWidget* w, const char* combo);

    PrompterScope prompts;

private:
    std::unique_ptr<TestDatabase> m_db;
    HostScreen m_host;
    int m_year = 0;
    int m_refusals = 0;
    QList<QPair<QString, QString>> m_refused; // table, constraint or trigger
};

} // namespace tavu::test
