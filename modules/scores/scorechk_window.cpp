/*
 * Lists the score notes (ks_CJNote rows) of one class, and of one exam type if one is chosen, in
 * three tabs: not yet audited, audited and all. It also sets or clears their audit mark. Filtering
 * fills all three lists with one query each, differing only in the CHK_ID condition. Audit works
 * on ticked rows of the first tab and unaudit on ticked rows of the second, and Page1Change
 * enables only the button that belongs to the current tab. initSet does nothing until a connection
 * is set; then it loads the rights flag, the department and exam-type combos and the classes.
 */
#include "modules/scores/scorechk_window.h"

#include "modules/scores/codecombo.h"

#include "common/basewin/mbfm_baseinfo.h"
#include "common/globals.h"
#include "common/msg.h"
#include "modules/scores/classpicker.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/command.h"
#include "platform/db/transaction.h"
#include "platform/rights/rights.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace {

// Column 0 holds only the check box; the other headers follow the cells built in fillList, so the
// Col indexes must match the positions there.
const QStringList kHeaders = {
    QStringLiteral("选取"),     QStringLiteral("审核否"),   QStringLiteral("流水号"),
    QStringLiteral("学年"),     QStringLiteral("学期"),     QStringLiteral("考试名称"),
    QStringLiteral("课程代码"), QStringLiteral("课程名称"), QStringLiteral("班级代码"),
    QStringLiteral("录入人"),   QStringLiteral("录入日期"), QStringLiteral("修改人"),
    QStringLiteral("修改日期"), QStringLiteral("审核人"),   QStringLiteral("审核日期")};

// The KSNO is cell 2 and the course number cell 6 of fillList's row; setAudit reads the keys of
// ticked rows from these columns.
enum Col { ColKSNO = 2, ColCourseNO = 6 };

// Null or invalid gives empty text; a value that converts to a date-time is shown as "yyyy-MM-dd
// HH:mm:ss", and anything else as its own text.
QString stamp(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    const QDateTime dt = v.toDateTime();
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString();
}

// Formats a user as code[name]: "A01" with "X" gives "A01[X]". An empty or blank code gives empty
// text even when a name is stored.
QString who(const QVariant& id, const QVariant& name) {
    const QString code = id.toString().trimmed();
    if (code.isEmpty()) return {};
    return code + QLatin1Char('[') + name.toString().trimmed() + QLatin1Char(']');
}

// Extended selection lets several rows be selected at once for the "勾中所选" button, which ticks
// them.
QTreeWidget* makeList(QWidget* parent, const char* name) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    l->setAlternatingRowColors(true);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setHeaderLabels(kHeaders);
    l->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return l;
}

void tickAll(QTreeWidget* list, bool on) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Only adds ticks: ticked rows that are not selected keep their tick, and nothing is unticked.
void tickSelected(QTreeWidget* list) {
    for (QTreeWidgetItem* item : list->selectedItems())
        item->setCheckState(0, Qt::Checked);
}

} // namespace

TfmCJ_ScoreCHK_UnCHK::TfmCJ_ScoreCHK_UnCHK(QWidget* parent)
    : TMBFM_Normal(QString::fromLatin1(kWindowKey), QStringLiteral("成绩审核/反审核"), parent) {
    setMinimumSize(900, 520);
    auto* main = new QHBoxLayout(this);
    Page1 = new QTabWidget(this);
    Page1->setObjectName(QStringLiteral("Page1"));
    main->addWidget(Page1, 1);

    // Each tab holds one list in a vertical layout; the list member is set through the reference
    // before the tab is returned.
    const auto page = [this](const char* name, const QString& caption, QTreeWidget*& list,
                             const char* listName) {
        auto* tab = new QWidget(Page1);
        tab->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(tab);
        list = makeList(tab, listName);
        list->setAccessibleName(caption);
        l->addWidget(list, 1);
        Page1->addTab(tab, caption);
        return tab;
    };
    Tab1 = page("Tab1", QStringLiteral("未审核考试"), lvHistoryScore_UnCHK, "lvHistoryScore_UnCHK");
    Tab2 = page("Tab2", QStringLiteral("已审核考试"), lvHistoryScore_CHKed, "lvHistoryScore_CHKed");
    Tab3 = page("Tab3", QStringLiteral("全部考试"), lvHistoryScore_All, "lvHistoryScore_All");
    // Adds the three tick buttons under a tab's list; the cast relies on page having given the tab
    // a QVBoxLayout. The connections use the list as context, so they end together with it.
    const auto tickButtons = [](QWidget* tab, QTreeWidget* list, QPushButton*& all, const char* allName,
                                QPushButton*& none, const char* noneName, QPushButton*& more,
                                const char* moreName) {
        auto* row = new QHBoxLayout;
        const auto make = [&](QPushButton*& b, const char* name, const QString& text) {
            b = new QPushButton(text, tab);
            b->setObjectName(QString::fromLatin1(name));
            row->addWidget(b);
        };
        make(all, allName, QStringLiteral("全选"));
        make(none, noneName, QStringLiteral("全否"));
        make(more, moreName, QStringLiteral("勾中所选"));
        row->addStretch();
        static_cast<QVBoxLayout*>(tab->layout())->addLayout(row);
        QObject::connect(all, &QPushButton::clicked, list, [list] { tickAll(list, true); });
        QObject::connect(none, &QPushButton::clicked, list, [list] { tickAll(list, false); });
        QObject::connect(more, &QPushButton::clicked, list, [list] { tickSelected(list); });
    };
    // Only the unaudited and audited tabs get tick buttons, as only their lists feed setAudit.
    tickButtons(Tab1, lvHistoryScore_UnCHK, btnSelectAll, "btnSelectAll", btnUnSelectAll, "btnUnSelectAll",
                btnSelectMore, "btnSelectMore");
    tickButtons(Tab2, lvHistoryScore_CHKed, SpeedButton1, "SpeedButton1", SpeedButton2, "SpeedButton2",
                SpeedButton3, "SpeedButton3");

    // --- conditions
    auto* side = new QVBoxLayout;
    main->addLayout(side);
    auto* gbCond = new QGroupBox(QStringLiteral("条件选择"), this);
    auto* cond = new QVBoxLayout(gbCond);
    side->addWidget(gbCond);
    auto* gbFilter = new QGroupBox(QStringLiteral("第一步：过滤班级"), gbCond);
    auto* fl = new QHBoxLayout(gbFilter);
    // toggled fires for the button switched off as well as the one switched on; reloading only on
    // true loads the classes once per change. Checking the first button already calls loadClasses,
    // which returns at once while m_conn is unset.
    const auto radio = [&](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, gbFilter);
        r->setObjectName(QString::fromLatin1(name));
        fl->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) TMBFM_BaseInfo::guarded([this] { loadClasses(); });
        });
        return r;
    };
    radNoBiYe = radio("radNoBiYe", QStringLiteral("未毕业"));
    radNoBiYe->setChecked(true);
    radHadBiYe = radio("radHadBiYe", QStringLiteral("已毕业"));
    radAllClass = radio("radAllClass", QStringLiteral("所有"));
    cond->addWidget(gbFilter);

    auto* gbPick = new QGroupBox(QStringLiteral("第二步:选择    班级及科目"), gbCond);
    auto* g = new QGridLayout(gbPick);
    // Row counter shared with the picker lambda: each picker takes the next grid row, with
    // caption, combo and name label in columns 0 to 2.
    int r = 0;
    const auto picker = [&](const char* name, const char* labelName, const QString& text, QComboBox*& box,
                            QLabel*& label) {
        box = new QComboBox(gbPick);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(110);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        label = new QLabel(gbPick);
        label->setMinimumWidth(110);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* caption = new QLabel(text, gbPick);
        caption->setBuddy(box);
        g->addWidget(caption, r, 0);
        g->addWidget(box, r, 1);
        g->addWidget(label, r++, 2);
    };
    picker("edtDepartNO", "lbDepartName", QStringLiteral("系/学部(&K)："), edtDepartNO, lbDepartName);
    picker("edtClassNO", "lbClassName", QStringLiteral("班级(&L)："), edtClassNO, lbClassName);
    picker("edtExamTypeNO", "lbExamName", QStringLiteral("考试类型(&E)："), edtExamTypeNO, lbExamName);
    g->addWidget(new QLabel(QStringLiteral("以上三项都必须输入。"), gbPick), r++, 0, 1, 3);
    cond->addWidget(gbPick);
    btnFilter = new QPushButton(QStringLiteral("过滤"), gbCond);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    cond->addWidget(btnFilter);
    side->addStretch();
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        side->addWidget(b);
        return b;
    };
    btnCHK = button("btnCHK", QStringLiteral("审核"));
    btnUnCHK = button("btnUnCHK", QStringLiteral("反审核"));
    // Matches what Page1Change sets for the first tab, which is the one shown first.
    btnUnCHK->setEnabled(false);
    btnClose = button("btnClose", QStringLiteral("关闭"));

    // Only a finished choice (activated) reloads the classes; the class and exam-type combos just
    // show their names when their index changes.
    connect(edtDepartNO, &QComboBox::activated, this,
            [this] { TMBFM_BaseInfo::guarded([this] { edtDepartNOCloseUp(); }); });
    connect(edtClassNO, &QComboBox::currentIndexChanged, this,
            [this] { lbClassName->setText(comboName(edtClassNO)); });
    connect(edtExamTypeNO, &QComboBox::currentIndexChanged, this,
            [this] { lbExamName->setText(comboName(edtExamTypeNO)); });
    connect(btnFilter, &QPushButton::clicked, this,
            [this] { TMBFM_BaseInfo::guarded([this] { btnFilterClick(); }); });
    connect(btnCHK, &QPushButton::clicked, this,
            [this] { TMBFM_BaseInfo::guarded([this] { setAudit(true); }); });
    connect(btnUnCHK, &QPushButton::clicked, this,
            [this] { TMBFM_BaseInfo::guarded([this] { setAudit(false); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(Page1, &QTabWidget::currentChanged, this, [this] { Page1Change(); });
}

void TfmCJ_ScoreCHK_UnCHK::initSet() {
    if (!m_conn) return;
    // The rights flag for this window and item A001, which setAudit checks later.
    m_flag = myGetThisUserFlag(gUserID, QString::fromLatin1(kWindowKey), QStringLiteral("A001"), 1, m_conn);
    loadDepartCombo(edtDepartNO, *m_conn);
    {
        // Signals are blocked while the exam-type combo is refilled, so lbExamName does not change
        // for each added item.
        const QSignalBlocker block(edtExamTypeNO);
        edtExamTypeNO->clear();
        db::Command cmd(*m_conn, QStringLiteral("Select ExamTypeNO, ExamName from bs_ExamType Order by "
                                                "SortIndex, ExamTypeNO"));
        cmd.exec();
        while (cmd.next())
            addCodeItem(edtExamTypeNO, cmd.value(0).toString(), cmd.value(1).toString());
        finishCodeCombo(edtExamTypeNO);
    }
    loadClasses();
    // currentChanged is not emitted when the index is already 0, so Page1Change is called directly
    // to set the buttons.
    Page1->setCurrentIndex(0);
    Page1Change();
}

void TfmCJ_ScoreCHK_UnCHK::edtDepartNOCloseUp() {
    lbDepartName->setText(comboName(edtDepartNO));
    loadClasses();
}

void TfmCJ_ScoreCHK_UnCHK::loadClasses() {
    if (!m_conn) return;
    // The class combo follows the chosen department and the not graduated/graduated/all choice.
    loadClassCombo(edtClassNO, *m_conn, comboCode(edtDepartNO), classFilterOf(radNoBiYe, radHadBiYe));
    lbClassName->clear();
}

void TfmCJ_ScoreCHK_UnCHK::Page1Change() {
    btnCHK->setEnabled(Page1->currentIndex() == 0);
    btnUnCHK->setEnabled(Page1->currentIndex() == 1);
}

void TfmCJ_ScoreCHK_UnCHK::btnFilterClick() {
    // Only the class is required here. With no exam type, fillList lists every exam type of the
    // class; the department only narrows the class combo.
    if (comboCode(edtClassNO).isEmpty()) {
        MsgBox(QStringLiteral("请先选择班级！"));
        return;
    }
    // Unaudited means CHK_ID is null or 'F' (the value unaudit writes), audited means 'T', and the
    // third list has no CHK_ID condition.
    fillList(lvHistoryScore_UnCHK, QStringLiteral(" and (a.CHK_ID is NULL or a.CHK_ID='F')"));
    fillList(lvHistoryScore_CHKed, QStringLiteral(" and a.CHK_ID='T'"));
    fillList(lvHistoryScore_All, QString());
}

void TfmCJ_ScoreCHK_UnCHK::fillList(QTreeWidget* list, const QString& condition) {
    list->clear();
    const QString examType = comboCode(edtExamTypeNO);
    QString sql = QStringLiteral(
        "select a.CHK_ID, a.KSNO, a.TheYear, a.TheTerm, a.ExamTypeNO, c.ExamName as ExamName_CN, a.CourseNO, "
        "b.CourseName, a.ClassNO, a.Input_UserID, a.Input_UserRealName, a.Input_DateTime, a.Edit_UserID, "
        "a.Edit_UserRealName, a.Edit_DateTime, a.CHK_UserID, a.CHK_UserRealName, a.CHK_DateTime "
        "from (ks_CJNote a left join bs_Course b on a.CourseNO=b.CourseNO) "
        "left join bs_ExamType c on a.ExamTypeNO=c.ExamTypeNO where a.ClassNO=:ClassNO");
    // The exam-type filter and its parameter are added together, only when a type is chosen; the
    // class is always bound. condition is appended as SQL text and gets only fixed fragments from
    // btnFilterClick.
    if (!examType.isEmpty()) sql += QStringLiteral(" and a.ExamTypeNO=:ExamTypeNO");
    sql += condition + QStringLiteral(" order by a.TheYear, a.TheTerm, a.KSNO, a.CourseNO");
    db::Command cmd(*m_conn, sql);
    cmd.bind(QStringLiteral("ClassNO"), comboCode(edtClassNO));
    if (!examType.isEmpty()) cmd.bind(QStringLiteral("ExamTypeNO"), examType);
    cmd.exec();
    // The rows go into the list once all of them are read: a read that fails on the way leaves the
    // list empty, not showing a part of it as the whole.
    QList<QTreeWidgetItem*> items;
    // If a read throws before the items are handed to the list, this deletes the items read so
    // far.
    struct Drop {
        QList<QTreeWidgetItem*>& items;
        ~Drop() { qDeleteAll(items); }
    } drop{items};
    while (cmd.next()) {
        const auto v = [&](int i) { return cmd.value(i); };
        const auto t = [&](int i) { return cmd.value(i).toString().trimmed(); };
        auto* item = new QTreeWidgetItem;
        items << item;
        item->setCheckState(0, Qt::Unchecked);
        // Cells by select column: CHK_ID, KSNO, year and term, then the exam name with its type
        // code in brackets. After that come course code and name, class, and the user and time of
        // input, edit and audit. Cell 0 stays empty for the check box.
        const QStringList cells = {QString(),    t(0),
                                   t(1),         t(2),
                                   t(3),         t(5) + QLatin1Char('[') + t(4) + QLatin1Char(']'),
                                   t(6),         t(7),
                                   t(8),         t(9).isEmpty() ? QString() : who(v(9), v(10)),
                                   stamp(v(11)), who(v(12), v(13)),
                                   stamp(v(14)), who(v(15), v(16)),
                                   stamp(v(17))};
        for (int c = 1; c < cells.size(); ++c)
            item->setText(c, cells[c]);
    }
    list->addTopLevelItems(items);
    // The list now owns the items; clearing the vector keeps Drop from deleting them.
    items.clear();
}

void TfmCJ_ScoreCHK_UnCHK::setAudit(bool audit) {
    // Audit takes the unaudited tab's list and unaudit the audited tab's.
    QTreeWidget* list = audit ? lvHistoryScore_UnCHK : lvHistoryScore_CHKed;
    if (!m_conn) return;
    // Both directions need the same CanCheck right and a zero NoRight.
    if (m_flag.NoRight != 0 || m_flag.CanCheck == 0) {
        MsgBox(audit ? QStringLiteral("对不起，您没有成绩审核的权限！")
                     : QStringLiteral("对不起，您没有成绩反审核的权限！"),
               kCaptionNotice, true);
        return;
    }
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        // Each ticked row gives its KSNO and course number, which are the keys of the update.
        if (item->checkState(0) == Qt::Checked) rows.append({item->text(ColKSNO), item->text(ColCourseNO)});
    }
    if (rows.isEmpty()) {
        MsgBox(audit ? QStringLiteral("请先勾选要审核的课程！") : QStringLiteral("请先勾选要反审核的课程！"));
        return;
    }
    // Every update runs inside tx and is committed together after the last row. The real name is
    // read once, and every audited row gets the same timestamp.
    db::Transaction tx(*m_conn);
    const QString realName = ReadUserRealName(*m_conn);
    db::Command cmd(
        *m_conn, audit ? QStringLiteral("Update ks_CJNote Set CHK_ID='T', CHK_UserID=:UserID, "
                                        "CHK_UserRealName=:RealName, CHK_DateTime=:Now Where KSNO=:KSNO and "
                                        "CourseNO=:CourseNO")
                       : QStringLiteral("Update ks_CJNote Set CHK_ID='F', CHK_UserID=NULL, "
                                        "CHK_UserRealName=NULL, CHK_DateTime=NULL Where KSNO=:KSNO and "
                                        "CourseNO=:CourseNO"));
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [ksno, course] : rows) {
        // The unaudit statement clears user, name and time itself, so for it only the keys are
        // bound.
        if (audit) {
            cmd.bind(QStringLiteral("UserID"), gUserID.trimmed());
            cmd.bind(QStringLiteral("RealName"), realName);
            cmd.bind(QStringLiteral("Now"), now);
        }
        cmd.bind(QStringLiteral("KSNO"), ksno);
        cmd.bind(QStringLiteral("CourseNO"), course);
        cmd.exec();
    }
    tx.commit();
    // Filtering again moves the changed rows between the first two tabs; the count reported is the
    // number of ticked rows.
    btnFilterClick();
    MsgBox(audit ? QStringLiteral("审核完毕！共审核 %1 门课程的成绩。").arg(rows.size())
                 : QStringLiteral("反审核完毕！共反审核 %1 门课程的成绩。").arg(rows.size()));
}

} // namespace tavu::ovelti
