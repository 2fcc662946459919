/*
 * A gtest fixture that builds the student record card on the students-window fixture's data and
 * drives it the way a user would. `card()` makes a fresh card on the shared connection for one
 * class. `typeInto` and `shown` reach the card's editors through `editorOf`, and `locate` moves
 * the card's main dataset to a student. `blockWrites`, `addCardRows` and `rowsOf` prepare and
 * check tables directly through the same connection. `card()` must run before any helper that
 * touches `m_card`.
 */
#pragma once

#include "modules/base/xjcard/xjcard_window.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "tests/modules/base_student/studentfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <memory>

namespace tavu::test {

// The students of the students window's fixture with the record card opened directly on class C1
// (all rights).
class CardTest : public StudentWindowTest {
protected:
    // The base setup runs first so that its connection and data exist before the user and the user
    // paths are set.
    void SetUp() override {
        StudentWindowTest::SetUp();
        gUserID = QStringLiteral("admin");
        InitUserPaths();
    }
    void TearDown() override {
        // The card was built with a pointer to `conn()`, so it is destroyed before the base
        // fixture tears down.
        m_card.reset();
        StudentWindowTest::TearDown();
    }

    // Sets all six rights flags, so the card's buttons are limited by dataset state alone.
    static TmyUserFlag allRights() {
        TmyUserFlag f;
        f.CanNew = f.CanEdit = f.CanDelete = f.CanPrint = f.CanSeek = f.CanExport = 1;
        return f;
    }
    prandel::Tfmbs_StdXJCard& card(const TmyUserFlag& rights = allRights(),
                                   const QString& classNo = QStringLiteral("C1")) {
        // Each call replaces any earlier card, so a loop in a test gets a clean card on every
        // pass. The lookups are opened before the class so the pick-lists exist when the class
        // rows load.
        m_card = std::make_unique<prandel::Tfmbs_StdXJCard>(&conn(), rights);
        m_card->OpenCardLookups();
        m_card->openClass(classNo);
        return *m_card;
    }
    // Types into a field of the card as the user does.
    void typeInto(const QString& column, const QString& value,
                  prandel::CardSource source = prandel::CardSource::Student) {
        QWidget* w = m_card->editorOf(column, source);
        ASSERT_NE(w, nullptr) << column.toStdString();
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // `setText` alone does not emit `textEdited`, so both signals are emitted by hand.
            // That way the card's handlers run as if a person had typed and left the field.
            e->setText(value);
            Q_EMIT e->textEdited(value);
            Q_EMIT e->editingFinished();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // a code of a pick-list chosen; a text of a list that takes any text set
            const int at = c->findData(value);
            if (at >= 0) {
                c->setCurrentIndex(at);
            } else {
                // An ASSERT here returns only from this helper; the calling test goes on but is
                // marked failed.
                ASSERT_TRUE(c->isEditable()) << value.toStdString();
                c->setEditText(value);
            }
        }
    }
    QString shown(const QString& column, prandel::CardSource source = prandel::CardSource::Student) const {
        QWidget* w = m_card->editorOf(column, source);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
        // Any other editor type, or a column with no editor, shows as an empty string.
        return {};
    }
    bool locate(const QString& studentNo) {
        const bool ok = m_card->data().adoMain->locate(QStringLiteral("StudentNO"), studentNo);
        // The card is refreshed after the cursor moves, so its editors, memos and photo show the
        // located row. The result is the locate's own success.
        m_card->refresh();
        return ok;
    }
    // Makes every insert ("insert") or delete ("delete") of a table fail in the database.
    void blockWrites(const QString& table, const QString& what) {
        // The trigger is named `block_<table>_<what>`, so blocking the same table and operation
        // twice in one database fails at creation.
        if (conn().kind() == db::DbKind::SQLite) {
            conn().exec(QStringLiteral("create trigger block_%1_%2 before %2 on %1 begin select raise(abort, "
                                       "'blocked by test'); end")
                            .arg(table, what));
        } else {
            // On the other database kind one shared function raises the error. `create or replace`
            // lets each call redefine it without failing.
            conn().exec(QStringLiteral(
                "create or replace function block_writes() returns trigger language plpgsql as "
                "$$ begin raise exception 'blocked by test'; end $$"));
            conn().exec(
                QStringLiteral("create trigger block_%1_%2 before %2 on %1 for each row execute function "
                               "block_writes()")
                    .arg(table, what));
        }
    }
    // Inserts rows holding only `StudentNO` into five card tables. With the student's `bs_Student`
    // row these make the six rows a delete must remove.
    void addCardRows(const QString& studentNo) {
        for (const char* t :
             {"bs_StdFamily", "xj_STDHistoryEdu", "xjCard_SumScore", "xjCard_ZongHeCP", "xj_XJCardYD"})
            conn().exec(QStringLiteral("insert into %1 (StudentNO) values (:S)").arg(QString::fromLatin1(t)),
                        {{QStringLiteral("S"), studentNo}});
    }
    // Counts a table's rows for one student number; the table name is spliced into the SQL text,
    // not bound.
    int rowsOf(const QString& table, const QString& studentNo) {
        return conn()
            .scalar(QStringLiteral("select count(*) from %1 where StudentNO=:S").arg(table),
                    {{QStringLiteral("S"), studentNo}})
            .toInt();
    }

    std::unique_ptr<prandel::Tfmbs_StdXJCard> m_card;
};

} // namespace tavu::test
