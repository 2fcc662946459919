/*
 * Builds and drives the modal dialog that deletes one student's rows from the ticked groups of
 * tables. The opener fills the number and name through setStudent and then runs exec. A change to
 * the number empties the name, except while setStudent is filling it. Outside the bureau build,
 * leaving the number field fetches the name through visibleStudentName. The confirm button turns
 * the ticked boxes into a bit set through chosenGroups and hands it to deleteStudentInfo, whose
 * progress callback repaints the status bar. A successful run sets m_deleted, which openDelStudent
 * returns so the caller knows to read its list again.
 */
#include "modules/base/stdsearch/delstudent_dialog.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/msg.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace tavu::prandel {

Tfmbs_DelStudent::Tfmbs_DelStudent(db::Connection* conn, const StudentWindowNames& names, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_n(names) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("学生信息删除 "));

    lbWarning = new QLabel(QStringLiteral("警告： 数据删除后无法恢复! "), this);
    lbWarning->setObjectName(QStringLiteral("lbWarning"));
    lbWarning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    auto* who = new QHBoxLayout;
    auto* lbStudentNO = new QLabel(QStringLiteral("学号"), this);
    edtStudentNO = new QLineEdit(this);
    edtStudentNO->setObjectName(QStringLiteral("edtStudentNO"));
    // Typing is capped at the student number length shared with the rules header, so an over-long
    // number can never reach the lookup or the delete.
    edtStudentNO->setMaxLength(kStudentNoLength);
    edtStudentNO->setMinimumWidth(140);
    lbStudentNO->setBuddy(edtStudentNO);
    auto* lbStudentName = new QLabel(QStringLiteral("姓名"), this);
    edtStudentName = new QLineEdit(this);
    edtStudentName->setObjectName(QStringLiteral("edtStudentName"));
    // The name is display only. It comes from setStudent or from the lookup, never from typing.
    edtStudentName->setReadOnly(true);
    edtStudentName->setMinimumWidth(120);
    lbStudentName->setBuddy(edtStudentName);
    who->addWidget(lbStudentNO);
    who->addWidget(edtStudentNO);
    who->addWidget(lbStudentName);
    who->addWidget(edtStudentName);

    auto* groups = new QGroupBox(QStringLiteral("删除以下信息"), this);
    auto* gl = new QVBoxLayout(groups);
    // Every group box starts ticked, so by default chosenGroups gives 1|2|4|8|16 = 31, the value
    // of DeleteAllGroups.
    const auto box = [&](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, groups);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(true);
        gl->addWidget(c);
        return c;
    };
    chkBaseInfo = box("chkBaseInfo", QStringLiteral("学生基本资料"));
    // The indented label lists what the box above it covers, and is not a box of its own.
    auto* lbBase = new QLabel(QStringLiteral("含 [基本资料],[学籍异动], [家庭成员],[教育经历]等 "), groups);
    lbBase->setObjectName(QStringLiteral("lbBaseInfo"));
    lbBase->setIndent(20);
    gl->addWidget(lbBase);
    chkXJ = box("chkXJ", QStringLiteral("学籍异动信息 "));
    chkAllScore = box("chkAllScore", QStringLiteral("单科、综合成绩信息 "));
    chkBK = box("chkBK", QStringLiteral("补考名单信息 "));
    chkBYCJ = box("chkBYCJ", QStringLiteral("毕业成绩信息 "));

    auto* buttons = new QHBoxLayout;
    btnYes = new QPushButton(QStringLiteral("确定删除"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    // Neither button is auto-default, so pressing Enter in the number field only finishes editing
    // (and may look up the name); it never presses 确定删除.
    btnYes->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnClose);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lbWarning);
    lay->addLayout(who);
    lay->addWidget(groups);
    lay->addLayout(buttons);
    lay->addWidget(StatusBar1);
    setMinimumWidth(420);

    // Any change of the number clears the name; leaving the field looks it up (the bureau's build
    // takes the name from its opener only).
    connect(edtStudentNO, &QLineEdit::textChanged, this, [this] {
        // While setStudent fills the number, the name it is about to set is left alone. Any typed
        // change empties the name, so a name never stands beside a number it was not found for.
        if (!m_filling) edtStudentName->clear();
    });
    if (!isBureauEdition(m_n))
        connect(edtStudentNO, &QLineEdit::editingFinished, this, [this] {
            try {
                // The lookup queries the database and may throw. The error is shown here instead
                // of escaping the Qt slot.
                lookUpName();
            } catch (const std::exception& e) {
                ErrMsg(exceptionText(e));
            }
        });
    connect(btnYes, &QPushButton::clicked, this, [this] { deleteChosen(); });
    // Closing accepts, but the dialog's result code is not used; openDelStudent reports deleted()
    // instead.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfmbs_DelStudent::setStudent(const QString& studentNo, const QString& name) {
    // The guard spans only the number's setText. The textChanged handler therefore sees m_filling
    // set and leaves the name alone.
    m_filling = true;
    edtStudentNO->setText(studentNo.trimmed());
    m_filling = false;
    edtStudentName->setText(name.trimmed());
}

// Maps each ticked box to its group bit. Example: only 学籍异动 and 补考 ticked gives 2|8 = 10. Nothing
// ticked gives 0, and deleteStudentInfo's loops then skip every group.
int Tfmbs_DelStudent::chosenGroups() const {
    int g = 0;
    if (chkBaseInfo->isChecked()) g |= DeleteBaseInfo;
    if (chkXJ->isChecked()) g |= DeleteStatus;
    if (chkAllScore->isChecked()) g |= DeleteScores;
    if (chkBK->isChecked()) g |= DeleteMakeUp;
    if (chkBYCJ->isChecked()) g |= DeleteGradScores;
    return g;
}

void Tfmbs_DelStudent::lookUpName() {
    // Without a connection the name field keeps whatever it held, already emptied by the number's
    // change.
    if (!m_conn) return;
    // The rights filter limits the lookup to the user's departments. An unknown number or a
    // student of another department gives an empty name.
    edtStudentName->setText(visibleStudentName(*m_conn, m_n, edtStudentNO->text(), DepartRightsSQL(false)));
}

void Tfmbs_DelStudent::deleteChosen() {
    const QString number = edtStudentNO->text().trimmed();
    if (number.isEmpty()) {
        ErrMsg(kNoStudentNo);
        return;
    }
    // Without a connection this returns silently, and the button stays enabled.
    if (!m_conn) return;
    // One deletion per opening of the dialog.
    btnYes->setEnabled(false);
    StatusBar1->showMessage(kDeletingInfo);
    const StudentDeleteResult r = deleteStudentInfo(
        *m_conn, m_n, number, chosenGroups(), DepartRightsSQL(false), [this](const QString& s) {
            // Each group's step text is painted at once. Excluding user input keeps clicks from
            // reaching the dialog during the delete, while the status bar still repaints.
            StatusBar1->showMessage(s);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    if (r.outcome != StudentDeleteResult::Outcome::Deleted) {
        // Nothing was deleted: the user may correct the choice and try again.
        StatusBar1->clearMessage();
        btnYes->setEnabled(true);
        // The text is either the department refusal or the failure report built by
        // deleteStudentInfo.
        ErrMsg(r.text);
        return;
    }
    // Only a run whose outcome is Deleted sets this. The flag stays set for the life of the
    // dialog.
    m_deleted = true;
    StatusBar1->showMessage(kStudentInfoDeleted);
    MsgBox(kStudentInfoDeleted);
}

bool openDelStudent(QWidget* parent, db::Connection* conn, const StudentWindowNames& names,
                    const QString& studentNo, const QString& name) {
    // The dialog lives on the stack for the duration of exec. Its deleted() answer holds whichever
    // button closed it.
    Tfmbs_DelStudent dlg(conn, names, parent);
    dlg.setStudent(studentNo, name);
    dlg.exec();
    return dlg.deleted();
}

} // namespace tavu::prandel
