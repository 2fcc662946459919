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
        QDir(programDir() + QStringLiteral("/stdimages")).removeRecursively();
        QDir().mkpath(programDir() + QStringLiteral("/stdimages/001/C1"));
        QImage img(30, 40, QImage::Format_RGB32);
        img.fill(Qt::green);
        img.save(programDir() + QStringLiteral("/stdimages/001/C1/C102.jpg"));
    }
    void TearDown() override {
        QDir(programDir() + QStringLiteral("/stdimages")).removeRecursively();
        CardTest::TearDown();
    }
    static bool anyTextContains(const Document& doc, const QString& part) {
        for (const QString& t : doc.allTexts())
            if (t.contains(part)) return true;
        return false;
    }
};

TEST_P(CardPrint, StandardCardOfOneStudent) {
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    m_card->ckPrintPhoto->setChecked(true);
    const Document doc = m_card->printDocument(false, false);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.setup.paperSizeMm, QSizeF(210, 297));
    const Page& p = doc.pages[0];
    EXPECT_NE(p.findText(QStringLiteral("学生学籍表")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("李四")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("女")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("李父")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("2018-09-01")), nullptr);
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
    const Document plain = m_card->printDocument(false, false);
    EXPECT_NE(plain.pages[0].findText(QStringLiteral("●2024-05-04,校级三好。\n●2024-05-05,未入档奖。")),
              nullptr);
    EXPECT_TRUE(plain.pages[0].pictures().empty());
}

TEST_P(CardPrint, WholeClassAPagePerStudentInClassOrder) {
    card();
    m_card->ckPrintPhoto->setChecked(false);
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
    EXPECT_TRUE(withPhotos.pages[0].pictures().empty());
    EXPECT_EQ(withPhotos.pages[1].pictures().size(), 1u);
}

TEST_P(CardPrint, SpecialProjectCardShowsTermTotals) {
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    const Document one = m_card->printDocument(true, false);
    ASSERT_EQ(one.pageCount(), 1);
    const Page& p = one.pages[0];
    EXPECT_NE(p.findText(QStringLiteral("第1学年第1学期")), nullptr);
    EXPECT_NE(p.findText(QStringLiteral("598.5")), nullptr);
    EXPECT_TRUE(anyTextContains(one, QStringLiteral("班级：C1 计算机1班")));
    EXPECT_FALSE(anyTextContains(one, QStringLiteral("休学"))); // no history on this layout
    // Everything fits the page.
    for (const TextItem* t : p.texts())
        EXPECT_LE(t->box.bottom(), 297 - 10 + 1e-6) << t->text.toStdString();
    EXPECT_EQ(m_card->printDocument(true, true).pageCount(), 4);
}

TEST_P(CardPrint, ACardOfOneStudentPrintsThatStudentsClass) {
    m_card = std::make_unique<prandel::Tfmbs_StdXJCard>(&conn(), allRights());
    m_card->setPrintOnly(true);
    m_card->OpenCardLookups();
    m_card->openStudent(QStringLiteral("C102"));
    EXPECT_EQ(m_card->printDocument(false, true).pageCount(), 4);
    EXPECT_EQ(m_card->printDocument(false, false).pageCount(), 1);
    // An unknown student: nothing to print, no error.
    m_card->openStudent(QStringLiteral("NOBODY"));
    EXPECT_EQ(m_card->printDocument(false, false).pageCount(), 0);
}

TEST_P(CardPrint, PrintMenuShowsThePreview) {
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    bool shown = false;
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
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing";
    card();
    ASSERT_TRUE(locate(QStringLiteral("C102")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(m_card->printDocument(false, false), pdf, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("学生学籍表"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("李四")));
    EXPECT_TRUE(out.contains(QStringLiteral("实验初中")));
}

INSTANTIATE_TEST_SUITE_P(Db, CardPrint, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
