// The record card on both databases: which rows a save writes, a failure at each step of the save,
// the delete of the student's six rows, what the card shows, photos and the buttons.

#include "common/helpers.h"
#include "platform/settings/paths.h"
#include "tests/modules/base_xjcard/cardfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavu::test {

using prandel::CardSource;

namespace {

// The six tables that hold one student's card data, used to check that a save or a delete leaves
// all or none.
const QString kSix[] = {QStringLiteral("bs_Student"),      QStringLiteral("xj_XJCardYD"),
                        QStringLiteral("bs_StdFamily"),    QStringLiteral("xj_STDHistoryEdu"),
                        QStringLiteral("xjCard_SumScore"), QStringLiteral("xjCard_ZongHeCP")};

} // namespace

class CardSave : public CardTest {
protected:
    // A new card in class C1 with the required fields filled.
    void newStudent(const QString& number) {
        // Fills the fields the save requires, so a test can make one more field decide the
        // outcome.
        m_card->btnNew->click();
        typeInto(QStringLiteral("DepartNO"), QStringLiteral("001"));
        typeInto(QStringLiteral("ClassNO"), QStringLiteral("C1"));
        typeInto(QStringLiteral("StudentNO"), number);
        typeInto(QStringLiteral("StudentName"), QStringLiteral("新同学"));
        typeInto(QStringLiteral("Sex"), QStringLiteral("T"));
        typeInto(QStringLiteral("Nation"), QStringLiteral("回族"));
    }
};

// Each case lists whether the card is new, the first parent name and first start date typed, and
// the family and education row counts the save must leave. The cases show that a family row is
// written only when the parent name is filled, even though a phone number is always typed, and
// that an education row is written only when the start date is filled.
TEST_P(CardSave, RowsWrittenFollowTheFirstNameAndStartDate) {
    struct Case {
        bool newCard;
        const char* parent;
        const char* start;
        int family, education;
    };
    const Case cases[] = {
        {true, "", "", 0, 0},           {true, "张父", "", 1, 0},
        {true, "", "2018-09-01", 0, 1}, {false, "李父", "2019-09-01", 1, 1},
        {false, "", "", 0, 0},
    };
    int serial = 0;
    for (const Case& c : cases) {
        card();
        QString number;
        if (c.newCard) {
            // New cases get `C191`, `C192` and `C193` in order. The second of these, for example,
            // has parent `张父` and must end with one family row and no education row.
            number = QStringLiteral("C19%1").arg(++serial);
            newStudent(number);
        } else {
            number = QStringLiteral("C102");
            // Edited cases clear both tables for every student first, so the counts reflect only
            // what this save wrote.
            conn().exec(QStringLiteral("delete from bs_StdFamily"));
            conn().exec(QStringLiteral("delete from xj_STDHistoryEdu"));
            ASSERT_TRUE(locate(number));
            m_card->btnEdit->click();
        }
        typeInto(QStringLiteral("ParentName1"), QString::fromUtf8(c.parent), CardSource::Family);
        typeInto(QStringLiteral("TelNO1"), QStringLiteral("0571-1234"), CardSource::Family);
        typeInto(QStringLiteral("StartDate1"), QString::fromUtf8(c.start), CardSource::Education);
        typeInto(QStringLiteral("School1"), QStringLiteral("实验中学"), CardSource::Education);
        typeInto(QStringLiteral("Year11"), QStringLiteral("612.5"), CardSource::SumScore);
        // Cleared so the save must produce exactly one prompt, the saved message.
        prompts->clear();
        m_card->btnSave->click();
        EXPECT_EQ(prompts->texts(), QStringList{prandel::kCardSaved});
        EXPECT_TRUE(m_card->data().isBrowsing());
        const std::string at = number.toStdString() + " " + c.parent + " " + c.start;
        EXPECT_EQ(rowsOf(QStringLiteral("bs_Student"), number), 1) << at;
        EXPECT_EQ(rowsOf(QStringLiteral("bs_StdFamily"), number), c.family) << at;
        EXPECT_EQ(rowsOf(QStringLiteral("xj_STDHistoryEdu"), number), c.education) << at;
        // Term totals and evaluation rows are written whenever the card was edited.
        EXPECT_EQ(rowsOf(QStringLiteral("xjCard_SumScore"), number), 1) << at;
        EXPECT_EQ(rowsOf(QStringLiteral("xjCard_ZongHeCP"), number), 1) << at;
        // The typed term total must reach the database as the number 612.5.
        EXPECT_EQ(conn()
                      .scalar(QStringLiteral("select Year11 from xjCard_SumScore where StudentNO=:S"),
                              {{QStringLiteral("S"), number}})
                      .toDouble(),
                  612.5);
        if (c.family) {
            EXPECT_EQ(
                text(QStringLiteral("select TelNO1 from bs_StdFamily where StudentNO='%1'").arg(number)),
                QStringLiteral("0571-1234"));
        }
    }
    // `C191` is from the first case, where the code `T` was picked in the sex list. The column
    // must hold the word compared here, not the code.
    EXPECT_EQ(text(QStringLiteral("select Sex from bs_Student where StudentNO='C191'")),
              QStringLiteral("男"));
}

TEST_P(CardSave, AFailureAtEachStepRollsAllBackAndNamesTheStep) {
    const QString steps[] = {prandel::kStepMain, prandel::kStepFamily, prandel::kStepEducation,
                             prandel::kStepSumScore, prandel::kStepZongHeCP};
    for (const QString& failing : steps) {
        card();
        newStudent(QStringLiteral("C150"));
        typeInto(QStringLiteral("ParentName1"), QStringLiteral("父亲"), CardSource::Family);
        typeInto(QStringLiteral("StartDate1"), QStringLiteral("2018-09-01"), CardSource::Education);
        // The hook throws when a save step's name starts with the failing step. A prefix match is
        // used because the term-totals step carries the student number after its name, as the
        // expected text below shows.
        m_card->data().onStep = [failing](const QString& step) {
            if (step.startsWith(failing)) throw db::DbError(QStringLiteral("写入被拒绝"));
        };
        prompts->clear();
        m_card->btnSave->click();
        const QString expected =
            failing == prandel::kStepSumScore ? failing + QStringLiteral("C150") : failing;
        EXPECT_EQ(prompts->lastText(), prandel::saveFailureText(QStringLiteral("写入被拒绝"), expected));
        // None of the six tables may keep a row, whichever step failed, so the earlier steps were
        // rolled back too.
        for (const QString& t : kSix)
            EXPECT_EQ(rowsOf(t, QStringLiteral("C150")), 0)
                << t.toStdString() << " / " << failing.toStdString();
        // After a failed save the card stays in edit mode with Save enabled, so the user can
        // retry.
        EXPECT_FALSE(m_card->data().isBrowsing());
        EXPECT_TRUE(m_card->btnSave->isEnabled());

        // The card kept every typed value: saving again writes all of it.
        m_card->data().onStep = nullptr;
        prompts->clear();
        m_card->btnSave->click();
        EXPECT_EQ(prompts->texts(), QStringList{prandel::kCardSaved});
        EXPECT_EQ(rowsOf(QStringLiteral("bs_Student"), QStringLiteral("C150")), 1);
        EXPECT_EQ(rowsOf(QStringLiteral("bs_StdFamily"), QStringLiteral("C150")), 1) << failing.toStdString();
        EXPECT_EQ(rowsOf(QStringLiteral("xj_STDHistoryEdu"), QStringLiteral("C150")), 1)
            << failing.toStdString();
        EXPECT_EQ(rowsOf(QStringLiteral("xjCard_ZongHeCP"), QStringLiteral("C150")), 1)
            << failing.toStdString();
        // Removes the student and clears four card tables so the next pass can reuse `C150`.
        conn().exec(QStringLiteral("delete from bs_Student where StudentNO='C150'"));
        for (const char* t : {"bs_StdFamily", "xj_STDHistoryEdu", "xjCard_SumScore", "xjCard_ZongHeCP"})
            conn().exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
    }
}

TEST_P(CardSave, TheDatabaseRefusingTheFamilyRowKeepsTheStudentOut) {
    card();
    // A real database trigger, not the hook, makes the family insert fail.
    blockWrites(QStringLiteral("bs_StdFamily"), QStringLiteral("insert"));
    newStudent(QStringLiteral("C151"));
    typeInto(QStringLiteral("ParentName1"), QStringLiteral("父亲"), CardSource::Family);
    m_card->btnSave->click();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据保存失败!原因:")));
    EXPECT_TRUE(prompts->lastText().endsWith(QStringLiteral("出错时的操作数据为：") + prandel::kStepFamily));
    // The student row and the term totals are both absent, so the main insert was undone along
    // with the refused family row.
    EXPECT_EQ(rowsOf(QStringLiteral("bs_Student"), QStringLiteral("C151")), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("xjCard_SumScore"), QStringLiteral("C151")), 0);
}

TEST_P(CardSave, RequiredFieldsAndStudentNumberAreCheckedFirst) {
    card();
    m_card->btnNew->click();
    typeInto(QStringLiteral("DepartNO"), QStringLiteral("001"));
    typeInto(QStringLiteral("ClassNO"), QStringLiteral("C1"));
    typeInto(QStringLiteral("StudentNO"), QStringLiteral("C160"));
    // Name, sex and nation are still empty, so only the required-fields message appears and
    // nothing is written.
    m_card->btnSave->click();
    EXPECT_EQ(prompts->lastText(), prandel::kCardRequired);
    EXPECT_EQ(rowsOf(QStringLiteral("bs_Student"), QStringLiteral("C160")), 0);

    // A number with a separator is refused before anything is sent.
    typeInto(QStringLiteral("StudentName"), QStringLiteral("某人"));
    typeInto(QStringLiteral("StudentNO"), QStringLiteral("C1/60"));
    prompts->clear();
    m_card->btnSave->click();
    ASSERT_EQ(prompts->shown().size(), 1u);
    // The `like` pattern matches any stored form of the number around the separator.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO like 'C1%60'")), 0);
    EXPECT_FALSE(m_card->data().isBrowsing());
}

TEST_P(CardSave, AutoNewCopiesDepartmentAndClass) {
    card();
    newStudent(QStringLiteral("C170"));
    m_card->ckAutoNew->setChecked(true);
    m_card->ckCopyClass->setChecked(true);
    // With auto-new and copy-class checked, a successful save at once opens the next new card.
    m_card->btnSave->click();
    EXPECT_EQ(rowsOf(QStringLiteral("bs_Student"), QStringLiteral("C170")), 1);
    // The next card is new at once, in the same department and class.
    EXPECT_FALSE(m_card->data().isBrowsing());
    EXPECT_EQ(m_card->data().adoMain->state(), db::DataSetState::Insert);
    EXPECT_EQ(m_card->data().currentText(QStringLiteral("DepartNO")), QStringLiteral("001"));
    EXPECT_EQ(m_card->data().currentText(QStringLiteral("ClassNO")), QStringLiteral("C1"));
    // The class list shows the class name followed by its code in brackets.
    EXPECT_EQ(shown(QStringLiteral("ClassNO")), QStringLiteral("计算机1班[C1]"));
    EXPECT_TRUE(shown(QStringLiteral("StudentNO")).isEmpty());
}

TEST_P(CardSave, DeleteRemovesExactlyTheStudentsSixRows) {
    // Two students get card rows, so the delete must be shown to touch only the located one.
    addCardRows(QStringLiteral("C101"));
    addCardRows(QStringLiteral("C102"));
    card();
    ASSERT_TRUE(locate(QStringLiteral("C101")));
    prompts->answer(true);
    m_card->btnDelete->click();
    EXPECT_EQ(prompts->lastText(), prandel::kCardDeleted);
    for (const QString& t : kSix) {
        EXPECT_EQ(rowsOf(t, QStringLiteral("C101")), 0) << t.toStdString();
        EXPECT_EQ(rowsOf(t, QStringLiteral("C102")), 1) << t.toStdString();
    }
    // Class C1 held four students; one fewer remains in the card's dataset.
    EXPECT_EQ(m_card->data().adoMain->rowCount(), 3);
}

TEST_P(CardSave, AFailedDeleteLeavesEveryRow) {
    addCardRows(QStringLiteral("C101"));
    // A failure at the term-totals delete must undo the deletes already done, including
    // `bs_Student`.
    blockWrites(QStringLiteral("xjCard_SumScore"), QStringLiteral("delete"));
    card();
    ASSERT_TRUE(locate(QStringLiteral("C101")));
    prompts->answer(true);
    m_card->btnDelete->click();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("删除学习总成绩时出错!原因:\n")));
    EXPECT_FALSE(prompts->anyContains(prandel::kCardDeleted));
    for (const QString& t : kSix)
        EXPECT_EQ(rowsOf(t, QStringLiteral("C101")), 1) << t.toStdString();
}

TEST_P(CardSave, ShowsWordsHistoryAndOnlyFileMarkedAwards) {
    conn().exec(QStringLiteral("update bs_Student set Sex='F', HuKou='T' where StudentNO='C102'"));
    conn().exec(
        QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName, TheReason) values "
                       "('C1', 'C102', '2024-03-01', '休学', '病')"));
    conn().exec(
        QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName, TheReason) values "
                       "('C1', 'C102', '2024-09-01', '复学', '')"));
    // The second value marks award (`T`) or punishment (`F`), and the last value marks whether the
    // entry is shown in the record. The entry marked `F` in the last column must not appear.
    const char* awards[] = {
        "('C102', 'T', '校级三好', '2024-05-04', 'T')", "('C102', 'T', '未入档奖', '2024-05-05', 'F')",
        "('C102', 'T', '市级优干', '2024-06-01', 'T')", "('C102', 'F', '警告', '2024-04-01', 'T')"};
    for (const char* a : awards)
        conn().exec(
            QStringLiteral("insert into xj_Award_Punish (StudentNO, Award_Punish_ID, TheLevel, OrderDate, "
                           "ShowItInStdDangAnID) values ") +
            QString::fromUtf8(a));
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    EXPECT_EQ(shown(QStringLiteral("Sex")), QStringLiteral("女"));
    EXPECT_EQ(shown(QStringLiteral("HuKou")), QStringLiteral("T"));
    EXPECT_EQ(m_card->lbHuKouText->text(), QStringLiteral("城镇"));
    // The two history rows come out as two lines in date order.
    const QStringList lines = m_card->memXJYD->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0],
              prandel::historyLine(QDate(2024, 3, 1), QStringLiteral("休学"), QStringLiteral("病"), {}));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2024-09-01     复学")));
    // By default entries run on one line, each followed by two spaces.
    EXPECT_EQ(m_card->memAward->toPlainText(),
              QStringLiteral("●2024-05-04,校级三好。  ●2024-06-01,市级优干。  "));
    EXPECT_EQ(m_card->memPunish->toPlainText(), QStringLiteral("●2024-04-01,警告。  "));
    // Checking one-per-line reformats the memo at once: entries are joined by newlines, with no
    // trailing spaces.
    m_card->ckOnePerLine->setChecked(true);
    EXPECT_EQ(m_card->memAward->toPlainText(),
              QStringLiteral("●2024-05-04,校级三好。\n●2024-06-01,市级优干。"));

    // Without history: one blank line.
    ASSERT_TRUE(locate(QStringLiteral("C101")));
    EXPECT_EQ(m_card->memXJYD->toPlainText(), QString(139, QLatin1Char(' ')));
    EXPECT_TRUE(m_card->memAward->toPlainText().isEmpty());
    // `C101` is the first of the class's four students.
    EXPECT_EQ(m_card->lbRecCount->text(), QStringLiteral("1/4"));
}

TEST_P(CardSave, PhotosAreFoundInOrderAndImportedAsJpg) {
    // Photos are looked up under `stdimages/<DepartNO>/<ClassNO>/<StudentNO>` in the program
    // folder.
    const QString folder = programDir() + QStringLiteral("/stdimages/001/C1");
    QDir(programDir() + QStringLiteral("/stdimages")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage img(20, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(folder + QStringLiteral("/C101.bmp")));
    card();
    ASSERT_TRUE(locate(QStringLiteral("C101")));
    EXPECT_FALSE(m_card->imgPhoto->pixmap().isNull());
    m_card->ckHidePhoto->setChecked(true);
    // Hiding the photo clears the pixmap; unchecking brings it back for the next check.
    EXPECT_TRUE(m_card->imgPhoto->pixmap().isNull());
    m_card->ckHidePhoto->setChecked(false);

    // An unreadable .jpg comes before the .bmp: no photo.
    QFile bad(folder + QStringLiteral("/C101.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    m_card->refresh();
    // The `.jpg` is tried before the `.bmp`. An unreadable `.jpg` yields no photo rather than
    // falling through to the `.bmp`.
    EXPECT_TRUE(m_card->imgPhoto->pixmap().isNull());
    QFile::remove(folder + QStringLiteral("/C101.jpg"));

    // Import while editing: stored as <StudentNO>.jpg.
    const QString source = programDir() + QStringLiteral("/picked.png");
    ASSERT_TRUE(img.save(source));
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    m_card->btnEdit->click();
    // The imported PNG is stored under the student number with a `.jpg` extension, in the
    // student's department and class folder.
    EXPECT_TRUE(m_card->importPhotoFile(source));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/C102.jpg")));
    m_card->btnCancel->click();

    // A code with ".." is refused with a message and nothing is written.
    m_card->btnNew->click();
    typeInto(QStringLiteral("DepartNO"), QStringLiteral("001"));
    typeInto(QStringLiteral("ClassNO"), QStringLiteral("C1"));
    typeInto(QStringLiteral("StudentNO"), QStringLiteral(".."));
    prompts->clear();
    // The student number `..` would leave the class folder, so the import returns false with the
    // refusal prompt.
    EXPECT_FALSE(m_card->importPhotoFile(source));
    EXPECT_EQ(prompts->lastText(),
              prandel::photoImportRefusal(QStringLiteral("001"), QStringLiteral("C1"), QStringLiteral("..")));
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("/stdimages/001/C1/...jpg")));
    m_card->btnCancel->click();
    // Removes the photo folder so other tests and database kinds start without photos.
    QDir(programDir() + QStringLiteral("/stdimages")).removeRecursively();
}

TEST_P(CardSave, ButtonsFollowALimitedRightsRecord) {
    // Only the edit right is set; all other flags keep their default-constructed values.
    TmyUserFlag limited;
    limited.CanEdit = 1;
    card(limited);
    EXPECT_FALSE(m_card->btnNew->isEnabled());
    EXPECT_TRUE(m_card->btnEdit->isEnabled());
    EXPECT_FALSE(m_card->btnDelete->isEnabled());
    EXPECT_FALSE(m_card->btnPrint->isEnabled());
    EXPECT_FALSE(m_card->btnSave->isEnabled());
    auto* name = qobject_cast<QLineEdit*>(m_card->editorOf(QStringLiteral("StudentName")));
    EXPECT_TRUE(name->isReadOnly());
    m_card->btnEdit->click();
    EXPECT_FALSE(name->isReadOnly());
    EXPECT_TRUE(m_card->btnSave->isEnabled() && m_card->btnCancel->isEnabled());
    EXPECT_FALSE(m_card->btnEdit->isEnabled());
    EXPECT_TRUE(m_card->ckAutoNew->isEnabled());
    // The delete is refused by the card's own record even when called.
    m_card->btnCancel->click();
    prompts->answer(true);
    // Calling the handler directly bypasses the disabled button. The card still checks its own
    // rights and refuses, and the student row stays.
    m_card->btnDeleteClick();
    EXPECT_EQ(prompts->lastText(), core::kNoDeleteRight);
    EXPECT_EQ(rowsOf(QStringLiteral("bs_Student"), m_card->data().currentText(QStringLiteral("StudentNO"))),
              1);
}

TEST_P(CardSave, HouseholdFieldTakesOnlyTOrF) {
    card();
    m_card->btnEdit->click();
    auto* huKou = qobject_cast<QLineEdit*>(m_card->editorOf(QStringLiteral("HuKou")));
    ASSERT_NE(huKou, nullptr);
    typeInto(QStringLiteral("HuKou"), QStringLiteral("T"));
    EXPECT_EQ(m_card->lbHuKouText->text(), QStringLiteral("城镇"));
    // A key other than T or F brings up the message, empties the field and leaves the dataset's
    // `HuKou` null.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(huKou, &key);
    EXPECT_EQ(prompts->lastText(), prandel::kHuKouKeyMessage);
    EXPECT_TRUE(huKou->text().isEmpty());
    EXPECT_TRUE(m_card->data().adoMain->value(QStringLiteral("HuKou")).isNull());
    m_card->btnCancel->click();
}

// Runs every `CardSave` test once for each database kind listed in `TAVU_DB_KINDS`.
INSTANTIATE_TEST_SUITE_P(Db, CardSave, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
