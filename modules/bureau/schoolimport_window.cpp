/*
 * The window that imports a school's report file into the bureau's tables. initSet loads the
 * schools into the combo box. browse or openFile opens a ReportFile, points the four pane data
 * sets at its connection, and writes the row counts into the memo. importFile checks the choices,
 * asks about a differing sender, and runs importReport with feedback that goes to the memo, the
 * gauge and error boxes. m_file is shared by these steps, and closeFile must run before it is
 * replaced or destroyed.
 */
#include "modules/bureau/schoolimport_window.h"

#include "common/grid/datagrid.h"
#include "common/help.h"
#include "common/helpers.h"
#include "common/moduleentry.h"
#include "common/msg.h"
#include "modules/base/student/student_rules.h"
#include "modules/bureau/reportpanes.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavu::zentaro {

namespace {

// Shown when no school is chosen, including right after initSet leaves the combo box with no
// current item.
const QString kNoSchoolName = QStringLiteral("[学校名称]");

} // namespace

Tfmbs_GetSchoolData::Tfmbs_GetSchoolData(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("导入下属学校之数据"));
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("导入下属学校之数据"), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    lay->addWidget(title);

    auto* choices = new QGridLayout;
    auto* lbFromFile = new QLabel(QStringLiteral("来源文件"), this);
    m_fromFile = new QLineEdit(this);
    m_fromFile->setObjectName(QStringLiteral("edtFromFile"));
    m_fromFile->setReadOnly(true);
    m_fromFile->setMinimumWidth(320);
    lbFromFile->setBuddy(m_fromFile);
    auto* browseButton = makeButton(this, QStringLiteral("浏览..."), "btnBrowse");
    auto* lbSchool = new QLabel(QStringLiteral("导入到目标学校"), this);
    m_school = new QComboBox(this);
    m_school->setObjectName(QStringLiteral("edtEduSchoolNO"));
    m_school->setMinimumWidth(240);
    lbSchool->setBuddy(m_school);
    auto* lbSchoolName = new QLabel(QStringLiteral("目标学校名称"), this);
    m_schoolName = new QLineEdit(kNoSchoolName, this);
    m_schoolName->setObjectName(QStringLiteral("edtEduSchoolName"));
    m_schoolName->setReadOnly(true);
    lbSchoolName->setBuddy(m_schoolName);
    choices->addWidget(lbFromFile, 0, 0);
    choices->addWidget(m_fromFile, 0, 1);
    choices->addWidget(browseButton, 0, 2);
    choices->addWidget(lbSchool, 1, 0);
    choices->addWidget(m_school, 1, 1, 1, 2);
    choices->addWidget(lbSchoolName, 2, 0);
    choices->addWidget(m_schoolName, 2, 1, 1, 2);
    choices->setColumnStretch(1, 1);

    auto* buttons = new QVBoxLayout;
    // Disabled until openFile succeeds, so an import cannot start without an opened file.
    m_import = makeButton(this, QStringLiteral("确定"), "btnExport");
    m_import->setEnabled(false);
    auto* help = makeButton(this, QStringLiteral("帮助"), "btnHelp");
    auto* close = makeButton(this, QStringLiteral("关      闭"), "btnClose");
    buttons->addWidget(m_import);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addLayout(choices, 1);
    top->addLayout(buttons);
    m_panes = addReportPanes(this, lay, top);
    // Gets its connection only in initSet; showSchoolName reads names from it by combo row.
    m_schools = new db::DataSet(nullptr, this);
    m_schools->setObjectName(QStringLiteral("adoEduSchool"));
    resize(900, 640);

    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(m_import, &QPushButton::clicked, this, &Tfmbs_GetSchoolData::importFile);
    connect(m_school, &QComboBox::currentIndexChanged, this, [this] { showSchoolName(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [this] { showHelp(objectName(), this); });
}

// The pane data sets read from m_file's connection, so closeFile detaches and closes them before
// the file goes.
Tfmbs_GetSchoolData::~Tfmbs_GetSchoolData() {
    closeFile();
}

// Must run before importFile, which writes through m_conn. Signals are blocked while the combo box
// refills, so showSchoolName never sees a half-filled list. Each item keeps the trimmed code as
// its data, and item r matches data set row r.
void Tfmbs_GetSchoolData::initSet(db::Connection* conn) {
    m_conn = conn;
    m_schools->setConnection(conn);
    m_schools->close();
    m_schools->setCommandText(QStringLiteral("select  *  from bs_EduSchool\r\n order by SchoolNO"));
    m_schools->open();
    m_school->blockSignals(true);
    m_school->clear();
    for (int r = 0; r < m_schools->rowCount(); ++r) {
        const QString code =
            m_schools->value(r, m_schools->fieldIndex(QStringLiteral("SchoolNO"))).toString().trimmed();
        const QString name =
            m_schools->value(r, m_schools->fieldIndex(QStringLiteral("SchoolName"))).toString().trimmed();
        m_school->addItem(code + QStringLiteral("  ") + name, code);
    }
    m_school->setCurrentIndex(-1);
    m_school->blockSignals(false);
    showSchoolName();
}

// Uses the combo index as a data set row, which is valid because initSet adds one item per row in
// the same order.
void Tfmbs_GetSchoolData::showSchoolName() {
    const int r = m_school->currentIndex();
    if (r < 0 || r >= m_schools->rowCount()) {
        m_schoolName->setText(kNoSchoolName);
        return;
    }
    m_schoolName->setText(
        m_schools->value(r, m_schools->fieldIndex(QStringLiteral("SchoolName"))).toString().trimmed());
}

void Tfmbs_GetSchoolData::say(const QString& line) {
    m_panes.report->appendPlainText(line);
}

QString Tfmbs_GetSchoolData::reportText() const {
    return m_panes.report->toPlainText();
}

// Grids first, then data sets, then the file: a grid must not keep a data set whose connection is
// about to be destroyed.
void Tfmbs_GetSchoolData::closeFile() {
    for (int i = 0; i < 4; ++i) {
        if (m_panes.grids[i]) m_panes.grids[i]->setDataSet(nullptr);
        if (m_panes.sets[i]) {
            m_panes.sets[i]->close();
            m_panes.sets[i]->setConnection(nullptr);
        }
    }
    m_file.reset();
}

// m_chooser, when set, replaces the file dialog. A cancelled choice returns false and leaves the
// open file as it was.
bool Tfmbs_GetSchoolData::browse() {
    QString file;
    if (m_chooser)
        file = m_chooser(this);
    else
        file = QFileDialog::getOpenFileName(this, QStringLiteral("导入下属学校之数据"), QString(),
                                            QStringLiteral("数据文件(*.dat);;所有文件(*.*)"));
    if (file.isEmpty()) return false;
    return openFile(file);
}

bool Tfmbs_GetSchoolData::openFile(const QString& fileName) {
    // Set before opening, so the field keeps the name even when the open fails; importFile opens
    // from this text when m_file is null.
    m_fromFile->setText(fileName);
    closeFile();
    m_import->setEnabled(false);
    int leftOut[4] = {}; // rows of each table that the import leaves out
    try {
        m_file = ReportFile::open(fileName);
        const QVector<ImportTable>& tables = importTables();
        for (int i = 0; i < 4; ++i) {
            m_panes.sets[i]->setConnection(&m_file->connection());
            m_panes.sets[i]->setCommandText(tables[i].fileSql);
            m_panes.sets[i]->open();
            m_panes.grids[i]->setDataSet(m_panes.sets[i],
                                         reportColumns(*m_panes.sets[i], tables[i].fileTable));
            leftOut[i] = leftOutRows(m_file->connection(), tables[i]);
        }
    } catch (const db::DbError& e) {
        // Any failure, whether a missing file, a missing table or a bad query, leaves no file open
        // and the import button disabled.
        closeFile();
        ErrMsg(QStringLiteral("来源数据库打开失败！原因：\r") + e.text());
        return false;
    }
    m_import->setEnabled(true);
    // The memo is cleared only after the whole file opened, and it starts with the file's remark.
    m_panes.report->clear();
    if (!m_file->remark().isEmpty()) say(m_file->remark());
    say(QStringLiteral("来源文件记录数："));
    // A table whose rows the import leaves out in part says how many, beside those it shows.
    static const char* const labels[4] = {"系/学部", "专业", "班级", "学生"};
    // The count is the rows fileSql selects. Classes, for example, exclude graduated ones, and
    // countLine appends how many more were left out.
    for (int i = 0; i < 4; ++i)
        say(countLine(QString::fromUtf8(labels[i]), m_panes.sets[i]->rowCount(), importTables()[i],
                      leftOut[i]));
    say(QStringLiteral("----------------"));
    return true;
}

void Tfmbs_GetSchoolData::importFile() {
    // The code comes from the item's data, not from its displayed text, which also holds the name.
    const QString schoolNo = m_school->currentData().toString().trimmed();
    if (m_fromFile->text().trimmed().isEmpty() || schoolNo.isEmpty()) {
        ErrMsg(QStringLiteral("[来源文件]和[导入到目标学校名称]都不能为空！"));
        return;
    }
    // When no file is open, the field's text is opened again; openFile has already shown any
    // error.
    if (!m_file && !openFile(m_fromFile->text().trimmed())) return;
    // The report names its sender only in its remark: another school than the one chosen is asked
    // about before anything is written.
    const QString question = senderQuestion(m_file->senderSchool(), schoolNo, m_schoolName->text());
    if (!question.isEmpty() && !Ask(question, kCaptionAsk, true)) return;

    ImportFeedback fb;
    fb.report = [this](const QString& s) { say(s); };
    fb.error = [](const QString& s) { ErrMsg(s); };
    // The maximum is at least 1 because a QProgressBar with maximum 0 shows a busy indicator for
    // an empty table. processEvents repaints the memo and gauge during a long import while
    // skipping user input.
    fb.gauge = [this](int v, int m) {
        m_panes.gauge->setMaximum(qMax(1, m));
        m_panes.gauge->setValue(v);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_import->setEnabled(false);
    // importReport reports a failed table through fb and goes on. Only a DbError that escapes it
    // lands here, and both paths restore the cursor and re-enable the button.
    try {
        importReport(*m_conn, m_file->connection(), schoolNo, fb);
    } catch (const db::DbError& e) {
        QApplication::restoreOverrideCursor();
        m_import->setEnabled(true);
        say(e.text());
        ErrMsg(QStringLiteral("导入数据时出错！原因：\r") + e.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    m_import->setEnabled(true);
    MsgBox(QStringLiteral("数据导入完毕！"), kCaptionNotice);
}

// code is not used. The factory names the window by its key, which the help button passes on, and
// loads the school list from conn before the window is shown.
QWidget* openGetSchoolData(HostScreen* host, db::Connection* conn, int code) {
    Q_UNUSED(code);
    const QString key = QString::fromLatin1(Tfmbs_GetSchoolData::kWindowKey);
    return openChildWindow(host, key, [&]() -> std::unique_ptr<Tfmbs_GetSchoolData> {
        auto w = std::make_unique<Tfmbs_GetSchoolData>();
        w->setObjectName(key);
        w->initSet(conn);
        return w;
    });
}

} // namespace tavu::zentaro
