/*
 * Builds the backup program's Qt windows: a start dialog (TfmBoot) that opens the main dialog
 * (TfmMain) modally on its backup or its restore page, and the main dialog, which gathers a
 * database kind, a file and a folder and hands the copy to backupDatabase or restoreDatabase.
 * Choosing a kind runs GetDatabaseFile, which fills the read-only database box and sets m_server,
 * and both start methods refuse a server database before any copy. The core's progress callbacks
 * drive the label and bar through setProgress, and report shows the outcome in a message box. A
 * missing configuration file sets m_ending and closes the main dialog, and the start dialog then
 * closes too.
 */
#include "tools/backup/rasmelt_window.h"

#include "common/msg.h"
#include "platform/settings/paths.h"
#include "tools/backup/rasmelt_core.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavu::rasmelt {

namespace {

// Both filters sit in one string that is split at ";;" for the dialogs; saveAs takes the first
// entry as the backup-files filter, so their order decides when savedBackupName appends ".TAV".
const QString kFilters = QStringLiteral("TAVU备份文件 (*.TAV *.tav);;所有文件 (*)");
const QString kBanner = QStringLiteral("数据库备份/还原前,请先退出主程序! ");
const QString kConfirmPrompt = QStringLiteral("在此输入\"qx\"才能还原(不含引号)!");

// Sets the object name and returns the same widget, so a widget can be built and named in one
// expression.
template <typename W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Both folders are looked up under the program folder in whatever letter case they have on disk.
QString backUpFolder() {
    return findFileNoCase(programDir(), QStringLiteral("BackUp"));
}
QString dataFolder() {
    return findFileNoCase(programDir(), QStringLiteral("Data"));
}

QLineEdit* readOnlyBox(QWidget* parent, const QString& name) {
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    // The accessible name is the caption trimmed and without its ASCII or full-width colon
    // (U+FF1A), e.g. "数据库名：" gives "数据库名".
    buddy->setAccessibleName(text.trimmed().remove(QLatin1Char(':')).remove(QChar(0xFF1A)));
    return l;
}

// One radio button per kind, with the kind number (0 to kKinds-1) as its group id, so idClicked
// hands the kind straight to chooseKind; object names are the prefix plus the number, e.g.
// "rbBackupKind2". No button starts checked, so checkedId is -1 until a kind is chosen.
QButtonGroup* kindButtons(QWidget* parent, QVBoxLayout* layout, const QString& prefix) {
    auto* group = new QButtonGroup(parent);
    auto* row = new QHBoxLayout;
    for (int k = 0; k < kKinds; ++k) {
        auto* rb = named(new QRadioButton(kindCaption(k), parent), prefix + QString::number(k));
        group->addButton(rb, k);
        row->addWidget(rb);
    }
    row->addStretch(1);
    layout->addLayout(row);
    return group;
}

QLabel* title(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    // Scales the current size, e.g. 9 pt becomes 12.6 pt.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    l->setFont(f);
    return l;
}

} // namespace

// The page value also serves as the stack index, so it must match the order the pages are added:
// backup first, restore second. m_page then selects which page's kind group and database box the
// other methods use.
TfmMain::TfmMain(Page page, QWidget* parent) : QDialog(parent), m_page(page) {
    setObjectName(QStringLiteral("TfmMain"));
    setWindowTitle(QStringLiteral("数据库备份-还原"));
    auto* layout = new QVBoxLayout(this);
    auto* banner = named(new QLabel(kBanner, this), QStringLiteral("lblBanner"));
    layout->addWidget(banner);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildBackupPage());
    m_pages->addWidget(buildRestorePage());
    m_pages->setCurrentIndex(page);
    layout->addWidget(m_pages, 1);
    m_progressText = named(new QLabel(this), QStringLiteral("lblProgress"));
    layout->addWidget(m_progressText);
    m_progress = named(new QProgressBar(this), QStringLiteral("ProgressBar1"));
    // Starts as a percentage bar; setProgress switches it to the busy range 0..0 while a step
    // cannot tell its total.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    resize(560, 360);
}

QWidget* TfmMain::buildBackupPage() {
    auto* page = named(new QWidget(this), QStringLiteral("tsBackup"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(title(page, QStringLiteral("    数据库备份")));
    m_backupKinds = kindButtons(page, v, QStringLiteral("rbBackupKind"));
    auto* grid = new QGridLayout;
    m_backupDb = readOnlyBox(page, QStringLiteral("edtBackupDB"));
    grid->addWidget(caption(page, QStringLiteral("数据库名："), m_backupDb), 0, 0);
    grid->addWidget(m_backupDb, 0, 1, 1, 2);
    // Chosen through "另存为..." or typed: a name alone goes into the folder "BackUp".
    m_saveAs = named(new QLineEdit(page), QStringLiteral("edtSaveAs"));
    grid->addWidget(caption(page, QStringLiteral("保存为："), m_saveAs), 1, 0);
    grid->addWidget(m_saveAs, 1, 1);
    auto* saveAsBtn = named(new QPushButton(QStringLiteral("另存为..."), page), QStringLiteral("btnSaveAs"));
    grid->addWidget(saveAsBtn, 1, 2);
    v->addLayout(grid);
    m_withLabel = named(new QCheckBox(QStringLiteral("默认备份文件名后加上中文标识"), page),
                        QStringLiteral("chkWithLabel"));
    v->addWidget(m_withLabel);
    v->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* start = named(new QPushButton(QStringLiteral("备份开始"), page), QStringLiteral("btnBackup"));
    auto* close = named(new QPushButton(QStringLiteral("关闭"), page), QStringLiteral("btnBackupClose"));
    buttons->addWidget(start);
    buttons->addWidget(close);
    v->addLayout(buttons);
    connect(m_backupKinds, &QButtonGroup::idClicked, this, &TfmMain::chooseKind);
    connect(saveAsBtn, &QPushButton::clicked, this, &TfmMain::saveAs);
    connect(start, &QPushButton::clicked, this, &TfmMain::startBackup);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget* TfmMain::buildRestorePage() {
    auto* page = named(new QWidget(this), QStringLiteral("tsRestore"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(title(page, QStringLiteral("    数据库还原")));
    m_restoreKinds = kindButtons(page, v, QStringLiteral("rbRestoreKind"));
    auto* grid = new QGridLayout;
    m_restoreDb = readOnlyBox(page, QStringLiteral("edtRestoreDB"));
    grid->addWidget(caption(page, QStringLiteral("数据库名："), m_restoreDb), 0, 0);
    grid->addWidget(m_restoreDb, 0, 1, 1, 2);
    m_source = readOnlyBox(page, QStringLiteral("edtSource"));
    grid->addWidget(caption(page, QStringLiteral("来源文件: "), m_source), 1, 0);
    grid->addWidget(m_source, 1, 1);
    auto* sourceBtn =
        named(new QPushButton(QStringLiteral("选择文件..."), page), QStringLiteral("btnSource"));
    grid->addWidget(sourceBtn, 1, 2);
    m_folder = readOnlyBox(page, QStringLiteral("edtRestorePath"));
    grid->addWidget(caption(page, QStringLiteral("还原路径："), m_folder), 2, 0);
    // Starts at the program's "Data" folder, shown with a trailing slash so startRestore can
    // append the database name directly.
    m_folder->setText(folderWithSlash(dataFolder()));
    grid->addWidget(m_folder, 2, 1);
    auto* folderBtn =
        named(new QPushButton(QStringLiteral("选择文件夹..."), page), QStringLiteral("btnFolder"));
    grid->addWidget(folderBtn, 2, 2);
    v->addLayout(grid);
    // The prompt is the box's real text, not a placeholder, so it has to be replaced;
    // confirmationAccepted accepts only exactly "qx".
    m_confirm = named(new QLineEdit(kConfirmPrompt, page), QStringLiteral("edtConfirm"));
    m_confirm->installEventFilter(this);
    v->addWidget(m_confirm);
    v->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* start = named(new QPushButton(QStringLiteral("还原开始"), page), QStringLiteral("btnRestore"));
    auto* close = named(new QPushButton(QStringLiteral("关闭"), page), QStringLiteral("btnRestoreClose"));
    buttons->addWidget(start);
    buttons->addWidget(close);
    v->addLayout(buttons);
    connect(m_restoreKinds, &QButtonGroup::idClicked, this, &TfmMain::chooseKind);
    connect(sourceBtn, &QPushButton::clicked, this, &TfmMain::chooseSource);
    connect(folderBtn, &QPushButton::clicked, this, &TfmMain::chooseRestoreFolder);
    connect(start, &QPushButton::clicked, this, &TfmMain::startRestore);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    // Entering the confirmation box or double-clicking it selects its whole text.
    if (watched == m_confirm &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonDblClick)) {
        // Queued with a zero-delay timer so it runs after the line edit has handled the focus or
        // click itself, which would otherwise move the cursor and undo the selection.
        QTimer::singleShot(0, m_confirm, &QLineEdit::selectAll);
        // Swallowing the double-click keeps the line edit's own word selection from replacing the
        // whole-text selection; focus-in still passes on.
        if (event->type() == QEvent::MouseButtonDblClick) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// -1 when no kind button on the current page is checked.
int TfmMain::chosenKind() const {
    return (m_page == BackupPage ? m_backupKinds : m_restoreKinds)->checkedId();
}

void TfmMain::chooseKind(int kind) {
    // Called from code rather than a click, this checks the matching button so chosenKind agrees
    // with the database shown; a kind with no button leaves the group as it is.
    if (auto* b = (m_page == BackupPage ? m_backupKinds : m_restoreKinds)->button(kind); b && !b->isChecked())
        b->setChecked(true);
    // withPath only on the backup page: the backup copies from the full path, while the restore
    // joins the bare name to the restore folder.
    const DatabaseFile file = GetDatabaseFile(kind, m_page == BackupPage);
    QLineEdit* box = m_page == BackupPage ? m_backupDb : m_restoreDb;
    box->setText(file.name);
    // Follows the most recently chosen kind; startBackup and startRestore read it to refuse a
    // server database.
    m_server = file.server;
    if (!file.message.isEmpty()) MsgBox(file.message);
    // m_ending lets the start dialog close after exec returns, reject closes this dialog, and
    // exit(1) asks the application's event loop to return 1.
    if (file.status == DatabaseFile::Status::ConfigMissing) {
        m_ending = true;
        reject();
        QCoreApplication::exit(1);
    }
}

void TfmMain::saveAs() {
    const int kind = chosenKind();
    if (kind < 0) {
        MsgBox(QStringLiteral("请选择要备份的数据库!"));
        return;
    }
    // Made first so the dialog can open inside it; an existing folder is left as it is.
    QDir().mkpath(backUpFolder());
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(kFilters.split(QStringLiteral(";;")));
    dlg.setDirectory(backUpFolder());
    // Proposes today's date as the name, with the kind's label when the checkbox is ticked.
    dlg.selectFile(proposedBackupName(QDate::currentDate(), kind, m_withLabel->isChecked()));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    // The backup filter is recognised by comparing the selected filter with the first entry; with
    // "所有文件 (*)" the name stays as chosen.
    saveAsChosen(dlg.selectedFiles().constFirst(),
                 dlg.selectedNameFilter() == dlg.nameFilters().constFirst());
}

void TfmMain::saveAsChosen(const QString& chosen, bool backupFilter) {
    // Only sets the text; the name is resolved against "BackUp" when the backup starts.
    m_saveAs->setText(savedBackupName(chosen, backupFilter));
}

void TfmMain::chooseSource() {
    // The dialog chooses the backup to restore from; where it goes is the "还原路径：" below.
    QFileDialog dlg(this, QStringLiteral("选择要还原的备份文件"), backUpFolder());
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(kFilters.split(QStringLiteral(";;")));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        sourceChosen(dlg.selectedFiles().constFirst());
}

void TfmMain::sourceChosen(const QString& file) {
    m_source->setText(file);
}

void TfmMain::chooseRestoreFolder() {
    // The folder dialog opens at the folder currently shown.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("还原路径"), m_folder->text());
    if (!dir.isEmpty()) restoreFolderChosen(dir);
}

void TfmMain::restoreFolderChosen(const QString& folder) {
    m_folder->setText(folderWithSlash(folder));
}

void TfmMain::setProgress(Stage stage, qint64 done, qint64 total) {
    const bool backup = m_page == BackupPage;
    const QString step = stage == Stage::Copy
                             ? (backup ? QStringLiteral("第 1 步，共 2 步：正在复制数据库……")
                                       : QStringLiteral("第 1 步，共 2 步：正在复制备份文件……"))
                             : (backup ? QStringLiteral("第 2 步，共 2 步：正在检查写好的备份文件是否完好……")
                                       : QStringLiteral("第 2 步，共 2 步：正在检查备份文件是否完好……"));
    if (total <= 0) { // how far it has come is not known: the bar runs to and fro
        m_progress->setRange(0, 0);
        m_progressText->setText(step);
    } else {
        // Computed in 64 bits before narrowing, e.g. 3000 of 12000 gives 25.
        const int percent = static_cast<int>(done * 100 / total);
        m_progress->setRange(0, 100);
        m_progress->setValue(percent);
        m_progressText->setText(step + QStringLiteral(" %1%").arg(percent));
    }
    // The copy runs on this thread, so events are processed here to repaint the bar and label;
    // user input is held back so no button can start a second copy or close the dialog meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmMain::report(bool ok, const QString& error) {
    // A refused copy wrote nothing: the bar does not stand full as if it had.
    m_progress->setRange(0, 100);
    m_progress->setValue(ok ? 100 : 0);
    // On failure the label is cleared, since the message box gives the reason.
    m_progressText->setText(ok ? QStringLiteral("已完成。") : QString());
    if (ok)
        MsgBox(QStringLiteral("数据库备份/还原成功！"));
    else
        MsgBox(QStringLiteral("数据库备份/还原失败!原因:\r") + error);
}

void TfmMain::startBackup() {
    // A typed "daily" becomes "daily.TAV" inside "BackUp"; a full path keeps its folder; blank
    // text gives an empty target.
    const QString target = backupTarget(m_saveAs->text(), backUpFolder());
    if (target.isEmpty()) {
        MsgBox(QStringLiteral("请选择数据保存地点!"));
        return;
    }
    // The folder must already exist: unlike saveAs, this path does not create it.
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        MsgBox(QStringLiteral("文件夹“%1”不存在，请选择数据保存地点!").arg(QFileInfo(target).absolutePath()));
        return;
    }
    // Writes the resolved path back so the box shows where the file goes.
    m_saveAs->setText(target);
    m_progress->setValue(0);
    // Checked after the target so the user first fixes the file name; a server database ends here
    // with nothing written.
    if (m_server) {
        report(false, QStringLiteral("“%1”是网络版服务器上的数据库，本程序只能备份单机版的数据库文件；"
                                     "请用数据库管理程序 Kestrane 备份。")
                          .arg(m_backupDb->text()));
        return;
    }
    // No WriteFault is passed, so no write is failed on purpose.
    const CopyResult r = backupDatabase(m_backupDb->text(), target,
                                        [this](Stage s, qint64 d, qint64 t) { setProgress(s, d, t); });
    report(r.ok, r.error);
}

void TfmMain::startRestore() {
    if (m_source->text().isEmpty()) {
        MsgBox(QStringLiteral("请选择数据来源文件和数据库还原地点!"));
        return;
    }
    if (!confirmationAccepted(m_confirm->text())) {
        MsgBox(QStringLiteral("请在验证文本框中输入\"qx\" !"));
        return;
    }
    m_progress->setValue(0);
    // An empty database box means no kind is chosen yet, or GetDatabaseFile gave no name (unknown
    // type, unsafe name).
    if (m_server || m_restoreDb->text().isEmpty()) {
        report(false, m_server
                          ? QStringLiteral("“%1”是网络版服务器上的数据库，本程序只能还原单机版的数据库文件；"
                                           "请用数据库管理程序 Kestrane 还原。")
                                .arg(m_restoreDb->text())
                          : QStringLiteral("请选择要还原的数据库。"));
        return;
    }
    // The database box holds a bare name here (withPath false), joined to the chosen restore
    // folder.
    const CopyResult r =
        restoreDatabase(m_source->text(), folderWithSlash(m_folder->text()) + m_restoreDb->text(),
                        [this](Stage s, qint64 d, qint64 t) { setProgress(s, d, t); });
    report(r.ok, r.error);
}

TfmBoot::TfmBoot(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmBoot"));
    setWindowTitle(QStringLiteral("启动向导 2.0"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Rasmelt 数据库备份/还原 1.0"), this));
    v->addWidget(new QLabel(kBanner, this));
    auto* row = new QHBoxLayout;
    auto* backup = named(new QPushButton(QStringLiteral("备份数据"), this), QStringLiteral("btnBackupData"));
    auto* restore =
        named(new QPushButton(QStringLiteral("还原数据"), this), QStringLiteral("btnRestoreData"));
    auto* close = named(new QPushButton(QStringLiteral("关闭"), this), QStringLiteral("btnClose"));
    row->addWidget(backup);
    row->addWidget(restore);
    row->addWidget(close);
    v->addLayout(row);
    // Each click builds a fresh main dialog on the stack as this dialog's child, runs it modally
    // and destroys it on return; if it ended over a missing configuration file, the start dialog
    // closes too.
    const auto open = [this](TfmMain::Page page) {
        TfmMain w(page, this);
        w.exec();
        if (w.ending()) reject();
    };
    connect(backup, &QPushButton::clicked, this, [open] { open(TfmMain::BackupPage); });
    connect(restore, &QPushButton::clicked, this, [open] { open(TfmMain::RestorePage); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace tavu::rasmelt
