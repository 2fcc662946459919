// The card's save as the clerk meets it: by the 保存 button and by Ctrl+S, with what was typed last and
// the same checks and words; and the card's rights as the users they restrict, an editor who may not
// delete beside a clerk who may only delete.

#include "common/core/maintenance.h"
#include "tests/modules/base_xjcard/cardfixture.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace tavu::test {

class CardSaving : public CardTest {
protected:
    // The card on the screen and in front, so that its keys reach it.
    void showCard(const TmyUserFlag& rights = allRights()) {
        card(rights);
        m_card->show();
        m_card->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_card.get()));
    }
    // Types into a field as the clerk does: the focus on it, its text replaced key by key (a date input
    // that is empty takes the keys as they come).
    static void typeKeys(QWidget* field, const QString& keys, bool replace = true) {
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f == field || field->isAncestorOf(f)) << field->objectName().toStdString();
        if (replace) {
            QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(f, Qt::Key_Backspace);
        }
        for (const QChar ch : keys) {
            // Chinese characters as an input method delivers them: a key event that carries the text.
            int code = 0;
            if (ch.isDigit())
                code = Qt::Key_0 + ch.digitValue();
            else if (ch == QLatin1Char('-'))
                code = Qt::Key_Minus;
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(code), QString(ch),
                                Qt::NoModifier);
        }
    }
    QWidget* userField(const char* name) const {
        return m_card->userFieldPage()->findChild<QWidget*>(QString::fromLatin1(name));
    }
    QString stored(const QString& column) {
        return text(QStringLiteral("select %1 from bs_Student where StudentNO='C102'").arg(column));
    }
};

// Ctrl+S saves as the button does: what was typed last counts (a name, a date whose last part is still
// being typed), a missing name is refused with the same message and nothing is written, and a save
// tells that it saved.
TEST_P(CardSaving, CtrlSSavesAndTellsItAsTheButtonDoes) {
    const struct {
        const char* way;
        bool byKey;
        const char* name;
        const char* date;
        const char* message;
    } cases[] = {
        {"button", false, "王小明", "2024-9-3", "数据已成功保存！"},
        {"Ctrl+S", true, "赵小红", "2023-11-2", "数据已成功保存！"},
        {"button, no name", false, "", "2022-1-5", "以下所有字段不能为空"},
        {"Ctrl+S, no name", true, "", "2021-6-7", "以下所有字段不能为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        conn().exec(QStringLiteral("update bs_Student set User_Date_3=null where StudentNO='C102'"));
        showCard();
        ASSERT_TRUE(locate(QStringLiteral("C102")));
        const QString nameBefore = stored(QStringLiteral("StudentName"));
        m_card->pcMain->setCurrentWidget(m_card->findChild<QWidget*>(QStringLiteral("tsUserField")));
        QTest::mouseClick(m_card->btnEdit, Qt::LeftButton);
        ASSERT_FALSE(m_card->data().isBrowsing());
        typeKeys(m_card->editorOf(QStringLiteral("StudentName")), QString::fromUtf8(c.name));
        // The date's last part typed, the focus still in it.
        typeKeys(userField("edt_User_Date_3"), QString::fromUtf8(c.date), false);
        prompts->clear();
        if (c.byKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        else
            QTest::mouseClick(m_card->btnSave, Qt::LeftButton);
        ASSERT_EQ(prompts->shown().size(), 1u) << prompts->texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts->lastText().startsWith(QString::fromUtf8(c.message)))
            << prompts->lastText().toStdString();
        if (*c.name) {
            EXPECT_EQ(prompts->shown().back().caption.toStdString(), "保存");
            EXPECT_TRUE(m_card->data().isBrowsing());
            EXPECT_EQ(stored(QStringLiteral("StudentName")).toStdString(), c.name);
            const QDate typed = QDate::fromString(QString::fromUtf8(c.date), QStringLiteral("yyyy-M-d"));
            EXPECT_EQ(conn()
                          .scalar(QStringLiteral("select User_Date_3 from bs_Student where StudentNO='C102'"))
                          .toDateTime()
                          .toString(Qt::ISODate)
                          .toStdString(),
                      QDateTime(typed, QTime(0, 0)).toString(Qt::ISODate).toStdString());
        } else {
            EXPECT_FALSE(m_card->data().isBrowsing());
            EXPECT_EQ(stored(QStringLiteral("StudentName")).toStdString(), nameBefore.toStdString());
            EXPECT_TRUE(stored(QStringLiteral("User_Date_3")).isEmpty());
            m_card->btnCancel->click();
        }
    }
}

// An editor who may not delete, beside a clerk who may only delete (each with other rights mixed in):
// each sees the buttons of his own rights; the editor's change is saved and his delete refused even
// when reached; the clerk's change is refused even when reached, and his delete removes the student.
TEST_P(CardSaving, EditAndDeleteRightsAsTheUsersTheyRestrict) {
    TmyUserFlag editor;
    editor.CanNew = editor.CanEdit = editor.CanSeek = editor.CanExport = 1;
    TmyUserFlag remover;
    remover.CanDelete = remover.CanPrint = remover.CanCheck = 1;
    const struct {
        const char* who;
        TmyUserFlag rights;
        bool mayEdit, mayDelete;
    } cases[] = {{"editor", editor, true, false}, {"remover", remover, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        conn().exec(QStringLiteral("update bs_Student set StudentName='李四' where StudentNO='C102'"));
        showCard(c.rights);
        ASSERT_TRUE(locate(QStringLiteral("C102")));
        EXPECT_EQ(m_card->btnNew->isEnabled(), c.rights.CanNew != 0);
        EXPECT_EQ(m_card->btnEdit->isEnabled(), c.mayEdit);
        EXPECT_EQ(m_card->btnDelete->isEnabled(), c.mayDelete);
        EXPECT_EQ(m_card->btnPrint->isEnabled(), c.rights.CanPrint != 0);
        EXPECT_FALSE(m_card->btnSave->isEnabled());

        // A change, the edit reached even without its button.
        m_card->btnEditClick();
        typeKeys(m_card->editorOf(QStringLiteral("StudentName")), QStringLiteral("改名"));
        prompts->clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(prompts->lastText().toStdString(),
                  (c.mayEdit ? prandel::kCardSaved : core::kNoEditRight).toStdString());
        EXPECT_EQ(stored(QStringLiteral("StudentName")).toStdString(), c.mayEdit ? "改名" : "李四");
        if (!m_card->data().isBrowsing()) m_card->btnCancel->click();

        // The delete, reached even without its button.
        ASSERT_TRUE(locate(QStringLiteral("C102")));
        prompts->clear();
        prompts->answer(true);
        m_card->btnDeleteClick();
        EXPECT_EQ(prompts->lastText().toStdString(),
                  (c.mayDelete ? prandel::kCardDeleted : core::kNoDeleteRight).toStdString());
        EXPECT_EQ(rowsOf(QStringLiteral("bs_Student"), QStringLiteral("C102")), c.mayDelete ? 0 : 1);
        EXPECT_EQ(rowsOf(QStringLiteral("bs_Student"), QStringLiteral("C101")), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, CardSaving, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
