/*
 * A modal dialog that copies one class's course plan for a year and term to another class, year
 * and term. The constructor builds a source group and a destination group, each with a class list,
 * a year box and two term buttons. fillClassLists must run after construction, as openCopyCourse
 * does, or both class lists stay empty. On each click of the start button, copy reads the inputs
 * into a PlanCopy through request, has checkPlanCopy refuse or allow it, then runs copyPlan and
 * reports the outcome in a message box.
 */
#include "modules/base/classcourse/copycourse_dialog.h"

#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavu::prandel {

namespace {

// The box is limited to kFirstPlanYear..kLastPlanYear and starts at the current year; QSpinBox
// clamps that start value if the year falls outside the range.
QSpinBox* yearBox(QWidget* parent, const char* name, const QString& caption) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(kFirstPlanYear, kLastPlanYear);
    s->setValue(QDate::currentDate().year());
    s->setAccessibleName(caption);
    return s;
}

QComboBox* classBox(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setAccessibleName(caption);
    c->setMinimumWidth(260);
    return c;
}

// The term buttons are parented to their own group box, so Qt's auto-exclusivity makes the two
// source terms exclusive of each other without touching the destination pair.
QRadioButton* termButton(QWidget* parent, const char* name, const QString& caption) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// Maps the checked button to term 1 or 2. The buttons start unchecked, so 0 comes back until the
// user picks one, and that 0 is passed on to checkPlanCopy as is.
int termOf(const QRadioButton* first, const QRadioButton* second) {
    if (first->isChecked()) return 1;
    if (second->isChecked()) return 2;
    return 0;
}

} // namespace

Tfmbs_CopyCourse::Tfmbs_CopyCourse(db::Connection* conn, const ClassWindowNames& names, bool canNew,
                                   QWidget* parent)
    : QDialog(parent), m_conn(conn), m_n(names), m_canNew(canNew) {
    setObjectName(QStringLiteral("fmbs_CopyCourse"));
    setWindowTitle(QStringLiteral("复制班级课程"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);

    auto* from = new QGroupBox(QStringLiteral("来源班级："), this);
    from->setObjectName(QStringLiteral("gbFrom"));
    auto* fromLay = new QGridLayout(from);
    cbFromClass = classBox(from, "cbFromClass", QStringLiteral("来源班级代码"));
    edtFromYear = yearBox(from, "edtFromYear", QStringLiteral("来源学年"));
    radFromTerm1 = termButton(from, "radFromTerm1", names.term1Caption);
    radFromTerm2 = termButton(from, "radFromTerm2", names.term2Caption);
    fromLay->addWidget(buddyLabel(QStringLiteral("班级代码："), cbFromClass, from), 0, 0);
    fromLay->addWidget(cbFromClass, 0, 1, 1, 3);
    fromLay->addWidget(buddyLabel(QStringLiteral("学年："), edtFromYear, from), 1, 0);
    fromLay->addWidget(edtFromYear, 1, 1);
    fromLay->addWidget(radFromTerm1, 1, 2);
    fromLay->addWidget(radFromTerm2, 1, 3);
    lay->addWidget(from);

    auto* to = new QGroupBox(QStringLiteral("复制为："), this);
    to->setObjectName(QStringLiteral("gbTo"));
    auto* toLay = new QGridLayout(to);
    edtToYear = yearBox(to, "edtToYear", QStringLiteral("目的学年"));
    radToTerm1 = termButton(to, "radToTerm1", names.term1Caption);
    radToTerm2 = termButton(to, "radToTerm2", names.term2Caption);
    cbToClass = classBox(to, "cbToClass", QStringLiteral("目的班级代码"));
    toLay->addWidget(buddyLabel(QStringLiteral("学年："), edtToYear, to), 0, 0);
    toLay->addWidget(edtToYear, 0, 1);
    toLay->addWidget(radToTerm1, 0, 2);
    toLay->addWidget(radToTerm2, 0, 3);
    toLay->addWidget(buddyLabel(QStringLiteral("班级代码"), cbToClass, to), 1, 0);
    toLay->addWidget(cbToClass, 1, 1, 1, 3);
    lay->addWidget(to);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnGO = new QPushButton(QStringLiteral("开始复制"), this);
    btnGO->setObjectName(QStringLiteral("btnGO"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnGO);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);

    // The bool from copy is dropped and the dialog is not closed, so after a copy, successful or
    // not, the user can change the inputs and copy again.
    connect(btnGO, &QPushButton::clicked, this, [this] { copy(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfmbs_CopyCourse::fillClassLists() {
    const PlanQuery q = classListQuery(m_n, DepartRightsSQL(false));
    QVector<QPair<QString, QString>> classes;
    db::Command c(*m_conn, q.sql);
    // Binds every named parameter the class-list query carries, including those of the
    // department-rights filter, before executing it.
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
        c.bind(it.key(), it.value());
    c.exec();
    while (c.next())
        classes.append({c.value(0).toString().trimmed(), c.value(1).toString().trimmed()});
    for (QComboBox* box : {cbFromClass, cbToClass}) {
        box->clear();
        for (const auto& [code, name] : classes)
            box->addItem(code + QStringLiteral("  ") + name, code);
        // No class is preselected. With index -1, currentData is an invalid QVariant, so request
        // yields an empty class code until the user chooses one.
        box->setCurrentIndex(-1);
    }
}

PlanCopy Tfmbs_CopyCourse::request() const {
    PlanCopy p;
    p.fromClass = cbFromClass->currentData().toString();
    p.fromYear = edtFromYear->value();
    p.fromTerm = termOf(radFromTerm1, radFromTerm2);
    p.toClass = cbToClass->currentData().toString();
    p.toYear = edtToYear->value();
    p.toTerm = termOf(radToTerm1, radToTerm2);
    return p;
}

bool Tfmbs_CopyCourse::copy() {
    try {
        const PlanCopy p = request();
        // A non-empty Refusal ends the copy with its text before anything is written.
        if (const core::Refusal r = checkPlanCopy(*m_conn, m_n, p, m_canNew)) {
            ErrMsg(r.text);
            return false;
        }
        // The inner try gives copyPlan's failures their own message, which points to duplicate
        // courses in one term. The outer catch reports errors from request or checkPlanCopy with
        // their plain text.
        try {
            copyPlan(*m_conn, m_n, p);
        } catch (const std::exception& e) {
            ErrMsg(QStringLiteral("班级课程设置复制出错！可能是该班级同一学期设置了重复科目!\n原因如下：") +
                   core::errorTextOf(e));
            return false;
        }
        MsgBox(QStringLiteral("班级课程设置复制成功！"), QStringLiteral("课程复制"));
        return true;
    } catch (const std::exception& e) {
        ErrMsg(core::errorTextOf(e));
        return false;
    }
}

void openCopyCourse(QWidget* parent, db::Connection* conn, const ClassWindowNames& names, bool canNew) {
    // The dialog lives on the stack, so it is destroyed when exec returns.
    Tfmbs_CopyCourse dlg(conn, names, canNew, parent);
    dlg.fillClassLists();
    dlg.exec();
}

} // namespace tavu::prandel
