#pragma once

// Opens the windows of libVardosi.so through "Load_Vardosi" on a fresh account database of each kind
// with a small school: department "D01" (classes "C01" with students S1..S3 and "C02" with none),
// department "D02" (class "C09" with student S9), and users with rights on single windows.

#include "common/moduleentry.h"
#include "platform/db/connection.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractItemModel>
#include <QString>
#include <QTableView>
#include <QVariantMap>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class QComboBox;

namespace tavu::test {

struct Rights {
    bool canNew = true, canEdit = true, canDelete = true, canCheck = true, canBrowse = true;
};

class VardosiTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection& conn() { return m_db->conn(); }
    TestDatabase& database() { return *m_db; }

    // Opens the window of a code as the user; null when none opened.
    QWidget* open(int code, const QString& user = QStringLiteral("admin"));
    // Clicks an enabled button of the window (fails the test when it is missing or disabled).
    static void click(QWidget* w, const char* button);
    static bool enabled(QWidget* w, const char* button);
    static QString text(QWidget* w, const char* button);
    template <class T> static T* child(QWidget* w, const char* name) {
        return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    static QTableView* grid(QWidget* w) { return child<QTableView>(w, "DBGridEhMain"); }
    static int rows(QWidget* w) { return grid(w) ? grid(w)->model()->rowCount() : -1; }
    // Moves the list to a row as the user does.
    static void selectRow(QWidget* w, int row);
    // Picks an item of a combo box as the user does, by its text or its code; false when it lists
    // no such item.
    static bool choose(QWidget* w, const char* combo, const QString& item);
    // What a look-up box's drop-down list shows for an item.
    static QString listText(QComboBox* box, int index);
    // Types into a line edit as the user does.
    static void type(QWidget* w, const char* edit, const QString& text);

    void addStudent(const QString& classNo, const QString& studentNo, const QString& depart = "D01",
                    const QString& flags = {});
    void addUser(const QString& user, const QString& realName, const QString& windowKey, const Rights& rights,
                 const QStringList& departs = {"D01", "D02"});
    // A document of a kind table: DepartNO D01, ClassNO C01, OPDate today unless the values say otherwise.
    void addDocument(const QString& table, const QVariantMap& values);
    QVariant scalar(const QString& sql, const QVariantMap& params = {});
    int count(const QString& sql, const QVariantMap& params = {}) { return scalar(sql, params).toInt(); }

    PrompterScope prompts;

private:
    std::unique_ptr<TestDatabase> m_db;
    HostScreen m_host;
};

} // namespace tavu::test
