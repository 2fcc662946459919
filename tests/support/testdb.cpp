/*
 * Gives each test a fresh database of one kind and reads query results back as text. testKinds
 * takes the kinds from the environment. TestDatabase either names a SQLite file in its own
 * temporary folder, or creates a uniquely named PostgreSQL database through the maintenance
 * database and adds the citext extension to it. In both cases it then opens a connection that it
 * keeps for its lifetime. The destructor closes that connection before it drops a PostgreSQL
 * database. rowsOf binds named parameters, runs the statement and turns each row into one
 * "|"-joined line.
 */
#include "tests/support/testdb.h"

#include "platform/db/command.h"
#include "platform/db/dberror.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace tavu::test {

namespace {
// Shared by every TestDatabase in the process, so two databases made in the same millisecond still
// get different names.
QAtomicInt g_serial;
}

bool postgresAvailable() {
    return !qEnvironmentVariableIsEmpty("TAVU_TEST_PG_HOST");
}
bool postgresRequired() {
    return qEnvironmentVariable("TAVU_REQUIRE_PG") == QLatin1String("1");
}

std::vector<db::DbKind> testKinds() {
    std::vector<db::DbKind> k{db::DbKind::SQLite};
    // A required but unconfigured server still adds PostgreSQL, so its cases are instantiated and
    // the constructor's throw reports the missing server instead of the cases silently vanishing.
    if (postgresAvailable() || postgresRequired()) k.push_back(db::DbKind::PostgreSQL);
    return k;
}

const char* kindName(db::DbKind kind) {
    return kind == db::DbKind::PostgreSQL ? "PostgreSQL" : "SQLite";
}

db::ConnectionSpec postgresAdminSpec() {
    db::ConnectionSpec s;
    s.kind = db::DbKind::PostgreSQL;
    s.host = qEnvironmentVariable("TAVU_TEST_PG_HOST");
    // An unset or non-numeric port gives 0.
    s.port = qEnvironmentVariableIntValue("TAVU_TEST_PG_PORT");
    s.user = qEnvironmentVariable("TAVU_TEST_PG_USER");
    s.database = QStringLiteral("postgres");
    s.connectTimeoutSeconds = 10;
    return s;
}

TestDatabase::TestDatabase(db::DbKind kind) : m_kind(kind) {
    m_dirPath = m_dir.path();
    if (kind == db::DbKind::SQLite) {
        m_spec.kind = kind;
        m_spec.database = m_dirPath + QStringLiteral("/test.db");
    } else {
        if (!postgresAvailable())
            throw db::DbError(QStringLiteral("PostgreSQL test server not configured (TAVU_TEST_PG_HOST)"));
        m_spec = postgresAdminSpec();
        // fetchAndAddRelaxed returns the old value, so the first object gets 1. For example, pid
        // 4321, the second object and a clock ending in 12345 give "tavu_t4321_2_12345".
        m_spec.database = QStringLiteral("tavu_t%1_%2_%3")
                              .arg(QCoreApplication::applicationPid())
                              .arg(g_serial.fetchAndAddRelaxed(1) + 1)
                              .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
        auto admin = db::Connection::open(postgresAdminSpec());
        admin->exec(QStringLiteral("create database ") + m_spec.database);
        // A separate connection to the new database installs citext before m_conn opens. Both
        // temporary connections close at the end of this block.
        auto c = db::Connection::open(m_spec);
        c->exec(QStringLiteral("create extension if not exists citext"));
    }
    m_conn = db::Connection::open(m_spec);
}

TestDatabase::~TestDatabase() {
    // Closed first, so the forced drop does not have to end this object's own session.
    m_conn.reset();
    if (m_kind == db::DbKind::PostgreSQL) {
        try {
            auto admin = db::Connection::open(postgresAdminSpec());
            admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(m_spec.database));
        } catch (...) {
        }
    }
}

std::unique_ptr<db::Connection> TestDatabase::connect() const {
    return db::Connection::open(m_spec);
}

QStringList rowsOf(db::Connection& conn, const QString& sql, const QVariantMap& params,
                   const QString& nullMark) {
    db::Command c(conn, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        c.bind(it.key(), it.value());
    c.exec();
    QStringList out;
    while (c.next()) {
        QStringList cols;
        // For example, the row (1, NULL, " a ") with nullMark "-" becomes "1|-|a".
        for (int i = 0; i < c.record().count(); ++i)
            cols << (c.value(i).isNull() ? nullMark : c.value(i).toString().trimmed());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace tavu::test
