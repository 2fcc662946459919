/*
 * Builds the modal dialog that asks for a new course's grading system and pass mark, and the
 * helper that runs it. The constructor lays out two radio buttons, a pass-mark spin box and the 确定
 * button. Only that button's click runs confirm, which copies the choice into the members and
 * accepts. askNewCourseSettings reads the members once exec returns, whatever the outcome, so a
 * dialog closed any other way yields the member defaults.
 */
#include "modules/scores/newonescoreset_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavu::ovelti {

TfmCJ_NewOneScoreSet::TfmCJ_NewOneScoreSet(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("单科成绩参数设定"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("当前课程以前没有输入过成绩，请指定参数。  "), this);
    intro->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(intro);
    auto* intro2 =
        new QLabel(QStringLiteral("您也可以直接点[确定]，让系统使用默认参数，以后再人工修改参数。  "), this);
    intro2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(intro2);

    auto* system = new QGroupBox(QStringLiteral("当前课程采用的计数制："), this);
    system->setObjectName(QStringLiteral("GroupBox1"));
    auto* sl = new QVBoxLayout(system);
    rbA = new QRadioButton(QStringLiteral("数字分制：如　100，120，150　等 　"), system);
    rbA->setObjectName(QStringLiteral("rbA"));
    // rbA starts checked, so one of the two exclusive buttons in the group box is chosen from the
    // start; confirm looks only at rbA.
    rbA->setChecked(true);
    lbL = new QRadioButton(QStringLiteral("五级制：如　优，良，中，及格，不及格"), system);
    lbL->setObjectName(QStringLiteral("lbL"));
    sl->addWidget(rbA);
    sl->addWidget(lbL);
    layout->addWidget(system);

    auto* pass = new QGroupBox(this);
    pass->setObjectName(QStringLiteral("GroupBox2"));
    auto* pl = new QVBoxLayout(pass);
    auto* row = new QHBoxLayout;
    auto* passLabel = new QLabel(QStringLiteral("及格分(默认为60分)："), pass);
    edtPassedScore = new QSpinBox(pass);
    edtPassedScore->setObjectName(QStringLiteral("edtPassedScore"));
    // The pass mark can be 1 to 200. Starting at 60 matches the member default, so confirming
    // without touching it gives the same pass mark as closing the dialog.
    edtPassedScore->setRange(1, 200);
    edtPassedScore->setValue(60);
    passLabel->setBuddy(edtPassedScore);
    row->addWidget(passLabel);
    row->addWidget(edtPassedScore);
    row->addStretch();
    pl->addLayout(row);
    pl->addWidget(new QLabel(QStringLiteral("设置[及格分]，可以让系统知道哪些学生以后要补考。  "), pass));
    layout->addWidget(pass);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(); });
}

void TfmCJ_NewOneScoreSet::confirm() {
    // Any state other than rbA checked maps to "L".
    m_gradingSystem = rbA->isChecked() ? QStringLiteral("A") : QStringLiteral("L");
    m_passMark = edtPassedScore->value();
    accept();
}

NewCourseSettings askNewCourseSettings(QWidget* parent) {
    TfmCJ_NewOneScoreSet dlg(parent);
    // The result of exec is not looked at. The getters return the choice made at 确定, and the
    // initial defaults otherwise.
    dlg.exec();
    return {dlg.gradingSystem(), dlg.passMark()};
}

} // namespace tavu::ovelti
