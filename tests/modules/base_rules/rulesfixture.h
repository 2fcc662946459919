#pragma once

// A fresh account database of each kind and a data set on one table under the maintenance core,
// for the rules files of the windows: a row is filled, and the core's check of it is compared with
// the expected refusal.

#include "common/core/maintenance.h"
#include "platform/db/dataset.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// One case of a table: the values of a new row and the text (start) and column of the refusal
// expected ("" for a row that passes).
struct RuleCase {
    const char* name;
    QVariantMap values;
    QString refusalStart;
    QString column;
};

class RulesFixture : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        m_db = std::make_unique<TestDatabase>(GetParam());
        schema::ensureSchema(m_db->conn(), schema::DbRole::Account);
        // A new database holds the public-course department "000"; the cases bring their own rows.
        m_db->conn().exec(QStringLiteral("delete from bs_Depart"));
    }
    db::Connection& conn() { return m_db->conn(); }

    // A data set on "select * from <table> <where>" under a core with the table's description.
    core::Maintenance& open(const QString& table, const QString& where = {}) {
        m_ds = std::make_unique<db::DataSet>(&conn());
        m_ds->setCommandText(QStringLiteral("select * from ") + table + QLatin1Char(' ') + where);
        m_core = std::make_unique<core::Maintenance>(*m_ds, &core::table(table));
        m_ds->open();
        return *m_core;
    }
    db::DataSet& ds() { return *m_ds; }

    // Appends a row with the values (not posted) and returns the core's check of it.
    core::Refusal checkNew(const QVariantMap& values) {
        m_ds->append();
        for (auto it = values.begin(); it != values.end(); ++it)
            m_ds->setValue(it.key(), it.value());
        const core::Refusal r = m_core->checkRow(m_ds->recNo());
        m_ds->cancel();
        return r;
    }

    void expectCases(const std::vector<RuleCase>& cases) {
        for (const RuleCase& c : cases) {
            const core::Refusal r = checkNew(c.values);
            if (c.refusalStart.isEmpty()) {
                EXPECT_FALSE(r) << c.name << ": " << r.text.toStdString();
                continue;
            }
            EXPECT_TRUE(r.text.startsWith(c.refusalStart)) << c.name << ": " << r.text.toStdString();
            if (!c.column.isEmpty()) {
                EXPECT_EQ(r.column, c.column) << c.name;
            }
        }
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<db::DataSet> m_ds;
    std::unique_ptr<core::Maintenance> m_core;
};

} // namespace tavu::test
