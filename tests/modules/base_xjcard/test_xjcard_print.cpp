// The card's printouts: the page model of both layouts for one student and for a class, the photo and
// one-entry-per-line switches, the class of a card opened for one student, and the PDF text.

#include "common/report/reportoutput.h"
#include "platform/settings/paths.h"
#include "tests/modules/base_xjcard/cardfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace tavu::test {

using namespace tavu::report;

class CardPrint : public CardTest {
protected:
    // SetUp gives C102 one row in each card table. The award marked 'F' is inserted before the
    // earlier one marked 'T', so the printed order must come from the dates.
    void SetUp() override {
        CardTest::SetUp();
        conn().exec(
            QStringLiteral("insert into bs_StdFamily (StudentNO, ParentName1, Relation1) values ('C102', "
                           "'李父', '父亲')"));
        conn().exec(
            QStringLiteral("insert into xj_STDHistoryEdu (StudentNO, StartDate1, School1) values ('C102', "
                           "'2018-09-01', '实验初中')"));
        conn().exec(QStringLiteral(
            "insert into xjCard_SumScore (StudentNO, Year11, MingCi11) values ('C102', 598.5, 3)"));
        conn().exec(
            QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName, TheReason) values "
                           "('C1', 'C102', '2024-03-01', '休学', '病')"));
        conn().exec(
            QStringLiteral("insert into xj_Award_Punish (StudentNO, Award_Punish_ID, TheLevel, OrderDate, "
                           "ShowItInStdDangAnID) values ('C102', 'T', '未入档奖', '2024-05-05', 'F')"));
        conn().exec(
            QStringLiteral("insert into xj_Award_Punish (StudentNO, Award_Punish_ID, TheLevel, OrderDate, "
                           "ShowItInStdDangAnID) values ('C102', 'T', '校级三好', '2024-05-04', 'T')"));
        // Old photos are removed first, so a leftover from an earlier run cannot add a picture.
        // The photo path is stdimages/<DepartNO>/<ClassNO>/<StudentNO>.jpg.
        QDir(programDir() + QStringLiteral("/stdimages")).removeRecursively();
        QDir().mkpath(programDir() + QStringLiteral("/stdimages/001/C1"));
        QImage img(30, 40, QImage::Format_RGB32);
        img.fill(Qt::green);
        img.save(programDir() + QStringLiteral("/stdimages/001/C1/C102.jpg"));
    }
    void TearDown() override {
        // The photo folder is removed again so that other suites see none.
        QDir(programDir() + QStringLiteral("/stdimages")).removeRecursively();
        CardTest::TearDown();
    }
    // Looks for a substring in every text of every page. It is used where the expected words are
    // only part of a longer text item.
    static bool anyTextContains(const Document& doc, const QString& part) {
        for (const QString& t : doc.allTexts())
            if (t.contains(part)) return true;
        return false;
    }
};

// The cards of a class of more students than one read of the card tables names (500): each student's
// family, history and awards reach his own card, in whichever part his number was read, and no one
// else's; numbers are made only of digits, two of them differing only by a leading zero.
TEST_P(CardPrint, AClassOfMoreStudentsThanOneReadHoldsGetsEachStudentsOwnRows) {
    // 1100 students need three reads of 500: numbers 0–499, 500–999 and 1000–1099.
    const int n = 1100;
    conn().exec(QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, "
                               "IsGraduated) values ('001', 'P1', '大班', 2024, 3, 0)"));
    // For example, i = 42 gives "202400042". Numbers 0 and 1 give "0777" and "777", which differ
    // only by a leading zero.
    const auto number = [](int i) {
        return i == 0   ? QStringLiteral("0777")
               : i == 1 ? QStringLiteral("777")
                        : QStringLiteral("2024%1").arg(i, 5, 10, QLatin1Char('0'));
    };
    QStringList values;
    for (int i = 0; i < n; ++i) {
        // SN_NO runs from 1 to 1100, and each name is 生 followed by the same number.
        values << QStringLiteral("('%1', '001', 'P1', %2, '生%2')").arg(number(i)).arg(i + 1);
        // Rows are inserted in batches of 100, with the remainder at the end; 1100 students make
        // eleven insert statements.
        if (values.size() == 100 || i == n - 1) {
            conn().exec(QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, "
                                       "StudentName) values ") +
                        values.join(QStringLiteral(", ")));
            values.clear();
        }
    }
    // Rows of students in the first, second and third read.
    const struct {
        int at;
        const char* parent;
        const char* later; // a status change and the award, each after an earlier one
        const char* award;
    } rows[] = {{1, "父一", "复学", "校级三好"},
                {499, "父四九九", "转班", "优秀干部"},
                {500, "父五百", "休学", "市级三好"},
                {1099, "父末", "借读", "学习标兵"}};
    for (const auto& r : rows) {
        const QVariantMap p{{QStringLiteral("s"), number(r.at)},
                            {QStringLiteral("p"), QString::fromUtf8(r.parent)},
                            {QStringLiteral("l"), QString::fromUtf8(r.later)},
                            {QStringLiteral("a"), QString::fromUtf8(r.award)}};
        conn().exec(QStringLiteral("insert into bs_StdFamily (StudentNO, ParentName1) values (:s, :p)"), p);
        // The later status change is inserted before the earlier 入学 row, so the history order has
        // to come from TheDate and not from insertion order.
        conn().exec(QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName) values "
                                   "('P1', :s, '2025-03-01', :l)"),
                    p);
        conn().exec(QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName) values "
                                   "('P1', :s, '2024-10-01', '入学')"),
                    p);
        conn().exec(QStringLiteral("insert into xj_Award_Punish (StudentNO, Award_Punish_ID, TheLevel, "
                                   "OrderDate) values (:s, 'T', :a, '2025-05-04')"),
                    p);
    }
    // Loads every card record of class P1 in one call, which is expected to read the card tables
    // in parts.
    const std::vector<QVariantMap> records = prandel::loadCardPrintRecords(
        conn(), prandel::schoolStudentNames(), QStringLiteral("P1"), QString(), false, {});
    ASSERT_EQ(int(records.size()), n);
    // A field of a record (a server names its columns in lower case).
    const auto field = [](const QVariantMap& r, const char* name) {
        for (auto it = r.constBegin(); it != r.constEnd(); ++it)
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return it.value();
        return QVariant();
    };
    QHash<QString, const QVariantMap*> byNumber;
    for (const QVariantMap& r : records)
        byNumber.insert(field(r, "StudentNO").toString().trimmed(), &r);
    // n distinct keys show that each record appears once, and that "0777" and "777" stay apart.
    ASSERT_EQ(byNumber.size(), n);
    // Student 2 has no history rows, so its text shows how an empty history renders; the students
    // without rows are compared against it.
    const QString blankHistory = field(*byNumber.value(number(2)), "HistoryText").toString();
    for (int i = 0; i < n; ++i) {
        const QVariantMap& r = *byNumber.value(number(i));
        const auto* found =
            std::find_if(std::begin(rows), std::end(rows), [&](const auto& x) { return x.at == i; });
        const bool has = found != std::end(rows);
        SCOPED_TRACE(number(i).toStdString());
        EXPECT_EQ(field(r, "F_ParentName1").toString(), has ? QString::fromUtf8(found->parent) : QString());
        const QString history = field(r, "HistoryText").toString();
        if (has) {
            EXPECT_LT(history.indexOf(QStringLiteral("入学")),
                      history.indexOf(QString::fromUtf8(found->later)))
                << history.toStdString();
            // One newline means exactly two history lines, the two rows of this student and no one
            // else's.
            EXPECT_EQ(history.count(QLatin1Char('\n')), 1) << history.toStdString();
            EXPECT_TRUE(field(r, "AwardText").toString().contains(QString::fromUtf8(found->award)));
        } else {
            EXPECT_EQ(history, blankHistory);
            EXPECT_TRUE(field(r, "AwardText").toString().isEmpty());
        }
        // Stops at the first failing student so the output stays short.
        if (HasFailure()) break; // one student's differences are enough to read
    }
}

TEST_P(CardPrint, StandardCardOfOneStudent) {
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    m_card->ckPrintPhoto->setChecked(true);
    // The first argument chooses the special-project layout and the second the whole class; here
    // it is the standard layout for the located student only.
    const Document doc = m_card->printDocument(false, false);
    ASSERT_EQ(doc.pageCount(), 1);
    // A4 paper in millimetres.
    EXPECT_EQ(doc.setup.paperSizeMm, QSizeF(210, 297));
    const Page& p = doc.pages[0];
    EXPECT_NE(p.findText(QStringLiteral("学生学籍表")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("李四")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("女")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("李父")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("2018-09-01")), nullptr);
    // The date is padded to 15 columns: ten characters plus five spaces before the item.
    EXPECT_TRUE(anyTextContains(doc, QStringLiteral("2024-03-01     休学")));
    // Every award prints, marked for the file or not, in date order.
    EXPECT_NE(p.findText(QStringLiteral("●2024-05-04,校级三好。  ●2024-05-05,未入档奖。  ")), nullptr);
    // The photo in its frame at the top right of the printable area.
    ASSERT_EQ(p.pictures().size(), 1u);
    const QRectF box = p.pictures()[0]->box;
    EXPECT_NEAR(box.left(), 10 + prandel::kCardPhotoLeftMm + 0.5, 1e-6);
    EXPECT_NEAR(box.top(), 10 + prandel::kCardPhotoTopMm + 0.5, 1e-6);

    // One entry per line; without the photo switch no picture.
    m_card->ckOnePerLine->setChecked(true);
    m_card->ckPrintPhoto->setChecked(false);
    // With one entry per line the awards are separated by a newline, and no separator trails the
    // last one.
    const Document plain = m_card->printDocument(false, false);
    EXPECT_NE(plain.pages[0].findText(QStringLiteral("●2024-05-04,校级三好。\n●2024-05-05,未入档奖。")),
              nullptr);
    EXPECT_TRUE(plain.pages[0].pictures().empty());
}

TEST_P(CardPrint, WholeClassAPagePerStudentInClassOrder) {
    card();
    m_card->ckPrintPhoto->setChecked(false);
    // A whole-class print gives one page per student of C1, in the class order the names array
    // lists.
    const Document doc = m_card->printDocument(false, true);
    ASSERT_EQ(doc.pageCount(), 4);
    const char* names[] = {"张三", "李四", "王五", "赵六"};
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(doc.pages[size_t(i)].findText(QString::fromUtf8(names[i])), nullptr) << i;
    for (const Page& p : doc.pages)
        EXPECT_TRUE(p.pictures().empty());
    // With photos only the student who has one gets a picture.
    m_card->ckPrintPhoto->setChecked(true);
    const Document withPhotos = m_card->printDocument(false, true);
    // Only C102, the second student, has a photo file, so only page 1 gets a picture.
    EXPECT_TRUE(withPhotos.pages[0].pictures().empty());
    EXPECT_EQ(withPhotos.pages[1].pictures().size(), 1u);
}

TEST_P(CardPrint, SpecialProjectCardShowsTermTotals) {
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    const Document one = m_card->printDocument(true, false);
    ASSERT_EQ(one.pageCount(), 1);
    const Page& p = one.pages[0];
    // The special-project layout shows the term heading and the Year11 total 598.5 from the
    // xjCard_SumScore row.
    EXPECT_NE(p.findText(QStringLiteral("第1学年第1学期")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("598.5")), nullptr);
    EXPECT_TRUE(anyTextContains(one, QStringLiteral("班级：C1 计算机1班")));
    EXPECT_FALSE(anyTextContains(one, QStringLiteral("休学"))); // no history on this layout
    // Everything fits the page.
    for (const TextItem* t : p.texts())
        EXPECT_LE(t->box.bottom(), 297 - 10 + 1e-6) << t->text.toStdString();
    // With the whole-class switch, this layout also gives four pages.
    EXPECT_EQ(m_card->printDocument(true, true).pageCount(), 4);
}

TEST_P(CardPrint, ACardOfOneStudentPrintsThatStudentsClass) {
    // Built directly in print-only mode and opened by student number, as code 1051 does, without
    // the fixture's card().
    m_card = std::make_unique<prandel::Tfmbs_StdXJCard>(&conn(), allRights());
    m_card->setPrintOnly(true);
    m_card->OpenCardLookups();
    m_card->openStudent(QStringLiteral("C102"));
    // A card opened for one student still prints that student's class, C1, with its four students.
    EXPECT_EQ(m_card->printDocument(false, true).pageCount(), 4);
    EXPECT_EQ(m_card->printDocument(false, false).pageCount(), 1);
    // An unknown student: nothing to print, no error.
    m_card->openStudent(QStringLiteral("NOBODY"));
    // An unknown student gives an empty document rather than an error.
    EXPECT_EQ(m_card->printDocument(false, false).pageCount(), 0);
}

TEST_P(CardPrint, PrintMenuShowsThePreview) {
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    bool shown = false;
    // A zero-delay timer runs only once an event loop turns. The test relies on the preview
    // running its own loop inside trigger, where the timer finds the dialog and rejects it.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) {
                shown = true;
                d->reject();
            }
    });
    m_card->mnPrintClass->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(CardPrint, PdfTextOfTheCard) {
    // The test is skipped when pdftotext is not on the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing";
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(m_card->printDocument(false, false), pdf, &error)) << error.toStdString();
    QProcess p;
    // "-" sends the extracted text to standard output, which shows that the PDF holds real text
    // and not only drawn shapes.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The wait gives up after 30 seconds.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("学生学籍表"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("李四")));
    EXPECT_TRUE(out.contains(QStringLiteral("实验初中")));
}

INSTANTIATE_TEST_SUITE_P(Db, CardPrint, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
