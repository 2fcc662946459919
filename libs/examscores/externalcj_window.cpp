/*
 * A window that imports one score column from a chosen file into a single exam sheet (KSNO) and
 * column, in two steps. preRead reads the file with the column layout from the spin boxes into the
 * staging table Mod_ExternalCJ and shows those rows in the grid, with unreadable score cells in
 * red. applyImport then writes the staged rows into the target sheet and reports what was taken,
 * missing, unknown or refused. The OK button is enabled only by a successful pre-read, and the
 * unreadable cells found there (m_unreadable) travel to the apply. loadSettings and saveSettings
 * move the layout between the boxes and the settings file.
 */
#include "libs/examscores/externalcj_window.h"

#include "common/core/scorerules.h"
#include "common/msg.h"
#include "libs/examscores/importcore.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tavu::examscores {

namespace {

// setRange clamps the box's value, so a new box starts at low.
QSpinBox* spin(QWidget* parent, const char* name, int low, int high) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(low, high);
    return s;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Column positions in the grid model; ColCount must stay last because it sizes the model.
enum Column { ColStudentNo, ColName, ColScore, ColFailed, ColZongHe, ColCount };

} // namespace

// m_target starts from the passed sheet number and column, trimmed, and is replaced by targetOf's
// answer when there is a connection and the lookup succeeds.
TfmKs_ExternalCJ::TfmKs_ExternalCJ(db::Connection* conn, const QString& userCode, const QString& scoreField,
                                   const QString& courseName, const QString& ksno,
                                   const QString& settingsFile, QWidget* parent)
    : QWidget(parent), m_conn(conn), m_user(userCode), m_settingsFile(settingsFile) {
    setWindowTitle(QStringLiteral("学生成绩导入 "));
    // The scores go only into this sheet and the course its column carries now.
    m_target.ksno = ksno.trimmed();
    m_target.column = scoreField.trimmed();
    if (m_conn) {
        try {
            // targetOf gets the untrimmed texts; on a DbError m_target keeps the trimmed values
            // set above.
            m_target = targetOf(*m_conn, ksno, scoreField);
        } catch (const db::DbError&) {
            // no course known: the apply refuses and says why
        }
    }
    auto* root = new QVBoxLayout(this);

    // What is imported where.
    auto* target = new QGroupBox(this);
    auto* tf = new QFormLayout(target);
    m_scoreField = new QLineEdit(scoreField, target);
    m_scoreField->setObjectName(QStringLiteral("edScoreField"));
    // Column, course name and settings file are fixed for this window; only the sheet number stays
    // editable, and preRead checks what is typed there against m_target.
    m_scoreField->setReadOnly(true);
    m_scoreName = new QLineEdit(courseName, target);
    m_scoreName->setObjectName(QStringLiteral("edScoreName"));
    m_scoreName->setReadOnly(true);
    m_ksno = new QLineEdit(ksno, target);
    m_ksno->setObjectName(QStringLiteral("edKSNO"));
    m_iniFile = new QLineEdit(settingsFile, target);
    m_iniFile->setObjectName(QStringLiteral("edIniFile"));
    m_iniFile->setReadOnly(true);
    tf->addRow(QStringLiteral("成绩字段代码"), m_scoreField);
    tf->addRow(QStringLiteral("成绩字段名称"), m_scoreName);
    tf->addRow(QStringLiteral("考试流水号"), m_ksno);
    tf->addRow(QStringLiteral("配置文件:"), m_iniFile);
    // The two groups stand side by side, so the staged rows below keep most of the window's height.
    auto* groups = new QHBoxLayout;
    // The target group takes three parts of the row's width, the layout group added further down
    // two.
    groups->addWidget(target, 3);
    root->addLayout(groups);

    // The file and its column layout.
    auto* file = new QHBoxLayout;
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("edFileName"));
    m_fileName->setAccessibleName(QStringLiteral("Excel文件"));
    auto* browseBtn = button(this, "btnBrowse", QStringLiteral("浏览"));
    file->addWidget(m_fileName, 1);
    file->addWidget(browseBtn);
    root->addLayout(file);

    auto* cols = new QGroupBox(this);
    auto* cf = new QFormLayout(cols);
    m_fieldName = spin(cols, "seFieldName", 1, 99);
    m_fieldValue = spin(cols, "seFieldValue", 1, 99);
    // The student number column is limited to 1..5 and the two optional columns to 1..9, the
    // others to 1..99.
    m_stdNoCol = spin(cols, "seSTDNO_Col", 1, 5);
    m_nameCol = spin(cols, "seName_Col", 1, 99);
    m_scoreCol = spin(cols, "seScore_Col", 1, 99);
    m_importFailed = new QCheckBox(QStringLiteral("导入不及格课程数。列号："), cols);
    m_importFailed->setObjectName(QStringLiteral("cbImportFailedNums"));
    m_failedCol = spin(cols, "seFailedNums_Col", 1, 9);
    m_importZongHe = new QCheckBox(QStringLiteral("导入综合测评。成绩列号："), cols);
    m_importZongHe->setObjectName(QStringLiteral("cbImportZongHeCP"));
    m_zongHeCol = spin(cols, "seZongHeCPScore_Col", 1, 9);
    m_failedCol->setAccessibleName(QStringLiteral("不及格课程数列号"));
    m_zongHeCol->setAccessibleName(QStringLiteral("综合测评成绩列号"));
    cf->addRow(QStringLiteral("第几行是字段名?"), m_fieldName);
    cf->addRow(QStringLiteral("第几行开始是具体数据(字段值)?"), m_fieldValue);
    cf->addRow(QStringLiteral("学号列号："), m_stdNoCol);
    cf->addRow(QStringLiteral("姓名列号："), m_nameCol);
    cf->addRow(QStringLiteral("成绩列号："), m_scoreCol);
    cf->addRow(m_importFailed, m_failedCol);
    cf->addRow(m_importZongHe, m_zongHeCol);
    groups->addWidget(cols, 2);

    auto* buttons = new QHBoxLayout;
    auto* preReadBtn = button(this, "btnPreRead", QStringLiteral("预读数据"));
    preReadBtn->setToolTip(QStringLiteral("预读Excel数据"));
    m_ok = button(this, "btnOK", QStringLiteral("确定"));
    // OK stays disabled until a pre-read succeeds; preRead disables it again each time it starts.
    m_ok->setEnabled(false);
    auto* saveBtn = button(this, "btnSaveSet", QStringLiteral("保存设置"));
    auto* closeBtn = button(this, "btnClose", QStringLiteral("关闭"));
    m_recCount = new QLabel(QStringLiteral("记录数: "), this);
    m_recCount->setObjectName(QStringLiteral("lbRecCount"));
    buttons->addWidget(preReadBtn);
    buttons->addWidget(m_ok);
    buttons->addWidget(saveBtn);
    buttons->addWidget(closeBtn);
    buttons->addStretch(1);
    buttons->addWidget(m_recCount);
    root->addLayout(buttons);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    root->addWidget(m_progress);

    // The header order follows the Column enum, which refreshGrid and updateOptionalColumns index
    // by.
    m_model = new QStandardItemModel(0, ColCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("学号"), QStringLiteral("姓名"),
                                        QStringLiteral("成绩"), QStringLiteral("不及格门数"),
                                        QStringLiteral("综合测评")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("预读数据"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    root->addWidget(m_grid, 1);

    m_statusPanel = new QWidget(this);
    m_statusPanel->setObjectName(QStringLiteral("pnlStatus"));
    auto* sp = new QVBoxLayout(m_statusPanel);
    sp->setContentsMargins(0, 0, 0, 0);
    m_status = new QPlainTextEdit(m_statusPanel);
    m_status->setObjectName(QStringLiteral("memoStatus"));
    m_status->setAccessibleName(QStringLiteral("状态报告"));
    m_status->setReadOnly(true);
    auto* hideBtn = button(m_statusPanel, "btnHide", QStringLiteral("隐藏"));
    sp->addWidget(m_status);
    sp->addWidget(hideBtn, 0, Qt::AlignRight);
    // Hidden until a pre-read or an apply shows it; the hide button only hides it again.
    m_statusPanel->hide();
    root->addWidget(m_statusPanel);

    connect(browseBtn, &QPushButton::clicked, this, &TfmKs_ExternalCJ::browse);
    connect(preReadBtn, &QPushButton::clicked, this, &TfmKs_ExternalCJ::preRead);
    connect(m_ok, &QPushButton::clicked, this, &TfmKs_ExternalCJ::applyImport);
    connect(saveBtn, &QPushButton::clicked, this, &TfmKs_ExternalCJ::saveSettings);
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(hideBtn, &QPushButton::clicked, m_statusPanel, &QWidget::hide);
    connect(m_importFailed, &QCheckBox::toggled, this, &TfmKs_ExternalCJ::updateOptionalColumns);
    connect(m_importZongHe, &QCheckBox::toggled, this, &TfmKs_ExternalCJ::updateOptionalColumns);
    resize(760, 620);
}

// Takes every column number, even one whose checkbox is unticked; preRead and saveSettings work on
// this snapshot, while applyImport reads the two checkboxes itself.
ImportLayout TfmKs_ExternalCJ::layout() const {
    ImportLayout l;
    l.fieldName = m_fieldName->value();
    l.fieldValue = m_fieldValue->value();
    l.studentNoCol = m_stdNoCol->value();
    l.nameCol = m_nameCol->value();
    l.scoreCol = m_scoreCol->value();
    l.importFailedNums = m_importFailed->isChecked();
    l.failedNumsCol = m_failedCol->value();
    l.importZongHeCP = m_importZongHe->isChecked();
    l.zongHeCPCol = m_zongHeCol->value();
    return l;
}

// setChecked emits toggled only when the state changes, so updateOptionalColumns is called here to
// match the boxes and grid columns in every case.
void TfmKs_ExternalCJ::showLayout(const ImportLayout& l) {
    m_fieldName->setValue(l.fieldName);
    m_fieldValue->setValue(l.fieldValue);
    m_stdNoCol->setValue(l.studentNoCol);
    m_nameCol->setValue(l.nameCol);
    m_scoreCol->setValue(l.scoreCol);
    m_importFailed->setChecked(l.importFailedNums);
    m_failedCol->setValue(l.failedNumsCol);
    m_importZongHe->setChecked(l.importZongHeCP);
    m_zongHeCol->setValue(l.zongHeCPCol);
    updateOptionalColumns();
}

// A column number box is editable, and its grid column visible, only while its checkbox is ticked.
void TfmKs_ExternalCJ::updateOptionalColumns() {
    m_failedCol->setEnabled(m_importFailed->isChecked());
    m_zongHeCol->setEnabled(m_importZongHe->isChecked());
    m_grid->setColumnHidden(ColFailed, !m_importFailed->isChecked());
    m_grid->setColumnHidden(ColZongHe, !m_importZongHe->isChecked());
}

// Fills the boxes from the settings file, then shows the rows already staged for the typed sheet
// number; a database error from that read goes to an error box.
void TfmKs_ExternalCJ::loadSettings() {
    showLayout(ImportLayout::load(m_settingsFile));
    try {
        refreshGrid();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("打开数据集/读取INI文件时出错！原因:\n") + failureCause(e.text()) +
               QStringLiteral("\nMod_ExternalCJ"));
    }
}

// Rebuilds the grid from the staged rows of the typed sheet number in RowID order, so model row i
// is the i-th staged row; without a connection the grid stays empty. It throws db::DbError, which
// each caller catches.
void TfmKs_ExternalCJ::refreshGrid() {
    m_model->removeRows(0, m_model->rowCount());
    if (!m_conn) return;
    useOwnStaging(*m_conn);
    db::Command c(*m_conn,
                  QStringLiteral("select StudentNO, StudentName, Score, FailedNums, ZongHeCPScore from "
                                 "Mod_ExternalCJ where KSNO = :KSNO order by RowID"));
    c.bind(QStringLiteral("KSNO"), m_ksno->text().trimmed());
    c.exec();
    while (c.next()) {
        QList<QStandardItem*> row;
        row << new QStandardItem(c.value(0).toString()) << new QStandardItem(c.value(1).toString())
            << new QStandardItem(core::scores::displayScore(c.value(2)))
            << new QStandardItem(c.value(3).isNull() ? QString() : c.value(3).toString())
            << new QStandardItem(c.value(4).isNull() ? QString() : core::scores::displayScore(c.value(4)));
        m_model->appendRow(row);
    }
    // cells that are no score: shown as they stand in the file, in red
    for (const UnreadableCell& c : m_unreadable) {
        // A row outside the model, e.g. row 12 when only 10 rows are staged, is skipped, so the
        // list cannot overrun the grid.
        if (c.row < 0 || c.row >= m_model->rowCount()) continue;
        QStandardItem* item = m_model->item(c.row, ColScore);
        item->setText(c.text);
        item->setForeground(Qt::red);
        item->setToolTip(QStringLiteral("无法识别的成绩，不会导入"));
    }
}

void TfmKs_ExternalCJ::log(const QString& line) {
    m_status->appendPlainText(line);
}

void TfmKs_ExternalCJ::browse() {
    // The dialog starts at the current file name; cancelling leaves the field as it was.
    const QString f = QFileDialog::getOpenFileName(this, QString(), m_fileName->text(), kBrowseFilter);
    if (!f.isEmpty()) m_fileName->setText(f);
}

void TfmKs_ExternalCJ::preRead() {
    m_statusPanel->show();
    m_status->setPlainText(QStringLiteral("状态报告"));
    if (!m_conn) {
        ErrMsg(QStringLiteral("传入的adoConn是NIL"));
        return;
    }
    m_ok->setEnabled(false);
    // The last pre-read's unreadable cells are dropped first, so a failed or refused pre-read
    // leaves none for applyImport.
    m_unreadable.clear();
    const QString otherSheet = otherSheetText(m_target, m_ksno->text());
    // A non-empty text refuses the pre-read before anything is staged and sends the cursor to the
    // sheet number field.
    if (!otherSheet.isEmpty()) {
        ErrMsg(otherSheet);
        m_ksno->setFocus();
        return;
    }
    const PreReadResult r =
        examscores::preRead(*m_conn, m_user, m_ksno->text().trimmed(), m_fileName->text().trimmed(), layout(),
                            [this](const QString& s) { log(s); });
    if (r.ok) {
        m_recCount->setText(QStringLiteral("记录数: ") + QString::number(r.rows));
        // Kept only from a successful pre-read: these cells are marked in the grid and passed to
        // applyImport.
        m_unreadable = r.unreadable;
        if (!m_unreadable.isEmpty())
            log(QStringLiteral("有 %1 个成绩无法识别（表格中以红色显示），确定后不会导入。")
                    .arg(m_unreadable.size()));
    }
    // Refreshed even after a failed pre-read, so the grid shows what the staging table holds now;
    // a database error here only goes to the report.
    try {
        refreshGrid();
    } catch (const db::DbError& e) {
        log(failureCause(e.text()));
    }
    if (!r.ok) {
        ErrMsg(r.message);
        if (r.badSheet) m_ksno->setFocus();
        return;
    }
    m_ok->setEnabled(true);
    MsgBox(r.message, QStringLiteral("数据数据"));
}

// Uses m_target from the constructor, the typed sheet number and the checkbox states at this
// moment, and passes m_unreadable so those cells are not imported.
void TfmKs_ExternalCJ::applyImport() {
    if (!m_conn) {
        ErrMsg(QStringLiteral("传入的adoConn是NIL"));
        return;
    }
    m_progress->setValue(0);
    const ApplyResult r =
        examscores::applyImport(*m_conn, m_user, m_target, m_ksno->text(), m_importFailed->isChecked(),
                                m_importZongHe->isChecked(), m_unreadable, [this](int done, int total) {
                                    // The maximum is set on each call; every 50th row (done = 50,
                                    // 100, 150 …) the event loop runs without user input, so the
                                    // bar repaints but no click reaches the window mid-import.
                                    m_progress->setMaximum(total);
                                    m_progress->setValue(done);
                                    if (done % 50 == 0)
                                        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                });
    if (!r.ok) {
        // Nothing was written: the report ends with that, below what the pre-read said.
        const QString text = r.message + QStringLiteral("\n成绩未导入，成绩单没有任何改动。");
        // The bar goes back to 0 because nothing was written.
        m_progress->setValue(0);
        m_statusPanel->show();
        log(QStringLiteral("未导入：") + text);
        ErrMsg(text);
        if (r.badSheet) m_ksno->setFocus();
        return;
    }
    m_statusPanel->show();
    // taken counts the imported scores, changedRows the students whose row changed.
    log(QStringLiteral("导入 %1 个成绩，已更新 %2 名学生。").arg(r.taken).arg(r.changedRows));
    if (!r.missing.isEmpty())
        log(QStringLiteral("以下学生不在文件中，成绩未改动：\n") + r.missing.join(QLatin1Char('\n')));
    if (!r.unknown.isEmpty())
        log(QStringLiteral("文件中以下学号不在成绩单中，未导入：\n") + r.unknown.join(QLatin1Char('\n')));
    // last, where the report ends: the cells to correct in the file
    if (!r.refused.isEmpty())
        log(QStringLiteral("以下 %1 名学生的成绩无法识别或超出范围，未导入，成绩未改动：\n")
                .arg(r.refused.size()) +
            r.refused.join(QLatin1Char('\n')));
    MsgBox(r.message, QStringLiteral("保存"));
}

void TfmKs_ExternalCJ::saveSettings() {
    // Only an existing settings file is written; a missing one is refused rather than created.
    if (!QFileInfo(m_settingsFile).isFile()) {
        ErrMsg(QStringLiteral("保存失败！原因:\n配置文件不存在：") + m_settingsFile);
        return;
    }
    if (!layout().save(m_settingsFile)) {
        ErrMsg(QStringLiteral("保存失败！原因:\n配置文件无法写入：") + m_settingsFile);
        return;
    }
    MsgBox(QStringLiteral("当前设置已成功保存！"), QStringLiteral("保存设置"));
}

} // namespace tavu::examscores
