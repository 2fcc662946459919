#pragma once

#include "common/moduleentry.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// The education bureau's library through its entry "Load_Zentaro", on an account database made for
// the education-bureau edition of the test's kind. The bureau keeps two subordinate schools:
//   A01 青禾中学, B02 临江职校
// and the installation is the education-bureau edition unless a test sets another one.
class BureauTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return m_db->conn(); }

    // Opens the window of a code as a user; null for a code without a window or after a failure.
    QWidget* open(int code, const QString& user = QStringLiteral("admin"));
    void closeWindows();
    // "SoftVerType.ini" of the program folder: 901 the school edition, 903 the bureau's.
    static void setEdition(int edition);
    // A user with the given rights on one window and the given departments.
    void addUser(const QString& user, const QString& windowKey, const QString& rights,
                 const QStringList& departs = {});

    // A school's report file: a new school database filled by the statements writes its report with
    // a remark naming the sender. Returns the file's path.
    QString writeReport(const QStringList& schoolSql, const QString& sender);

    template <class T> T* child(QWidget* w, const char* name) const {
        return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    int count(const QString& sql, const QVariantMap& params = {});
    QStringList column(const QString& sql, const QVariantMap& params = {});

    std::unique_ptr<TestDatabase> m_db;
    PrompterScope prompts;
    HostScreen m_host;
    QList<QPointer<QWidget>> m_windows;
    QTemporaryDir m_files;
    int m_reports = 0;
};

// The school whose report the import tests read: two departments (the same code 001 as the other
// school's), a major, a current class, a graduated class with a student, a dropped-out student and a
// student with an online-query password.
QStringList schoolA();
// The other school: department 001 with a class and a student numbered as one of school A's.
QStringList schoolB();

} // namespace tavu::test
