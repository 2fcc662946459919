/*
 * The make-up score window: its result page lists the make-up entries of the chosen conditions in
 * a grid, and only the four score fields can be typed. adoMain holds the rows, and
 * core::Maintenance saves them, writing only the score fields and IsEditID; its extraWrites hook
 * runs settlePassFlags on the save's connection. Control runs from btnInitSetClick (rights and
 * lookups) to btnTab1_YesClick (copy conditions into m_filter, open the list), then btnEditClick,
 * and btnSaveClick (prepareEdits, save, reopen). m_editing is the shared state: btnSetBtnsClick
 * turns it into enabled buttons and the grid's read-only flag.
 */
#include "modules/scores/makeup_score_window.h"

#include "common/core/maintenance.h"
#include "common/core/scorerules.h"
#include "common/core/tabledesc.h"
#include "common/dbfuncs.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "modules/scores/makeup_list_window.h"
#include "modules/scores/ovelti_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace {

// These are the only grid columns made editable, and together with IsEditID the only columns
// written back.
const QStringList kScoreFields = {QStringLiteral("BKScore"), QStringLiteral("BKScore1"),
                                  QStringLiteral("BKScore2"), QStringLiteral("SelectScore")};

// Null, invalid and blank count as "no score" and equal only each other. Non-numeric text reads as
// 0. Adding 1e6 keeps qFuzzyCompare usable near zero: 0 vs 0.0 compares 1e6 with 1e6, and
// differences below about 1e-6 count as equal.
bool sameScore(const QVariant& a, const QVariant& b) {
    const bool na = a.isNull() || !a.isValid() || a.toString().trimmed().isEmpty();
    const bool nb = b.isNull() || !b.isValid() || b.toString().trimmed().isEmpty();
    if (na || nb) return na == nb;
    return qFuzzyCompare(a.toDouble() + 1e6, b.toDouble() + 1e6);
}

} // namespace

TfmCJ_BuKaoScore::TfmCJ_BuKaoScore(QWidget* parent)
    : TMBFM_BuKao_BiYe_Score(QString::fromLatin1(kWindowKey), QStringLiteral("补考成绩输入/查询"), parent) {
    chkHidePassed = new QCheckBox(QStringLiteral("不显示 补考已及格者"), Tab1);
    chkHidePassed->setObjectName(QStringLiteral("chkHidePassed"));
    // Checked by default; its state becomes m_filter.hidePassed when the conditions are confirmed.
    chkHidePassed->setChecked(true);
    conditionExtras->addWidget(chkHidePassed);

    lvLeftList = new QTreeWidget(pnTab2_LeftList);
    lvLeftList->setObjectName(QStringLiteral("lvLeftList"));
    lvLeftList->setRootIsDecorated(false);
    lvLeftList->setHeaderLabels({QStringLiteral("班级代码"), QStringLiteral("班级名称"),
                                 QStringLiteral("专业"), QStringLiteral("系/学部")});
    lvLeftList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    leftListLayout->addWidget(lvLeftList);

    // Created without a connection; setConnection supplies it later.
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    adoMain->onNewRecord = [](db::DataSet& ds) { ds.cancel(); }; // entries come from the list's rebuild only
    m_core = std::make_unique<core::Maintenance>(*adoMain, &core::table(makeup::kListTable));
    // Only these columns are written on save, so a stray change to another field is not stored.
    adoMain->setUpdateColumns(kScoreFields + QStringList{QStringLiteral("IsEditID")});
    m_core->duplicateKeyField = QString();
    // Each save recomputes the pass flags through settlePassFlags, on the connection the save
    // uses.
    m_core->extraWrites = [](db::Connection& conn) { makeup::settlePassFlags(conn); };

    DBGridEhMain = new DataGrid(pnTab2_Main);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setAccessibleName(windowTitle());
    mainLayout->addWidget(DBGridEhMain, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    // Buttons land in the bar in the order of these calls, after the leading stretch.
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, pnTab2_Main);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    btnEdit = button("btnEdit", QStringLiteral("修改"));
    btnSave = button("btnSave", QStringLiteral("保存"));
    btnCancel = button("btnCancel", QStringLiteral("取消"));
    btnRefresh = button("btnRefresh", QStringLiteral("刷新"));
    btnExport = button("btnExport", QStringLiteral("导出"));
    btnClose = button("btnClose", QStringLiteral("关闭"));
    btnSetBtns = button("btnSetBtns", QString());
    // Kept hidden. btnSetBtnsClick is also called directly wherever the editing state changes.
    btnSetBtns->hide();
    mainLayout->addLayout(bar);

    // Every slot connected this way runs through guarded.
    const auto on = [this](QPushButton* b, void (TfmCJ_BuKaoScore::*fn)()) {
        connect(b, &QPushButton::clicked, this, [this, fn] { guarded([this, fn] { (this->*fn)(); }); });
    };
    connectTypingButton(
        btnEdit, this, [this] { btnEditClick(); }, [this] { return adoMain; });
    on(btnSave, &TfmCJ_BuKaoScore::btnSaveClick);
    on(btnCancel, &TfmCJ_BuKaoScore::btnCancelClick);
    on(btnRefresh, &TfmCJ_BuKaoScore::btnRefreshClick);
    on(btnSetBtns, &TfmCJ_BuKaoScore::btnSetBtnsClick);
    connect(btnExport, &QPushButton::clicked, this, [this] {
        guarded([this] { ExportGrid(DBGridEhMain, QStringLiteral("学生补考成绩"), true, true); });
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(lvLeftList, &QTreeWidget::currentItemChanged, this,
            [this] { guarded([this] { lvLeftListChange(); }); });
}

TfmCJ_BuKaoScore::~TfmCJ_BuKaoScore() = default;

// The base connects only its lookup sets, so adoMain has to be connected here.
void TfmCJ_BuKaoScore::setConnection(db::Connection* conn) {
    TMBFM_BuKao_BiYe_Score::setConnection(conn);
    adoMain->setConnection(conn);
}

void TfmCJ_BuKaoScore::btnInitSetClick() {
    TMBFM_BuKao_BiYe_Score::btnInitSetClick();
    // The base has already set the titles and loaded the lookups. Without a connection there are
    // no rights to read.
    if (!connection()) return;
    const TmyUserFlag flag = initRights(QString::fromLatin1(kWindowKey), QStringLiteral("D002"));
    if (flag.CanNew != 1) {
        ErrMsg(QStringLiteral("在当前模块中您没有足够执行权限！"));
        // The exception aborts the window's initialisation after the message is shown.
        throw InitRefused();
    }
    // typing a make-up score is an edit of an entry; the new right of this window allows it too
    m_core->setRights({false, flag.CanEdit != 0 || flag.CanNew != 0, false});
}

void TfmCJ_BuKaoScore::btnTab1_YesClick() {
    TMBFM_BuKao_BiYe_Score::btnTab1_YesClick();
    // The base has already checked department, terms and exam type; nothing is opened unless those
    // checks passed.
    if (!conditionsOk()) return;
    m_filter.departNo = departNo();
    m_filter.examTypeNo = examTypeNo();
    m_filter.studentNo = chosenStudent();
    m_filter.courseNo = chosenCourse();
    m_filter.classNo = chosenClass();
    m_filter.hidePassed = chkHidePassed->isChecked();
    m_filter.spanFrom = spanFrom();
    m_filter.spanTo = spanTo();
    // The cast is by numeric value, so ListFilter::Graduation must number its cases as the base's
    // Graduation does.
    m_filter.graduation = static_cast<makeup::ListFilter::Graduation>(graduation());
    m_filter.byClass = sortByClass();
    try {
        // Unsaved edits from the previous list are dropped before the new query opens, and editing
        // mode ends with them.
        if (adoMain->isEditing()) adoMain->cancel();
        adoMain->cancelUpdates();
        m_editing = false;
        openList();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("打开查询语句时出错！原因：") + exceptionText(e));
        return;
    }
    // This replaces the 补考记录数 text that openList just set.
    lbSumRec->setText(QStringLiteral("记录数:%1").arg(adoMain->rowCount()));
    try {
        // The left list uses the same filter, so it shows the classes of the opened list. Any
        // failure stops before the page switch.
        fillClassList(lvLeftList, *connection(), m_filter);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("过滤表格中的班级时出错！原因：") + exceptionText(e));
        return;
    }
    btnSetBtnsClick();
    edtTwoYearTitle->setText(spanTitle());
    showPage(Tab2);
    lvLeftList->setFocus();
}

void TfmCJ_BuKaoScore::btnGotoTab1Click() {
    // The row being edited is posted first, so its change counts as pending. Leaving the page is
    // refused while anything is unsaved.
    if (adoMain->isEditing()) adoMain->post();
    if (adoMain->hasPendingChanges()) {
        MsgBox(QStringLiteral("当前还有尚未保存的修改，请先保存或取消！"), kCaptionNotice, true);
        return;
    }
    m_editing = false;
    btnSetBtnsClick();
    showPage(0);
}

void TfmCJ_BuKaoScore::openList() {
    // The current row survives a reopen, clamped to the new size. Row 40 with 25 new rows lands on
    // 24. Row 0 needs no restore.
    const int row = adoMain->isOpen() ? adoMain->recNo() : 0;
    makeup::openQuery(*adoMain, makeup::listQuery(m_filter));
    if (row > 0 && adoMain->rowCount() > 0) adoMain->setRecNo(std::min(row, adoMain->rowCount() - 1));
    // Columns are set up only the first time the grid is bound. Later reopens keep the layout and
    // hidden columns.
    if (DBGridEhMain->dataSet() != adoMain) {
        QVector<db::ColumnSpec> cols = {makeupColumn("TheYear", QStringLiteral("年")),
                                        makeupColumn("TheTerm", QStringLiteral("学期")),
                                        makeupColumn("ClassNO", QStringLiteral("班级代码")),
                                        makeupColumn("StudentNO", QStringLiteral("学号")),
                                        makeupColumn("StudentName", QStringLiteral("姓名")),
                                        makeupColumn("CourseNO", QStringLiteral("课程代码")),
                                        makeupColumn("CourseName", QStringLiteral("课程名称")),
                                        makeupColumn("PassedScore", QStringLiteral("及格分"), true),
                                        makeupColumn("FirstScore", QStringLiteral("原始成绩"), true),
                                        makeupColumn("BKScore", QStringLiteral("补考成绩"), true),
                                        makeupColumn("DepartNO", QStringLiteral("系/学部")),
                                        makeupColumn("KSNO", QStringLiteral("流水号")),
                                        makeupColumn("ExamTypeNO", QStringLiteral("考试类型")),
                                        makeupColumn("BKScore1", QStringLiteral("补考成绩1"), true),
                                        makeupColumn("BKScore2", QStringLiteral("补考成绩2"), true),
                                        makeupColumn("SelectScore", QStringLiteral("有效成绩"), true),
                                        makeupColumn("BKPassedID", QStringLiteral("补考及格")),
                                        makeupColumn("IsEditID", QStringLiteral("修改"))};
        for (db::ColumnSpec& c : cols)
            if (kScoreFields.contains(c.field)) c.readOnly = false;
        DBGridEhMain->setDataSet(adoMain, cols);
        for (const char* hidden : {"DepartNO", "KSNO", "ExamTypeNO", "BKScore1", "BKScore2", "SelectScore",
                                   "BKPassedID", "IsEditID"})
            DBGridEhMain->setColumnShown(DBGridEhMain->columnOfField(QString::fromLatin1(hidden)), false);
    }
    lbSumRec->setText(QStringLiteral("补考记录数:%1").arg(adoMain->rowCount()));
}

void TfmCJ_BuKaoScore::lvLeftListChange() {
    QTreeWidgetItem* item = lvLeftList->currentItem();
    // The dataset is not yet open before the first query, or the list may have no current item.
    if (!item || !adoMain->isOpen()) return;
    if (adoMain->isEditing()) adoMain->post();
    // A pending edit is posted first so moving to the class's row does not lose it.
    adoMain->locate(QStringLiteral("ClassNO"), item->text(0));
}

void TfmCJ_BuKaoScore::btnSetBtnsClick() {
    const TmyUserFlag& f = userFlag();
    // Editing needs the edit or the new right, and the grid stays read-only outside editing mode.
    btnEdit->setEnabled(!m_editing && (f.CanEdit != 0 || f.CanNew != 0));
    btnSave->setEnabled(m_editing);
    btnCancel->setEnabled(m_editing);
    btnExport->setEnabled(!m_editing);
    btnRefresh->setEnabled(!m_editing);
    DBGridEhMain->setGridReadOnly(!m_editing);
}

void TfmCJ_BuKaoScore::btnEditClick() {
    if (!adoMain->isOpen()) return;
    m_editing = true;
    btnSetBtnsClick();
}

bool TfmCJ_BuKaoScore::prepareEdits() {
    if (adoMain->isEditing()) adoMain->post();
    const int edited = adoMain->fieldIndex(QStringLiteral("IsEditID"));
    for (int r = 0; r < adoMain->rowCount(); ++r) {
        // Only rows with pending changes are checked.
        if (adoMain->rowState(r) != db::RowState::Changed) continue;
        for (const QString& f : kScoreFields) {
            const int c = adoMain->fieldIndex(f);
            const QVariant v = adoMain->value(r, c);
            // Only typed text needs parsing; values that already hold a number are left as they
            // are.
            if (v.typeId() != QMetaType::QString) continue;
            const std::optional<QVariant> parsed = core::scores::parseScore(v.toString().trimmed());
            if (!parsed) {
                ErrMsg(QStringLiteral("学号[%1]的补考成绩[%2]不是有效的成绩！")
                           .arg(adoMain->value(r, adoMain->fieldIndex(QStringLiteral("StudentNO")))
                                    .toString()
                                    .trimmed(),
                                v.toString()));
                return false;
            }
            // A score that parses to null is stored as a null double, not as text.
            adoMain->setValue(r, c, parsed->isNull() ? QVariant(QMetaType(QMetaType::Double)) : *parsed);
        }
        const int bk = adoMain->fieldIndex(QStringLiteral("BKScore"));
        // Only a change of BKScore against its loaded value marks the entry edited. With an
        // original of 45, typing "60" sets T, and typing "45" again does not.
        if (!sameScore(adoMain->value(r, bk), adoMain->originalValue(r, bk)))
            adoMain->setValue(r, edited, QStringLiteral("T"));
        if (adoMain->isEditing()) adoMain->post();
    }
    return true;
}

void TfmCJ_BuKaoScore::btnSaveClick() {
    try {
        if (!prepareEdits()) return;
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("保存学生补考成绩时失败!原因:\n") + exceptionText(e));
        return;
    }
    // Refused carries its own message text; Failed carries an error string that is added after a
    // fixed prefix.
    const core::Result r = m_core->save();
    if (r.outcome == core::Result::Outcome::Refused) {
        ErrMsg(r.refusal.text);
        return;
    }
    if (r.outcome == core::Result::Outcome::Failed) {
        ErrMsg(QStringLiteral("保存学生补考成绩时失败!原因:\n") + r.error);
        return;
    }
    m_editing = false;
    try {
        openList();
    } catch (const std::exception&) {
        // the scores are saved; the list shows them after the next refresh
    }
    btnSetBtnsClick();
    MsgBox(QStringLiteral("数据保存成功！"), QStringLiteral("保存"));
}

void TfmCJ_BuKaoScore::btnCancelClick() {
    // Without editing mode there is nothing to undo.
    if (!m_editing) return;
    try {
        if (adoMain->isEditing()) adoMain->cancel();
        adoMain->cancelUpdates();
    } catch (const std::exception& e) {
        ErrMsg(exceptionText(e));
    }
    m_editing = false;
    btnSetBtnsClick();
}

void TfmCJ_BuKaoScore::btnRefreshClick() {
    // btnSetBtnsClick disables this button in editing mode, so no unsaved edits are pending when
    // the list reopens.
    openList();
}

} // namespace tavu::ovelti
