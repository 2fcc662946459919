/*
 * Words the notice about a damaged database file and runs the file check on a worker thread.
 * start() cancels any earlier check, builds a FileChecker, and runs tableByTable on a QThread that
 * writes directly into m_result. When the thread finishes, a queued call reaches tell() on the
 * owner's thread, and only if the serial number still matches. tell() reports damage at most once
 * per canonical file path for the whole session.
 */
#include "main/damagecheck.h"

#include "common/msg.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSet>

namespace tavu {

QString damageNotice(const QString& file, const db::FileCheck& check) {
    const QString name = QFileInfo(file).fileName();
    QString text;
    // With no named tables a general sentence is used. Otherwise the sentence names the tables and
    // picks singular or plural wording from their count.
    if (check.tables.isEmpty())
        text = QStringLiteral("数据库文件“%1”已损坏，部分列表和统计可能缺少记录或出错。").arg(name);
    else
        text = QStringLiteral(
                   "数据库文件“%1”已损坏：%2 中有数据无法正确读出，%3的列表和统计可能缺少记录或出错。")
                   .arg(name, db::tablesText(check.tables),
                        check.tables.size() == 1 ? QStringLiteral("该数据表") : QStringLiteral("这些数据表"));
    text += QLatin1Char('\n') +
            QStringLiteral("请退出程序后，用菜单“数据 → 数据库常规维护 → 数据库备份/还原(单机版)...”"
                           "从最近一次完好的备份还原数据库。");
    if (!check.tables.isEmpty())
        text += QLatin1Char('\n') + QStringLiteral("在此之前，其他数据表可以照常使用。");
    return text;
}

namespace {
// The database files whose damage this session has told.
QSet<QString>& toldFiles() {
    // Shared by every TDamageCheck instance, so a second check of the same file stays silent.
    static QSet<QString> files;
    return files;
}
} // namespace

TDamageCheck::TDamageCheck(QObject* parent) : QObject(parent) {}

TDamageCheck::~TDamageCheck() {
    cancel();
}

void TDamageCheck::cancel() {
    // Raising the serial makes a queued finish from an earlier thread fail its check in the
    // lambda. Setting m_told also makes a direct tell() return at once.
    ++m_serial;
    m_told = true;
    if (m_thread) {
        m_checker->cancel();
        m_thread->wait();
        m_thread.reset();
    }
    m_checker.reset();
}

void TDamageCheck::start(const QString& file) {
    cancel();
    m_file = QFileInfo(file).absoluteFilePath();
    m_result = {};
    m_checker = std::make_unique<db::FileChecker>(m_file);
    db::FileChecker* checker = m_checker.get();
    db::FileCheck* result = &m_result;
    // The thread writes m_result without locking; tell() reads it only after the finished signal.
    m_thread.reset(QThread::create([checker, result] { *result = checker->tableByTable(); }));
    // Told on this thread, once the check has ended (a check cancelled since tells nothing).
    const int serial = ++m_serial;
    connect(
        m_thread.get(), &QThread::finished, this,
        [this, serial] {
            if (serial == m_serial) tell();
        },
        Qt::QueuedConnection);
    m_told = false;
    m_thread->start(QThread::LowPriority);
}

void TDamageCheck::tell() {
    if (m_told) return;
    m_told = true;
    if (!m_result.damaged()) return;
    // The canonical path is the key, so two spellings of the same file count as one.
    const QString key = QFileInfo(m_file).canonicalFilePath();
    if (toldFiles().contains(key)) return;
    toldFiles().insert(key);
    ErrMsg(damageNotice(m_file, m_result));
}

bool TDamageCheck::waitUntilTold(int milliseconds) {
    if (!m_thread) return true;
    QDeadlineTimer deadline(milliseconds);
    if (!m_thread->wait(deadline)) return false;
    // The finished signal is queued, so events are processed until tell() has run or the deadline
    // passes.
    while (!m_told && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return m_told;
}

} // namespace tavu
