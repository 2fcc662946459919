/*
 * Checks the static table descriptions against the schema that ensureSchema actually builds, on
 * each database kind. sqliteTable and postgresTable read one live table into a LiveTable. They map
 * each declared column type to a ColumnKind, keep a length where the database records one, and
 * list the primary key in key order. The parameterised test compares these against each TableDesc
 * of the matching home, checks captions and references, and then requires every live table to be
 * described. A second test covers lookup by name regardless of letter case.
 */
#include "common/core/tabledesc.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>

using namespace tavu;
using namespace tavu::test;

namespace {

// A column as the live database declares it.
struct LiveColumn {
    QString name;
    core::ColumnKind kind = core::ColumnKind::Text;
    int length = -1; // -1: the database does not keep it (PostgreSQL's citext codes)
};

struct LiveTable {
    QVector<LiveColumn> columns;
    // Primary key column names in their order within the key, not their column order.
    QStringList key;
};

QString lower(const QString& s) {
    return s.toLower();
}

LiveTable sqliteTable(db::Connection& conn, const QString& table) {
    LiveTable t;
    const QString ddl =
        conn.scalar(QStringLiteral("select sql from sqlite_master where type = 'table' and name = :t"),
                    {{QStringLiteral("t"), table}})
            .toString();
    QSqlQuery q(conn.db());
    // table_xinfo also lists the columns the database computes (generated columns).
    q.exec(QStringLiteral("pragma table_xinfo(") + table + QLatin1Char(')'));
    QVector<QPair<int, QString>> key;
    while (q.next()) {
        LiveColumn c;
        c.name = q.value(1).toString();
        const QString type = lower(q.value(2).toString());
        // pk is the column's 1-based position within the primary key, and 0 for a non-key column.
        // The pairs are sorted afterwards to give key order.
        const int pk = q.value(5).toInt();
        if (pk > 0) key.append({pk, c.name});
        // Captures the first number and an optional second number. "varchar(20)" gives 20.
        // "numeric(18,2)" gives 18 and 2, and for Decimal the second value, the scale, is kept as
        // the length.
        static const QRegularExpression lengthRe(QStringLiteral("\\((\\d+)(?:,(\\d+))?\\)"));
        const auto m = lengthRe.match(type);
        // A varchar column is Code only if the DDL names this column followed by varchar(n)
        // collate nocase. The leading word boundary keeps a longer name such as XDepartNO from
        // matching DepartNO.
        const QRegularExpression nocase(QStringLiteral("\\b") + QRegularExpression::escape(c.name) +
                                            QStringLiteral("\\s+varchar\\(\\d+\\)\\s+collate\\s+nocase"),
                                        QRegularExpression::CaseInsensitiveOption);
        if (type.startsWith(QLatin1String("varchar"))) {
            c.kind = nocase.match(ddl).hasMatch() ? core::ColumnKind::Code : core::ColumnKind::Text;
            c.length = m.captured(1).toInt();
        } else if (type == QLatin1String("integer") && pk > 0 &&
                   ddl.contains(QLatin1String("autoincrement"), Qt::CaseInsensitive)) {
            c.kind = core::ColumnKind::Identity;
        } else if (type == QLatin1String("integer") || type == QLatin1String("smallint")) {
            c.kind = core::ColumnKind::Integer;
        } else if (type == QLatin1String("bigint")) {
            c.kind = core::ColumnKind::Money;
        } else if (type.startsWith(QLatin1String("numeric"))) {
            c.kind = core::ColumnKind::Decimal;
            c.length = m.captured(2).toInt();
        } else if (type == QLatin1String("double precision")) {
            c.kind = core::ColumnKind::Real;
        } else if (type == QLatin1String("datetime")) {
            c.kind = core::ColumnKind::DateTime;
        } else if (type == QLatin1String("date")) {
            c.kind = core::ColumnKind::Date;
        } else if (type == QLatin1String("text")) {
            c.kind = core::ColumnKind::Memo;
        } else if (type == QLatin1String("blob")) {
            c.kind = core::ColumnKind::Blob;
        } else {
            // An unknown type fails the test but the column is still added, left as Text, so the
            // column-count comparison still runs.
            ADD_FAILURE() << table.toStdString() << "." << c.name.toStdString() << ": unknown type "
                          << type.toStdString();
        }
        t.columns << c;
    }
    std::sort(key.begin(), key.end());
    for (const auto& k : key)
        t.key << k.second;
    return t;
}

LiveTable postgresTable(db::Connection& conn, const QString& table) {
    LiveTable t;
    QSqlQuery q(conn.db());
    // Both sides of the name comparison are lowered, so a mixed-case described name matches a name
    // that PostgreSQL has folded. Ordering by ordinal_position keeps the columns in declaration
    // order.
    q.prepare(
        QStringLiteral("select column_name, udt_name, character_maximum_length, numeric_scale, is_identity "
                       "from information_schema.columns where table_schema = current_schema() "
                       "and lower(table_name) = lower(?) order by ordinal_position"));
    q.addBindValue(table);
    q.exec();
    while (q.next()) {
        LiveColumn c;
        c.name = q.value(0).toString();
        const QString udt = q.value(1).toString();
        if (udt == QLatin1String("citext")) {
            // A citext column has no recorded maximum length, so its length stays -1 and the
            // length check skips it.
            c.kind = core::ColumnKind::Code;
        } else if (udt == QLatin1String("varchar")) {
            c.kind = core::ColumnKind::Text;
            c.length = q.value(2).toInt();
        } else if (udt == QLatin1String("int4") || udt == QLatin1String("int2")) {
            c.kind = q.value(4).toString() == QLatin1String("YES") ? core::ColumnKind::Identity
                                                                   : core::ColumnKind::Integer;
        } else if (udt == QLatin1String("int8")) {
            c.kind = core::ColumnKind::Money;
        } else if (udt == QLatin1String("numeric")) {
            c.kind = core::ColumnKind::Decimal;
            // The numeric scale is taken as the length, matching the second capture in the SQLite
            // reader.
            c.length = q.value(3).toInt();
        } else if (udt == QLatin1String("float8")) {
            c.kind = core::ColumnKind::Real;
        } else if (udt == QLatin1String("timestamp")) {
            c.kind = core::ColumnKind::DateTime;
        } else if (udt == QLatin1String("date")) {
            c.kind = core::ColumnKind::Date;
        } else if (udt == QLatin1String("text")) {
            c.kind = core::ColumnKind::Memo;
        } else if (udt == QLatin1String("bytea")) {
            c.kind = core::ColumnKind::Blob;
        } else {
            ADD_FAILURE() << table.toStdString() << "." << c.name.toStdString() << ": unknown type "
                          << udt.toStdString();
        }
        t.columns << c;
    }
    QSqlQuery k(conn.db());
    // The key columns are ordered by their position in the index's key array, so a multi-column
    // key keeps its declared order.
    k.prepare(QStringLiteral(
        "select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid "
        "and a.attnum = any(i.indkey) where i.indisprimary and i.indrelid = lower(?)::regclass "
        "order by array_position(i.indkey::int2[], a.attnum)"));
    k.addBindValue(table);
    k.exec();
    while (k.next())
        t.key << k.value(0).toString();
    return t;
}

class TableDescTest : public ::testing::TestWithParam<db::DbKind> {};

// Every description matches the live schema (names, kinds, lengths, key), and every table and column
// of the live schema is described: for the school's account database, for an account database made
// for the education-bureau edition, and for the system database.
TEST_P(TableDescTest, EveryDescriptionMatchesTheLiveSchema) {
    struct Kind {
        schema::DbRole role;
        db::ColumnNames names;
    };
    // Three schema variants, each built on its own fresh database, so tables from one variant
    // never appear in another's checks.
    for (const Kind k : {Kind{schema::DbRole::Account, db::ColumnNames::School},
                         Kind{schema::DbRole::Account, db::ColumnNames::Bureau},
                         Kind{schema::DbRole::System, db::ColumnNames::School}}) {
        const schema::DbRole role = k.role;
        SCOPED_TRACE(k.names == db::ColumnNames::Bureau ? "bureau names" : "school names");
        TestDatabase database(GetParam());
        db::Connection& conn = database.conn();
        schema::ensureSchema(conn, role, k.names);
        const core::TableHome home =
            role == schema::DbRole::Account ? core::TableHome::Account : core::TableHome::System;

        QStringList described;
        QStringList captions; // a message names a table by its caption: no two tables share one
        for (const core::TableDesc& d : core::allTables(k.names)) {
            if (d.home != home) continue;
            described << d.name.toLower();
            SCOPED_TRACE(d.name.toStdString());
            EXPECT_FALSE(d.caption.isEmpty()) << "table without a caption";
            // Captions must be unique per database, since a message names a table only by its
            // caption.
            EXPECT_FALSE(captions.contains(d.caption)) << "caption used twice: " << d.caption.toStdString();
            captions << d.caption;
            ASSERT_TRUE(conn.hasTable(d.name)) << "described table missing in the schema";
            const LiveTable live =
                GetParam() == db::DbKind::SQLite ? sqliteTable(conn, d.name) : postgresTable(conn, d.name);
            // ASSERT stops this table on a count mismatch, before the per-column lookups would
            // report the same gap again.
            ASSERT_EQ(live.columns.size(), d.columns.size()) << "column count";
            for (const LiveColumn& c : live.columns) {
                const core::ColumnDesc* desc = d.column(c.name);
                ASSERT_NE(desc, nullptr) << "column not described: " << c.name.toStdString();
                EXPECT_EQ(int(desc->kind), int(c.kind)) << c.name.toStdString();
                // Lengths are compared only for Code, Text and Decimal, and only when the live
                // database reports one (length of 0 or more).
                const bool hasLength = desc->kind == core::ColumnKind::Code ||
                                       desc->kind == core::ColumnKind::Text ||
                                       desc->kind == core::ColumnKind::Decimal;
                if (c.length >= 0 && hasLength) {
                    EXPECT_EQ(desc->length, c.length) << c.name.toStdString();
                }
                EXPECT_FALSE(desc->caption.isEmpty()) << c.name.toStdString();
            }
            // Both keys are lowered before comparing, since PostgreSQL returns folded names while
            // descriptions keep their own case.
            QStringList liveKey = live.key, descKey = d.key;
            for (QString& k : liveKey)
                k = k.toLower();
            for (QString& k : descKey)
                k = k.toLower();
            EXPECT_EQ(liveKey, descKey);
            // A code that names a row of another table: a column of this table, and a code column of
            // the table it names, in the same database, under this database's names.
            for (const core::Reference& r : d.references) {
                EXPECT_NE(d.column(r.column), nullptr) << r.column.toStdString();
                const core::TableDesc* named = core::findTable(r.table, k.names);
                ASSERT_NE(named, nullptr) << r.table.toStdString();
                EXPECT_EQ(named->home, d.home) << r.table.toStdString();
                const core::ColumnDesc* key = named->column(r.key);
                ASSERT_NE(key, nullptr) << r.table.toStdString() << "." << r.key.toStdString();
                EXPECT_EQ(int(key->kind), int(core::ColumnKind::Code)) << r.key.toStdString();
            }
        }
        // The reverse check: every live table except the schema-version table must appear among
        // the lowered described names.
        for (const QString& t : conn.tables()) {
            if (t.compare(QLatin1String("tavu_SchemaVersion"), Qt::CaseInsensitive) == 0) continue;
            EXPECT_TRUE(described.contains(t.toLower()))
                << "table without a description: " << t.toStdString();
        }
    }
}

TEST(TableDesc, LookUpIgnoresLetterCase) {
    // Lookup ignores letter case but returns the description's own spelling. findTable gives null
    // for an unknown name, while table throws DbError.
    const core::TableDesc* t = core::findTable(QStringLiteral("BS_DEPART"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, QStringLiteral("bs_Depart"));
    EXPECT_NE(t->column(QStringLiteral("departno")), nullptr);
    EXPECT_TRUE(t->codeColumns().contains(QStringLiteral("DepartNO")));
    EXPECT_EQ(core::findTable(QStringLiteral("no_such_table")), nullptr);
    EXPECT_THROW(core::table(QStringLiteral("no_such_table")), db::DbError);
}

INSTANTIATE_TEST_SUITE_P(Db, TableDescTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
