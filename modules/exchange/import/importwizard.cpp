/*
 * The import window: a first page holding a three-step wizard (choose the file, give the header
 * row and first data row, map the columns), and a data page with a grid over the kind's staging
 * table and buttons to check, write and auto-fill. The widgets only gather choices and show
 * results; the work is done by the importer functions on the window's connection. readHeader
 * leaves m_sheet and m_layout behind, and the count check and stageSheet read them later; m_kind,
 * set by setUpKind, picks the kind description for every step. Grid edits are sent to the staging
 * table before most checks, the write and the fills, and the grid is reopened after the staging
 * table changes. openImportWizard keeps one window for all four kinds.
 */
#include "modules/exchange/import/importwizard.h"

#include "common/core/fieldrules.h"
#include "common/core/tabledesc.h"
#include "common/globals.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "modules/exchange/lumbrix_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace tavu::lumbrix {

namespace {

QPushButton* makeButton(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The kind table's texts are UTF-8 char pointers, and every one of them goes through here before
// it reaches a widget.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

// Both pages are built here, but the kind is set only later by setUpKind. Until then the title,
// the sample text and the list of available fields stay empty.
TMBParaSet::TMBParaSet(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("     Excel数据导入"), this);
    title->setObjectName(QStringLiteral("pnlTitle"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    lay->addWidget(title);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcMain"));
    lay->addWidget(m_pages, 1);
    buildParameterPage();
    buildDataPage();
    m_pages->setCurrentIndex(0);
    // Besides choosing the first step, this disables 上一步 and sets the move buttons for the
    // still-empty lists.
    showWizardPage(0);
    setWindowState(Qt::WindowMaximized);
}

TMBParaSet::~TMBParaSet() = default;

// Page 0 of m_pages. The wizard's steps are added to m_wizard in this order: 0 file, 1 Excel rows,
// 2 columns. nextPage and showWizardPage rely on these indexes.
void TMBParaSet::buildParameterPage() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("tsParaSet")); // 参数设置
    auto* lay = new QVBoxLayout(page);

    auto* kinds = new QGroupBox(QStringLiteral("导入类型(由系统自动判断)"), page);
    kinds->setObjectName(QStringLiteral("grpKind"));
    auto* kindLay = new QHBoxLayout(kinds);
    for (ImportKind k :
         {ImportKind::Students, ImportKind::Teachers, ImportKind::Rooms, ImportKind::Residents}) {
        auto* r = new QRadioButton(u8(kindInfo(k).radio), kinds);
        // The object name carries the kind's function code (for example rbKind11), which is how
        // setUpKind finds the button to check.
        r->setObjectName(QStringLiteral("rbKind%1").arg(kindInfo(k).code));
        kindLay->addWidget(r);
    }
    // The kind comes from the function code the window was opened with, so the user sees it but
    // cannot change it.
    kinds->setEnabled(false);
    lay->addWidget(kinds);
    m_sample = new QLabel(page);
    m_sample->setObjectName(QStringLiteral("lblSample"));
    lay->addWidget(m_sample);

    m_wizard = new QStackedWidget(page);
    m_wizard->setObjectName(QStringLiteral("pgcWizard"));
    lay->addWidget(m_wizard, 1);

    // 选择文件
    auto* pFile = new QWidget(m_wizard);
    pFile->setObjectName(QStringLiteral("tsFile"));
    auto* fl = new QGridLayout(pFile);
    auto* fileLabel = new QLabel(QStringLiteral("选择文件"), pFile);
    fl->addWidget(fileLabel, 0, 0);
    m_file = new QLineEdit(pFile);
    m_file->setObjectName(QStringLiteral("edtFile"));
    fileLabel->setBuddy(m_file);
    fl->addWidget(m_file, 1, 0);
    auto* browseBtn = makeButton(pFile, QStringLiteral("浏览..."), "btnBrowse");
    fl->addWidget(browseBtn, 1, 1);
    auto* note =
        new QLabel(QStringLiteral("(导入数据前请确认Microsoft Excel 没有被打开, 否则会出错 )"), pFile);
    note->setStyleSheet(QStringLiteral("color: red"));
    fl->addWidget(note, 2, 0, 1, 2);
    m_deleteOld = new QCheckBox(QStringLiteral("删除以前导入在临时表中的数据"), pFile);
    m_deleteOld->setObjectName(QStringLiteral("chkDeleteOld"));
    // Checked by default, so stageSheet deletes the earlier staged rows before it stores the new
    // ones.
    m_deleteOld->setChecked(true);
    fl->addWidget(m_deleteOld, 3, 0, 1, 2);
    fl->setRowStretch(4, 1);
    m_wizard->addWidget(pFile);
    connect(browseBtn, &QPushButton::clicked, this, &TMBParaSet::browse);

    // 指定Excel参数
    auto* pPara = new QWidget(m_wizard);
    pPara->setObjectName(QStringLiteral("tsExcelPara"));
    auto* pl = new QGridLayout(pPara);
    auto* headerLabel = new QLabel(QStringLiteral("在Excel文件中，第几行是字段名?　"), pPara);
    pl->addWidget(headerLabel, 0, 0);
    m_headerRow = new QSpinBox(pPara);
    headerLabel->setBuddy(m_headerRow);
    m_headerRow->setObjectName(QStringLiteral("spnHeaderRow"));
    // The header row and the first data row each range from 1 to 99, with defaults of 1 and 2.
    m_headerRow->setRange(1, 99);
    m_headerRow->setValue(1);
    pl->addWidget(m_headerRow, 0, 1);
    auto* firstLabel = new QLabel(QStringLiteral("第几行开始是具体数据(字段值)?"), pPara);
    pl->addWidget(firstLabel, 1, 0);
    m_firstRow = new QSpinBox(pPara);
    firstLabel->setBuddy(m_firstRow);
    m_firstRow->setObjectName(QStringLiteral("spnFirstRow"));
    m_firstRow->setRange(1, 99);
    m_firstRow->setValue(2);
    pl->addWidget(m_firstRow, 1, 1);
    pl->setRowStretch(2, 1);
    pl->setColumnStretch(2, 1);
    m_wizard->addWidget(pPara);

    // 设置对应列
    auto* pCols = new QWidget(m_wizard);
    pCols->setObjectName(QStringLiteral("tsColumns"));
    auto* cl = new QGridLayout(pCols);
    auto* availableLabel = new QLabel(QStringLiteral("可选字段： "), pCols);
    auto* chosenLabel = new QLabel(QStringLiteral("已选字段： "), pCols);
    cl->addWidget(availableLabel, 0, 0);
    cl->addWidget(chosenLabel, 0, 2);
    m_available = new QListWidget(pCols);
    m_available->setObjectName(QStringLiteral("lstAvailable"));
    // Extended selection lets several captions move at once. The order of m_chosen matters: the
    // i-th chosen caption receives the sheet's i-th column.
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chosen = new QListWidget(pCols);
    m_chosen->setObjectName(QStringLiteral("lstChosen"));
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_headerMemo = new QPlainTextEdit(pCols);
    m_headerMemo->setObjectName(QStringLiteral("memoHeaders"));
    m_headerMemo->setReadOnly(true);
    m_headerMemo->setAccessibleName(QStringLiteral("Excel文件中的字段"));
    availableLabel->setBuddy(m_available);
    chosenLabel->setBuddy(m_chosen);
    auto* moves = new QVBoxLayout;
    m_moveOne = makeButton(pCols, QStringLiteral("<"), "btnChooseOne");
    m_moveAll = makeButton(pCols, QStringLiteral("<<"), "btnChooseAll");
    m_backOne = makeButton(pCols, QStringLiteral(">"), "btnRemoveOne");
    m_backAll = makeButton(pCols, QStringLiteral(">>"), "btnRemoveAll");
    auto* up = makeButton(pCols, QStringLiteral("上"), "btnUp");
    auto* down = makeButton(pCols, QStringLiteral("下"), "btnDown");
    for (QPushButton* b : {m_moveOne, m_moveAll, m_backOne, m_backAll, up, down})
        moves->addWidget(b);
    moves->addStretch(1);
    cl->addWidget(m_available, 1, 0);
    cl->addLayout(moves, 1, 1);
    cl->addWidget(m_chosen, 1, 2);
    cl->addWidget(m_headerMemo, 1, 3);
    m_wizard->addWidget(pCols);
    connect(m_moveOne, &QPushButton::clicked, this, [this] { moveChosen(false); });
    connect(m_moveAll, &QPushButton::clicked, this, [this] { moveChosen(true); });
    connect(m_backOne, &QPushButton::clicked, this, [this] { moveBack(false); });
    connect(m_backAll, &QPushButton::clicked, this, [this] { moveBack(true); });
    connect(up, &QPushButton::clicked, this, [this] { swapChosen(-1); });
    connect(down, &QPushButton::clicked, this, [this] { swapChosen(1); });

    auto* buttons = new QHBoxLayout;
    // The gauge repeats the progress dialog's value, so the progress stays visible on the page
    // after the dialog hides.
    m_gauge = new QProgressBar(page);
    m_gauge->setObjectName(QStringLiteral("gauge"));
    buttons->addWidget(m_gauge, 1);
    m_btnPrior = makeButton(page, QStringLiteral("上一步"), "btnPrior");
    m_btnNext = makeButton(page, QStringLiteral("下一步"), "btnNext");
    auto* cancel = makeButton(page, QStringLiteral("取消"), "btnCancel");
    buttons->addWidget(m_btnPrior);
    buttons->addWidget(m_btnNext);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    m_status = new QPlainTextEdit(page);
    m_status->setObjectName(QStringLiteral("memoStatus"));
    m_status->setReadOnly(true);
    m_status->setAccessibleName(QStringLiteral("状态"));
    lay->addWidget(m_status);
    connect(m_btnPrior, &QPushButton::clicked, this, &TMBParaSet::priorPage);
    connect(m_btnNext, &QPushButton::clicked, this, &TMBParaSet::nextPage);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_pages->addWidget(page);
}

// Page 1 of m_pages: the staging grid, the residents' fill panel, and the check panel with its
// memo.
void TMBParaSet::buildDataPage() {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("tsData"));
    auto* lay = new QVBoxLayout(page);
    m_dataTitle = new QLabel(page);
    m_dataTitle->setObjectName(QStringLiteral("lblDataPage"));
    lay->addWidget(m_dataTitle);
    m_grid = new QTableView(page);
    m_grid->setObjectName(QStringLiteral("DBGridImport"));
    m_grid->setAccessibleName(QStringLiteral("导入的数据"));
    lay->addWidget(m_grid, 1);

    m_fillPanel = new QWidget(page);
    m_fillPanel->setObjectName(QStringLiteral("pnlAutoFill"));
    auto* fill = new QHBoxLayout(m_fillPanel);
    const char* fillNames[] = {"btnFillClass", "btnFillName", "btnFillBuilding", "btnFillBed"};
    const QString fillTexts[] = {QStringLiteral("自动填充班级代码"), QStringLiteral("自动填充姓名"),
                                 QStringLiteral("自动填充楼宇代码"), QStringLiteral("自动填充床位号")};
    // Buttons 0 to 3 pass their index to autoFill, whose switch uses the same order: class, name,
    // building, bed. setUpKind shows the panel for residents only.
    for (int i = 0; i < 4; ++i) {
        auto* b = makeButton(m_fillPanel, fillTexts[i], fillNames[i]);
        fill->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] { autoFill(i); });
    }
    fill->addStretch(1);
    lay->addWidget(m_fillPanel);

    auto* panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("pnlCheck"));
    panel->setFixedHeight(80);
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* check = makeButton(panel, QStringLiteral("数据检测>>"), "btnCheck");
    auto* write = makeButton(panel, QStringLiteral("写入数据库"), "btnWrite");
    auto* back = makeButton(panel, QStringLiteral("上一步"), "btnBackToWizard");
    auto* btns = new QVBoxLayout;
    btns->addWidget(check);
    btns->addWidget(write);
    btns->addWidget(back);
    pl->addLayout(btns);
    m_checkMemo = new QPlainTextEdit(panel);
    m_checkMemo->setObjectName(QStringLiteral("memoDataCheck"));
    m_checkMemo->setReadOnly(true);
    m_checkMemo->setAccessibleName(QStringLiteral("数据检测"));
    pl->addWidget(m_checkMemo, 1);
    lay->addWidget(panel);

    // The three checks are reached only through this menu, which pops up under the 数据检测>> button.
    m_checkMenu = new QMenu(this);
    m_checkMenu->setObjectName(QStringLiteral("pmCheck"));
    QAction* a1 = m_checkMenu->addAction(QStringLiteral("检测上表中数据是否有重复记录"));
    a1->setObjectName(QStringLiteral("actCheckInside"));
    QAction* a2 =
        m_checkMenu->addAction(QStringLiteral("参照检测数据的唯一性(指用当前要导入的数据和已有的数据对比)"));
    a2->setObjectName(QStringLiteral("actCheckExisting"));
    QAction* a3 = m_checkMenu->addAction(QStringLiteral("检测数据的有效性"));
    a3->setObjectName(QStringLiteral("actCheckValid"));
    connect(a1, &QAction::triggered, this, &TMBParaSet::checkInside);
    connect(a2, &QAction::triggered, this, &TMBParaSet::checkExisting);
    connect(a3, &QAction::triggered, this, &TMBParaSet::checkValid);
    watchMenuButton(check);
    connect(check, &QPushButton::clicked, this, [this, check] { popupMenuOf(check, m_checkMenu); });
    connect(write, &QPushButton::clicked, this, &TMBParaSet::writeToDatabase);
    // Going back shows the first wizard step, not the step the user left. The staging rows and the
    // grid are left as they are.
    connect(back, &QPushButton::clicked, this, [this] {
        m_pages->setCurrentIndex(0);
        showWizardPage(0);
    });
    m_pages->addWidget(page);
}

// Returns false only when a user without any right opens the students' import; openImportWizard
// then drops the window. No right is checked for the other kinds. Everything else takes its texts
// from the kind's description.
bool TMBParaSet::setUpKind(ImportKind kind) {
    m_kind = kind;
    const ImportKindInfo& info = kindInfo(kind);
    if (kind == ImportKind::Students) {
        TmyUserFlag f =
            myGetThisUserFlag(gUserID, QStringLiteral("fmSy_SystemSet"), QStringLiteral("S001"), 1, m_conn);
        if (f.NoRight) {
            ErrMsg(QStringLiteral("在当前模块中，您没有任何执行权限！"));
            return false;
        }
    }
    // This wizard's staging rows are its own from the start (another office may be importing).
    useStaging(*m_conn, info);
    setWindowTitle(u8(info.caption));
    m_sample->setText(QStringLiteral("Excel文件中必须有以下字段信息:  ") + u8(info.mustHave));
    if (auto* r = findChild<QRadioButton*>(QStringLiteral("rbKind%1").arg(info.code))) r->setChecked(true);
    // The proposed workbook is the kind's file name inside the program folder; the user can
    // replace it on step 0.
    m_file->setText(QDir(gPrgPath).filePath(u8(info.workbook)));
    m_available->clear();
    for (const QString& e : info.vocabulary) {
        const QString caption = vocabularyCaption(e);
        // Entries without a caption are not offered, so they can never be mapped to a column.
        if (!caption.trimmed().isEmpty()) m_available->addItem(caption);
    }
    m_fillPanel->setVisible(kind == ImportKind::Residents);
    m_dataTitle->setText(u8(info.page));
    m_status->clear();
    updateMoveButtons();
    return true;
}

// The only place the wizard step changes, so the state of 上一步 and of the move buttons always
// follows the current step.
void TMBParaSet::showWizardPage(int page) {
    m_wizard->setCurrentIndex(page);
    m_btnPrior->setEnabled(page > 0);
    updateMoveButtons();
}

void TMBParaSet::addStatus(const QString& line) {
    m_status->appendPlainText(line);
}

void TMBParaSet::browse() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择文件"), gPrgPath,
        QStringLiteral(
            "Excel File (*.xls *.xlsx);;Excel 97-2003 (*.xls);;Excel 2007 (*.xlsx);;所有文件 (*)"));
    if (file.isEmpty()) return;
    m_file->setText(file);
    addStatus(QStringLiteral("用户已选定文件."));
}

// The file must exist before any step moves on, not only before reading. On step 2 the button does
// not advance: it checks the counts and stages the rows. On step 1 it reads the header first.
void TMBParaSet::nextPage() {
    const QString file = m_file->text().trimmed();
    if (file.isEmpty()) {
        ErrMsg(QStringLiteral("请先选择要导入系统的 Excel 文件!"));
        return;
    }
    if (!QFileInfo(file).isFile()) {
        ErrMsg(QStringLiteral("文件不存在！请重新选择！"));
        return;
    }
    const int page = m_wizard->currentIndex();
    if (page == 2) {
        QStringList chosen;
        for (int i = 0; i < m_chosen->count(); ++i)
            chosen << m_chosen->item(i)->text();
        // Without a sheet read there is nothing to count against: refused the same way.
        const QString refusal =
            m_sheet ? countRefusal(m_layout, chosen)
                    : QStringLiteral("要导入到系统中的字段数与当前Excel文件中的字段数不相同!请重新选择!");
        if (!refusal.isEmpty()) {
            ErrMsg(refusal);
            return;
        }
        // On success readIntoStaging switches to the data page itself; after a refusal, a cancel
        // or a failure the wizard stays on step 2.
        readIntoStaging();
        return;
    }
    // A workbook that cannot be read keeps the wizard on this page, with nothing left of any other.
    if (page == 1 && !readHeader()) return;
    showWizardPage(page + 1);
}

void TMBParaSet::priorPage() {
    const int page = m_wizard->currentIndex();
    if (page > 0) showWizardPage(page - 1);
}

// The first three status lines are fixed texts written before the read. All earlier state is reset
// first, so after a failed read m_sheet stays null, and step 2 then refuses through the count
// message.
bool TMBParaSet::readHeader() {
    addStatus(QStringLiteral("正在准备启动 Microsoft Excel 程序......"));
    addStatus(QStringLiteral("Microsoft Excel 程序启动成功"));
    addStatus(QStringLiteral("正在打开指定的Excel文件......"));
    // What an earlier workbook left is forgotten before this one is read.
    m_sheet.reset();
    m_layout = SheetLayout{};
    m_headerMemo->clear();
    m_gauge->reset();
    sheet::ReadResult read = readImportSheet(m_file->text().trimmed(), m_firstRow->value());
    if (!read.ok()) {
        addStatus(read.error);
        ErrMsg(QStringLiteral("请选择EXCEL电子表格!引起出错的原因:\r") + read.error + QStringLiteral("\r") +
               QStringLiteral("还有可能是因为Office2000与Office2003兼容性问题!"));
        return false;
    }
    addStatus(QStringLiteral("Microsoft Excel 文件已成功打开!"));
    addStatus(QStringLiteral("Microsoft Excel 文件相关的 Sheets 已成功打开!"));
    // Only the first sheet is read: a workbook of several is told so once, with the sheets left out.
    const QString file = QFileInfo(m_file->text().trimmed()).absoluteFilePath();
    // The notice is shown once for each absolute path: going back and reading the same workbook
    // again adds neither a line nor a box. m_toldSheetsOf changes only when a notice is shown.
    if (const QString notice = otherSheetsNotice(read.sheetNames);
        !notice.isEmpty() && file != m_toldSheetsOf) {
        m_toldSheetsOf = file;
        addStatus(notice);
        MsgBox(notice, QStringLiteral("只读取第一个工作表"));
    }
    addStatus(QStringLiteral("正在计算Excel文件的行列数......"));
    m_sheet = std::move(read.sheet);
    // The layout uses the spin values as they are now, so changing them and pressing 下一步 again on
    // step 1 measures the sheet again.
    m_layout = measureSheet(*m_sheet, m_headerRow->value(), m_firstRow->value());
    addStatus(
        QStringLiteral("统计算完毕:总行数:%1  总列数:%2").arg(m_layout.rows).arg(m_layout.headers.size()));
    addStatus(QStringLiteral("\n以下读取Excel文件中的字段..."));
    for (const QString& h : m_layout.headers)
        addStatus(h);
    m_headerMemo->setPlainText(m_layout.headers.join(QLatin1Char('\n')));
    addStatus(QStringLiteral("\n以下读取可以接受导入的字段..."));
    addStatus(QStringLiteral("\n文件中的字段已读取完毕!"));
    return true;
}

// The dialog is shared with the returned callback, so it lives as long as any copy of the
// callback. The callback captures this, so it must be used only while the window exists.
Progress TMBParaSet::progress(const QString& label) {
    auto dlg = std::make_shared<QProgressDialog>(label, QStringLiteral("取消"), 0, 100, this);
    dlg->setObjectName(QStringLiteral("dlgProgress"));
    dlg->setWindowTitle(windowTitle());
    dlg->setWindowModality(Qt::WindowModal);
    dlg->setMinimumDuration(0);
    dlg->setAutoClose(false);
    dlg->setAutoReset(false);
    return [this, dlg](int done, int total) {
        // It redraws only at the first row, the last row and every 200th row. With total 950, for
        // example, it redraws at 1, 200, 400, 600, 800 and 950.
        if (done == 1 || done == total || done % 200 == 0) {
            // The maximum is at least 1, because a range of 0 to 0 would turn the dialog into a
            // busy indicator.
            dlg->setMaximum(std::max(total, 1));
            dlg->setValue(done);
            m_gauge->setMaximum(std::max(total, 1));
            m_gauge->setValue(done);
        }
        if (done >= total) dlg->hide();
        // Returning false tells the running step to cancel, as the Progress type requires.
        return !dlg->wasCanceled();
    };
}

// Does nothing without a read sheet. A database error shows a box and keeps the wizard on step 2.
// The lines are appended before done is tested, so refusals and per-cell messages are shown even
// when nothing was staged.
void TMBParaSet::readIntoStaging() {
    if (!m_sheet) return;
    QStringList chosen;
    for (int i = 0; i < m_chosen->count(); ++i)
        chosen << m_chosen->item(i)->text();
    const ImportKindInfo& info = kindInfo(m_kind);
    StageResult r;
    try {
        r = stageSheet(*m_conn, info, *m_sheet, m_layout, m_firstRow->value(), chosen,
                       m_deleteOld->isChecked(), progress(QStringLiteral("正在读取Excel中的数据......")));
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("数据批次保存到临时表时出错!原因\r") + e.text());
        return;
    }
    // One append: a long sheet's lines would otherwise be laid out one by one.
    if (!r.lines.isEmpty()) addStatus(r.lines.join(QLatin1Char('\n')));
    if (!r.done) {
        if (r.cancelled)
            MsgBox(QStringLiteral("已取消读取，临时表中的数据没有改动。"), QStringLiteral("取消"));
        return;
    }
    addStatus(QStringLiteral("Microsoft Excel 程序已退出。"));
    MsgBox(QStringLiteral("MS-Excel数据已成功读出!\r总记录数: ") + QString::number(r.stagedRows),
           QStringLiteral("完毕"));
    openStaging();
    // The check memo starts with the whole wizard log, so the reading's refusals are visible on
    // the data page.
    m_checkMemo->setPlainText(m_status->toPlainText());
    m_pages->setCurrentIndex(1);
}

// The staging table is claimed again before every load. The data set is built on the first call
// only; later calls just reopen it.
void TMBParaSet::openStaging() {
    const ImportKindInfo& info = kindInfo(m_kind);
    const core::TableDesc& desc = core::table(QString::fromLatin1(info.staging));
    useStaging(*m_conn, info);
    if (!m_staging) {
        m_staging = new db::DataSet(m_conn, this);
        m_staging->setCommandText(QStringLiteral("select * from ") + desc.name +
                                  QStringLiteral(" order by RowID"));
        // RowID, the auto-increment column, identifies each row for the updates that applied edits
        // send back.
        m_staging->setUpdateTable(desc.name, {QStringLiteral("RowID")});
        m_staging->setAutoIncColumn(QStringLiteral("RowID"));
        m_staging->setTrimColumns(desc.codeColumns());
        m_staging->setMaskedColumns(desc.maskedColumns());
        // Every edit of the grid is held to the staging table's columns, as the sheet's cells were.
        m_staging->beforePost = [this, desc](db::DataSet& ds) {
            // A refusal shows its text and aborts the post; sendStaging catches the abort and
            // returns false without a second box.
            const core::Refusal r = core::checkFields(desc, ds, ds.recNo());
            if (r) {
                ErrMsg(r.text);
                throw db::AbortPost();
            }
        };
        m_model = new db::DataSetModel(m_staging, this);
        QVector<db::ColumnSpec> cols;
        // The grid's columns follow the table description: identity columns are read-only, masked
        // columns use the masked kind, and date-time columns use the date kind.
        for (const core::ColumnDesc& c : desc.columns) {
            db::ColumnSpec s;
            s.field = c.name;
            s.title = c.caption;
            if (c.kind == core::ColumnKind::Identity) s.readOnly = true;
            if (c.has(core::Masked)) s.kind = db::ColumnSpec::Kind::Masked;
            if (c.kind == core::ColumnKind::DateTime) s.kind = db::ColumnSpec::Kind::Date;
            cols << s;
        }
        m_model->setColumns(cols);
        m_grid->setModel(m_model);
        m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    }
    if (m_staging->isOpen())
        m_staging->reopen();
    else
        m_staging->open();
}

// Returns true when no grid is open, since there is nothing to send. Otherwise it posts a pending
// edit and then applies all cached updates. quiet suppresses only the database error box; a
// refusal from beforePost has already shown its own.
bool TMBParaSet::sendStaging(bool quiet) {
    if (!m_staging || !m_staging->isOpen()) return true;
    try {
        if (m_staging->isEditing()) m_staging->post();
        m_staging->applyUpdates();
        return true;
    } catch (const db::AbortPost&) {
        return false;
    } catch (const db::DbError& e) {
        if (!quiet) ErrMsg(QStringLiteral("保存到[临时基本信息]数据库时出错！原因\r") + e.text());
        return false;
    }
}

// Stops when the grid's edits cannot be saved, so the check never runs on rows other than those
// the user sees. The lines are appended to the memo, not replacing it.
void TMBParaSet::checkInside() {
    const ImportKindInfo& info = kindInfo(m_kind);
    if (!sendStaging(false)) return;
    try {
        const CheckResult r = duplicatesInside(*m_conn, info);
        for (const QString& line : r.lines)
            m_checkMemo->appendPlainText(line);
        if (r.found == 0)
            MsgBox(QStringLiteral("恭喜，上表中以下类型的代码没有重复！\r") + u8(info.bracketLabel),
                   kCaptionNotice);
        else
            ErrMsg(QStringLiteral("上表中以下类型的代码有重复！\r") + u8(info.bracketLabel));
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

void TMBParaSet::checkExisting() {
    const ImportKindInfo& info = kindInfo(m_kind);
    // Edits are sent without a box, and the check runs whatever sendStaging returns.
    sendStaging(true);
    try {
        const CheckResult r = duplicatesExisting(*m_conn, info);
        if (r.found == 0) {
            MsgBox(QStringLiteral("数据检测完毕!数据库中没有重复记录!"), QStringLiteral("数据检测"));
            return;
        }
        // Here the memo is replaced, unlike checkInside, which appends.
        m_checkMemo->setPlainText(r.lines.join(QLatin1Char('\n')));
        QString box;
        // The box names the key of the kind and ends with the count of staged rows whose key
        // already exists.
        switch (m_kind) {
        case ImportKind::Students:
            box = QStringLiteral(
                "系统发现您刚才导入的学生信息与已有学生数据之学号发生重复!请改正!\r重复记录数:");
            break;
        case ImportKind::Teachers:
            box = QStringLiteral(
                "系统发现您刚才导入的教师信息与已有教师数据之[教师代码]发生重复!请改正!\r重复记录数:");
            break;
        case ImportKind::Rooms:
            box = QStringLiteral(
                "系统发现您刚才准备导入的宿舍信息与已有宿舍数据之[宿舍代码]发生重复!请改正!\r重复记录数:");
            break;
        case ImportKind::Residents:
            box = QStringLiteral(
                "系统发现您刚才准备导入的宿舍人员信息与已有宿舍数据之[学号]发生重复!请改正!\r重复记录数:");
            break;
        }
        ErrMsg(box + QString::number(r.found));
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

// No edits are sent first: the check reads the staging table as it stands. The memo is replaced,
// and the box is shown whether or not anything was found.
void TMBParaSet::checkValid() {
    const ImportKindInfo& info = kindInfo(m_kind);
    try {
        const CheckResult r = checkValidity(*m_conn, info);
        m_checkMemo->setPlainText(r.lines.join(QLatin1Char('\n')));
        MsgBox(QStringLiteral("数据有效性检测完毕!"), QStringLiteral("有效性检测"));
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

// The outcomes are checked in this order: a row refused before the insert, then a database error
// (a thrown DbError is turned into one), then a cancel. Only a completed write reopens the grid,
// since writeStaged may have filled BirthDay in the staging rows too.
void TMBParaSet::writeToDatabase() {
    if (!sendStaging(false)) return;
    WriteResult r;
    try {
        r = writeStaged(*m_conn, kindInfo(m_kind), progress(QStringLiteral("正在写入数据库......")));
    } catch (const db::DbError& e) {
        r.error = e.text();
    }
    if (!r.memoLine.isEmpty()) {
        m_checkMemo->appendPlainText(r.memoLine);
        ErrMsg(r.memoLine);
        return;
    }
    if (!r.error.isEmpty()) {
        ErrMsg(QStringLiteral("批次提交保存到[基本信息]数据库时出错！原因\r") + r.error);
        return;
    }
    if (r.cancelled) {
        MsgBox(QStringLiteral("已取消写入，数据库中没有写入任何数据。"), QStringLiteral("导入数据"));
        return;
    }
    openStaging();
    MsgBox(QStringLiteral("数据已经成功写入基本信息数据库中！"), QStringLiteral("导入数据"));
}

// The counts of changed rows are not used. When bed numbering is refused nothing was stored, so
// the grid is not reopened.
void TMBParaSet::autoFill(int which) {
    if (!sendStaging(false)) return;
    try {
        switch (which) {
        case 0:
            fillResidentClass(*m_conn);
            break;
        case 1:
            fillResidentName(*m_conn);
            break;
        case 2:
            fillResidentBuilding(*m_conn);
            break;
        default: {
            const QString refusal = numberResidentBeds(*m_conn);
            if (!refusal.isEmpty()) {
                ErrMsg(refusal);
                return;
            }
        }
        }
        openStaging();
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

// The move buttons follow whether a list has items, not whether anything is selected; a click with
// nothing selected moves nothing.
void TMBParaSet::updateMoveButtons() {
    m_moveOne->setEnabled(m_available->count() > 0);
    m_moveAll->setEnabled(m_available->count() > 0);
    m_backOne->setEnabled(m_chosen->count() > 0);
    m_backAll->setEnabled(m_chosen->count() > 0);
}

// With all, the items keep their order. Selected items go upwards, so they arrive in m_chosen
// reversed: selecting 学号 above 姓名 appends 姓名 first, then 学号, and the columns map in that order.
void TMBParaSet::moveChosen(bool all) {
    if (all) {
        while (m_available->count() > 0)
            m_chosen->addItem(m_available->takeItem(0));
    } else {
        // Selected fields are taken from the bottom of the list upwards.
        for (int i = m_available->count() - 1; i >= 0; --i)
            if (m_available->item(i)->isSelected()) m_chosen->addItem(m_available->takeItem(i));
    }
    updateMoveButtons();
}

// Returned items go to the end of the available list, not back to their old places.
void TMBParaSet::moveBack(bool all) {
    if (all) {
        while (m_chosen->count() > 0)
            m_available->addItem(m_chosen->takeItem(0));
    } else {
        for (int i = m_chosen->count() - 1; i >= 0; --i)
            if (m_chosen->item(i)->isSelected()) m_available->addItem(m_chosen->takeItem(i));
    }
    updateMoveButtons();
}

// Only the first selected item moves, one place. At the top with step -1, to is -1 and nothing
// happens. The item is selected again so repeated presses keep moving it.
void TMBParaSet::swapChosen(int step) {
    int at = -1;
    for (int i = 0; i < m_chosen->count(); ++i)
        if (m_chosen->item(i)->isSelected()) {
            at = i;
            break;
        }
    const int to = at + step;
    if (at < 0 || to < 0 || to >= m_chosen->count()) return;
    QListWidgetItem* item = m_chosen->takeItem(at);
    m_chosen->insertItem(to, item);
    item->setSelected(true);
}

QWidget* openImportWizard(HostScreen* host, db::Connection* conn, int code) {
    ImportKind kind;
    // A code that is none of the four kinds opens nothing.
    if (!kindOfCode(code, &kind)) return nullptr;
    const QString key = QString::fromLatin1(TMBParaSet::kWindowKey);
    // One wizard for the four kinds: while it is open, every kind's code gets it as it stands;
    // the students' code brings it forward.
    if (QWidget* open = findChildWindow(host, key)) {
        if (kind == ImportKind::Students) raiseChildWindow(host, key);
        return open;
    }
    return openChildWindow(host, key, [&]() -> std::unique_ptr<TMBParaSet> {
        auto w = std::make_unique<TMBParaSet>();
        // The connection must be set before setUpKind, which uses it for the right check and for
        // useStaging.
        w->setConnection(conn);
        if (!w->setUpKind(kind)) w.reset();
        return w;
    });
}

} // namespace tavu::lumbrix
