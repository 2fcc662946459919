// The windows that only read residence records: free beds (full analysis and simple count), room
// status groups, and the bed cards with their page model and PDF text.
#include "tests/modules/dormitory/residencefixture.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "common/report/reportoutput.h"
#include "modules/dormitory/bedcard/bedcard_dialog.h"
#include "modules/dormitory/bedcopy/bedcopy_ops.h"
#include "modules/dormitory/residence_widgets.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/settings/paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

namespace tavu::test {
namespace {

using namespace tavu::hulvane;

class ResidenceViews : public ResidenceTest {};

// --- free beds

// Rooms whose every resident has a bed of his own: both methods must name the same free beds.
//   A101 (4 beds): S01 1, S02 2      A102 (6): S03 1, S06 3      A103 (2): nobody
//   B201 (8): S08 2                  B202 (4): S07 1, S04 2, S05 3, S09 4 (full)
void placeDistinctBeds(db::Connection& c) {
    c.exec(QStringLiteral("delete from rm_RoomMan where StudentNO in ('S04', 'S05', 'S07')"));
    c.exec(QStringLiteral("update bs_Room set NO1=NULL, NO2=NULL, NO3=NULL, NO4=NULL, NO5=NULL"));
    for (const auto& [s, bed] : {std::pair{"S07", 1}, {"S04", 2}, {"S05", 3}, {"S09", 4}})
        c.exec(QStringLiteral(
                   "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, BedNO) values ('B', 'B202', "
                   ":S, :B)"),
               {{QStringLiteral("S"), QString::fromLatin1(s)}, {QStringLiteral("B"), bed}});
    copyResidentsToBedColumns(c, {});
}

template <class T> T* part(QWidget* w, const char* name) {
    T* p = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// The rows a grid shows, the cells of the given column titles joined by "|".
QStringList gridRows(QTableView* g, const QStringList& titles) {
    QStringList out;
    if (!g) return out;
    for (int r = 0; r < g->model()->rowCount(); ++r) {
        QStringList cols;
        for (const QString& t : titles) {
            int c = -1;
            for (int i = 0; i < g->model()->columnCount(); ++i)
                if (g->model()->headerData(i, Qt::Horizontal).toString() == t) c = i;
            EXPECT_GE(c, 0) << t.toStdString();
            cols << g->model()->index(r, c).data().toString().trimmed();
        }
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

TEST_P(ResidenceViews, FullAnalysisAgreesWithTheSimpleCount) {
    placeDistinctBeds(conn());
    QWidget* w = open(308);
    ASSERT_NE(w, nullptr) << shown().toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("空闲床位统计"));
    auto* gridFull = part<QTableView>(w, "gridFull");
    auto* gridSimple = part<QTableView>(w, "gridSimple");
    press(w, "btnCount");
    QStringList full;
    for (const QString& r : gridRows(gridFull, {"建筑体代码", "房间代码", "床位总数", "空闲床位列表"}))
        full << r.section(QLatin1Char('|'), 0, 2) + QLatin1Char('|') +
                    QString::number(r.section(QLatin1Char('|'), 3).split(QLatin1Char(',')).size()) +
                    QLatin1Char('|') + r.section(QLatin1Char('|'), 3);
    EXPECT_EQ(full, (QStringList{"A|A101|4|2|NO3,NO4", "A|A102|6|4|NO2,NO4,NO5,NO6", "A|A103|2|2|NO1,NO2",
                                 "B|B201|8|7|NO1,NO3,NO4,NO5,NO6,NO7,NO8"}));
    EXPECT_TRUE(part<QPushButton>(w, "btnExport")->isEnabled());

    part<QCheckBox>(w, "ckSimple")->setChecked(true);
    press(w, "btnCount");
    EXPECT_TRUE(gridSimple->isVisible());
    EXPECT_FALSE(gridFull->isVisible());
    const QStringList simple =
        gridRows(gridSimple, {"建筑体代码", "房间代码", "床位总数", "已用床位数", "空闲床位数"});
    EXPECT_EQ(simple,
              (QStringList{"A|A101|4|2|2", "A|A102|6|2|4", "A|A103|2|0|2", "B|B201|8|1|7", "B|B202|4|4|0"}));
    // Every room the count finds with free beds is in the analysis with the same number.
    QStringList withFree;
    for (const QString& r : simple)
        if (r.section(QLatin1Char('|'), 4, 4) != QLatin1String("0"))
            withFree << r.section(QLatin1Char('|'), 0, 2) + QLatin1Char('|') +
                            r.section(QLatin1Char('|'), 4, 4);
    QStringList analysed;
    for (const QString& r : full)
        analysed << r.section(QLatin1Char('|'), 0, 3);
    EXPECT_EQ(analysed, withFree);
    // Nothing was written: the layout table stays empty.
    EXPECT_EQ(count(QStringLiteral("select count(*) from rm_FreeBed")), 0);
}

TEST_P(ResidenceViews, FreeBedsByBuildingDepartmentAndClass) {
    placeDistinctBeds(conn());
    conn().exec(QStringLiteral("update bs_Room set BookedByClassesList='C2001' where RoomNO='A101'"));
    conn().exec(QStringLiteral("update bs_Room set BookedByClassesList='M2501; C2401' where RoomNO='A102'"));
    conn().exec(QStringLiteral("update bs_Room set BookedByClassesList='M2501' where RoomNO='B201'"));
    // A row already in the layout table is shown above the analysis rows.
    conn().exec(QStringLiteral(
        "insert into rm_FreeBed (RoomBuildNO, RoomNO, BedNum, FreeBedNum) values ('Z', 'Z9', 1, "
        "1)"));
    QWidget* w = open(308);
    ASSERT_NE(w, nullptr) << shown().toStdString();
    auto* rbBuild = part<QRadioButton>(w, "rbBuild");
    auto* rbDepart = part<QRadioButton>(w, "rbDepart");
    auto* rbClass = part<QRadioButton>(w, "rbClass");
    auto* cbBuild = part<QComboBox>(w, "cbBuild");
    auto* cbDepart = part<QComboBox>(w, "cbDepart");
    auto* edtClassNO = part<QLineEdit>(w, "edtClassNO");
    const struct {
        std::function<void()> choose;
        QStringList rooms;
    } cases[] = {
        {[&] { rbBuild->setChecked(true), pickCode(cbBuild, QStringLiteral("B")); }, {"Z9", "B201"}},
        {[&] { rbDepart->setChecked(true), pickCode(cbDepart, QStringLiteral("001")); }, {"Z9", "A101"}},
        {[&] { rbDepart->setChecked(true), pickCode(cbDepart, QStringLiteral("002")); },
         {"Z9", "A102", "B201"}},
        // " C2401" keeps its blank: A102 is not C2401's.
        {[&] { rbClass->setChecked(true), edtClassNO->setText(QStringLiteral("C2401")); }, {"Z9"}},
        {[&] { rbClass->setChecked(true), edtClassNO->setText(QStringLiteral("m2501")); },
         {"Z9", "A102", "B201"}},
    };
    for (const auto& c : cases) {
        c.choose();
        press(w, "btnCount");
        EXPECT_EQ(gridRows(part<QTableView>(w, "gridFull"), {"房间代码"}), c.rooms);
    }
    // A class missing from bs_Class stops the analysis with its message; the last result stays.
    edtClassNO->setText(QStringLiteral("NOPE"));
    msgs().clear();
    press(w, "btnCount");
    EXPECT_EQ(msgs().lastText(),
              QStringLiteral("[班级资料]中没有找到您要查询的班级，故系统停止在[房间资料]表里搜索相关信息！"
                             "\r您要查询的班级代码是：NOPE"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from rm_FreeBed")), 1);

    // The simple count selects by the room's own department.
    part<QCheckBox>(w, "ckSimple")->setChecked(true);
    rbDepart->setChecked(true);
    pickCode(cbDepart, QStringLiteral("001"));
    press(w, "btnCount");
    EXPECT_EQ(gridRows(part<QTableView>(w, "gridSimple"), {"房间代码"}), (QStringList{"A101", "A102"}));
}

// --- room status groups

TEST_P(ResidenceViews, GroupsCountTheShownResidentsWithinTheUsersDepartments) {
    // A resident missing from bs_Student is listed in the building view only.
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, BedNO, ClassNO) values ('B', "
                       "'B202', 'X99', 3, 'M2501')"));
    QWidget* w = open(310);
    ASSERT_NE(w, nullptr) << shown().toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("房间分组查询/统计"));
    const auto sumOfGroups = [&] {
        int sum = 0;
        for (const QString& r : gridRows(part<QTableView>(w, "gridGroup"), {"小计"}))
            sum += r.toInt();
        return sum;
    };
    const struct {
        int view;
        int depth;
        const char* code;
        int residents;
        int rooms;
    } cases[] = {
        {0, 0, "", 9, 4},    {0, 1, "B", 3, 2},     {0, 2, "A101", 4, 1},  {2, 0, "", 8, 4},
        {2, 1, "001", 6, 2}, {2, 2, "C2001", 2, 2}, {2, 2, "M2501", 2, 2}, {1, 0, "", 8, 4},
    };
    for (const auto& c : cases) {
        part<QComboBox>(w, "cbView")->setCurrentIndex(c.view);
        chooseNode(w, c.depth, QString::fromLatin1(c.code));
        EXPECT_EQ(grid(w)->model()->rowCount(), c.residents) << c.view << " " << c.code;
        EXPECT_EQ(part<QTableView>(w, "gridGroup")->model()->rowCount(), c.rooms) << c.view << " " << c.code;
        EXPECT_EQ(sumOfGroups(), c.residents) << c.view << " " << c.code;
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A user of department 002 sees its residents only: at opening in the building view (X99 by his
    // class), in a building of other departments' residents none, under the root of a department
    // view too.
    addUser(QStringLiteral("clerk"), {}, {QStringLiteral("002")});
    w = open(310, QStringLiteral("clerk"));
    ASSERT_NE(w, nullptr) << shown().toStdString();
    EXPECT_EQ(gridRows(grid(w), {"学号"}), (QStringList{"S08", "X99", "S07"}));
    EXPECT_EQ(sumOfGroups(), 3);
    chooseNode(w, 1, QStringLiteral("A"));
    EXPECT_EQ(grid(w)->model()->rowCount(), 0);
    part<QComboBox>(w, "cbView")->setCurrentIndex(2);
    chooseNode(w, 0, QString());
    EXPECT_EQ(part<QTreeWidget>(w, "TreeView1")->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(grid(w)->model()->rowCount(), 2); // S07, S08; X99 is nobody's
    EXPECT_EQ(sumOfGroups(), 2);
}

// --- bed cards

class BedCards : public ResidenceTest {
protected:
    // The dialog as the entry starts it, on the test's connection.
    void withDialog(const std::function<void(Tfmrm_PrintBedCard*)>& script) {
        gUserID = QStringLiteral("admin");
        Tfmrm_PrintBedCard dlg(&conn());
        ASSERT_TRUE(dlg.start());
        script(&dlg);
    }
};

TEST_P(BedCards, PageModelTwoFramedCardsPerRow) {
    // A resident of a building that does not exist gets no card.
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, BedNO) values ('Z', 'Z1', "
                       "'S09', 1)"));
    // S01's photo, its extension in capitals.
    const QString folder = programDir() + QStringLiteral("/stdimages/001/C2401");
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage img(8, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(folder + QStringLiteral("/S01.JPG"), "JPG"));

    withDialog([&](Tfmrm_PrintBedCard* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("床位卡打印"));
        EXPECT_EQ(d->edtSchoolName->text(), GetSchoolName());
        d->edtSchoolName->setText(QStringLiteral("实验中学"));
        d->ckPhoto->setChecked(true);
        const report::Document doc = d->buildDocument();
        ASSERT_EQ(doc.pageCount(), 1); // 8 cards: 4 rows of 2 fill one page
        const report::Page& p = doc.pages[0];
        std::vector<QRectF> frames;
        for (const report::RectItem* r : p.rects())
            if (qFuzzyCompare(r->box.width(), 95.0) && qFuzzyCompare(r->box.height(), 59.0))
                frames.push_back(r->box);
        ASSERT_EQ(frames.size(), 8u);
        EXPECT_EQ(frames[0].topLeft(), QPointF(10, 10));
        EXPECT_EQ(frames[1].topLeft(), QPointF(105, 10));
        EXPECT_EQ(frames[2].topLeft(), QPointF(10, 69));
        EXPECT_EQ(frames[7].topLeft(), QPointF(105, 187));
        const QStringList texts = doc.pageTexts(0);
        EXPECT_EQ(texts.count(QStringLiteral("床位卡")), 8);
        EXPECT_EQ(texts.count(QStringLiteral("实验中学")), 8);
        EXPECT_TRUE(texts.contains(QStringLiteral("张一")));
        EXPECT_FALSE(doc.allTexts().contains(QStringLiteral("S09")));
        EXPECT_EQ(p.pictures().size(), 1u); // S01 only; the others have no photo
        // The school name centred, or at the left.
        EXPECT_TRUE(p.findText(QStringLiteral("实验中学"))->align & Qt::AlignHCenter);
        d->rbLeft->setChecked(true);
        d->ckPhoto->setChecked(false);
        const report::Document left = d->buildDocument();
        EXPECT_TRUE(left.pages[0].findText(QStringLiteral("实验中学"))->align & Qt::AlignLeft);
        EXPECT_EQ(left.pages[0].pictures().size(), 0u);
        // One student; a number without a resident row gives no card.
        d->rbStudent->setChecked(true);
        d->edtStudentNO->setText(QStringLiteral("S08"));
        const report::Document one = d->buildDocument();
        ASSERT_EQ(one.pageCount(), 1);
        for (const char* t : {"姓名", "张一", "性别", "女", "床号", "2", "学号", "S08", "班级", "M2501",
                              "宿舍楼", "二号楼", "房间号", "B201"})
            EXPECT_TRUE(one.pageTexts(0).contains(QString::fromUtf8(t))) << t;
        d->edtStudentNO->setText(QStringLiteral("S04x"));
        EXPECT_EQ(d->buildDocument().pageCount(), 0);
    });
    EXPECT_FALSE(QFileInfo(programFile(QStringLiteral("SysConFig/School.Ini"))).exists());
}

TEST_P(BedCards, PdfCarriesTheCardTexts) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cards.pdf"));
    withDialog([&](Tfmrm_PrintBedCard* d) {
        d->edtSchoolName->setText(QStringLiteral("实验中学"));
        d->rbRoom->setChecked(true);
        ASSERT_TRUE(pickCode(d->cbRoom, QStringLiteral("A102")));
        QString err;
        ASSERT_TRUE(report::writePdf(d->buildDocument(), file, &err)) << err.toStdString();
    });
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* t : {"床位卡", "实验中学", "李三", "孙六", "S03", "S06", "A102", "一号楼"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(t))) << t << "\n" << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QStringLiteral("S01")));
}

TEST_P(BedCards, EntryShowsTheDialogModallyOnlyWithTheRight) {
    bool shown = false;
    onNextDialog([&](QDialog* d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("床位卡打印"));
        EXPECT_EQ(d->objectName(), QStringLiteral("fmrm_PrintBedCard"));
        press(d, "btnClose");
    });
    EXPECT_EQ(open(307), nullptr);
    EXPECT_TRUE(shown);

    addUser(QStringLiteral("clerk"), {QStringLiteral("fmrm_RoomMan")}, {QStringLiteral("001")});
    EXPECT_EQ(open(307, QStringLiteral("clerk")), nullptr);
    EXPECT_EQ(msgs().lastText(),
              QStringLiteral("对不起，在当前模块中您没有任何执行权限！\r系统将强行退出此模块！"));
}

INSTANTIATE_TEST_SUITE_P(Db, ResidenceViews, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, BedCards, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
