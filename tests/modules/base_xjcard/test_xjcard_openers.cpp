// The card's openers through the module entry: the students window's "学籍卡方式..." and code 1051,
// each finding the modal card among the top-level widgets.

#include "tests/modules/base_xjcard/cardfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <dlfcn.h>
#include <functional>

namespace tavu::test {

namespace {

// Runs fn on the modal window of that name once it shows, then closes it.
void whenShown(const QString& name, std::function<void(QWidget*)> fn, bool* seen) {
    // The timer lives on the heap and outlives this call. It deletes itself through deleteLater,
    // either when the window is found or when polling gives up.
    auto* timer = new QTimer;
    // The counter is shared because the lambda is copied into the connection, and a plain captured
    // int could not be incremented across timeouts.
    auto tries = std::make_shared<int>(0);
    // Captured by value. The caller's bool behind seen must stay alive until the window shows or
    // polling stops; in these tests that is the local that spans the blocking opener call.
    QObject::connect(timer, &QTimer::timeout, [=] {
        // Polling is needed because the opener shows the card modally and does not return. The
        // timer keeps firing inside the card's own event loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                *seen = true;
                fn(w);
                // Closing the card ends its modal loop, which lets the opener return to the test.
                w->close();
                return;
            }
        // Polling gives up after 500 ticks of 10 ms, about five seconds. seen then stays false,
        // and the test's EXPECT on it reports the failure.
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// A button that does not exist reads as disabled.
bool enabled(QWidget* w, const char* name) {
    auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
    return b && b->isEnabled();
}

QString labelText(QWidget* w, const char* name) {
    auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label yields an empty string.
    return l ? l->text() : QString();
}

QString lineText(QWidget* w, const char* name) {
    auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(name));
    return e ? e->text() : QStringLiteral("<none>");
}

LoadPrandelFn entry() {
    // The library is opened once per process, and the handle is kept in a static.
    static void* handle = dlopen(TAVU_PRANDEL_FILE, RTLD_NOW | RTLD_LOCAL);
    // Null when either the library or the Load_Prandel symbol cannot be found.
    return handle ? reinterpret_cast<LoadPrandelFn>(dlsym(handle, "Load_Prandel")) : nullptr;
}

} // namespace

class CardOpeners : public CardTest {
protected:
    void openOne(const char* studentNo) {
        LoadPrandelFn load = entry();
        ASSERT_NE(load, nullptr);
        // Opens the card through the module entry with code 1051 for the given student number; the
        // entry is expected to return null.
        EXPECT_EQ(load(qApp, &m_host, 1051, "clerk", "fmxj_DropOut", &conn(), studentNo), nullptr);
    }
};

TEST_P(CardOpeners, StudentsWindowOpensTheCardOfItsClass) {
    ASSERT_NE(open(), nullptr);
    // Without a class: the message, no card.
    click("btnXJCard");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择班级后再作本操作!"));

    // Chooses class C1 so that the students window has a class to open the card for.
    choose(QStringLiteral("C1"));
    // The card opens at the student chosen in the list, not at the class's first.
    const int chosen = columnTexts(QStringLiteral("学号")).indexOf(QStringLiteral("C102"));
    ASSERT_GE(chosen, 0);
    // Makes C102 the current row, so the card must open at it and not at the class's first
    // student.
    browseGrid()->setCurrentIndex(browseGrid()->model()->index(chosen, 0));
    bool seen = false;
    // Armed before the click, because the click blocks until the card closes.
    whenShown(
        QStringLiteral("fmbs_StdXJCard"),
        [&](QWidget* w) {
            // "2/4" means the second of the four students of class C1.
            EXPECT_EQ(labelText(w, "lbRecCount"), QStringLiteral("2/4"));
            EXPECT_EQ(lineText(w, "edtStudentNO"), QStringLiteral("C102"));
            EXPECT_EQ(lineText(w, "edtStudentName"), QStringLiteral("李四"));
            EXPECT_TRUE(enabled(w, "btnNew"));
            EXPECT_TRUE(enabled(w, "btnEdit"));
            EXPECT_TRUE(enabled(w, "btnPrint"));
            EXPECT_FALSE(enabled(w, "btnSave"));
            // Edit a name and save: the students window shows it afterwards.
            w->findChild<QPushButton*>(QStringLiteral("btnEdit"))->click();
            auto* name = w->findChild<QLineEdit*>(QStringLiteral("edtStudentName"));
            name->setText(QStringLiteral("李四光"));
            // setText does not emit textEdited, so it is emitted by hand; the card then treats the
            // change as typed.
            Q_EMIT name->textEdited(name->text());
            w->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        },
        &seen);
    click("btnXJCard");
    EXPECT_TRUE(seen);
    EXPECT_EQ(text(QStringLiteral("select StudentName from bs_Student where StudentNO='C102'")),
              QStringLiteral("李四光"));
    // After saving, the students window's list shows the new name.
    EXPECT_TRUE(columnTexts(QStringLiteral("姓名")).contains(QStringLiteral("李四光")));
}

TEST_P(CardOpeners, Code1051ShowsOneStudentWithOnlyPrinting) {
    struct Case {
        const char* number;
        const char* count;
        const char* name;
    };
    // Covers a known student, an empty number and an unknown number. The last two both show "0/0"
    // with an empty name and raise no message.
    const Case cases[] = {{"C102", "1/1", "李四"}, {"", "0/0", ""}, {"NOBODY", "0/0", ""}};
    for (const Case& c : cases) {
        bool seen = false;
        whenShown(
            QStringLiteral("fmbs_StdXJCard"),
            [&](QWidget* w) {
                EXPECT_EQ(labelText(w, "lbRecCount"), QString::fromLatin1(c.count)) << c.number;
                EXPECT_EQ(lineText(w, "edtStudentName"), QString::fromUtf8(c.name)) << c.number;
                // Code 1051 leaves every editing button off, whatever the student.
                for (const char* b : {"btnNew", "btnEdit", "btnDelete", "btnSave", "btnCancel"})
                    EXPECT_FALSE(enabled(w, b)) << b << " " << c.number;
                EXPECT_TRUE(enabled(w, "btnPrint")) << c.number;
                EXPECT_TRUE(w->isModal());
            },
            &seen);
        openOne(c.number);
        EXPECT_TRUE(seen) << c.number;
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, CardOpeners, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
