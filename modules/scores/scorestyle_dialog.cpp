/*
 * Edits the grading system, pass mark and credit held in the ks_CJNote row that matches the
 * trimmed KSNO and CourseNO. The constructor lays out read-only identity fields, a group of four
 * radios (two of them hidden), a pass-mark spin box and a credit edit, then calls load to fill
 * them from that row. A database error during load is shown as a message, and the dialog opens
 * with its defaults. On OK, btnOKClick checks the credit, asks chosenSystem for the code to store
 * and writes all three values in one update inside a transaction. m_stored links load and
 * chosenSystem, so a stored code that no shown radio stands for is written back as it was.
 */
#include "modules/scores/scorestyle_dialog.h"

#include "common/core/maintenance.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavu::ovelti {

Tfmcj_ScoreStyle::Tfmcj_ScoreStyle(db::Connection& conn, const QString& ksno, const QString& courseNo,
                                   QWidget* parent)
    : QDialog(parent), m_conn(conn), m_ksno(ksno.trimmed()), m_courseNo(courseNo.trimmed()) {
    setObjectName(QStringLiteral("fmcj_ScoreStyle"));
    setWindowTitle(QStringLiteral("成绩分数制修改"));
    auto* lay = new QVBoxLayout(this);

    auto* ids = new QGridLayout;
    edtCourseNO = new QLineEdit(m_courseNo, this);
    edtCourseNO->setObjectName(QStringLiteral("edtCourseNO"));
    edtKSNO = new QLineEdit(m_ksno, this);
    edtKSNO->setObjectName(QStringLiteral("edtKSNO"));
    for (QLineEdit* e : {edtCourseNO, edtKSNO})
        e->setReadOnly(true);
    auto* courseLabel = new QLabel(QStringLiteral("课程代码："), this);
    courseLabel->setBuddy(edtCourseNO);
    auto* ksnoLabel = new QLabel(QStringLiteral("系统流水号："), this);
    ksnoLabel->setBuddy(edtKSNO);
    ids->addWidget(courseLabel, 0, 0);
    ids->addWidget(edtCourseNO, 0, 1);
    ids->addWidget(ksnoLabel, 1, 0);
    ids->addWidget(edtKSNO, 1, 1);
    lay->addLayout(ids);

    auto* system = new QGroupBox(QStringLiteral("当前课程采用的计数制："), this);
    auto* sl = new QVBoxLayout(system);
    rad100 = new QRadioButton(QStringLiteral("100/120/150等 数字分制"), system);
    rad100->setObjectName(QStringLiteral("rad100"));
    radLevel = new QRadioButton(QStringLiteral("优/良/中/及格/不及格 五级制"), system);
    radLevel->setObjectName(QStringLiteral("radLevel"));
    rad120 = new QRadioButton(QStringLiteral("120 分制"), system);
    rad120->setObjectName(QStringLiteral("rad120"));
    rad150 = new QRadioButton(QStringLiteral("150 分制"), system);
    rad150->setObjectName(QStringLiteral("rad150"));
    // The group makes the four radios exclusive, so at most one is checked. Before load none is
    // checked, and chosenSystem relies on that to fall back to m_stored.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {rad100, radLevel, rad120, rad150}) {
        group->addButton(r);
        sl->addWidget(r);
    }
    // Hidden radios still belong to the group, so load can check rad120 or rad150 for a stored B
    // or C and the code is saved unchanged. Ticking a shown radio unchecks them.
    rad120->hide();
    rad150->hide();
    lay->addWidget(system);

    auto* pass = new QGroupBox(QStringLiteral("及格分："), this);
    auto* pl = new QGridLayout(pass);
    edtPassedScore = new QSpinBox(pass);
    edtPassedScore->setObjectName(QStringLiteral("edtPassedScore"));
    // Range is 1..200 with 60 as the default; load overwrites it, and QSpinBox clamps a stored
    // value that lies outside the range.
    edtPassedScore->setRange(1, 200);
    edtPassedScore->setValue(60);
    edtPassedScore->setAccessibleName(QStringLiteral("及格分"));
    pl->addWidget(edtPassedScore, 0, 0);
    pl->addWidget(new QLabel(QStringLiteral("(默认为60分)"), pass), 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("设置[及格分]，可以让系统知道哪些学生以后要补考。  "), pass), 1,
                  0, 1, 2);
    lay->addWidget(pass);

    auto* credit = new QGroupBox(QStringLiteral("当前课程学分:"), this);
    auto* cl = new QHBoxLayout(credit);
    edtXueFen = new QLineEdit(credit);
    edtXueFen->setObjectName(QStringLiteral("edtXueFen"));
    edtXueFen->setAccessibleName(QStringLiteral("当前课程学分"));
    // Accepts 0..999 with at most two decimals in standard notation. btnOKClick separately parses
    // with the C locale and refuses text it cannot read.
    auto* validator = new QDoubleValidator(0, 999, 2, edtXueFen);
    validator->setNotation(QDoubleValidator::StandardNotation);
    edtXueFen->setValidator(validator);
    cl->addWidget(edtXueFen);
    lay->addWidget(credit);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A database error never escapes the constructor: the message is shown and the fields keep
    // pass mark 60, no ticked system and an empty credit.
    try {
        load();
    } catch (const std::exception& e) {
        ErrMsg(core::errorTextOf(e));
    }
}

void Tfmcj_ScoreStyle::load() {
    db::Command cmd(m_conn, QStringLiteral("select PassedScore, JiFenZhi_ID, XueFen from ks_CJNote "
                                           "where KSNO=:KSNO and CourseNO=:CourseNO"));
    cmd.bind(QStringLiteral("KSNO"), m_ksno);
    cmd.bind(QStringLiteral("CourseNO"), m_courseNo);
    cmd.exec();
    // With no matching row every field keeps its default and m_stored stays empty, so saving
    // without a choice writes a null system.
    if (!cmd.next()) return;
    const QVariant pass = cmd.value(0);
    // A null or blank pass mark shows 60; otherwise the value is read as a double and truncated,
    // so 59.5 shows 59.
    edtPassedScore->setValue(pass.isNull() || pass.toString().trimmed().isEmpty() ? 60
                                                                                  : int(pass.toDouble()));
    // Trimmed and upper-cased, so " a " matches A. An unknown code checks no radio and survives
    // only in m_stored.
    m_stored = cmd.value(1).toString().trimmed().toUpper();
    // "B" and "C" have no shown choice: their hidden radios keep them.
    if (m_stored == QLatin1String("A"))
        rad100->setChecked(true);
    else if (m_stored == QLatin1String("L"))
        radLevel->setChecked(true);
    else if (m_stored == QLatin1String("B"))
        rad120->setChecked(true);
    else if (m_stored == QLatin1String("C"))
        rad150->setChecked(true);
    const QVariant credit = cmd.value(2);
    // A null credit leaves the edit empty; otherwise the shortest number form is shown, so 2.50
    // appears as 2.5.
    edtXueFen->setText(credit.isNull() ? QString() : QString::number(credit.toDouble()));
}

// When no radio is ticked, the fallback returns m_stored; load leaves that state for an unknown
// code or a missing row.
QString Tfmcj_ScoreStyle::chosenSystem() const {
    if (rad100->isChecked()) return QStringLiteral("A");
    if (rad120->isChecked()) return QStringLiteral("B");
    if (rad150->isChecked()) return QStringLiteral("C");
    if (radLevel->isChecked()) return QStringLiteral("L");
    return m_stored;
}

void Tfmcj_ScoreStyle::btnOKClick() {
    const QString text = edtXueFen->text().trimmed();
    // A typed null double, so an empty credit edit writes NULL rather than 0.
    QVariant credit(QMetaType(QMetaType::Double));
    if (!text.isEmpty()) {
        bool ok = false;
        // The C locale accepts "2.5" and refuses "2,5"; a refusal puts the focus back on the edit
        // before anything is written.
        const double v = QLocale::c().toDouble(text, &ok);
        if (!ok) {
            ErrMsg(QStringLiteral("学分必须是数字！"));
            edtXueFen->setFocus();
            return;
        }
        credit = v;
    }
    try {
        // tx.commit is reached only when exec succeeds. On an exception the message is shown and
        // reject closes the dialog.
        db::Transaction tx(m_conn);
        db::Command cmd(m_conn,
                        QStringLiteral("update ks_CJNote set JiFenZhi_ID=:theID, PassedScore=:PassedScore, "
                                       "XueFen=:XueFen where KSNO=:KSNO and CourseNO=:CourseNO"));
        const QString system = chosenSystem();
        // An empty system is bound as a typed null string, so JiFenZhi_ID becomes NULL instead of
        // empty text.
        cmd.bind(QStringLiteral("theID"),
                 system.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : system);
        cmd.bind(QStringLiteral("PassedScore"), edtPassedScore->value());
        cmd.bind(QStringLiteral("XueFen"), credit);
        cmd.bind(QStringLiteral("KSNO"), m_ksno);
        cmd.bind(QStringLiteral("CourseNO"), m_courseNo);
        cmd.exec();
        tx.commit();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("计分制/及格分 修改失败！原因：\r") + core::errorTextOf(e));
        reject();
        return;
    }
    MsgBox(QStringLiteral("计分制已修改成功！"), QStringLiteral("修改计分制"));
    // The success message and accept follow any update that did not throw, whatever number of rows
    // it matched.
    accept();
}

} // namespace tavu::ovelti
