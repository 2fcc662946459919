// The grade-point table (109): initialising, the three preset styles at their band edges, typed
// grade points, and an initialisation that fails half-way.

#include "tests/modules/base_data2/prandelfixture.h"

#include <QRadioButton>
#include <cmath>

namespace tavu::test {

namespace {

// Opens form 109 and rebuilds its table before most checks, so each test starts from scores 0 to
// 100.
class JiDian : public PrandelTest {
protected:
    // EXPECT rather than ASSERT is used because the helper returns a value; it returns nullptr
    // when the form did not open. The "yes" is queued before the click so the confirmation
    // question is answered.
    QWidget* openInitialised() {
        QWidget* w = open(109);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        prompts->answer(true);
        click(w, "btnInitTable");
        return w;
    }
    // The result is null both when no row has that score and when the row has no grade point.
    QVariant gradePoint(double score) {
        return scalar(QStringLiteral("select JiDian from bs_ScoreJiDian where Score=:s"),
                      {{QStringLiteral("s"), score}});
    }
    // The chosen style's radio button is clicked and then applied. A missing button ends only this
    // helper, through ASSERT_NE.
    void applyStyle(QWidget* w, const char* radio) {
        auto* r = w->findChild<QRadioButton*>(QString::fromLatin1(radio));
        ASSERT_NE(r, nullptr);
        r->click();
        click(w, "btnApply");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("效果已应用成功!"));
        EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("换算"));
    }
};

} // namespace

TEST_P(JiDian, InitialisingGivesScoresHundredToZeroWithoutGradePoints) {
    QWidget* w = openInitialised();
    EXPECT_EQ(prompts->shown().front().text,
              QStringLiteral("初始化是指把左表中的数据删除,再重新构建数据(从0到100).\n确认初始化吗?"));
    // Scores 0 to 100 make 101 rows.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from bs_ScoreJiDian")).toInt(), 101);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from bs_ScoreJiDian where JiDian is not null")).toInt(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("select min(Score) from bs_ScoreJiDian")).toDouble(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select max(Score) from bs_ScoreJiDian")).toDouble(), 100);
    QTableView* g = grid(w, "DBGridEhMain");
    ASSERT_EQ(g->model()->rowCount(), 101);
    // Row 0 of the grid shows 100, so the grid lists scores from highest to lowest.
    EXPECT_EQ(cell(g, 0, QStringLiteral("成绩")), QStringLiteral("100"));
}

TEST_P(JiDian, EachStyleGivesItsGradePointsAtTheBandEdges) {
    QWidget* w = openInitialised();
    // A row outside 0 to 100 keeps its grade point except where a "below" statement catches it.
    conn().exec(QStringLiteral("insert into bs_ScoreJiDian (Score, JiDian) values (105, 9)"));
    conn().exec(QStringLiteral("insert into bs_ScoreJiDian (Score, JiDian) values (-5, 9)"));
    const struct {
        const char* radio;
        QVector<QPair<double, double>> cases; // score → grade point
    } styles[] = {
        {"rdoStyle1",
         {{100, 5},
          {95, 5},
          {94, 4},
          {90, 4},
          {89, 3.5},
          {85, 3.5},
          {84, 3},
          {80, 3},
          {79, 2.5},
          {75, 2.5},
          {74, 2},
          {70, 2},
          {69, 1},
          {60, 1},
          {59, 0},
          {0, 0},
          {105, 9},
          {-5, 0}}},
        {"rdoStyle2",
         {{100, 4},
          {96, 4},
          {95, 3.7},
          {90, 3.7},
          {89, 3.1},
          {85, 3.1},
          {84, 2.3},
          {75, 2.3},
          {74, 1.5},
          {65, 1.5},
          {64, 1},
          {60, 1},
          {59, 0.7},
          {55, 0.7},
          {54, 0},
          {0, 0},
          {105, 9}}},
        {"rdoStyle3", {{100, 5}, {75, 2.5}, {61, 1.1}, {60, 1}, {59, 0}, {0, 0}, {105, 9}}},
    };
    // The styles are applied one after another to the same table, so each style's values replace
    // the previous style's.
    for (const auto& s : styles) {
        SCOPED_TRACE(s.radio);
        applyStyle(w, s.radio);
        for (const auto& [score, point] : s.cases) {
            const QVariant v = gradePoint(score);
            // A null value stops this style's checks, since the comparison below would be
            // meaningless.
            ASSERT_FALSE(v.isNull()) << "score " << score;
            EXPECT_NEAR(v.toDouble(), point, 1e-9) << "score " << score;
        }
    }
    // The grid shows the grade points with one decimal.
    QTableView* g = grid(w, "DBGridEhMain");
    // Listed from highest, row 0 is the added 105 row and row 1 is score 100. Style 3, applied
    // last, gives 100 a grade point of 5, which shows as "5.0".
    EXPECT_EQ(cell(g, 1, QStringLiteral("绩点")), QStringLiteral("5.0"));
}

TEST_P(JiDian, TypedGradePointsAreSentOnlyInTheCustomStyle) {
    QWidget* w = openInitialised();
    QTableView* g = grid(w, "DBGridEhMain");
    // With a preset style the table is read-only.
    w->findChild<QRadioButton*>(QStringLiteral("rdoStyle1"))->click();
    // Column 1 of the model is refused while a preset style is chosen.
    EXPECT_FALSE(g->model()->setData(g->model()->index(0, 1), 4.5));

    w->findChild<QRadioButton*>(QStringLiteral("rdoCustom"))->click();
    setCell(g, 0, QStringLiteral("绩点"), 4.5);
    setCell(g, 1, QStringLiteral("绩点"), 4.4);
    click(w, "btnApply");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("效果已应用成功!"));
    EXPECT_DOUBLE_EQ(gradePoint(100).toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(gradePoint(99).toDouble(), 4.4);
    // Score 98 was not typed, so it stays without a grade point; only the typed rows are sent.
    EXPECT_TRUE(gradePoint(98).isNull());
}

TEST_P(JiDian, AFailedInitialisationLeavesTheTableAsItWas) {
    QWidget* w = openInitialised();
    applyStyle(w, "rdoStyle1");
    // The database refuses the row of score 50 half-way through the rebuild.
    if (GetParam() == db::DbKind::SQLite) {
        conn().exec(
            QStringLiteral("create trigger tr_refuse50 before insert on bs_ScoreJiDian when NEW.Score = 50 "
                           "begin select raise(abort, 'score 50 refused'); end"));
    } else {
        conn().exec(QStringLiteral(
            "create function refuse50() returns trigger as $$ begin if new.Score = 50 then "
            "raise exception 'score 50 refused'; end if; return new; end $$ language plpgsql"));
        conn().exec(QStringLiteral("create trigger tr_refuse50 before insert on bs_ScoreJiDian for each row "
                                   "execute function refuse50()"));
    }
    prompts->answer(true);
    click(w, "btnInitTable");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("初始化表格时出错！原因:\n")))
        << prompts->lastText().toStdString();
    // Still 101 rows carrying style 1's values, for example 95 → 5, so the delete and the partial
    // rebuild were both undone.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from bs_ScoreJiDian")).toInt(), 101);
    EXPECT_DOUBLE_EQ(gradePoint(95).toDouble(), 5);
    EXPECT_EQ(grid(w, "DBGridEhMain")->model()->rowCount(), 101);
}

TEST_P(JiDian, WithoutTheRightsTheTableStaysAsItIs) {
    QWidget* a = openInitialised();
    applyStyle(a, "rdoStyle1");
    // The administrator's window is closed before the form is opened again for u1.
    delete a;
    addUser(QStringLiteral("u1"), QStringLiteral("fmbs_CalJiDian"), {});
    // addUser grants the form, and this then turns off the new, edit and delete flags.
    conn().exec(
        QStringLiteral("update sy_UsersFlagList set CanNew=0, CanEdit=0, CanDelete=0 where UserID='u1'"));
    QWidget* w = open(109, QStringLiteral("u1"));
    ASSERT_NE(w, nullptr);
    w->findChild<QRadioButton*>(QStringLiteral("rdoStyle2"))->click();
    click(w, "btnApply");
    // Applying a style changes existing rows, so the edit right is checked. Initialising deletes
    // rows, so the delete right is checked.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起，您没有修改数据的权限，不能更改已有的记录！"));
    click(w, "btnInitTable");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起，您没有删除数据的权限！"));
    // Typed grade points: the cells of loaded rows do not take a value.
    w->findChild<QRadioButton*>(QStringLiteral("rdoCustom"))->click();
    QTableView* g = grid(w, "DBGridEhMain");
    EXPECT_FALSE(g->model()->setData(g->model()->index(0, 1), 4.5));
    // Style 1's values and the row count are unchanged after all three refused attempts.
    EXPECT_DOUBLE_EQ(gradePoint(100).toDouble(), 5);
    EXPECT_DOUBLE_EQ(gradePoint(95).toDouble(), 5);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from bs_ScoreJiDian")).toInt(), 101);
}

// One instance per database kind.
INSTANTIATE_TEST_SUITE_P(Db, JiDian, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
