/*
 * Loads the system management module's shared library once per process and resolves its entry
 * point, then gives tests lookup and click helpers that fail the test when a named widget is
 * missing. SidraneFixture builds a fresh setup for each test. It makes a database of the
 * parameter's kind with the account schema and exactly departments 001 to 003, empties the program
 * and common data folders, writes a file-installation database config, and wires a main window and
 * MDI area into the host screen. After SetUp, load() calls the entry with that host, a module
 * code, a user code and the test connection. writeDbConfig can be called again before loading to
 * switch to a server installation.
 */
#pragma once

// The system management module loaded the way the program loads it: libSidrane.so by path, its
// entry called with a host screen whose message boxes are this test's scripted prompter.

#include "common/globals.h"
#include "common/helpers.h"
#include "common/moduleentry.h"
#include "platform/connection/connlib.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/password.h"
#include "schema/schema.h"
#include "tests/support/nextdialog.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// The lambda runs only on the first call and its result is kept for the whole process, including
// an empty function after a load failure; the handle is never closed. RTLD_NOW makes unresolved
// symbols fail at dlopen rather than on first use. A missing "Load_Sidrane" symbol makes dlsym
// return null, which SetUp's ASSERT_NE turns into a fatal failure for each test.
inline LoadModuleFn sidraneEntry() {
    static LoadModuleFn fn = [] {
        void* h = dlopen(TAVU_SIDRANE_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            ADD_FAILURE() << "cannot load " << TAVU_SIDRANE_FILE << ": " << dlerror();
            return LoadModuleFn{};
        }
        return reinterpret_cast<LoadModuleFn>(dlsym(h, "Load_Sidrane"));
    }();
    return fn;
}

template <class T = QWidget> T* child(QObject* parent, const char* name) {
    // findChild searches all descendants by object name. On a miss this records a non-fatal
    // failure and returns null instead of aborting, so the helper can be used inside expressions
    // and value-returning lambdas.
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no child " << name;
    return w;
}

inline void click(QObject* parent, const char* name) {
    auto* b = child<QAbstractButton>(parent, name);
    // ASSERT_NE can only return from this void helper, so a missing button ends the click, not the
    // test. A disabled button is reported, and click() on it has no effect.
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled()) << name << " is disabled";
    b->click();
}

// The row of a grid whose cell in the column shows the text; -1 when none.
inline int gridRow(QTableView* g, int column, const QString& text) {
    QAbstractItemModel* m = g->model();
    // Only the model's text is trimmed before comparing, so cells padded with spaces still match.
    // The first matching row wins.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, column)).toString().trimmed() == text) return r;
    return -1;
}
inline QString cell(QTableView* g, int row, int column) {
    return g->model()->data(g->model()->index(row, column)).toString();
}
inline bool setCell(QTableView* g, int row, int column, const QVariant& v) {
    // The cell is made current first, as a user would select it before editing. The return value
    // is the model's setData result, which is false when the model refuses the value.
    g->setCurrentIndex(g->model()->index(row, column));
    return g->model()->setData(g->model()->index(row, column), v, Qt::EditRole);
}

class SidraneFixture : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        // This is checked first, so no database or folders are made when the library did not load.
        ASSERT_NE(sidraneEntry(), nullptr);
        db = std::make_unique<TestDatabase>(kind());
        schema::ensureSchema(conn(), schema::DbRole::Account);
        // Only the departments each test makes (a new database also has "000" for the public courses).
        conn().exec(QStringLiteral("delete from bs_Depart where DepartNO = '000'"));
        for (const auto& [no, name] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"001", "信息技术系"}, {"002", "机电工程系"}, {"003", "经济管理系"}})
            conn().exec(
                QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:n, :m, 0)"),
                {{QStringLiteral("n"), QString::fromUtf8(no)},
                 {QStringLiteral("m"), QString::fromUtf8(name)}});
        // A fresh program folder per test: the settings files are the test's own.
        QDir(programDir()).removeRecursively();
        QDir().mkpath(programDir());
        QDir(commonDataDir()).removeRecursively();
        QDir().mkpath(commonDataDir());
        // Every test starts as a file installation; server tests rewrite this file afterwards.
        writeDbConfig(false);
        mainWindow = std::make_unique<QMainWindow>();
        // The MDI area is owned by the main window and deleted with it, which is why TearDown only
        // nulls the pointer.
        mdi = new QMdiArea(mainWindow.get());
        mainWindow->setCentralWidget(mdi);
        host.mainWindow = mainWindow.get();
        host.mdiArea = mdi;
        // Message boxes raised through the host go to tavu::prompter; tests script answers and
        // read the shown texts through the prompts member.
        host.prompter = &tavu::prompter;
    }
    void TearDown() override {
        // Sub-windows are closed and pending events processed while the main window still exists.
        // The window goes next and the database last, because the module was handed a pointer to
        // its connection.
        if (mdi) mdi->closeAllSubWindows();
        QApplication::processEvents();
        mainWindow.reset();
        mdi = nullptr;
        db.reset();
    }

    // Virtual so a fixture can fix the kind and run with TEST_F, where GetParam is not available.
    virtual db::DbKind kind() const { return GetParam(); }

    // "DBConFig.Ini": the file installation, or the server installation with the common system
    // database given.
    void writeDbConfig(bool server, const db::ConnectionSpec& systemDb = {}) {
        const QString file = programDir() + QStringLiteral("/DBConFig.Ini");
        // Removing the file first drops every key an earlier call wrote, so a later
        // file-installation config carries no SQLServer values.
        QFile::remove(file);
        ASSERT_TRUE(EnsureConfigFile(file, true));
        IniFile ini(file);
        ini.write(QStringLiteral("DataBaseType"), QStringLiteral("IsSQLServer"),
                  server ? QStringLiteral("1") : QStringLiteral("0"));
        if (server) {
            ini.write(QStringLiteral("SQLServer"), QStringLiteral("SystemDB"), systemDb.database);
            ini.write(QStringLiteral("SQLServer"), QStringLiteral("Host"), systemDb.host);
            ini.write(QStringLiteral("SQLServer"), QStringLiteral("Port"), QString::number(systemDb.port));
            ini.write(QStringLiteral("SQLServer"), QStringLiteral("User"), systemDb.user);
        }
        ASSERT_TRUE(ini.save());
    }

    QWidget* load(int code, const QString& user = QStringLiteral("admin")) {
        // The UTF-8 bytes stay alive in u for the whole entry call, which only receives a char
        // pointer. The result is whatever the entry returns: a window, or null, as the tests see
        // for refused users and for codes 803 and 804.
        const QByteArray u = user.toUtf8();
        return sidraneEntry()(qApp, &host, code, u.constData(), "", &conn());
    }

    db::Connection& conn() { return db->conn(); }
    QVariant scalar(const QString& sql, const QVariantMap& p = {}) { return conn().scalar(sql, p); }
    int count(const QString& sql, const QVariantMap& p = {}) { return scalar(sql, p).toInt(); }
    QStringList rows(const QString& sql, const QVariantMap& p = {}) { return rowsOf(conn(), sql, p); }
    // Stores the hashed password, a real name made from the code, and NoLimitForDepart 'F'.
    // Departments must be granted separately with grantDepart.
    void addUser(const QString& code, const QString& password = QStringLiteral("pw"), int enabled = 1) {
        conn().exec(
            QStringLiteral("insert into sy_Users (UserID, RealName, Password, IsEnabled, NoLimitForDepart) "
                           "values (:u, :n, :p, :e, 'F')"),
            {{QStringLiteral("u"), code},
             {QStringLiteral("n"), code + QStringLiteral("名")},
             {QStringLiteral("p"), hashPassword(password)},
             {QStringLiteral("e"), enabled}});
    }
    void grant(const QString& user, const QString& module, int canNew = 1, int canEdit = 1) {
        // Only CanNew and CanEdit vary; CanSeek is always 1 and the rest are 0. So grant(u,
        // "FMBS_MAJOR") reads back as "FMBS_MAJOR|1|1|0|1|0|0|0".
        conn().exec(
            QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                           "CanSeek, CanPrint, CanExport, CanCheck) values (:u, :m, :n, :e, 0, 1, 0, 0, 0)"),
            {{QStringLiteral("u"), user},
             {QStringLiteral("m"), module},
             {QStringLiteral("n"), canNew},
             {QStringLiteral("e"), canEdit}});
    }
    void grantDepart(const QString& user, const QString& depart) {
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:u, :d, 1)"),
                    {{QStringLiteral("u"), user}, {QStringLiteral("d"), depart}});
    }
    // Counts every row of the module list. A copy from the administrator is expected to give one
    // rights row per module.
    int modules() { return count(QStringLiteral("select count(*) from sy_PrgMod")); }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<QMainWindow> mainWindow;
    QMdiArea* mdi = nullptr;
    // Passed by address to each entry call, so it must stay valid while the module's windows are
    // open.
    HostScreen host;
    PrompterScope prompts;
};

} // namespace tavu::test
