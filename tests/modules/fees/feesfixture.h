/*
 * Each fee-module test gets a fresh database of the suite's kind with the account schema, an
 * emptied program directory, and a main window whose MDI area and the global prompter make up the
 * host screen. The module's entry function is resolved from the shared library once per process.
 * load calls it with that host, a user name and the test's connection, so SetUp must have run
 * before it. feeChild and feeClick find widgets by object name and report a missing or disabled
 * one as a test failure. EmptyDocument opens a header table and its detail table with no rows
 * under a Maintenance.
 */
#pragma once

// The fee module loaded the way the program loads it: libTesmori.so by path, its entry called with a
// host screen whose message boxes are this test's scripted prompter.

#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "common/globals.h"
#include "common/moduleentry.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/settings/paths.h"
#include "schema/schema.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlRecord>
#include <QTableView>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

inline LoadModuleFn tesmoriEntry() {
    // The lambda runs once per process. The library stays loaded, and every later call returns the
    // pointer resolved here, or the empty one left after a failed dlopen.
    static LoadModuleFn fn = [] {
        void* h = dlopen(TAVU_TESMORI_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            ADD_FAILURE() << "cannot load " << TAVU_TESMORI_FILE << ": " << dlerror();
            return LoadModuleFn{};
        }
        return reinterpret_cast<LoadModuleFn>(dlsym(h, "Load_Tesmori"));
    }();
    return fn;
}

// findChild searches every descendant by object name. A miss is recorded as a failure but the test
// goes on, so the caller gets null back.
template <class T = QWidget> T* feeChild(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no child " << name;
    return w;
}

inline void feeClick(QObject* parent, const char* name) {
    auto* b = feeChild<QAbstractButton>(parent, name);
    // An ASSERT inside a void helper returns only from this helper, not from the test that called
    // it.
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled()) << name << " is disabled";
    b->click();
}

class FeeFixture : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(kind());
        schema::ensureSchema(conn(), schema::DbRole::Account);
        // The directory is removed and recreated so that files one test writes there, such as the
        // print settings file, are not seen by the next test.
        QDir(programDir()).removeRecursively();
        QDir().mkpath(programDir());
        mainWindow = std::make_unique<QMainWindow>();
        // The main window owns the MDI area, so resetting the window in TearDown also deletes the
        // area.
        mdi = new QMdiArea(mainWindow.get());
        mainWindow->setCentralWidget(mdi);
        host.mainWindow = mainWindow.get();
        host.mdiArea = mdi;
        host.prompter = &tavu::prompter;
        // The rules act for the administrator (every department) unless a test says otherwise.
        gUserID = QStringLiteral("admin");
    }
    void TearDown() override {
        // Sub-windows are closed and their pending events handled while the window and the
        // database still exist. The database is released last, after the widgets that were given
        // its connection.
        if (mdi) mdi->closeAllSubWindows();
        QApplication::processEvents();
        mainWindow.reset();
        mdi = nullptr;
        db.reset();
    }
    // Virtual so that a derived fixture can choose a kind other than the suite parameter.
    virtual db::DbKind kind() const { return GetParam(); }

    QWidget* load(int code, const QString& user = QStringLiteral("admin")) {
        // Kept in a local so that the pointer from constData stays valid for the whole call into
        // the module.
        const QByteArray u = user.toUtf8();
        return tesmoriEntry()(qApp, &host, code, u.constData(), "", &conn());
    }

    db::Connection& conn() { return db->conn(); }
    QVariant scalar(const QString& sql, const QVariantMap& p = {}) { return conn().scalar(sql, p); }
    int count(const QString& sql, const QVariantMap& p = {}) { return scalar(sql, p).toInt(); }
    QStringList rows(const QString& sql, const QVariantMap& p = {}) { return rowsOf(conn(), sql, p); }
    void exec(const QString& sql, const QVariantMap& p = {}) { conn().exec(sql, p); }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<QMainWindow> mainWindow;
    QMdiArea* mdi = nullptr;
    HostScreen host;
    PrompterScope prompts;
};

// A document's header and lines opened empty, with the maintenance of its header and an undo file in
// undoDir: what its window holds before a new document is typed.
struct EmptyDocument {
    EmptyDocument(db::Connection& c, const QString& header, const QString& undoDir)
        : main(&c), lines(&c), m(openEmpty(main, header), &core::table(header)) {
        openEmpty(lines, header + QStringLiteral("Detail"));
        m.setUndoFile(undoDir, QStringLiteral("Student.Dat"));
    }
    static db::DataSet& openEmpty(db::DataSet& ds, const QString& table) {
        // The condition 1=2 matches no row, so the set opens with the table's columns and no data.
        ds.setCommandText(QStringLiteral("select * from %1 where 1=2").arg(table));
        ds.open();
        return ds;
    }
    db::DataSet main, lines;
    core::Maintenance m;
};

} // namespace tavu::test
