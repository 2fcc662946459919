/*
 * Qt dialogs that drive mergeScores. The base class builds a table of exam types from bs_ExamType
 * with a tick box and an editable percentage per row, plus a report box, an overall and a
 * per-sheet progress bar, and Go/Close buttons. Subclasses supply the targets: one fixed column,
 * or the ticked courses of a list placed in a tab beside the source page. Clicking Go checks the
 * targets with mergeRefusal, gathers the ticked sources in table order, and runs the merge. The
 * merge's callbacks write into the report and the bars. Database errors from loading or merging
 * are caught and shown as messages.
 */
#include "modules/scores/hecheng_dialog.h"

#include "common/core/maintenance.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace {

// Column indexes of DBGridEh1. Their order must match the header labels set in the constructor.
enum SourceColumn { ColChosen, ColCode, ColName, ColPercent };

} // namespace

TfmCJ_HeChengBase::TfmCJ_HeChengBase(db::Connection& conn, db::DataSet& grid, const SheetKey& key, bool multi,
                                     QWidget* parent)
    : QDialog(parent), m_conn(conn), m_grid(grid), m_key(key), m_multi(multi) {
    // The object name and title depend only on multi, which is also passed to mergeScores to pick
    // the report wording.
    setObjectName(multi ? QStringLiteral("fmCJ_HeCheng_More") : QStringLiteral("fmCJ_HeCheng"));
    setWindowTitle(multi ? QStringLiteral("成绩合成(多科成绩)") : QStringLiteral("成绩合成(单科成绩)"));
    resize(620, 520);
    auto* lay = new QVBoxLayout(this);

    // sourcePage is protected so that the several-course subclass can take it out of this layout
    // and put it into a tab.
    sourcePage = new QWidget(this);
    auto* sl = new QVBoxLayout(sourcePage);
    DBGridEh1 = new QTableWidget(0, 4, sourcePage);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setAccessibleName(QStringLiteral("来源考试"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("选取"), QStringLiteral("代码"),
                                          QStringLiteral("名称"), QStringLiteral("百分比(%)")});
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    sl->addWidget(DBGridEh1, 1);
    lay->addWidget(sourcePage, 1);

    auto* reportLabel = new QLabel(QStringLiteral("状态报告"), this);
    edtReport = new QPlainTextEdit(this);
    edtReport->setObjectName(QStringLiteral("edtReport"));
    edtReport->setReadOnly(true);
    reportLabel->setBuddy(edtReport);
    lay->addWidget(reportLabel);
    lay->addWidget(edtReport, 1);
    // Each bar starts at range 0..1, value 0. This shows an empty bar instead of the busy
    // indicator that a 0..0 range gives.
    const auto bar = [this, lay](const char* name, const QString& label) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, this));
        auto* p = new QProgressBar(this);
        p->setObjectName(QString::fromLatin1(name));
        p->setRange(0, 1);
        p->setValue(0);
        row->addWidget(p, 1);
        lay->addLayout(row);
        return p;
    };
    pbTotal = bar("pbTotal", QStringLiteral("总进度："));
    pbSub = bar("pbSub", QStringLiteral("子进度："));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnGo = new QPushButton(QStringLiteral("立即合成"), this);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnGo);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);

    // Errors of a run are caught here. Rows merged before the failure stay in the grid.
    connect(btnGo, &QPushButton::clicked, this, [this] {
        try {
            btnGoClick();
        } catch (const std::exception& e) {
            ErrMsg(core::errorTextOf(e));
        }
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // A failed load is reported, but the dialog is still built, with whatever rows were added
    // before the failure.
    try {
        loadExamTypes();
    } catch (const std::exception& e) {
        ErrMsg(core::errorTextOf(e));
    }
}

// Rows follow SortIndex, then code. A type whose stored percentage is above 0 starts ticked and a
// type at 0 starts unticked. Only the percentage cell can be edited. Code and name are read-only.
void TfmCJ_HeChengBase::loadExamTypes() {
    db::Command cmd(m_conn, QStringLiteral("select ExamTypeNO, ExamName, ScorePercent from bs_ExamType "
                                           "order by SortIndex, ExamTypeNO"));
    cmd.exec();
    while (cmd.next()) {
        const int r = DBGridEh1->rowCount();
        DBGridEh1->insertRow(r);
        const double percent = cmd.value(2).toDouble();
        auto* chosen = new QTableWidgetItem;
        chosen->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        chosen->setCheckState(percent > 0 ? Qt::Checked : Qt::Unchecked);
        DBGridEh1->setItem(r, ColChosen, chosen);
        for (const auto& [col, text] : {std::pair{ColCode, cmd.value(0).toString().trimmed()},
                                        std::pair{ColName, cmd.value(1).toString()}}) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            DBGridEh1->setItem(r, col, item);
        }
        auto* p = new QTableWidgetItem;
        // Kept as a double under EditRole so chosenSources reads a number back and the editor
        // offers numeric input.
        p->setData(Qt::EditRole, percent);
        p->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        DBGridEh1->setItem(r, ColPercent, p);
    }
    DBGridEh1->resizeColumnsToContents();
}

// Compares the trimmed code case-insensitively and changes only the first matching row. It relies
// on every row having all four items, which loadExamTypes provides.
bool TfmCJ_HeChengBase::setSource(const QString& examTypeNo, bool chosen, double percent) {
    for (int r = 0; r < DBGridEh1->rowCount(); ++r)
        if (DBGridEh1->item(r, ColCode)->text().compare(examTypeNo.trimmed(), Qt::CaseInsensitive) == 0) {
            DBGridEh1->item(r, ColChosen)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
            DBGridEh1->item(r, ColPercent)->setData(Qt::EditRole, percent);
            return true;
        }
    return false;
}

// Sources come out in table order, and mergeScores applies them in that order. That order matters
// only for which contribution replaces and which adds.
QVector<MergeSource> TfmCJ_HeChengBase::chosenSources() const {
    QVector<MergeSource> out;
    for (int r = 0; r < DBGridEh1->rowCount(); ++r) {
        if (DBGridEh1->item(r, ColChosen)->checkState() != Qt::Checked) continue;
        out << MergeSource{DBGridEh1->item(r, ColCode)->text(), DBGridEh1->item(r, ColName)->text(),
                           DBGridEh1->item(r, ColPercent)->data(Qt::EditRole).toDouble()};
    }
    return out;
}

void TfmCJ_HeChengBase::btnGoClick() {
    const QVector<MergeTarget> targets = chosenTargets();
    const QString refusal = mergeRefusal(targets);
    if (!refusal.isEmpty()) {
        MsgBox(refusal);
        return;
    }
    // a percentage still being typed counts
    DBGridEh1->setCurrentIndex(QModelIndex());
    // The report is cleared so that each run shows only its own lines.
    edtReport->clear();
    MergeOptions options;
    options.multi = m_multi;
    options.log = [this](const QString& line) { edtReport->appendPlainText(line); };
    // Processes pending events except user input, so the report and bars repaint between exam
    // types while clicks and keys wait. qMax keeps the range at least 0..1 when there are no
    // sources.
    options.progress = [this](int done, int total) {
        pbTotal->setRange(0, qMax(1, total));
        pbTotal->setValue(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // This bar repaints only when the overall progress callback next processes events, since it
    // makes no such call itself.
    options.subProgress = [this](int done, int total) {
        pbSub->setRange(0, qMax(1, total));
        pbSub->setValue(done);
    };
    // The returned count is not used, so the completion message appears even when no source sheet
    // was found.
    mergeScores(m_conn, m_grid, m_key, chosenSources(), targets, options);
    // Returns the table's current cell to the first row once the run ends.
    if (DBGridEh1->rowCount() > 0) DBGridEh1->setCurrentCell(0, ColChosen);
    MsgBox(QStringLiteral("成绩合成完毕！"), QStringLiteral("Tavu软件消息"));
}

TfmCJ_HeCheng::TfmCJ_HeCheng(db::Connection& conn, db::DataSet& grid, const SheetKey& key,
                             const MergeTarget& target, QWidget* parent)
    : TfmCJ_HeChengBase(conn, grid, key, false, parent), m_target(target) {}

// Builds the base dialog first, then rearranges its layout. The source page leaves the main layout
// and becomes the second tab, after a course-choice tab, and the tab widget goes in at the top.
TfmCJ_HeCheng_More::TfmCJ_HeCheng_More(db::Connection& conn, db::DataSet& grid, const SheetKey& key,
                                       const QVector<MergeTarget>& courses, QWidget* parent)
    : TfmCJ_HeChengBase(conn, grid, key, true, parent), m_courses(courses) {
    // The cast holds because the base constructor installs a QVBoxLayout on this dialog.
    auto* lay = static_cast<QVBoxLayout*>(layout());
    lay->removeWidget(sourcePage);
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto* coursePage = new QWidget(pcMain);
    auto* cl = new QVBoxLayout(coursePage);
    cl->addWidget(new QLabel(QStringLiteral("　　请选择要把其它考试成绩合成到以下哪些科目中。"), coursePage));
    lvCourse = new QTreeWidget(coursePage);
    lvCourse->setObjectName(QStringLiteral("lvCourse"));
    lvCourse->setAccessibleName(QStringLiteral("科目选择"));
    lvCourse->setHeaderLabels(
        {QStringLiteral("科目代码"), QStringLiteral("科目名称"), QStringLiteral("成绩字段")});
    lvCourse->setRootIsDecorated(false);
    // One unticked item per course, in the order of m_courses. chosenTargets maps items back to
    // courses by this index.
    for (const MergeTarget& c : m_courses) {
        auto* item = new QTreeWidgetItem(lvCourse, {c.courseNo, c.courseName, c.column});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    for (int i = 0; i < 3; ++i)
        lvCourse->resizeColumnToContents(i);
    cl->addWidget(lvCourse, 1);
    auto* row = new QHBoxLayout;
    btnAll = new QPushButton(QStringLiteral("全选"), coursePage);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnNone = new QPushButton(QStringLiteral("全否"), coursePage);
    btnNone->setObjectName(QStringLiteral("btnNone"));
    row->addWidget(btnAll);
    row->addWidget(btnNone);
    row->addStretch();
    cl->addLayout(row);
    pcMain->addTab(coursePage, QStringLiteral("科目选择"));
    pcMain->addTab(sourcePage, QStringLiteral("来源考试"));
    lay->insertWidget(0, pcMain, 1);
    // Sets the check state of every course item. The All and None buttons share it.
    const auto tickAll = [this](bool on) {
        for (int i = 0; i < lvCourse->topLevelItemCount(); ++i)
            lvCourse->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    };
    connect(btnAll, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
    connect(btnNone, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
}

// Matches the trimmed number against the code column case-insensitively and ticks only the first
// match.
bool TfmCJ_HeCheng_More::setCourse(const QString& courseNo, bool ticked) {
    for (int i = 0; i < lvCourse->topLevelItemCount(); ++i)
        if (lvCourse->topLevelItem(i)->text(0).compare(courseNo.trimmed(), Qt::CaseInsensitive) == 0) {
            lvCourse->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

// Item i stands for m_courses[i]. The loop stops at the shorter of the two, so ticked targets keep
// list order.
QVector<MergeTarget> TfmCJ_HeCheng_More::chosenTargets() const {
    QVector<MergeTarget> out;
    for (int i = 0; i < lvCourse->topLevelItemCount() && i < m_courses.size(); ++i)
        if (lvCourse->topLevelItem(i)->checkState(0) == Qt::Checked) out << m_courses[i];
    return out;
}

} // namespace tavu::ovelti
