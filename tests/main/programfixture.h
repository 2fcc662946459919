#pragma once

#include "platform/db/columnnames.h"
#include "platform/db/connection.h"
#include "tests/support/scriptedprompter.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// A fresh program folder and common data folder for one test, with "DBConFig.Ini" naming a fresh
// account database (index 0, 1 and 2 all point at it) and a fresh common system database, both of
// the test's kind and both with their schema. On PostgreSQL the file names the server installation
// (IsSQLServer=1), on SQLite the file installation.
class ProgramFixture : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::DbKind kind() const { return GetParam(); }
    // How the account database names its class and term columns (a fixture of a bureau
    // installation answers db::ColumnNames::Bureau).
    virtual db::ColumnNames accountNames() const { return db::ColumnNames::School; }
    db::Connection& account() { return *m_account; }
    db::Connection& systemDb() { return *m_system; }
    QString programPath() const { return m_program.path(); }
    QString dataPath() const { return m_data.path(); }
    QString accountName() const { return m_accountName; }

    // A user row with a hashed password; enabled unless said otherwise.
    void addUser(const QString& code, const QString& realName, const QString& password, bool enabled = true);
    // Every right of a user on one window key.
    void grantAll(const QString& code, const QString& windowKey);
    // Writes a file in the program folder (folders made as needed).
    void writeProgramFile(const QString& name, const QString& text);
    // The test module library copied into the program folder under a name.
    void installTestModule(const QString& fileName = QStringLiteral("libTestModule.so"));
    QString readFile(const QString& path) const;

    PrompterScope prompts;

private:
    QTemporaryDir m_program, m_data;
    std::unique_ptr<class TestDatabase> m_accountDb, m_systemDb;
    std::unique_ptr<db::Connection> m_account, m_system;
    QString m_accountName;
    QByteArray m_oldProgram, m_oldData;
};

} // namespace tavu::test
