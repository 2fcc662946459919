#pragma once

// A fresh account database of each kind with two departments, their sheets and students, and users
// with and without the score-entry rights; message boxes answered by a scripted prompter.

#include "common/moduleentry.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Readable failures of QString comparisons.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tavu::test {

class NoxtelTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return m_db->conn(); }
    // Another connection to the same database (another office).
    std::unique_ptr<db::Connection> connectAgain() { return m_db->connect(); }
    ScriptedPrompter& msgs() { return **m_prompter; }
    HostScreen* host() { return &m_host; }
    QString shown() { return msgs().texts().join(QStringLiteral(" | ")); }

    // Logs a user in (this program's gUserID and user paths).
    void login(const QString& user);
    // A user with the given rights flags on the score windows, limited to the departments.
    void addUser(const QString& user, int canNew, int canEdit, const QStringList& departs);

    QVariant value(const QString& sql, const QVariantMap& params = {});
    // A score cell of ks_CJDetail as a number text ("" for no score).
    QString score(const QString& ksno, const QString& student, const QString& column);

    // Puts the program folder with libNoxtel.so in place (or an empty one).
    void useProgramDir(bool withLibrary);
    QTemporaryDir& dataDir() { return m_dataDir; }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::optional<PrompterScope> m_prompter;
    HostScreen m_host;
    QTemporaryDir m_programDir;
    QTemporaryDir m_emptyDir;
    QTemporaryDir m_dataDir;
};

} // namespace tavu::test
