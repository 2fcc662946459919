/*
 * Provides the dialog that wipes school data after a special password, and the fixed statement
 * list behind the complete wipe. The first tab deletes the ticked transfer and status tables and
 * can first rename the school, in sy_SystemSet and in School.Ini. The second tab stays hidden
 * until the password typed matches. After the password is checked again and "yes" is entered, it
 * runs every statement line of wipeStatements separately, then shows each line with an [OK] or
 * [ERR] mark. The password is checked against DataClearPassword in SystemSet.ini.
 */
#include "main/dataclear.h"

#include "common/help.h"
#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/password.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavu {

namespace {

const QString kCaption = QStringLiteral("数据清空");
const QString kYesPrompt = QStringLiteral("在此输入 yes 才能删除!");
// Separator lines for the statement list; they start with '-' and therefore never run.
const QString kDashes = QStringLiteral("--------------------------------------------------");

// Runs one statement on its own: a transaction of its own, or a savepoint when the caller holds one,
// so that a failing line never spoils another.
void runAlone(db::Connection& conn, const QString& sql) {
    db::Transaction t(conn);
    conn.exec(sql);
    t.commit();
}

} // namespace

// Each entry holds a check box object name, its UTF-8 caption and the table it empties. The dialog
// builds its boxes from this list, and deleteCommon maps ticked boxes back to tables.
const std::vector<WipeTable>& wipeTables() {
    static const std::vector<WipeTable> tables = {
        {"chkTurnSchool_Out", "转学(转到外校)", "xj_TurnSchOut"},
        {"chkTurnSchool_IN", "转学(外校转入)", "xj_TurnSchIn"},
        {"chkTurnClass", "转班/转系部", "xj_TurnClass"},
        {"chkBorIn", "借读(外校来本校)", "xj_BorrIn"},
        {"chkBorOut", "借读(本校去外校)", "xj_BorrOut"},
        {"chkFailGrade", "留级", "xj_FailGrade"},
        {"chkDropOut", "退学/开除/流失/伤亡", "xj_DropOut"},
        {"chkSuspend", "休学", "xj_Suspend"},
    };
    return tables;
}

const QStringList& wipeStatements() {
    // Built once on first use. Besides statements it holds blank lines, separators and lines
    // prefixed with "**" or "<--". They show in the dialog but are skipped when run.
    static const QStringList lines = [] {
        QStringList l;
        const auto del = [&l](std::initializer_list<const char*> tables) {
            for (const char* t : tables)
                l << QStringLiteral("delete from ") + QLatin1String(t);
        };
        del({"bs_Depart", "bs_Major", "bs_Class", "bs_Teacher", "bs_Student", "xj_XJCardYD",
             "xj_STDHistoryEdu", "bs_StdFamily", "bs_ClassBookRoom", "bs_ClassCourse"});
        // The leading "**" keeps this line in the display but out of the run, so bs_ExamType is
        // not emptied.
        l << QStringLiteral("**delete from bs_ExamType");
        del({"bs_ScoreJiDian"});
        l << QStringLiteral("**delete from bs_OtherCode") << QString();
        del({"bsmod_Student", "bsMod_Teacher"});
        l << kDashes;
        del({"xj_Award_Punish", "xj_TurnSchIn", "xj_TurnSchOut", "xj_TurnClass", "xj_BorrIn", "xj_BorrOut",
             "xj_FailGrade", "xj_DropOut", "xj_Suspend", "xj_GraduateClass"});
        // The graduations go with their classes.
        l << QStringLiteral("delete from xj_Graduate where not exists (select 1 from bs_Class c where "
                            "c.ClassNO = xj_Graduate.ClassNO)");
        del({"xj_SUPD_Resume", "xj_Unusal", "xj_STDHistoryEdu"});
        l << kDashes;
        del({"bs_RoomBuild", "bs_Room", "bs_ClassBookRoom", "rm_RoomMan", "rm_RoomMan", "rm_FreeBed",
             "rm_TempRoomMan"});
        l << kDashes;
        del({"ks_CJMain", "ks_CJNote", "ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"});
        l << QString();
        del({"ks_CJ_TJ_OneScore", "ks_PrintOneScore", "mod_AllScore", "Mod_ExternalCJ", "ks_BukaoList",
             "ks_TempBukaoList", "ks_CET_JSJ", "ks_BiYeCJ", "ks_CJCompare"});
        l << kDashes;
        del({"zs_NewMen", "zs_Notice"});
        l << kDashes;
        l << QStringLiteral("delete from sy_UsersFlagList ");
        del({"wk_PriseFee"});
        l << QString() << kDashes;
        del({"fee_DueOrder", "fee_DueOrderDetail"});
        // The two reserved fee categories stay (and are written back when missing): the receipts
        // group their items by them.
        l << QStringLiteral("delete from fee_FeeRevertByStyle where StyleNO not in ('001', '002')");
        // %1 appears twice, in the inserted value and in the existence check, so each code is
        // inserted only when missing.
        for (const auto& [no, name] :
             {std::pair{"001", "行政事业性收费"}, std::pair{"002", "非行政事业性收费"}})
            l << QStringLiteral(
                     "insert into fee_FeeRevertByStyle (StyleNO, StyleName) select '%1', '%2' where "
                     "not exists (select 1 from fee_FeeRevertByStyle where StyleNO = '%1')")
                     .arg(QLatin1String(no), QString::fromUtf8(name));
        del({"fee_Income", "fee_IncomeDetail", "fee_Reduce", "fee_ReduceDetail", "fee_Refund",
             "fee_RefundDetail", "fee_RoomFee", "fee_Task", "fee_TaskDetail", "fee_TicketStore",
             "fee_TicketStyle"});
        l << kDashes << QString();
        // Of these three lines only the update runs; it resets NowNo in whatever rows bs_Tables
        // still holds.
        l << QStringLiteral("**delete from bs_Tables") << QStringLiteral("update bs_Tables set NowNo=1")
          << QStringLiteral("<--delete from bs_TableNo-->");
        // These whitespace-only lines trim to empty and are never run.
        l << QString() << QStringLiteral(" ") << QString() << QStringLiteral("  ") << QString() << QString();
        return l;
    }();
    return lines;
}

bool wipePasswordMatches(const QString& typed) {
    // A missing SystemSet.ini means no typed text matches, so the wipe cannot proceed.
    const QString file = programFile(QStringLiteral("SysConFig/SystemSet.ini"));
    if (!QFileInfo::exists(file)) return false;
    return verifyPassword(
        typed, ReadIniStr(file, QStringLiteral("Security"), QStringLiteral("DataClearPassword"), QString()));
}

QStringList runWipeStatements(db::Connection& conn) {
    QStringList marked;
    for (const QString& line : wipeStatements()) {
        const QString sql = line.trimmed();
        bool ok = false;
        // Blank lines, separators and lines set aside with "**" or "<--" are no statements.
        if (!sql.isEmpty() && sql.at(0).isLetter()) {
            try {
                runAlone(conn, sql);
                ok = true;
            } catch (const db::DbError&) {
            }
        }
        // Every line gets a mark, and lines that were never run get [ERR] as well: "**delete from
        // bs_ExamType" becomes "**delete from bs_ExamType----[ERR]". Database errors are swallowed
        // and show only as [ERR].
        marked << line + (ok ? QStringLiteral("----[OK]") : QStringLiteral("----[ERR]"));
    }
    return marked;
}

TfmSy_DataClear::TfmSy_DataClear(db::Connection* conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fmSy_DataClear"));
    setWindowTitle(QStringLiteral("数据清空"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* passwordLabel = new QLabel(QStringLiteral("请输入特殊密码："), this);
    top->addWidget(passwordLabel);
    m_password = new QLineEdit(this);
    passwordLabel->setBuddy(m_password);
    m_password->setObjectName(QStringLiteral("edtVelmo"));
    m_password->setEchoMode(QLineEdit::Password);
    // Lets eventFilter watch the key releases of the password box.
    m_password->installEventFilter(this);
    top->addWidget(m_password, 1);
    v->addLayout(top);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto* common = new QWidget(m_pages);
    auto* grid = new QGridLayout(common);
    int i = 0;
    for (const WipeTable& t : wipeTables()) {
        auto* c = new QCheckBox(QString::fromUtf8(t.caption), common);
        c->setObjectName(QLatin1String(t.box));
        // Two boxes per row: the eight entries fill rows 0 to 3, which leaves row 4 for the school
        // name and row 5 for the button.
        grid->addWidget(c, i / 2, i % 2);
        ++i;
    }
    m_chkSchoolName = new QCheckBox(QStringLiteral("学校名称改为："), common);
    m_chkSchoolName->setObjectName(QStringLiteral("chkSchoolName"));
    m_schoolName = new QLineEdit(common);
    m_schoolName->setObjectName(QStringLiteral("edtSchoolName"));
    m_schoolName->setMaxLength(50);
    m_schoolName->setAccessibleName(QStringLiteral("学校名称"));
    grid->addWidget(m_chkSchoolName, 4, 0);
    grid->addWidget(m_schoolName, 4, 1);
    auto* ok = new QPushButton(QStringLiteral("确定删除"), common);
    ok->setObjectName(QStringLiteral("btnDelete"));
    grid->addWidget(ok, 5, 1, Qt::AlignRight);
    m_pages->addTab(common, QStringLiteral("删除常用数据"));

    auto* all = new QWidget(m_pages);
    auto* av = new QVBoxLayout(all);
    m_memo = new QPlainTextEdit(all);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setAccessibleName(QStringLiteral("要执行的语句"));
    // Filled with the unmarked statement list at once, but kept hidden until the password matches.
    m_memo->setPlainText(wipeStatements().join(QLatin1Char('\n')));
    m_memo->setVisible(false);
    av->addWidget(m_memo, 1);
    auto* row = new QHBoxLayout;
    // Pre-filled with the prompt, so the clerk must replace it with exactly "yes" for deleteAll to
    // run.
    m_yes = new QLineEdit(kYesPrompt, all);
    m_yes->setObjectName(QStringLiteral("edtYes"));
    m_yes->setAccessibleName(QStringLiteral("输入 yes 确认"));
    row->addWidget(m_yes, 1);
    auto* delAll = new QPushButton(QStringLiteral("删除所有表"), all);
    delAll->setObjectName(QStringLiteral("btnDeleteAll"));
    row->addWidget(delAll);
    av->addLayout(row);
    m_pages->addTab(all, QStringLiteral("删除所有数据"));
    v->addWidget(m_pages, 1);
    m_pages->setCurrentIndex(0);

    // textEdited fires only on user edits, so the setText in loadSchoolName does not mark the name
    // as edited.
    connect(m_schoolName, &QLineEdit::textEdited, this, [this] { m_schoolNameEdited = true; });
    connect(ok, &QPushButton::clicked, this, &TfmSy_DataClear::deleteCommon);
    connect(delAll, &QPushButton::clicked, this, &TfmSy_DataClear::deleteAll);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { showHelp(objectName(), this); });
    resize(520, 420);
    loadSchoolName();
}

QCheckBox* TfmSy_DataClear::box(const QString& objectName) const {
    return findChild<QCheckBox*>(objectName);
}

void TfmSy_DataClear::loadSchoolName() {
    // Clearing m_setId first means that a missing row or a failed query leads renameSchool to
    // insert a new row.
    m_setId.clear();
    m_schoolNameEdited = false;
    if (!m_conn) return;
    try {
        QSqlQuery q(m_conn->db());
        if (!q.exec(QStringLiteral("select SetID, SchoolName from sy_SystemSet order by SetID")))
            throw db::DbError(db::errorText(q.lastError()));
        // Only the row with the first SetID is used.
        if (q.next()) {
            m_setId = q.value(0);
            m_schoolName->setText(q.value(1).toString());
        }
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

bool TfmSy_DataClear::eventFilter(QObject* watched, QEvent* event) {
    // Once the special password stands in the box, the complete wipe's statements are shown.
    if (watched == m_password && event->type() == QEvent::KeyRelease && m_memo->isHidden() &&
        wipePasswordMatches(m_password->text()))
        m_memo->setVisible(true);
    // Key events are never consumed; the password box keeps working normally.
    return QDialog::eventFilter(watched, event);
}

bool TfmSy_DataClear::passwordCheck() {
    if (wipePasswordMatches(m_password->text())) return true;
    MsgBox(QStringLiteral("特殊密码不正确!"));
    return false;
}

bool TfmSy_DataClear::renameSchool() {
    const QString name = m_schoolName->text();
    // The database is written only after the clerk has edited the name. Without an edit, only the
    // ini file below is written.
    if (m_schoolNameEdited && m_conn) {
        try {
            db::Transaction t(*m_conn);
            // An empty name is stored as NULL rather than as an empty string.
            const QVariant value = name.isEmpty() ? QVariant() : QVariant(name);
            // With no row loaded a new row is inserted. Otherwise the loaded row is updated by its
            // SetID.
            if (m_setId.isNull())
                m_conn->exec(QStringLiteral("insert into sy_SystemSet (SchoolName) values (:name)"),
                             {{QStringLiteral("name"), value}});
            else
                m_conn->exec(QStringLiteral("update sy_SystemSet set SchoolName = :name where SetID = :id"),
                             {{QStringLiteral("name"), value}, {QStringLiteral("id"), m_setId}});
            t.commit();
        } catch (const db::DbError& e) {
            MsgBox(QStringLiteral("数据保存失败！原因：\n") + e.text());
            return false;
        }
        // Reloading picks up the SetID of a freshly inserted row and clears the edited flag.
        loadSchoolName();
    }
    const QString folder = programDir() + QStringLiteral("/SysConFig");
    // findFileNoCase matches existing folder and file names regardless of case, so an existing
    // SysConFig folder is reused.
    QString file = findFileNoCase(programDir(), QStringLiteral("SysConFig/School.Ini"));
    if (!QDir().mkpath(findFileNoCase(programDir(), QStringLiteral("SysConFig")))) {
        MsgBox(QStringLiteral("新建立系统配置文件失败!原因：\n无法建立文件夹 ") + folder);
        return false;
    }
    file = findFileNoCase(programDir(), QStringLiteral("SysConFig/School.Ini"));
    // An empty file is created first, so the ini write below has a file to write into.
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) {
            MsgBox(QStringLiteral("新建立系统配置文件失败!原因：\n") + f.errorString());
            return false;
        }
    }
    // Writes the name currently in the box, edited or not.
    if (!WriteIniStr(file, QStringLiteral("School"), QStringLiteral("Name"), name)) {
        MsgBox(QStringLiteral("新建立系统配置文件失败!原因：\n无法写入 ") + file);
        return false;
    }
    return true;
}

void TfmSy_DataClear::deleteCommon() {
    // The password is checked first: a wrong one renames nothing and deletes nothing.
    if (!passwordCheck()) return;
    // A rename runs before the confirmation, so it stays in place even if the clerk then declines
    // the delete.
    if (m_chkSchoolName->isChecked() && !renameSchool()) return;
    if (!Ask(QStringLiteral("清空数据后将无法恢复,确认吗?"), kCaption)) return;
    for (const WipeTable& t : wipeTables()) {
        // Each ticked table is emptied separately, and an error is shown without stopping the
        // others.
        if (!box(QLatin1String(t.box))->isChecked()) continue;
        try {
            runAlone(*m_conn, QStringLiteral("Delete from ") + QLatin1String(t.table));
        } catch (const db::DbError& e) {
            MsgBox(QStringLiteral("删除数据出错!原因:\n") + e.text());
        }
    }
    MsgBox(QStringLiteral("数据已成功清空!"), kCaption);
}

void TfmSy_DataClear::deleteAll() {
    if (!passwordCheck()) return;
    // The check is exact and case-sensitive; any other text, including the pre-filled prompt,
    // silently does nothing.
    if (m_yes->text() != QLatin1String("yes")) return;
    // The list shows the fixed statements with their marks; a second run runs the same statements.
    m_memo->setPlainText(runWipeStatements(*m_conn).join(QLatin1Char('\n')));
}

} // namespace tavu
