// The student ID card: texts, frame, photos, columns and pages of the page model, and its PDF text.

#include "common/input/dateinput.h"
#include "common/report/reportoutput.h"
#include "modules/base/license/license_dialog.h"
#include "platform/settings/paths.h"
#include "tests/modules/base_data2/prandelfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tavu::test {

using prandel::TfmBs_LicenseSet;
using namespace tavu::report;

namespace {

// C1 holds twelve students, with SN_NO 13 − i, so S12 is number 1 and S01 is number 12. Odd i get
// sex "T" and even i get "f". X01 sits in class C2 and must never appear on C1's cards.
class License : public PrandelTest {
protected:
    void SetUp() override {
        PrandelTest::SetUp();
        addDepart(QStringLiteral("001"), QStringLiteral("信息技术系"));
        addClass(QStringLiteral("001"), QStringLiteral("C1"), QStringLiteral("24级计算机1班"));
        addClass(QStringLiteral("001"), QStringLiteral("C2"), QStringLiteral("24级计算机2班"));
        // For example, i = 12 gives S12 with SN_NO 1, the name 学生12 and sex "f", which the card
        // test expects to print as 性别：女.
        for (int i = 1; i <= 12; ++i)
            addStudent(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("C1"), 13 - i,
                       QStringLiteral("学生%1").arg(i), i % 2 ? QStringLiteral("T") : QStringLiteral("f"));
        addStudent(QStringLiteral("X01"), QStringLiteral("C2"), 1, QStringLiteral("别班"),
                   QStringLiteral("T"));
    }
    void addStudent(const QString& no, const QString& classNo, int sn, const QString& name,
                    const QString& sex) {
        conn().exec(
            QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) "
                           "values (:s, '001', :c, :n, :m, :x)"),
            {{QStringLiteral("s"), no},
             {QStringLiteral("c"), classNo},
             {QStringLiteral("n"), sn},
             {QStringLiteral("m"), name},
             {QStringLiteral("x"), sex}});
    }
    // Each test gets a dialog set to class C1 with a fixed school name and issue date.
    std::unique_ptr<TfmBs_LicenseSet> dialog() {
        auto d = std::make_unique<TfmBs_LicenseSet>(&conn());
        d->setClass(QStringLiteral("001"), QStringLiteral("C1"), QStringLiteral("24级计算机1班"));
        d->edtSchoolName->setText(QStringLiteral("青禾职业技术学校"));
        d->edtGiveDate->setDate(QDate(2024, 9, 1));
        return d;
    }
    // Counts matching texts across all pages. The name label prefix counts cards.
    static int countTexts(const Document& doc, const QString& prefix) {
        int n = 0;
        for (const QString& t : doc.allTexts())
            if (t.startsWith(prefix)) ++n;
        return n;
    }
    static const TextItem* findOn(const Page& p, const QString& text) { return p.findText(text); }
};

} // namespace

TEST_P(License, CardsOfAClassInOrderWithTheirTextsAndFrames) {
    auto d = dialog();
    EXPECT_EQ(d->edtDetailHeight_MM->text(), QStringLiteral("58.0"));
    EXPECT_EQ(d->edtStudentNO->count(), 13); // an empty choice and the class's 12 students
    const Document doc = d->buildDocument();
    // 58 mm cards on 292 mm of A4 below a 5 mm margin: five a page, one column.
    ASSERT_EQ(doc.pageCount(), 3);
    const Page& first = doc.pages[0];
    EXPECT_NE(findOn(first, QStringLiteral("青禾职业技术学校")), nullptr);
    EXPECT_NE(findOn(first, QStringLiteral("学生证")), nullptr);
    // Ordered by SN_NO: S12 has number 1.
    const QStringList texts = doc.pageTexts(0);
    const int firstName = int(texts.indexOf(QStringLiteral("姓名：学生12")));
    // indexOf gives -1 when the name is missing, and this assertion keeps the at() calls below in
    // range.
    ASSERT_GE(firstName, 0);
    EXPECT_EQ(texts.at(firstName + 1), QStringLiteral("性别：女"));
    EXPECT_EQ(texts.at(firstName + 2), QStringLiteral("学号：S12"));
    EXPECT_EQ(texts.at(firstName + 3), QStringLiteral("班级：24级计算机1班"));
    EXPECT_EQ(texts.at(firstName + 4), QStringLiteral("发证日期：2024-09-01"));
    EXPECT_NE(findOn(first, QStringLiteral("性别：男")), nullptr);
    EXPECT_EQ(countTexts(doc, QStringLiteral("姓名：")), 12);
    EXPECT_EQ(doc.allTexts().indexOf(QStringLiteral("姓名：别班")), -1);
    // Frames of 82 × 52 mm, 2 mm into each card, no photos.
    ASSERT_EQ(first.rects().size(), 5u);
    // The first frame starts 2 mm inside the card at the 5 mm margin, at 7 mm. The second card's
    // frame starts at 5 + 58 + 2 = 65 mm.
    EXPECT_NEAR(first.rects()[0]->box.left(), 5 + 2, 1e-6);
    EXPECT_NEAR(first.rects()[0]->box.top(), 5 + 2, 1e-6);
    EXPECT_NEAR(first.rects()[0]->box.width(), 82, 1e-6);
    EXPECT_NEAR(first.rects()[0]->box.height(), 52, 1e-6);
    EXPECT_NEAR(first.rects()[1]->box.top(), 5 + 58 + 2, 1e-6);
    EXPECT_TRUE(first.pictures().empty());

    // Without the frame line the cards keep their texts.
    d->chkPrintBox->setChecked(false);
    const Document plain = d->buildDocument();
    // Without the frame, the page has no rectangles at all.
    EXPECT_TRUE(plain.pages[0].rects().empty());
    EXPECT_EQ(countTexts(plain, QStringLiteral("姓名：")), 12);
}

TEST_P(License, TwoColumnsPlaceCardsSideBySide) {
    auto d = dialog();
    d->edtCols->setValue(2);
    d->edtColumnSpace->setValue(5);
    const Document doc = d->buildDocument();
    // Two columns of five cards fit ten cards a page, so twelve cards take two pages.
    ASSERT_EQ(doc.pageCount(), 2); // ten cards a page
    const Page& p = doc.pages[0];
    const TextItem* a = p.findText(QStringLiteral("姓名：学生12"));
    const TextItem* b = p.findText(QStringLiteral("姓名：学生11"));
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(a->box.top(), b->box.top(), 1e-6);
    const double column = (210.0 - 5 - 0 - 5) / 2;
    // With (210 − 5 − 0 − 5) / 2 = 100 mm per column and 5 mm between columns, the second card
    // starts 105 mm right of the first.
    EXPECT_NEAR(b->box.left() - a->box.left(), column + 5, 1e-6);
    EXPECT_EQ(countTexts(doc, QStringLiteral("姓名：")), 12);
}

TEST_P(License, PhotosComeFromTheClassFolderInAnyOfTheThreeKinds) {
    // Photos are looked up under stdimages/<department>/<class>, named by student number.
    const QDir photos(programDir() + QStringLiteral("/stdimages/001/C1"));
    ASSERT_TRUE(QDir().mkpath(photos.path()));
    QImage img(60, 80, QImage::Format_RGB32);
    img.fill(Qt::gray);
    ASSERT_TRUE(img.save(photos.filePath(QStringLiteral("S12.bmp")), "BMP"));
    ASSERT_TRUE(img.save(photos.filePath(QStringLiteral("S11.jpeg")), "JPEG"));

    auto d = dialog();
    d->chkPrintImg->setChecked(true);
    // The photo offsets 520 and 80 come out as 52 mm and 8 mm from the card's corner in the checks
    // below.
    d->edtImgLeft->setValue(520);
    d->edtImgTop->setValue(80);
    const Document doc = d->buildDocument();
    const Page& p = doc.pages[0];
    ASSERT_EQ(p.pictures().size(), 2u); // S12 (.bmp) and S11 (.jpeg); S10 has none
    EXPECT_NEAR(p.pictures()[0]->box.left(), 5 + 52, 1e-6);
    EXPECT_NEAR(p.pictures()[0]->box.top(), 5 + 8, 1e-6);
    // The second photo belongs to the next card: 5 + 58 + 8 = 71 mm.
    EXPECT_NEAR(p.pictures()[1]->box.top(), 5 + 58 + 8, 1e-6);
    EXPECT_FALSE(p.pictures()[0]->image.isNull());
    // The folder is removed so other tests find no photos.
    QDir(programDir() + QStringLiteral("/stdimages")).removeRecursively();
}

TEST_P(License, OneStudentOrNone) {
    auto d = dialog();
    // In one-card mode with the empty choice still selected, no cards are laid out.
    d->chkOnlyONe->setChecked(true);
    // No student chosen: an empty report.
    Document doc = d->buildDocument();
    EXPECT_EQ(countTexts(doc, QStringLiteral("姓名：")), 0);
    EXPECT_LE(doc.pageCount(), 1);

    const int i = d->edtStudentNO->findData(QStringLiteral("S03"));
    // Index 0 is the empty choice, so a real student is found above it.
    ASSERT_GT(i, 0);
    d->edtStudentNO->setCurrentIndex(i);
    // Choosing a number fills the name, and S03 (sex "T") prints as 性别：男.
    EXPECT_EQ(d->edtStudentName->text(), QStringLiteral("学生3"));
    doc = d->buildDocument();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(countTexts(doc, QStringLiteral("姓名：")), 1);
    EXPECT_NE(doc.pages[0].findText(QStringLiteral("性别：男")), nullptr);
    d->edtStudentNO->setCurrentIndex(0);
    EXPECT_TRUE(d->edtStudentName->text().isEmpty());

    // "确定" shows the laid-out cards.
    int shown = -1;
    // The old preview hook is put back after the click, so later tests use the normal preview.
    const auto old = TfmBs_LicenseSet::setPreview(
        [&](const Document& doc, QWidget*) { shown = countTexts(doc, QStringLiteral("姓名：")); });
    d->chkOnlyONe->setChecked(false);
    d->SpeedButton1->click();
    TfmBs_LicenseSet::setPreview(old);
    // With one-card mode off, the preview gets all twelve cards of the class.
    EXPECT_EQ(shown, 12);
}

TEST_P(License, PdfHoldsTheCardTexts) {
    // The test is skipped where the pdftotext tool is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing";
    auto d = dialog();
    d->edtCols->setValue(2);
    const Document doc = d->buildDocument();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cards.pdf"));
    QString err;
    ASSERT_TRUE(writePdf(doc, file, &err)) << err.toStdString();
    QProcess p;
    // "-" makes pdftotext write the text to standard output, which is read below.
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("青禾职业技术学校"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("学生证")));
    EXPECT_TRUE(text.contains(QStringLiteral("姓名：学生12")));
    EXPECT_TRUE(text.contains(QStringLiteral("发证日期：2024-09-01")));
    // Each of the twelve cards carries one student-number label.
    EXPECT_EQ(int(text.count(QStringLiteral("学号："))), 12);
}

// One instance per database kind.
INSTANTIATE_TEST_SUITE_P(Db, License, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
