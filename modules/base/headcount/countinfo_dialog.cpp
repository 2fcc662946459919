/*
 * Builds the 数据统计 dialog and runs a recount from it. Seven check boxes and a class field feed
 * options(), which adds the user's department filter and the connection's class column to make a
 * HeadCountOptions. The 统计/更新 button calls recount(), which passes those options to recountClasses
 * and moves the progress bar through its callback. A failure in either the counting or the writing
 * phase is shown as a message and leaves the bs_Class totals as they were.
 */
#include "modules/base/headcount/countinfo_dialog.h"

#include "modules/base/student/student_rules.h"

#include "common/msg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavu::prandel {

Tfmbs_CountInfo::Tfmbs_CountInfo(db::Connection* conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fmbs_CountInfo"));
    setWindowTitle(QStringLiteral("数据统计"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("在册人数统计选项"), this);
    auto* g = new QVBoxLayout(group);
    // Each box is added to the group's layout in call order, so the order of the calls below is
    // the order on screen.
    const auto box = [&](const char* name, const char* caption, bool checked) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), group);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(checked);
        g->addWidget(c);
        return c;
    };
    // The five exclusions and the graduated-class filter start ticked, as the HeadCountOptions
    // defaults do; only the single-class filter starts unticked.
    ckNotSuppend = box("ckNotSuppend", "不包含休学学生", true);
    ckNotTurnSchOut = box("ckNotTurnSchOut", "不包含转学(出)学生", true);
    ckNotBorrOut = box("ckNotBorrOut", "不包含到外校借读学生(出)", true);
    ckNotBorrIn = box("ckNotBorrIn", "不包含到本校借读学生(入)", true);
    ckNotDropOut = box("ckNotDropOut", "不包含开除/流失/退学/伤亡学生", true);
    ckNotBiYeClass = box("ckNotBiYeClass", "不更新毕业已班级", true);
    ckClassNO = box("ckClassNO", "指定班级代码", false);
    edtClassNO = new QLineEdit(group);
    edtClassNO->setObjectName(QStringLiteral("edtClassNO"));
    edtClassNO->setAccessibleName(QStringLiteral("指定班级代码"));
    edtClassNO->setMaxLength(15);
    g->addWidget(edtClassNO);
    layout->addWidget(group);

    // Hidden until a recount starts.
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->hide();
    layout->addWidget(Gauge1);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("统计/更新"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("关闭"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    // The bool result of recount() is dropped here; only code that calls it directly sees it.
    connect(Button1, &QPushButton::clicked, this, [this] { recount(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

HeadCountOptions Tfmbs_CountInfo::options() const {
    HeadCountOptions o;
    o.notSuspend = ckNotSuppend->isChecked();
    o.notTurnSchOut = ckNotTurnSchOut->isChecked();
    o.notBorrOut = ckNotBorrOut->isChecked();
    o.notBorrIn = ckNotBorrIn->isChecked();
    o.notDropOut = ckNotDropOut->isChecked();
    o.notGraduated = ckNotBiYeClass->isChecked();
    o.onlyClass = ckClassNO->isChecked();
    o.classNo = edtClassNO->text().trimmed();
    o.departs = DepartRightsSQL(false);
    // Without a connection the class column keeps its default ClassNO; recount() returns before it
    // builds options in that case.
    if (m_conn) o.classColumn = studentClassColumn(*m_conn);
    return o;
}

bool Tfmbs_CountInfo::recount() {
    if (!m_conn) return false;
    // A range of 0..1 at value 0 shows an empty bar before the first class is counted. The
    // callback then sets the maximum to the class total, kept at least 1 so that a recount of no
    // classes still has a valid range.
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    Gauge1->show();
    try {
        recountClasses(*m_conn, options(), [this](int done, int total) {
            Gauge1->setMaximum(qMax(total, 1));
            Gauge1->setValue(done);
        });
    } catch (const HeadCountError& e) {
        // Nothing was written: the totals of every class stay as they were.
        ErrMsg((e.whileCounting ? QStringLiteral("统计数据时出错！原因:\n")
                                : QStringLiteral("保存统计数据时出错！原因:\n")) +
               e.text);
        return false;
    } catch (const std::exception& e) {
        // Any other exception is reported as a failure while counting.
        ErrMsg(QStringLiteral("统计数据时出错！原因:\n") + QString::fromUtf8(e.what()));
        return false;
    }
    Gauge1->hide();
    // Only success hides the bar. The user is told to refresh the grid because this dialog does
    // not reload it.
    MsgBox(QStringLiteral("统计数据已成功更新！请在原表格上刷新数据！"), QStringLiteral("更新统计"));
    return true;
}

void openCountInfo(QWidget* parent, db::Connection* conn, const QString& classNo) {
    // The dialog lives on the stack, so exec() blocks until it closes and the dialog is destroyed
    // on return. The class code only fills the field; ckClassNO stays unticked, so every visible
    // class is recounted unless the user ticks it.
    Tfmbs_CountInfo dlg(conn, parent);
    dlg.edtClassNO->setText(classNo);
    dlg.exec();
}

} // namespace tavu::prandel
