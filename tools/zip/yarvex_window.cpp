/*
 * Builds the compression tool's window and carries each listed file through yzip. process walks
 * the list in order, turns each entry into a target name (beside the source, or in the chosen
 * folder when the box is ticked) and compresses or expands it. It then appends one line to the
 * results for each file, whatever the outcome.
 */
#include "tools/zip/yarvex_window.h"

#include "platform/settings/paths.h"
#include "tools/zip/yzip.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavu::yarvex {

namespace {
// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression and found later by that name.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TfmMain"));
    setWindowTitle(QStringLiteral("Yarvex 文件压缩工具 1.0"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* filesBox = new QGroupBox(QStringLiteral("待处理文件"), central);
    auto* filesLayout = new QHBoxLayout(filesBox);
    m_files = named(new QListWidget(filesBox), "lstFiles");
    auto* browseBtn = named(new QPushButton(QStringLiteral("浏览..."), filesBox), "btnBrowse");
    filesLayout->addWidget(m_files, 1);
    filesLayout->addWidget(browseBtn, 0, Qt::AlignTop);
    layout->addWidget(filesBox, 2);

    auto* modeRow = new QHBoxLayout;
    m_compress = named(new QRadioButton(QStringLiteral("压缩"), central), "rbCompress");
    m_expand = named(new QRadioButton(QStringLiteral("解压"), central), "rbExpand");
    // Both radio buttons have the same parent, so Qt makes them exclusive. Compress is the
    // starting choice.
    m_compress->setChecked(true);
    modeRow->addWidget(m_compress);
    modeRow->addWidget(m_expand);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);

    auto* panel = named(new QGroupBox(central), "pnlSaveAs");
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(new QLabel(QStringLiteral("另存为文件夹："), panel));
    // The folder starts as the program folder with a trailing slash added.
    m_folder = named(new QLineEdit(yzip::normalizedFolder(programDir()), panel), "edtFolder");
    auto* folderBtn = named(new QPushButton(QStringLiteral("另存为..."), panel), "btnSaveAs");
    // The box starts unticked, so by default each target is written beside its source.
    m_useFolder = named(new QCheckBox(QStringLiteral("使用另存为文件夹"), panel), "chkUseFolder");
    panelLayout->addWidget(m_folder, 1);
    panelLayout->addWidget(folderBtn);
    panelLayout->addWidget(m_useFolder);
    layout->addWidget(panel);

    m_run = named(new QPushButton(QStringLiteral("立即处理"), central), "btnRun");
    layout->addWidget(m_run, 0, Qt::AlignRight);

    auto* resultsBox = new QGroupBox(QStringLiteral("处理结果"), central);
    auto* resultsLayout = new QVBoxLayout(resultsBox);
    m_results = named(new QListWidget(resultsBox), "lstResults");
    resultsLayout->addWidget(m_results);
    layout->addWidget(resultsBox, 2);

    setCentralWidget(central);
    resize(640, 480);

    connect(browseBtn, &QPushButton::clicked, this, &TfmMain::browse);
    connect(folderBtn, &QPushButton::clicked, this, &TfmMain::chooseFolder);
    connect(m_run, &QPushButton::clicked, this, &TfmMain::process);
}

void TfmMain::addFiles(const QStringList& files) {
    for (const QString& f : files)
        m_files->addItem(f);
}

void TfmMain::browse() {
    // A cancelled dialog returns an empty list and adds nothing. The second filter entry lets any
    // file be picked for expansion.
    addFiles(QFileDialog::getOpenFileNames(this, QString(), QString(),
                                           QStringLiteral("*.YZip (*.YZip *.yzip);;*.* (*)")));
}

void TfmMain::chooseFolder() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("请选择一个目录"), m_folder->text());
    // An empty result means the dialog was cancelled, so the box keeps its text. Otherwise a slash
    // is added, so "/home/a" becomes "/home/a/".
    if (!dir.isEmpty()) m_folder->setText(yzip::normalizedFolder(dir));
}

void TfmMain::process() {
    const bool compress = m_compress->isChecked();
    QString folder; // null: each target beside its source
    if (m_useFolder->isChecked()) {
        folder = yzip::normalizedFolder(m_folder->text());
        // The box is updated to show the folder actually used.
        m_folder->setText(folder);
    }
    m_run->setEnabled(false);
    for (int i = 0; i < m_files->count(); ++i) {
        const QString source = m_files->item(i)->text();
        QString line;
        // A missing file only yields a line, and the loop goes on to the next one.
        if (!QFileInfo::exists(source)) {
            line = QStringLiteral("文件不存在：") + source;
        } else {
            // For example, compressing "d/b.txt" gives "d/b.txt.YZip", and expanding "d/b.YZip"
            // gives "d/b". With the folder "/out/", expanding it gives "/out/b". Expanding a name
            // without ".YZip" and without a folder yields the source path itself, which the yzip
            // functions refuse, so that file reports failure.
            const QString target = yzip::targetName(source, compress, folder);
            const bool ok =
                compress ? yzip::compressFile(source, target) : yzip::decompressFile(source, target);
            line = (ok ? QStringLiteral("成功：") : QStringLiteral("处理失败：")) + source;
        }
        m_results->addItem(line);
        m_results->scrollToBottom();
        // Lets each line paint before the next file starts, while user input is held back until
        // the loop ends.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    m_run->setEnabled(true);
}

} // namespace tavu::yarvex
