/*
 * Deletes the data tied to one department code or one class code, and provides the dialog that
 * collects such a request. runBatchDelete turns a BatchDeleteRequest into an ordered list of
 * parameterised DELETE statements. It runs each one in its own transaction and appends a success
 * or failure line per statement to a report. TfmBatchDelete builds the form, enables only the data
 * kinds that fit the chosen mode, fills a request from the ticked and enabled boxes, and appends
 * the resulting report to its report tab.
 */
#include "main/batchdelete.h"

#include "common/help.h"
#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavu {

namespace {

// One delete statement and the caption that starts its report line; the two strings are converted
// from UTF-8 when run.
struct Step {
    const char* sql; // the code is the parameter :code
    const char* caption;
};

// Used only to show a failed statement in the report, never to build SQL. Single quotes are
// doubled: O'Neil becomes 'O''Neil'.
QString quotedLiteral(const QString& code) {
    QString q = code;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

int runBatchDelete(db::Connection& conn, const BatchDeleteRequest& request, QString* report) {
    // Trimmed once here, so the statements and the report use the same code whether or not the
    // caller trimmed it.
    const QString code = request.code.trimmed();
    std::vector<Step> steps;
    // The order is departments, majors, then residents, classes and students. The residents'
    // sub-selects read bs_Student and bs_Class, so they must run while those rows still exist.
    if (request.byDepart) {
        if (request.depart) steps.push_back({"Delete from bs_Depart Where DepartNO=:code", "删除  科系资料"});
        if (request.major) steps.push_back({"Delete from bs_Major Where DepartNO=:code", "删除  专业资料"});
        if (request.residents) {
            // The residents' rows keep no department: the first way finds them through their
            // students, the second through their classes.
            steps.push_back({"Delete from rm_RoomMan Where StudentNO in ( Select StudentNO from bs_Student "
                             "Where DepartNO =:code ) ",
                             "删除  宿舍入住人员资料(算法1)"});
            steps.push_back({"Delete from rm_RoomMan Where ClassNO in  ( Select ClassNO from bs_Class  Where "
                             "DepartNO =:code ) ",
                             "删除  宿舍入住人员资料(算法2)"});
        }
        if (request.classes) steps.push_back({"Delete from bs_Class Where DepartNO=:code", "删除  班级资料"});
        if (request.students)
            steps.push_back({"Delete from bs_Student Where DepartNO=:code", "删除  学生资料"});
    } else {
        // By class code the residents are matched directly on their ClassNO; departments and
        // majors are never touched in this mode.
        if (request.residents)
            steps.push_back({"Delete from rm_RoomMan Where ClassNO=:code", "删除  宿舍入住人员资料"});
        if (request.classes) steps.push_back({"Delete from bs_Class Where ClassNO=:code", "删除  班级资料"});
        if (request.students)
            steps.push_back({"Delete from bs_Student Where ClassNO=:code", "删除  学生资料"});
    }
    // Each step commits or fails on its own. A failing statement is reported, and the remaining
    // steps still run.
    for (const Step& s : steps) {
        const QString sql = QString::fromUtf8(s.sql);
        QString line = QString::fromUtf8(s.caption);
        try {
            db::Transaction t(conn);
            conn.exec(sql, {{QStringLiteral("code"), code}});
            t.commit();
            line += QStringLiteral("==>删除成功！");
        } catch (const db::DbError& e) {
            // The statement as run, its value written in for the reader.
            QString shown = sql;
            // Every occurrence of :code is replaced, so the reader sees the statement with its
            // value written in.
            shown.replace(QStringLiteral(":code"), quotedLiteral(code));
            line +=
                QStringLiteral("==>删除失败！原因:\n") + e.text() + QStringLiteral("\n命令为：\n") + shown;
        }
        if (report) *report += line + QStringLiteral("\n\n");
    }
    // Failed statements count too. With nothing chosen the result is 0 and the report is left
    // untouched.
    return int(steps.size());
}

TfmBatchDelete::TfmBatchDelete(db::Connection* conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fmBatchDelete"));
    setWindowTitle(QStringLiteral("数据批次删除"));
    auto* v = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    auto* general = new QWidget(m_pages);
    auto* gv = new QVBoxLayout(general);
    auto* cond = new QGroupBox(QStringLiteral("删除条件"), general);
    auto* cv = new QVBoxLayout(cond);
    // Both radio buttons share the parent cond, so Qt's auto-exclusive radio behaviour makes them
    // alternatives.
    const auto row = [cond, cv](QRadioButton*& rb, QLineEdit*& edit, const QString& text, const char* rbName,
                                const char* editName) {
        auto* h = new QHBoxLayout;
        rb = new QRadioButton(text, cond);
        rb->setObjectName(QLatin1String(rbName));
        edit = new QLineEdit(cond);
        edit->setObjectName(QLatin1String(editName));
        h->addWidget(rb);
        h->addWidget(edit, 1);
        cv->addLayout(h);
    };
    row(m_rbDepart, m_departNo, QStringLiteral("按科系代码"), "rbDepartNO", "edtDepartNO");
    row(m_rbClass, m_classNo, QStringLiteral("按班级代码"), "rbClassNO", "edtClassNO");
    m_departNo->setAccessibleName(QStringLiteral("科系代码"));
    m_classNo->setAccessibleName(QStringLiteral("班级代码"));
    m_rbDepart->setChecked(true);
    gv->addWidget(cond);
    auto* kinds = new QGroupBox(QStringLiteral("删除数据类型"), general);
    auto* kv = new QVBoxLayout(kinds);
    const std::pair<const char*, const char*> boxes[] = {{"cbDepartInfo", "科系信息"},
                                                         {"cbMajorInfo", "专业信息"},
                                                         {"cbClassInfo", "班级信息"},
                                                         {"cbStudentInfo", "学生信息"},
                                                         {"cbRoomManInfo", "宿舍住宿人员信息"}};
    // The boxes keep no member pointers; box() and run() find them again by these object names.
    for (const auto& [name, caption] : boxes) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), kinds);
        c->setObjectName(QLatin1String(name));
        kv->addWidget(c);
    }
    gv->addWidget(kinds);
    m_pages->addTab(general, QStringLiteral("常规"));

    m_report = new QPlainTextEdit(m_pages);
    m_report->setObjectName(QStringLiteral("edtReport"));
    m_report->setReadOnly(true);
    m_pages->addTab(m_report, QStringLiteral("报告"));
    v->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(ok);
    buttons->addWidget(close);
    v->addLayout(buttons);

    // Watching one button's toggled signal is enough, because the two buttons are exclusive.
    connect(m_rbDepart, &QRadioButton::toggled, this, &TfmBatchDelete::modeChanged);
    connect(ok, &QPushButton::clicked, this, &TfmBatchDelete::run);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { showHelp(objectName(), this); });
    resize(420, 380);
    // Applies the initial department mode to the box states before the dialog is first shown.
    modeChanged();
}

// Returns null for a name that no check box carries.
QCheckBox* TfmBatchDelete::box(const QString& objectName) const {
    return findChild<QCheckBox*>(objectName);
}

// The department and major boxes apply only to a department code, so class mode disables them.
// Their tick marks stay as they are.
void TfmBatchDelete::modeChanged() {
    const bool byDepart = m_rbDepart->isChecked();
    box(QStringLiteral("cbDepartInfo"))->setEnabled(byDepart);
    box(QStringLiteral("cbMajorInfo"))->setEnabled(byDepart);
}

void TfmBatchDelete::run() {
    BatchDeleteRequest r;
    r.byDepart = m_rbDepart->isChecked();
    r.code = (r.byDepart ? m_departNo : m_classNo)->text().trimmed();
    // An empty code stops the run before any statement is built.
    if (r.code.isEmpty()) {
        MsgBox(r.byDepart ? QStringLiteral("请先输入 科系代码！") : QStringLiteral("请先输入 班级代码！"));
        return;
    }
    // Boxes that the mode disables do not count, even when they are still ticked.
    const auto ticked = [this](const char* name) {
        QCheckBox* c = box(QLatin1String(name));
        return c->isEnabled() && c->isChecked();
    };
    r.depart = ticked("cbDepartInfo");
    r.major = ticked("cbMajorInfo");
    r.classes = ticked("cbClassInfo");
    r.students = ticked("cbStudentInfo");
    r.residents = ticked("cbRoomManInfo");
    QString text = m_report->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    // ran is 0 both when no enabled box is ticked and when the dialog has no connection; both
    // cases show the same message.
    const int ran = m_conn ? runBatchDelete(*m_conn, r, &text) : 0;
    if (ran == 0) {
        ErrMsg(QStringLiteral("请选择要删除的数据类型！"));
        return;
    }
    // The text is replaced only after a run, keeping the earlier report followed by the new lines.
    m_report->setPlainText(text);
    MsgBox(QStringLiteral("数据已删除完毕，请查看[报告]！"), kCaptionInfo);
}

} // namespace tavu
