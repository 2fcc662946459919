#pragma once

#include "platform/db/filecheck.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

namespace tavu {

// What the clerk is told of a damaged account database: the file, the tables the check names, what
// the damage does to the lists, and how to mend it (a restore from a backup).
QString damageNotice(const QString& file, const db::FileCheck& check);

// The check of the account database that follows the login on a file installation: SQLite's
// integrity check, which finds damage SQLite otherwise reads past without a word (a list that shows
// some of its rows), run table by table on a thread of its own. The clerk works on meanwhile: the
// check gives way to every write into the file, of this program or of another one, and reads the
// table it was reading again later. Damage is told once per session and database file.
class TDamageCheck : public QObject {
    Q_OBJECT
public:
    explicit TDamageCheck(QObject* parent = nullptr);
    ~TDamageCheck() override; // a check still running is cancelled and waited for

    void start(const QString& file);
    // Ends a check still running, without a word (the program closes).
    void cancel();
    // Waits until a check started has ended and its finding has been told (tests).
    bool waitUntilTold(int milliseconds = 60000);
    const db::FileCheck& result() const { return m_result; }

private:
    void tell();

    QString m_file;
    std::unique_ptr<db::FileChecker> m_checker;
    std::unique_ptr<QThread> m_thread;
    db::FileCheck m_result;
    int m_serial = 0; // the check whose end is awaited
    bool m_told = true;
};

} // namespace tavu
