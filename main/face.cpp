/*
 * Builds the frameless splash window and supplies the product title and the splash time that the
 * rest of the program reads. The version and school name are read once, when the window is built.
 */
#include "main/face.h"

#include "common/helpers.h"
#include "platform/settings/paths.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavu {

QString productTitle() {
    return QStringLiteral("Tavu学生学籍管理系统");
}

int splashMilliseconds() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TAVU_SPLASH_MS", &ok);
    // A value that does not parse, or is negative, falls back to 2500. For example,
    // TAVU_SPLASH_MS=0 gives 0, while "abc" or -5 gives 2500.
    return ok && ms >= 0 ? ms : 2500;
}

TfmFace::TfmFace(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("fmFace"));
    setFixedSize(480, 280);
    setStyleSheet(QStringLiteral("QWidget#fmFace { background: #3994e7; } QLabel { color: white; }"));
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(productTitle(), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont f = title->font();
    f.setPointSize(20);
    f.setBold(true);
    title->setFont(f);
    auto* about = new QLabel(QStringLiteral("院系、专业、班级、学生学籍、成绩、收费、宿舍一体化管理"), this);
    // ver.ini is read from the program folder only here, so a later change to it shows only in a
    // new window.
    lbVer = new QLabel(QStringLiteral("版本号：") + GetPrgVersion(programDir() + QStringLiteral("/ver.ini")),
                       this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    lbSchool = new QLabel(GetSchoolName(), this);
    lbSchool->setObjectName(QStringLiteral("lbSchool"));
    lay->addStretch();
    lay->addWidget(title);
    lay->addWidget(about);
    lay->addStretch();
    lay->addWidget(lbVer);
    lay->addWidget(lbSchool);
}

} // namespace tavu
