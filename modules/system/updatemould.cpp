/*
 * Runs the module-list update from a file in the program folder and shows its report. The start
 * button finds the file, reads its rows and applies them through the sysrules functions, moving
 * the progress bar once per row. It then appends the report lines to a read-only text box, and the
 * save button writes the whole content of that box to a file.
 */
#include "modules/system/updatemould.h"

#include "common/msg.h"
#include "modules/system/sysrules.h"
#include "platform/settings/paths.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tavu {

TfmSy_UpdateMould::TfmSy_UpdateMould(db::Connection* conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("程序模块名称更新"));
    setModal(true);
    resize(560, 400);
    auto* lay = new QVBoxLayout(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("更新进度"));
    ProgressBar1->setValue(0);
    lay->addWidget(ProgressBar1);
    edtReport = new QPlainTextEdit(this);
    edtReport->setObjectName(QStringLiteral("edtReport"));
    edtReport->setReadOnly(true);
    edtReport->setAccessibleName(QStringLiteral("更新报告"));
    lay->addWidget(edtReport, 1);
    auto* buttons = new QHBoxLayout;
    btnStart = new QPushButton(QStringLiteral("开始更新"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnSaveReport = new QPushButton(QStringLiteral("报告另存为..."), this);
    btnSaveReport->setObjectName(QStringLiteral("btnSaveReport"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnStart);
    buttons->addWidget(btnSaveReport);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);
    connect(btnStart, &QPushButton::clicked, this, [this] { startClick(); });
    connect(btnSaveReport, &QPushButton::clicked, this, [this] { saveReportClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmSy_UpdateMould::startClick() {
    // Only the bar is reset for a new run. The report box is not cleared, so the lines of repeated
    // runs accumulate.
    ProgressBar1->setValue(0);
    const QString file = sys::moduleUpdateFile(programDir());
    // Without either update file, the message names both file names and the program folder, and
    // nothing is read.
    if (file.isEmpty()) {
        ErrMsg(QStringLiteral("找不到模块更新文件！") + QLatin1Char('\n') +
               QStringLiteral("请将“NewPrgMod.mdb”或“NewPrgMod.dat”放在程序目录（%1）下再更新。")
                   .arg(programDir()));
        return;
    }
    try {
        const QVector<sys::NewModuleRow> rows = sys::readModuleUpdateFile(file);
        // The maximum is at least 1, so a file with no rows gives a 0-of-1 bar rather than a 0..0
        // range, which QProgressBar draws as a busy indicator.
        ProgressBar1->setMaximum(std::max<int>(1, int(rows.size())));
        // The callback gets the number of rows done after each row. The report lines are appended
        // only once the whole update has returned.
        const QStringList report =
            sys::applyModuleUpdate(*m_conn, rows, [this](int done) { ProgressBar1->setValue(done); });
        for (const QString& line : report)
            edtReport->appendPlainText(line);
    } catch (const sys::StepError& e) {
        ErrMsg(e.text);
    }
}

void TfmSy_UpdateMould::saveReportClick() {
    const QString name = QFileDialog::getSaveFileName(this, windowTitle(), QString(),
                                                      QStringLiteral("日志文件(*.log *.txt);;所有文件(*.*)"));
    if (name.isEmpty()) return;
    QString path = name;
    // A bare name gets ".log", so "report" becomes "report.log", while "report.txt" is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".log");
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile f(path);
    // The report is written as UTF-8 text. A failure in any of open, write or commit shows the
    // file's error string.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(edtReport->toPlainText().toUtf8()) < 0 ||
        !f.commit()) {
        ErrMsg(QStringLiteral("报告保存失败！原因：") + QLatin1Char('\n') + f.errorString());
    }
}

} // namespace tavu
