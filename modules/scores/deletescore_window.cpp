/*
 * Builds the delete-exam window and runs its two actions, query and delete, for a typed sheet
 * number. initSet needs a connection set beforehand: it reads the user's flags for this window,
 * enables deletion by them and loads every course into the course picker. Both actions first take
 * the number through typedSheet and then pass it through checkSheet. The query lists the sheet's
 * courses from ks_CJNote. The deletion either clears one course of the sheet or removes every row
 * of the sheet from the score tables, all in one transaction.
 */
#include "modules/scores/deletescore_window.h"

#include "modules/scores/codecombo.h"

#include "common/basewin/mbfm_baseinfo.h"
#include "common/core/scorerules.h"
#include "common/globals.h"
#include "common/msg.h"
#include "modules/scores/classpicker.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/rights/rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace {

// Shown by typedSheet whenever the edit holds only blanks.
const QString kNoSheetNumber = QStringLiteral("请输入要删除的考试流水号！");
// Make-up rows are deleted only when the connection reports this table present.
const QString kBuKaoTable = QStringLiteral("ks_BuKaoList");

} // namespace

TfmCJ_DeleteScore::TfmCJ_DeleteScore(QWidget* parent)
    : TMBFM_Normal(QString::fromLatin1(kWindowKey), QStringLiteral("删除考试"), parent) {
    setMinimumSize(560, 460);
    auto* l = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("     删除考试"), this);
    title->setObjectName(QStringLiteral("pnTitle"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    l->addWidget(title);

    auto* lbKSNO = new QLabel(QStringLiteral("考试流水号(必须输入)："), this);
    edtKSNO = new QLineEdit(this);
    edtKSNO->setObjectName(QStringLiteral("edtKSNO"));
    edtKSNO->setMaxLength(15);
    lbKSNO->setBuddy(edtKSNO);
    SpeedButton3 = new QPushButton(QStringLiteral("查询此考试信息"), this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    auto* row = new QHBoxLayout;
    row->addWidget(lbKSNO);
    row->addWidget(edtKSNO, 1);
    row->addWidget(SpeedButton3);
    l->addLayout(row);

    auto* gbInfo = new QGroupBox(QStringLiteral("指定考试信息"), this);
    auto* il = new QVBoxLayout(gbInfo);
    mmRemark = new QPlainTextEdit(gbInfo);
    mmRemark->setObjectName(QStringLiteral("mmRemark"));
    mmRemark->setAccessibleName(gbInfo->title());
    mmRemark->setReadOnly(true);
    il->addWidget(mmRemark);
    l->addWidget(gbInfo, 1);

    auto* gbOptions = new QGroupBox(QStringLiteral("附加选项"), this);
    auto* ol = new QVBoxLayout(gbOptions);
    auto* courseRow = new QHBoxLayout;
    cbOnlyOneCourse = new QCheckBox(QStringLiteral("只删除指定科目："), gbOptions);
    cbOnlyOneCourse->setObjectName(QStringLiteral("cbOnlyOneCourse"));
    edtCourseNO = new QComboBox(gbOptions);
    edtCourseNO->setObjectName(QStringLiteral("edtCourseNO"));
    edtCourseNO->setMinimumWidth(110);
    edtCourseNO->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The picker starts disabled and follows the check box through the toggled connection below.
    edtCourseNO->setEnabled(false);
    auto* lbCourseName = new QLabel(gbOptions);
    lbCourseName->setObjectName(QStringLiteral("lbCourseName"));
    courseRow->addWidget(cbOnlyOneCourse);
    courseRow->addWidget(edtCourseNO);
    courseRow->addWidget(lbCourseName, 1);
    ol->addLayout(courseRow);
    cbDelBK = new QCheckBox(QStringLiteral("同时删除补考记录"), gbOptions);
    cbDelBK->setObjectName(QStringLiteral("cbDelBK"));
    ol->addWidget(cbDelBK);
    l->addWidget(gbOptions);

    auto* warning = new QLabel(QStringLiteral("警告：数据删除后将无法再恢复！ "), this);
    warning->setStyleSheet(QStringLiteral("color: red"));
    l->addWidget(warning);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnYes = new QPushButton(QStringLiteral("确定删除"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    SpeedButton2 = new QPushButton(QStringLiteral("关闭"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    buttons->addWidget(btnYes);
    buttons->addWidget(SpeedButton2);
    l->addLayout(buttons);

    connect(cbOnlyOneCourse, &QCheckBox::toggled, edtCourseNO, &QWidget::setEnabled);
    // The label shows the tool-tip name of the chosen course. It is empty while nothing is chosen,
    // since comboName returns empty for index -1.
    connect(edtCourseNO, &QComboBox::currentIndexChanged, this,
            [this, lbCourseName] { lbCourseName->setText(comboName(edtCourseNO)); });
    connect(SpeedButton3, &QPushButton::clicked, this,
            [this] { TMBFM_BaseInfo::guarded([this] { SpeedButton3Click(); }); });
    connect(btnYes, &QPushButton::clicked, this,
            [this] { TMBFM_BaseInfo::guarded([this] { btnYesClick(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, &QWidget::close);
}

// Without a connection nothing is read or loaded.
void TfmCJ_DeleteScore::initSet() {
    if (!m_conn) return;
    m_flag = myGetThisUserFlag(gUserID, QString::fromLatin1(kWindowKey), QStringLiteral("A001"), 1, m_conn);
    // With no right at all the delete button is disabled and the course list is left unloaded.
    if (m_flag.NoRight != 0) {
        MsgBox(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"), kCaptionNotice, true);
        btnYes->setEnabled(false);
        return;
    }
    btnYes->setEnabled(m_flag.CanDelete != 0);
    // Blocking keeps the name label untouched while the list is refilled. finishCodeCombo then
    // leaves no course chosen.
    const QSignalBlocker block(edtCourseNO);
    edtCourseNO->clear();
    db::Command cmd(*m_conn, QStringLiteral("select CourseNO, CourseName from bs_Course order by CourseNO"));
    cmd.exec();
    while (cmd.next())
        addCodeItem(edtCourseNO, cmd.value(0).toString(), cmd.value(1).toString());
    finishCodeCombo(edtCourseNO);
}

// The trimmed text is returned even when it is empty, so callers must test it for empty
// themselves.
QString TfmCJ_DeleteScore::typedSheet() {
    const QString ksno = edtKSNO->text().trimmed();
    if (ksno.isEmpty()) {
        MsgBox(kNoSheetNumber);
        edtKSNO->setFocus();
    }
    return ksno;
}

bool TfmCJ_DeleteScore::checkSheet(const QString& ksno) {
    // the department of the sheet: its sheet row, else its notes, else its class
    db::Command dept(*m_conn,
                     QStringLiteral("select DepartNO, ClassNO from ks_CJMain where KSNO=:KSNO union all "
                                    "select DepartNO, ClassNO from ks_CJNote where KSNO=:KSNO"));
    dept.bind(QStringLiteral("KSNO"), ksno);
    dept.exec();
    // found is set by any row from either table. The department and class each take the first
    // non-empty value read.
    bool found = false;
    QString departNo, classNo;
    while (dept.next()) {
        found = true;
        if (departNo.isEmpty()) departNo = dept.value(0).toString().trimmed();
        if (classNo.isEmpty()) classNo = dept.value(1).toString().trimmed();
    }
    if (!found) {
        MsgBox(QStringLiteral("没有发现流水号为[%1]的考试，请检查输入的考试流水号！").arg(ksno),
               kCaptionNotice, true);
        edtKSNO->setFocus();
        return false;
    }
    // bs_Class is asked only when no row gave a department but some row gave a class.
    if (departNo.isEmpty() && !classNo.isEmpty())
        departNo = m_conn
                       ->scalar(QStringLiteral("select DepartNO from bs_Class where ClassNO=:ClassNO"),
                                {{QStringLiteral("ClassNO"), classNo}})
                       .toString()
                       .trimmed();
    // The same rights filter as the department pickers decides, using the department found here,
    // which may be empty.
    if (!departAllowed(*m_conn, departNo)) {
        MsgBox(QStringLiteral("对不起，您没有访问该考试所属系部的权限！"), kCaptionNotice, true);
        return false;
    }
    return true;
}

// The notes are read before checkSheet runs. A sheet without ks_CJNote rows therefore gets the "no
// records" message and no rights check, even when ks_CJMain has it.
void TfmCJ_DeleteScore::SpeedButton3Click() {
    const QString ksno = typedSheet();
    if (ksno.isEmpty()) return;
    mmRemark->clear();
    db::Command cmd(*m_conn,
                    QStringLiteral("select a.TheYear, a.TheTerm, a.ClassNO, a.CourseNO, b.CourseName, "
                                   "a.DepartNO from ks_CJNote a left outer join bs_Course b on "
                                   "a.CourseNO=b.CourseNO where a.KSNO=:KSNO order by a.CourseNO"));
    cmd.bind(QStringLiteral("KSNO"), ksno);
    cmd.exec();
    QStringList courses;
    QString head;
    while (cmd.next()) {
        // The year, term and class line is taken from the first note row only.
        if (head.isEmpty())
            head = cmd.value(0).toString() + QStringLiteral("年：第") + cmd.value(1).toString() +
                   QStringLiteral("学期 ") + cmd.value(2).toString().trimmed() + QStringLiteral(" 班成绩");
        courses << QStringLiteral("科目代码：") + cmd.value(3).toString().trimmed() +
                       QStringLiteral("   科目名称：") + cmd.value(4).toString().trimmed();
    }
    if (courses.isEmpty()) {
        MsgBox(QStringLiteral("没有发现相关的记录(仅查询原始成绩记录，不查询补考记录)！"));
        return;
    }
    if (!checkSheet(ksno)) return;
    // For two notes the memo reads: the number line, the term line, a count of 2, a dashed line
    // and then one line per course in CourseNO order.
    QStringList lines = {QStringLiteral("流水号：") + ksno, head,
                         QStringLiteral("现有科目数(原始成绩)：") + QString::number(courses.size()),
                         QStringLiteral("-----------")};
    lines += courses;
    mmRemark->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmCJ_DeleteScore::btnYesClick() {
    // The flags are those read by initSet, so rights are checked again at the moment of deletion.
    if (m_flag.NoRight != 0 || m_flag.CanDelete == 0) {
        MsgBox(QStringLiteral("对不起，您没有删除权限！"), kCaptionNotice, true);
        return;
    }
    const QString ksno = typedSheet();
    if (ksno.isEmpty()) return;
    const bool oneCourse = cbOnlyOneCourse->isChecked();
    // The course code is read in any case but is used only when the single-course option is
    // checked.
    const QString courseNo = comboCode(edtCourseNO);
    if (oneCourse && courseNo.isEmpty()) {
        MsgBox(QStringLiteral("请选择要删除的科目！"));
        edtCourseNO->setFocus();
        return;
    }
    // The sheet and rights check comes after the course test and before any confirmation.
    if (!checkSheet(ksno)) return;
    // Only a whole-sheet deletion asks for confirmation; clearing one course proceeds without
    // asking.
    if (!oneCourse && !Ask(QStringLiteral("警告：当前指定流水号的相关成功将全部被除删除！\r如果您只是删除某一"
                                          "科成绩，请指定[附加选项]！\r请再次确认是否删除？"),
                           QStringLiteral("确认"), true))
        return;
    // Make-up rows go only when the box is checked and the connection has ks_BuKaoList.
    const bool withBuKao = cbDelBK->isChecked() && m_conn->hasTable(kBuKaoTable);
    const QVariantMap key = {{QStringLiteral("KSNO"), ksno}};

    // Everything written from here on is committed only by tx.commit. The early return for a
    // missing course leaves before it.
    db::Transaction tx(*m_conn);
    if (oneCourse) {
        const QVariantMap keyCourse = {{QStringLiteral("KSNO"), ksno},
                                       {QStringLiteral("CourseNO"), courseNo}};
        // The ks_CJMain column that holds this course in this sheet. It is empty when the sheet
        // carries no such column, as the test that follows shows.
        const QString column = CourseColumnOfSheet(*m_conn, ksno, courseNo);
        const bool noted = m_conn
                               ->scalar(QStringLiteral("select count(*) from ks_CJNote where KSNO=:KSNO and "
                                                       "CourseNO=:CourseNO"),
                                        keyCourse)
                               .toInt() > 0;
        // A course counts as present when it has a column or a note row. Only when it has neither
        // is nothing written.
        if (column.isEmpty() && !noted) {
            MsgBox(QStringLiteral("指定考试中没有科目[%1]的成绩！").arg(courseNo), kCaptionNotice, true);
            return;
        }
        // The course's column is set to NULL in all four tables, for every row of the sheet,
        // quoted per table by quotedScoreColumn. The rows themselves stay.
        if (!column.isEmpty()) {
            for (const QString& table :
                 {QStringLiteral("ks_CJMain"), kDetailTable, kCreditTable, kGradePointTable}) {
                const QString col = core::scores::quotedScoreColumn(*m_conn, table, column);
                m_conn->exec(QStringLiteral("Update %1 set %2=NULL where KSNO=:KSNO").arg(table, col), key);
            }
        }
        // The note row is deleted even when the sheet had no column for the course.
        m_conn->exec(QStringLiteral("Delete from ks_CJNote where KSNO=:KSNO and CourseNO=:CourseNO"),
                     keyCourse);
        if (withBuKao)
            m_conn->exec(QStringLiteral("Delete from ks_BuKaoList Where KSNO=:KSNO and CourseNO=:CourseNO"),
                         keyCourse);
    } else {
        // Every row of the sheet goes from the notes, the main sheet and the detail, credit and
        // grade-point tables, in that order.
        for (const QString& table : {QStringLiteral("ks_CJNote"), QStringLiteral("ks_CJMain"), kDetailTable,
                                     kCreditTable, kGradePointTable})
            m_conn->exec(QStringLiteral("Delete from %1 where KSNO=:KSNO").arg(table), key);
        if (withBuKao) m_conn->exec(QStringLiteral("Delete from ks_BuKaoList where KSNO=:KSNO"), key);
    }
    // The memo is cleared only after the commit succeeded.
    tx.commit();
    mmRemark->clear();
    MsgBox(QStringLiteral("指定成绩删除/清空完毕！"), QStringLiteral("成绩删除/清空"));
}

} // namespace tavu::ovelti
