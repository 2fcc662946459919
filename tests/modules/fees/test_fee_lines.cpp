// The lines of the four fee documents (task, due order, reduction and refund voucher), which their
// saves write as a whole: a line with an amount is never dropped (no item code: refused; an item code
// that names no item: refused, with its line, caption and code), and lines another office saved since
// the document's lines were read refuse the save. Each refusal writes nothing and keeps the lines.
#include "modules/fees/dueorder_rules.h"
#include "modules/fees/feetasks.h"
#include "modules/fees/reducefee_rules.h"
#include "modules/fees/refundfee_rules.h"
#include "modules/fees/taskinfo_window.h"
#include "tests/modules/fees/feesfixture.h"
#include "tests/support/celltyping.h"

#include "common/grid/datagrid.h"

#include <QTemporaryDir>
#include <QTreeWidget>

namespace tavu::test {
namespace {

class FeeLines : public FeeFixture {
protected:
    void SetUp() override {
        FeeFixture::SetUp();
        for (
            const char* sql : {
                "delete from bs_Depart",
                "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息系', 0)",
                "insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C1', '一班', "
                "'001', 0)",
                "insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values ('S1', "
                "'张一', "
                "'C1', '001', '男')",
                "insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values ('01', '学费', '001', "
                "1)",
                "insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values ('02', '住宿费', "
                "'001', 1)",
                "insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, DepartNO, "
                "SumFee, CheckID, CreatedDueID) values ('T1', 'T1', 2025, 1, 1, 'C1', '001', 300, 'F', 'F')",
                "insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee) values ('T1', '01', 100), ('T1', "
                "'02', 200)",
                "insert into fee_DueOrder (TaskNO, StudentNO, DepartNO, ClassNO, TheYear, TheTerm, "
                "SumThisManNormalFee, CheckID) values ('T1', 'S1', '001', 'C1', 2025, 1, 300, 'F')",
                "insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, "
                "ThisManNormalFee) values (1, 'T1', 'S1', '01', 100, 100), (2, 'T1', 'S1', '02', 200, 200)",
                "insert into fee_Reduce (OS_NO, DepartNO, ClassNO, StudentNO, TaskNO, SumReduceFee, CheckID, "
                "CancelID) values ('JM1', '001', 'C1', 'S1', 'T1', 30, 'F', 'F')",
                "insert into fee_ReduceDetail (OS_NO, FeeItemNO, NormalFee, ThisReduceFee) values ('JM1', "
                "'01', 100, 10), ('JM1', '02', 200, 20)",
                "insert into fee_Refund (OS_NO, DepartNO, ClassNO, TaskNO, SumRefundFee, CheckID, CancelID) "
                "values ('TK1', '001', 'C1', 'T1', 30, 'F', 'F')",
                "insert into fee_RefundDetail (OS_NO, FeeItemNO, StudentNO, ThisRefundFee) values ('TK1', "
                "'01', 'S1', 10), ('TK1', '02', 'S1', 20)",
            })
            exec(QString::fromUtf8(sql));
    }
    QTemporaryDir undo;
};

// One document of each kind, loaded with its two lines as its window loads them (the lines kept for
// the save first); a third line typed, or the second line changed by another office.
TEST_P(FeeLines, ALineWithAnAmountIsSavedOrRefusedAndAnotherOfficesLinesAreKept) {
    struct Document {
        const char* header;
        const char* detail;
        QStringList keys;
        QVariantList values;
        const char* amount;        // the amount the clerk types on a line
        const char* amountCaption; // its caption in the refusal
        std::function<void(core::Maintenance&, db::DataSet&)> rules;
    };
    QString saved;
    fees::RefundSaveCounts counts;
    const Document documents[] = {
        {"fee_Task",
         "fee_TaskDetail",
         {QStringLiteral("TaskNO")},
         {QStringLiteral("T1")},
         "NormalFee",
         "收费标准金额",
         [&](core::Maintenance& m, db::DataSet& l) { fees::applyTaskRules(m, l, &saved); }},
        {"fee_DueOrder",
         "fee_DueOrderDetail",
         {QStringLiteral("TaskNO"), QStringLiteral("StudentNO")},
         {QStringLiteral("T1"), QStringLiteral("S1")},
         "ThisManNormalFee",
         "应收金额",
         [&](core::Maintenance& m, db::DataSet& l) {
             fees::applyDueOrderRules(m, l, QStringLiteral("收费员"));
         }},
        {"fee_Reduce",
         "fee_ReduceDetail",
         {QStringLiteral("OS_NO")},
         {QStringLiteral("JM1")},
         "ThisReduceFee",
         "本次减免",
         [&](core::Maintenance& m, db::DataSet& l) { fees::applyReductionRules(m, l, &saved); }},
        {"fee_Refund",
         "fee_RefundDetail",
         {QStringLiteral("OS_NO")},
         {QStringLiteral("TK1")},
         "ThisRefundFee",
         "本次退款",
         [&](core::Maintenance& m, db::DataSet& l) { fees::applyRefundRules(m, l, &saved, &counts); }},
    };
    struct Case {
        const char* name;
        const char* item;    // typed on the new line; null: no new line
        bool otherOffice;    // another office changed the second line meanwhile
        const char* refusal; // %1 the amount's caption, %2 the document's key text
    } const cases[] = {
        {"an amount without an item", "", false,
         "第3行[收费项目代码]不可为空！该行[%1]为 1.50。\n请输入收费项目代码，或删除该行后再保存。"},
        {"an item that is none", "999", false,
         "第3行[收费项目代码]“999”在[收费项目]中不存在！\n请更正后再保存。"},
        {"the lines changed by another office", nullptr, true,
         "数据已被其他用户修改或删除（表 %3，关键字 %2），请重新打开后再修改！"},
    };
    for (const Document& d : documents) {
        const QString detail = QString::fromLatin1(d.detail);
        const core::TableDesc& lineTable = core::table(detail);
        QStringList where, named;
        for (qsizetype i = 0; i < d.keys.size(); ++i) {
            where << d.keys[i] + QStringLiteral(" = :") + d.keys[i];
            named << lineTable.captionOf(d.keys[i]) + QLatin1Char('=') + d.values[i].toString();
        }
        QVariantMap key;
        for (qsizetype i = 0; i < d.keys.size(); ++i)
            key.insert(d.keys[i], d.values[i]);
        const QString linesSql = QStringLiteral("select * from %1 where %2 order by RowID")
                                     .arg(detail, where.join(QStringLiteral(" and ")));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(d.header) + ": " + c.name);
            db::DataSet main(&conn()), lines(&conn());
            main.setCommandText(QStringLiteral("select * from %1 where %2")
                                    .arg(QString::fromLatin1(d.header), where.join(QStringLiteral(" and "))));
            lines.setCommandText(linesSql);
            for (auto it = key.cbegin(); it != key.cend(); ++it) {
                main.setParam(it.key(), it.value());
                lines.setParam(it.key(), it.value());
            }
            core::Maintenance m(main, &core::table(QString::fromLatin1(d.header)));
            m.setUndoFile(undo.path(), QStringLiteral("Student.Dat"));
            d.rules(m, lines);
            m.rowSets.remember(conn(), {core::RowSet{detail, d.keys, d.values, {}, {}, {}}});
            main.open();
            lines.open();
            ASSERT_EQ(lines.rowCount(), 2);
            const QStringList before = rowsOf(conn(), linesSql, key);
            if (c.item) {
                lines.append();
                for (const QString& k : d.keys)
                    lines.setValue(k, key.value(k));
                lines.setValue(QStringLiteral("FeeItemNO"), QString::fromLatin1(c.item));
                lines.setValue(QString::fromLatin1(d.amount), 150);
                lines.post();
            } else {
                lines.setValue(0, lines.fieldIndex(QString::fromLatin1(d.amount)), 40);
                lines.post();
            }
            QStringList stored = before;
            if (c.otherOffice) {
                auto other = db::Connection::open(conn().spec());
                other->exec(
                    QStringLiteral("update %1 set %2 = 77 where FeeItemNO = '02' and %3")
                        .arg(detail, QString::fromLatin1(d.amount), where.join(QStringLiteral(" and "))),
                    key);
                stored = rowsOf(conn(), linesSql, key);
                ASSERT_NE(stored, before);
            }
            const core::Result r = m.save();
            EXPECT_EQ(r.outcome, core::Result::Outcome::Refused) << r.error.toStdString();
            EXPECT_EQ(r.refusal.text.toStdString(),
                      QString::fromUtf8(c.refusal)
                          .replace(QStringLiteral("%1"), QString::fromUtf8(d.amountCaption))
                          .replace(QStringLiteral("%2"), named.join(QStringLiteral("，")))
                          .replace(QStringLiteral("%3"), lineTable.caption)
                          .toStdString());
            EXPECT_EQ(rowsOf(conn(), linesSql, key), stored);
            EXPECT_EQ(lines.rowCount(), c.item ? 3 : 2);
            EXPECT_TRUE(lines.hasPendingChanges());
        }
    }
}

// 收费任务 T1 in an office's own window on its connection, the class's node chosen and 修改 pressed.
std::unique_ptr<fees::TfmFee_TaskInfo> editTask(db::Connection& conn) {
    auto w = std::make_unique<fees::TfmFee_TaskInfo>();
    w->setConnection(&conn);
    w->initSet();
    w->show();
    auto* tree = feeChild<QTreeWidget>(w.get(), "TreeView1");
    for (QTreeWidgetItem* it : tree->findItems(QStringLiteral("C1"), Qt::MatchContains | Qt::MatchRecursive))
        tree->setCurrentItem(it);
    feeClick(w.get(), "btnEdit");
    return w;
}

// A click into a line's amount, the amount typed key by key, Enter.
void typeAmount(fees::TfmFee_TaskInfo* w, int line, const QString& amount) {
    typeIntoCell(w->gridDetail, w->gridDetail->model()->index(line, 2), amount);
}

// Two offices 修改 the same task, each window opened before either save: B types a new amount on the
// first line and saves; A's save of a new amount on the second line is refused, the task keeps B's lines
// and sum, and A's window keeps the amount typed.
TEST_P(FeeLines, TheLaterOfTwoOfficesSavingOneTaskIsRefused) {
    gUserID = QStringLiteral("admin");
    auto otherConn = db::Connection::open(conn().spec());
    const auto a = editTask(conn());
    const auto b = editTask(*otherConn);
    typeAmount(b.get(), 0, QStringLiteral("120"));
    feeClick(b.get(), "btnSave");
    ASSERT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));

    typeAmount(a.get(), 1, QStringLiteral("250"));
    EXPECT_EQ(a->gridDetail->footerText(2), QStringLiteral("251.00"));
    feeClick(a.get(), "btnSave");
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("数据已被其他用户修改或删除（表 收费任务明细，关键字 任务单号=T1），"
                             "请重新打开后再修改！"));
    EXPECT_EQ(
        rows(QStringLiteral("select FeeItemNO, NormalFee from fee_TaskDetail where TaskNO = 'T1' order by "
                            "FeeItemNO")),
        (QStringList{QStringLiteral("01|12000"), QStringLiteral("02|200")}));
    EXPECT_EQ(rows(QStringLiteral("select SumFee from fee_Task where TaskNO = 'T1'")),
              QStringList{QStringLiteral("12200")});
    EXPECT_EQ(a->gridDetail->model()->index(1, 2).data().toString(), QStringLiteral("250.00"));
    EXPECT_TRUE(a->btnSave->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Db, FeeLines, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
