#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace tavu::test {

// The database kinds the tests run on: SQLite always; PostgreSQL when TAVU_TEST_PG_HOST is set
// (the test script starts a throwaway server and sets it). With TAVU_REQUIRE_PG=1 a missing server
// fails the run instead of skipping.
std::vector<db::DbKind> testKinds();
bool postgresAvailable();
bool postgresRequired();
const char* kindName(db::DbKind kind);

// A fresh, empty database of the given kind: a new SQLite file in a temporary folder, or a newly
// created PostgreSQL database (dropped again when the object goes).
class TestDatabase {
public:
    explicit TestDatabase(db::DbKind kind);
    ~TestDatabase();
    db::ConnectionSpec spec() const { return m_spec; }
    // A new connection to this database (each call opens another one).
    std::unique_ptr<db::Connection> connect() const;
    // The connection opened with the database, kept for the life of the object.
    db::Connection& conn() { return *m_conn; }
    const QString& dir() const { return m_dirPath; }

private:
    db::DbKind m_kind;
    QTemporaryDir m_dir;
    QString m_dirPath;
    db::ConnectionSpec m_spec;
    std::unique_ptr<db::Connection> m_conn;
};

// The rows a statement reads, each as its columns' trimmed texts joined by "|" (a NULL as nullMark).
QStringList rowsOf(db::Connection& conn, const QString& sql, const QVariantMap& params = {},
                   const QString& nullMark = QString());

// Spec of the PostgreSQL maintenance database (for CREATE/DROP DATABASE).
db::ConnectionSpec postgresAdminSpec();

} // namespace tavu::test

// Use in a parameterised test suite over the database kinds:
//   INSTANTIATE_TEST_SUITE_P(Db, MyTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
#define TAVU_DB_KINDS ::testing::ValuesIn(::tavu::test::testKinds())
#define TAVU_DB_KIND_NAME                                                                                    \
    [](const ::testing::TestParamInfo<::tavu::db::DbKind>& i) {                                              \
        return std::string(::tavu::test::kindName(i.param));                                                 \
    }
