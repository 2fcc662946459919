#pragma once

#include "common/basewin/mbfm_baseinfo.h"
#include "common/dbfuncs.h"
#include "common/globals.h"
#include "platform/db/dataset.h"
#include "schema/schema.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// Sends keys to whatever has the focus, one at a time, as a keyboard does: "⏎" Enter, "↑↓←→" the
// arrows, "§" F2, anything else is typed.
void typeKeys(QWidget* fallback, const QString& keys);

// A database of the given kind with the account schema and a few departments and classes, a
// per-user folder of its own and a scripted prompter.
class BaseWinFixture : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(GetParam());
        schema::ensureSchema(db->conn(), schema::DbRole::Account);
        // Only the departments below (a new database also has "000" for the public courses).
        conn().exec(QStringLiteral("delete from bs_Depart"));
        for (const auto& [no, name, major] : std::initializer_list<std::tuple<const char*, const char*, int>>{
                 {"001", "信息技术系", 1}, {"002", "机电工程系", 0}, {"003", "经济管理系", 1}})
            conn().exec(
                QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:n, :m, :h)"),
                {{QStringLiteral("n"), QString::fromUtf8(no)},
                 {QStringLiteral("m"), QString::fromUtf8(name)},
                 {QStringLiteral("h"), major}});
        gUserPath = userDir.path();
        gUserID = QStringLiteral("admin");
    }
    void TearDown() override {
        gUserPath.clear();
        gUserID.clear();
        gUserFlag = {};
        db.reset();
    }
    db::Connection& conn() { return db->conn(); }
    QStringList column(const QString& sql, const QVariantMap& params = {}) {
        db::DataSet ds(&conn());
        ds.setCommandText(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, 0).toString().trimmed();
        return out;
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir userDir;
    PrompterScope prompts;
};

// A departments window built on the base window, the way the module windows are built.
class DepartWindow : public TMBFM_BaseInfo {
public:
    explicit DepartWindow(const QString& name = QStringLiteral("fmTestDepart"))
        : TMBFM_BaseInfo(name, QStringLiteral("科系/学部资料")) {
        db::ColumnSpec code;
        code.field = QStringLiteral("DepartNO");
        code.title = QStringLiteral("代码");
        db::ColumnSpec dname;
        dname.field = QStringLiteral("DepartName");
        dname.title = QStringLiteral("名称");
        db::ColumnSpec major;
        major.field = QStringLiteral("HasMajor");
        major.title = QStringLiteral("是否有专业设置");
        major.kind = db::ColumnSpec::Kind::Check;
        db::ColumnSpec remark;
        remark.field = QStringLiteral("Remark");
        remark.title = QStringLiteral("备注");
        createMainGrid({code, dname, major, remark});
    }
    bool openData = true;
    void btnInitSetClick() override {
        TMBFM_BaseInfo::btnInitSetClick();
        if (openData) {
            adoMain->setCommandText(QStringLiteral("select * from bs_Depart order by DepartNO"));
            adoMain->setUpdateTable(QStringLiteral("bs_Depart"), {QStringLiteral("DepartNO")});
            adoMain->open();
        }
        btnSetBtns->click();
    }
    void btnSaveClick() override {
        if (!CheckKeyDup(adoMain, QStringLiteral("DepartNO"), QStringLiteral("科系代码"))) return;
        if (SaveDS(adoMain)) btnSetBtns->click();
    }
    using TMBFM_BaseInfo::layoutToolButtons;
};

} // namespace tavu::test
