#pragma once

// A fresh account database of the kind under test, a few rows written into it, and a data set on
// one table under the maintenance core, with its undo file in a folder of its own.

#include "common/core/maintenance.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

class CoreTableTest : public ::testing::TestWithParam<db::DbKind> {
public:
    // The statements (in UTF-8) run first, then `select` opens under the core of `table`.
    void openUnderCore(const char* table, const char* select, const char* undoFile,
                       std::initializer_list<const char*> rows) {
        core.reset();
        ds.reset();
        m_db = std::make_unique<TestDatabase>(GetParam());
        schema::ensureSchema(conn(), schema::DbRole::Account);
        for (const char* sql : rows)
            conn().exec(QString::fromUtf8(sql));
        ds = std::make_unique<db::DataSet>(&conn());
        ds->setCommandText(QString::fromUtf8(select));
        core = std::make_unique<core::Maintenance>(*ds, &core::table(QString::fromLatin1(table)));
        core->setUndoFile(m_undoDir.path(), QString::fromLatin1(undoFile));
        ds->open();
    }
    db::Connection& conn() { return m_db->conn(); }

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_undoDir;
    std::unique_ptr<db::DataSet> ds;
    std::unique_ptr<core::Maintenance> core;
};

} // namespace tavu::test
