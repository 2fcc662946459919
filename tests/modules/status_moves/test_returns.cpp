// The two return windows: documents closed, flags, history, the "确定" button, refusals, rights and
// a forced failure that rolls everything back.

#include "tests/modules/status_moves/movesfixture.h"

#include "common/core/maintenance.h"
#include "libs/approval/fendrix_api.h"
#include "modules/status/returns/return_rules.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>

namespace tavu::test {

namespace {

using vardosi::ReturnKind;

struct Kind {
    const char* name;
    const ReturnKind& (*kind)();
    int code;
};

const Kind kKinds[] = {{"resume", &vardosi::resumeKind, 210}, {"dropout", &vardosi::dropOutBackKind, 2081}};

TmyUserFlag editor() {
    TmyUserFlag f;
    f.CanEdit = 1;
    return f;
}

} // namespace

class Returns : public MovesTest {
protected:
    // A document of the kind for a student; returned 'T', open 'F' or NULL.
    void addDocument(const ReturnKind& k, const QString& depart, const QString& classNo,
                     const QString& student, const QVariant& returnId,
                     const QString& checkId = QStringLiteral("T")) {
        conn().exec(
            QStringLiteral("insert into %1 (DepartNO, ClassNO, StudentNO, StudentName, CheckID, ReturnID, "
                           "OPDate) values (:d, :c, :s, :n, :k, :r, :o)")
                .arg(k.table),
            {{QStringLiteral("d"), depart},
             {QStringLiteral("c"), classNo},
             {QStringLiteral("s"), student},
             {QStringLiteral("n"), QStringLiteral("学生") + student},
             {QStringLiteral("k"), checkId},
             {QStringLiteral("r"), returnId},
             {QStringLiteral("o"), QDate(year(), 3, 1)}});
    }
    // S1 (C01) is away with two open documents (one of them not even approved), S3 (C'Q) with one, and
    // S2 has come back already.
    void awayStudents(const ReturnKind& k) {
        conn().exec(
            QStringLiteral("update bs_Student set %1=1, NotInSCH='T', XJUnusual='离校'").arg(k.flagColumn));
        addDocument(k, QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S1"), QVariant());
        addDocument(k, QStringLiteral("D01"), QStringLiteral("C02"), QStringLiteral("S1"),
                    QStringLiteral("F"), QStringLiteral("F"));
        addDocument(k, QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S2"),
                    QStringLiteral("T"));
        addDocument(k, QStringLiteral("D02"), QStringLiteral("C'Q"), QStringLiteral("S3"),
                    QStringLiteral("F"));
    }
    vardosi::ReturnRequest requestFor(const QString& student, const QStringList& classes) {
        vardosi::ReturnRequest r;
        for (const QString& c : classes)
            r.rows.push_back({student, c});
        r.newClassNo = QStringLiteral("C09");
        r.returnDate = QDate(year(), 9, 2);
        return r;
    }
    // Everything a return may change, as one text to compare before and after.
    QString state(const ReturnKind& k) {
        QStringList out;
        db::DataSet ds(&conn());
        for (const QString& sql :
             {QStringLiteral("select StudentNO, ReturnID, NewDepartNO, NewClassNO, FactReturnDate from %1 "
                             "order by RowID")
                  .arg(k.table),
              QStringLiteral(
                  "select StudentNO, ClassNO, DepartNO, %1, XJUnusual, NotInSCH from bs_Student order by "
                  "StudentNO")
                  .arg(k.flagColumn),
              QStringLiteral(
                  "select ClassNO, StudentNO, TheDate, ItemName, Remark from xj_Unusal order by RowID"),
              QStringLiteral("select ClassNO, ManNum from bs_Class order by ClassNO")}) {
            ds.close();
            ds.setCommandText(sql);
            ds.open();
            for (int r = 0; r < ds.rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < ds.fieldCount(); ++c)
                    cells << ds.value(r, c).toString();
                out << cells.join(QLatin1Char('|'));
            }
            out << QStringLiteral("--");
        }
        return out.join(QLatin1Char('\n'));
    }
};

// The return closes every document of the student, moves him into the new class and its
// department, clears his flag and writes one "复学" line with the class he leaves, however many
// documents list him; the head counts follow him (a suspended student still counted in his old
// class, an approved drop-out not); the other students stay as they were.
TEST_P(Returns, ReturnMovesTheStudentOnceAndWritesOneHistoryLine) {
    const struct {
        const Kind& kind;
        int oldClassCount; // C01 had 30
    } cases[] = {{kKinds[0], 29}, {kKinds[1], 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        const ReturnKind& k = c.kind.kind();
        conn().exec(QStringLiteral("delete from xj_Unusal"));
        conn().exec(QStringLiteral("delete from %1").arg(k.table));
        conn().exec(
            QStringLiteral("update bs_Student set ClassNO='C01', DepartNO='D01' where StudentNO='S1'"));
        conn().exec(QStringLiteral("update bs_Class set ManNum=30 where ClassNO='C01'"));
        conn().exec(QStringLiteral("update bs_Class set ManNum=40 where ClassNO='C09'"));
        awayStudents(k);
        const vardosi::ReturnOutcome out = vardosi::applyReturn(
            conn(), k, requestFor(QStringLiteral("S1"), {QStringLiteral("C01"), QStringLiteral("C02")}),
            editor());
        ASSERT_TRUE(out.ok()) << out.error.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where StudentNO='S1' and ReturnID='T' and "
                                       "NewDepartNO='D02' and NewClassNO='C09' and FactReturnDate=:d")
                            .arg(k.table),
                        {{QStringLiteral("d"), QDate(year(), 9, 2)}}),
                  2);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where StudentNO='S3' and ReturnID='F' and "
                                       "NewClassNO is null")
                            .arg(k.table)),
                  1);
        EXPECT_EQ(text(QStringLiteral(
                           "select %1 || '|' || XJUnusual || '|' || NotInSCH || '|' || ClassNO || '|' || "
                           "DepartNO from bs_Student where StudentNO='S1'")
                           .arg(k.flagColumn)),
                  QStringLiteral("0|已复学|F|C09|D02"));
        EXPECT_EQ(text(QStringLiteral("select %1 || '|' || XJUnusual || '|' || ClassNO from bs_Student where "
                                      "StudentNO='S3'")
                           .arg(k.flagColumn)),
                  QStringLiteral("1|离校|C'Q"));
        EXPECT_EQ(text(QStringLiteral("select ClassNO || '|' || ItemName || '|' || Remark from xj_Unusal "
                                      "where StudentNO='S1' and TheDate=:d"),
                       {{QStringLiteral("d"), QDate(year(), 9, 2)}}),
                  QStringLiteral("C01|复学|已复学"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from xj_Unusal")), 1);
        EXPECT_EQ(count(QStringLiteral("select ManNum from bs_Class where ClassNO='C01'")), c.oldClassCount);
        EXPECT_EQ(count(QStringLiteral("select ManNum from bs_Class where ClassNO='C09'")), 41);
        EXPECT_EQ(count(QStringLiteral("select ManNum from bs_Class where ClassNO='C02'")), 25);
    }
}

// The head counts on every way back, each class with a count of its own so that a count moved to the
// wrong class shows: S1 of C01 (30) left school or was suspended, the document approved, never
// approved, or approved and revoked; he then returns into his own class or into C09 (40) of the other
// department. C02 (25) and C'Q (12) never move. The class he joins counts him again whichever it is,
// and the class he leaves loses him when it still counted him.
TEST_P(Returns, HeadCountsFollowTheStudentOnEveryWayBack) {
    enum class Doc { Approved, NeverApproved, Revoked };
    const struct {
        const char* name;
        const Kind& kind;
        const char* windowName;
        Doc doc;
        const char* newClass;
        int awayC01;          // C01 while he is away
        int backC01, backC09; // after the return
    } cases[] = {
        {"drop-out approved, own class", kKinds[1], "fmXj_DropOut", Doc::Approved, "C01", 29, 30, 40},
        {"drop-out approved, own class typed in other letter case", kKinds[1], "fmXj_DropOut", Doc::Approved,
         "c01", 29, 30, 40},
        {"drop-out approved, another class", kKinds[1], "fmXj_DropOut", Doc::Approved, "C09", 29, 29, 41},
        {"drop-out never approved, own class", kKinds[1], "fmXj_DropOut", Doc::NeverApproved, "C01", 30, 30,
         40},
        {"drop-out never approved, another class", kKinds[1], "fmXj_DropOut", Doc::NeverApproved, "C09", 30,
         29, 41},
        {"drop-out revoked, own class", kKinds[1], "fmXj_DropOut", Doc::Revoked, "C01", 30, 30, 40},
        {"drop-out revoked, another class", kKinds[1], "fmXj_DropOut", Doc::Revoked, "C09", 30, 29, 41},
        {"suspension approved, own class", kKinds[0], "fmXj_Suspend", Doc::Approved, "C01", 30, 30, 40},
        {"suspension approved, another class", kKinds[0], "fmXj_Suspend", Doc::Approved, "C09", 30, 29, 41},
        {"suspension never approved, another class", kKinds[0], "fmXj_Suspend", Doc::NeverApproved, "C09", 30,
         29, 41},
        {"suspension revoked, own class", kKinds[0], "fmXj_Suspend", Doc::Revoked, "C01", 30, 30, 40},
    };
    const auto counts = [this] {
        QStringList out;
        for (const char* c : {"C01", "C02", "C09", "C'Q"})
            out << QString::fromLatin1(c) + QLatin1Char('=') +
                       text(QStringLiteral("select ManNum from bs_Class where ClassNO=:c"),
                            {{QStringLiteral("c"), QString::fromLatin1(c)}});
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const auto expected = [](int c01, int c09) {
        return QStringLiteral("C01=%1 C02=25 C09=%2 C'Q=12").arg(c01).arg(c09).toStdString();
    };
    const QString opDate = QDate(year(), 3, 1).toString(QStringLiteral("yyyy-MM-dd"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReturnKind& k = c.kind.kind();
        for (const char* t : {"xj_Unusal", "xj_DropOut", "xj_Suspend"})
            conn().exec(QStringLiteral("delete from ") + QString::fromLatin1(t));
        conn().exec(QStringLiteral("update bs_Student set ClassNO='C01', DepartNO='D01', IsDropOut=0, "
                                   "IsSuspend=0, NotInSCH='F', XJUnusual=null where StudentNO='S1'"));
        conn().exec(QStringLiteral("update bs_Class set ManNum = case ClassNO when 'C01' then 30 when 'C02' "
                                   "then 25 when 'C09' then 40 when 'C''Q' then 12 else ManNum end"));
        addDocument(k, QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S1"), QVariant(),
                    QStringLiteral("F"));
        // The approval and the revocation as the status windows apply them, with the mark they set.
        const auto decide = [&](int mode) {
            const approval::Outcome r = approval::applyStatusChange(
                conn(), {QString::fromLatin1(c.windowName), QStringLiteral("S1"), opDate, mode});
            ASSERT_TRUE(r.ok) << r.message.toStdString();
            conn().exec(QStringLiteral("update %1 set CheckID=:k where StudentNO='S1'").arg(k.table),
                        {{QStringLiteral("k"), mode == 1 ? QStringLiteral("T") : QStringLiteral("F")}});
        };
        if (c.doc != Doc::NeverApproved) decide(1);
        if (c.doc == Doc::Revoked) decide(0);
        EXPECT_EQ(counts(), expected(c.awayC01, 40)) << "while he is away";

        vardosi::ReturnRequest r = requestFor(QStringLiteral("S1"), {QStringLiteral("C01")});
        r.newClassNo = QString::fromLatin1(c.newClass);
        const vardosi::ReturnOutcome out = vardosi::applyReturn(conn(), k, r, editor());
        ASSERT_TRUE(out.ok()) << out.error.toStdString();
        EXPECT_EQ(counts(), expected(c.backC01, c.backC09)) << "after the return";
        EXPECT_EQ(text(QStringLiteral("select upper(ClassNO) || '|' || %1 || '|' || NotInSCH from bs_Student "
                                      "where StudentNO='S1'")
                           .arg(k.flagColumn)),
                  QString::fromLatin1(c.newClass).toUpper() + QStringLiteral("|0|F"));
    }
}

// Refusals write nothing: no listed document, no new class, no edit right (only some other right).
TEST_P(Returns, RefusalsWriteNothing) {
    const ReturnKind& k = vardosi::resumeKind();
    awayStudents(k);
    const QString before = state(k);
    TmyUserFlag browseOnly;
    browseOnly.CanNew = 1;
    browseOnly.CanDelete = 1;
    vardosi::ReturnRequest noClass = requestFor(QStringLiteral("S1"), {QStringLiteral("C01")});
    noClass.newClassNo = QStringLiteral("  ");
    vardosi::ReturnRequest unknownClass = noClass;
    unknownClass.newClassNo = QStringLiteral("C77");
    const struct {
        const char* name;
        vardosi::ReturnRequest request;
        TmyUserFlag rights;
        QString message;
    } cases[] = {
        {"no rows", requestFor(QStringLiteral("S1"), {}), editor(), vardosi::kReturnNoRows},
        {"no new class", noClass, editor(), vardosi::kReturnNoNewClass},
        {"a class that does not exist", unknownClass, editor(),
         vardosi::kReturnUnknownClass + QStringLiteral("C77")},
        {"no edit right", requestFor(QStringLiteral("S1"), {QStringLiteral("C01")}), browseOnly,
         core::kNoEditRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vardosi::applyReturn(conn(), k, c.request, c.rights).error, c.message);
        EXPECT_EQ(state(k), before);
    }
}

// A failure at any step of any listed row rolls the whole return back and says which table refused.
TEST_P(Returns, AForcedFailureAtEachStepRollsAllBack) {
    const struct {
        const char* table;
        const char* condition;
        const char* message;
    } steps[] = {
        {"xj_DropOut", "%1ReturnID = 'T'", "更新[学生休学/复学表]时出错！原因："},
        {"bs_Student", "%1XJUnusual = '已复学'", "更新[学生表]时出错！原因："},
        {"xj_Unusal", "%1ItemName = '复学' and %1StudentNO = 'S1'", "更新[学生学籍异动表]时出错！原因："},
        {"bs_Class", "%1ManNum = 41", "更改班级人数时出错！原因："},
    };
    const ReturnKind& k = vardosi::dropOutBackKind();
    awayStudents(k);
    const QString before = state(k);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.table);
        refuseRows(QString::fromLatin1(s.table), QString::fromUtf8(s.condition));
        const vardosi::ReturnOutcome out = vardosi::applyReturn(
            conn(), k, requestFor(QStringLiteral("S1"), {QStringLiteral("C01"), QStringLiteral("C02")}),
            editor());
        EXPECT_TRUE(out.error.startsWith(QString::fromUtf8(s.message))) << out.error.toStdString();
        EXPECT_EQ(state(k), before);
        EXPECT_FALSE(conn().inTransaction());
        dropRefusals();
    }
}

// Through the entry: the first list holds the open documents only, the pickers lead to the student,
// "确定" waits for a search, brings the student back and is disabled again.
TEST_P(Returns, WindowFindsTheStudentAndBringsHimBack) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const ReturnKind& k = kind.kind();
        conn().exec(QStringLiteral("delete from xj_Unusal"));
        awayStudents(k);
        QWidget* w = open(kind.code);
        ASSERT_NE(w, nullptr) << prompts->texts().join('\n').toStdString();
        EXPECT_EQ(w->objectName(), k.windowKey);
        auto* grid = child<QTableView>(w, "DBGridEhMain");
        EXPECT_EQ(grid->model()->rowCount(), 3); // S2's document is closed
        auto* save = child<QPushButton>(w, "btnSave");
        EXPECT_FALSE(save->isEnabled());

        click(w, "btnSeek");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择学生学号！"));

        EXPECT_EQ(items(w, "edtDepartNO"),
                  (QStringList{QStringLiteral("D01  计算机系"), QStringLiteral("D02  机电系")}));
        ASSERT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D01")));
        EXPECT_EQ(items(w, "edtClassNO"),
                  (QStringList{QStringLiteral("C01  软件一班"), QStringLiteral("C02  软件二班")}));
        ASSERT_TRUE(choose(w, "edtClassNO", QStringLiteral("C01")));
        EXPECT_EQ(items(w, "edtStudentNO"), QStringList{QStringLiteral("S1  张三")}); // S2 has returned
        ASSERT_TRUE(choose(w, "edtStudentNO", QStringLiteral("S1")));
        click(w, "btnSeek");
        EXPECT_EQ(grid->model()->rowCount(), 2);
        ASSERT_TRUE(save->isEnabled());

        prompts->clear();
        click(w, "btnSave"); // no new class chosen yet
        EXPECT_EQ(prompts->lastText(), vardosi::kReturnNoNewClass);
        ASSERT_TRUE(choose(w, "edtDepartNO_New", QStringLiteral("D02")));
        ASSERT_TRUE(choose(w, "edtClassNO_New", QStringLiteral("C09")));
        child<QDateTimeEdit>(w, "edtFactReturnDate")->setDate(QDate(year(), 9, 2));
        click(w, "btnSave");
        EXPECT_EQ(prompts->lastText(), vardosi::kReturnDone);
        EXPECT_EQ(grid->model()->rowCount(), 0);
        EXPECT_FALSE(save->isEnabled());
        EXPECT_TRUE(items(w, "edtStudentNO").isEmpty());
        EXPECT_EQ(
            count(
                QStringLiteral("select count(*) from %1 where StudentNO='S1' and ReturnID='T'").arg(k.table)),
            2);
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from xj_Unusal where StudentNO='S1' and ItemName='复学'")),
            1);
        w->close();
        delete w;
    }
}

// A user limited to D02 sees only D02's documents and departments; without the edit right the
// search works but "确定" stays disabled; without any right the window does not open.
TEST_P(Returns, DepartmentAndEditRightsLimitTheWindow) {
    const ReturnKind& k = vardosi::resumeKind();
    awayStudents(k);
    addUser(QStringLiteral("d2"), QStringLiteral("fmxj_Resume"), {QStringLiteral("D02")});
    addUser(QStringLiteral("viewer"), QStringLiteral("FMXJ_RESUME"), {QStringLiteral("D02")}, false);
    addUser(QStringLiteral("other"), QStringLiteral("fmxj_Graduate"), {QStringLiteral("D02")});

    QWidget* w = open(210, QStringLiteral("d2"));
    ASSERT_NE(w, nullptr);
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(items(w, "edtDepartNO"), QStringList{QStringLiteral("D02  机电系")});
    EXPECT_EQ(items(w, "edtDepartNO_New"), QStringList{QStringLiteral("D02  机电系")});
    delete w;

    w = open(210, QStringLiteral("viewer"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D02")));
    ASSERT_TRUE(choose(w, "edtClassNO", QStringLiteral("C'Q")));
    ASSERT_TRUE(choose(w, "edtStudentNO", QStringLiteral("S3")));
    click(w, "btnSeek");
    EXPECT_EQ(grid = child<QTableView>(w, "DBGridEhMain"), grid);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_FALSE(child<QPushButton>(w, "btnSave")->isEnabled());
    delete w;

    prompts->clear();
    EXPECT_EQ(open(2081, QStringLiteral("other")), nullptr);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
}

// A double-click on the list asks the base data module (loaded from the program folder) for the
// record card of the row's student, on a connection of its own; without the module the
// user is told.
TEST_P(Returns, DoubleClickAsksForTheRecordCard) {
    QTemporaryDir folder;
    const QByteArray oldDir = qgetenv("TAVU_PROGRAM_DIR");
    qputenv("TAVU_PROGRAM_DIR", folder.path().toLocal8Bit());
    const QString library = folder.path() + QStringLiteral("/libPrandel.so");
    const auto record = [&library]() -> QString {
        void* h = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return {};
        auto fn = reinterpret_cast<const char* (*)()>(dlsym(h, "StandIn_Record"));
        const QString r = fn ? QString::fromUtf8(fn()) : QString();
        dlclose(h); // only the reference taken here
        return r;
    };
    awayStudents(vardosi::dropOutBackKind());
    QWidget* w = open(2081);
    ASSERT_NE(w, nullptr);
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    EXPECT_EQ(grid->toolTip(), QStringLiteral("在表格上双击，可以查看学籍卡信息。"));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("DLL加载失败！因为加载DLL时返回值为Nil！")});
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVU_CARD_STANDIN_FILE), library));
    prompts->clear();
    int row = -1;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->index(r, c).data().toString() == QStringLiteral("S3")) row = r;
    ASSERT_GE(row, 0);
    grid->setCurrentIndex(grid->model()->index(row, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    const QString r = record();
    qputenv("TAVU_PROGRAM_DIR", oldDir);
    EXPECT_TRUE(r.contains(QStringLiteral("code=1051;"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("key=baseinfo;"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("student=[S3];"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("open=1;"))) << r.toStdString();
    EXPECT_FALSE(r.contains(QStringLiteral("conn=%1;").arg(reinterpret_cast<quintptr>(&conn()), 0, 16)));
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, Returns, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
