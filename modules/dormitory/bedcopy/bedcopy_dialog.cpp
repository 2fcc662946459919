/*
 * Shows a dialog that runs copyResidentsToBedColumns on its connection and shows the report.
 * startUpdate() clears the memo and bar, reads the two checkboxes into the options, and feeds the
 * progress callback to the bar and each report line to the memo. saveReport() writes the memo text
 * to a file the user picks.
 */
#include "modules/dormitory/bedcopy/bedcopy_dialog.h"

#include "common/msg.h"
#include "modules/dormitory/hulvane_windows.h"
#include "platform/db/dberror.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tavu::hulvane {

Tfmrm_UpdateRoomStyle2::Tfmrm_UpdateRoomStyle2(db::Connection* conn, QWidget* parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("更新风格2之数据"));
    resize(640, 440);
    auto* layout = new QVBoxLayout(this);
    auto* note1 = new QLabel(
        QStringLiteral("备注：本模块功能是把学生对应的床位信息写入到风格2数据库对应的[NO**]字段中."), this);
    auto* note2 = new QLabel(QStringLiteral("以便于您更直观地查看学生住宿信息."), this);
    layout->addWidget(note1);
    layout->addWidget(note2);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName(QStringLiteral("更新报告"));
    layout->addWidget(Memo1, 1);
    auto* options = new QHBoxLayout;
    ckShowField = new QCheckBox(QStringLiteral("显示更新的字段名"), this);
    ckShowField->setObjectName(QStringLiteral("ckShowField"));
    ckShowField->setChecked(true);
    ckShowReason = new QCheckBox(QStringLiteral("如果更新出错，显示后台返回信息"), this);
    ckShowReason->setObjectName(QStringLiteral("ckShowReason"));
    ckShowReason->setChecked(true);
    options->addWidget(ckShowField);
    options->addWidget(ckShowReason);
    options->addStretch();
    layout->addLayout(options);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setValue(0);
    layout->addWidget(Gauge1);
    auto* buttons = new QHBoxLayout;
    btnStart = new QPushButton(QStringLiteral("开始更新"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnSaveAs = new QPushButton(QStringLiteral("报告另存为..."), this);
    btnSaveAs->setObjectName(QStringLiteral("btnSaveAs"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnSaveAs);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnStart, &QPushButton::clicked, this, [this] { startUpdate(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("报告另存为"), QString(),
                                                          QStringLiteral("文件文件 (*.Txt);;所有文件 (*.*)"));
        if (!file.isEmpty()) saveReport(file);
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tfmrm_UpdateRoomStyle2::startUpdate() {
    // Without a connection it returns false and shows no message.
    if (!m_conn) return false;
    btnStart->setEnabled(false);
    Memo1->clear();
    Gauge1->setValue(0);
    BedCopyOptions options;
    options.showFieldName = ckShowField->isChecked();
    options.showReason = ckShowReason->isChecked();
    bool ok = true;
    try {
        copyResidentsToBedColumns(
            *m_conn, options,
            [this](int pos, int count) {
                // The maximum is kept at least 1, because a QProgressBar whose range is 0 shows a
                // busy indicator instead of progress.
                Gauge1->setMaximum(qMax(1, count));
                Gauge1->setValue(pos);
                // Every 200 rows, for example at 200, 400 and 600, pending events run so the bar
                // and memo repaint. User input is excluded so nothing can be clicked mid-copy.
                if (pos % 200 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            [this](const QString& line) { Memo1->appendPlainText(line); });
    } catch (const db::DbError& e) {
        // Only db::DbError is caught here; the button is re-enabled either way.
        ErrMsg(e.text());
        ok = false;
    }
    btnStart->setEnabled(true);
    return ok;
}

bool Tfmrm_UpdateRoomStyle2::saveReport(const QString& fileName) {
    QFile f(fileName);
    // Truncate replaces an existing file. Text mode lets QFile convert each "\n" to the platform's
    // line ending when writing.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        ErrMsg(QStringLiteral("报告保存失败！原因：\r") + f.errorString());
        return false;
    }
    // The memo text is written as UTF-8 with a final newline; QFile closes the file when f goes
    // out of scope.
    f.write(Memo1->toPlainText().toUtf8());
    f.write("\n");
    return true;
}

void runUpdateRoomStyle2(QWidget* parent, db::Connection* conn) {
    // The dialog lives on the stack and exec() blocks until it is closed.
    Tfmrm_UpdateRoomStyle2 dlg(conn, parent);
    dlg.exec();
}

} // namespace tavu::hulvane
