#pragma once

// The data of the student record card without its widgets: the students shown, the card rows of the
// current student (family, education, term totals, evaluation), the status history and the awards,
// and the card's save and delete on the maintenance core.

#include "common/core/maintenance.h"
#include "modules/base/student/student_rules.h"
#include "modules/base/xjcard/xjcard_rules.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::prandel {

// The status history lines of a student (one blank line when there is none).
QStringList readHistoryLines(db::Connection& conn, const QString& studentNo);
// The awards ('T') or punishments ('F') of a student as entries, ordered by date; only those marked
// for the student's file when asked.
QStringList readAwardEntries(db::Connection& conn, const QString& studentNo, bool awards, bool fileOnly);

class XJCardData : public QObject {
    Q_OBJECT
public:
    XJCardData(db::Connection* conn, const StudentWindowNames& names, QObject* parent = nullptr);
    ~XJCardData() override;

    db::Connection* connection() const { return m_conn; }
    const StudentWindowNames& names() const { return m_n; }

    db::DataSet* adoMain = nullptr;
    db::DataSet* adoFamily = nullptr;
    db::DataSet* adoHistoryEdu = nullptr;
    db::DataSet* adoxjCard_SumScore = nullptr;
    db::DataSet* adoxjCard_ZongHeCP = nullptr;

    core::Maintenance& maintenance() { return *m_core; }
    // The data set of a field's source.
    db::DataSet* dataSetOf(CardSource source) const;

    // The students of a class ("ClassNO" bound), or of one student ("StudentNO" bound).
    void openClass(const QString& classNo);
    void openStudent(const QString& studentNo);
    // The statement of the students and its bound class or student.
    bool showsOneStudent() const { return m_oneStudent; }
    QString boundClass() const { return m_classNo; }

    // Re-reads the card rows of the current student (none when there is no student).
    void loadCardRows();

    // The card's mode: browsing, or a student edited or new.
    bool isBrowsing() const { return !m_editing; }
    // A new student; department and class of the last saved card when asked.
    void beginNew(bool copyClass);
    // The current student and its card rows (missing rows are made) in edit.
    void beginEdit();
    // Throws away the student's and the card rows' changes.
    void cancel();

    struct SaveOutcome {
        bool saved = false;
        core::Refusal refusal; // a check refused; nothing was sent
        QString error;         // the full failure text (reason and step)
        QString step;          // the step that failed
    };
    // The save's steps in one transaction; a failure rolls all back and leaves the card in edit.
    SaveOutcome save();
    // Called at the start of each step of the save with the step's text, inside the transaction.
    std::function<void(const QString& step)> onStep;

    // The department and class of the last saved card.
    QString lastDepartNo, lastClassNo;

    struct DeleteOutcome {
        bool deleted = false;
        core::Refusal refusal;
        QString error; // the failing statement's message and the reason
    };
    // The current student's six rows in one transaction; the list is read again on the same row.
    DeleteOutcome remove();

    QString currentText(const QString& field) const;

private:
    // The card's own data sets besides the student's row (the smaller card: family and education).
    QVector<db::DataSet*> cardSets() const;
    void openCardSet(db::DataSet* ds, const QString& table, const QString& studentNo);
    void ensureCardRow(db::DataSet* ds);
    void writeCardRow(db::DataSet* ds, const QString& filledField, const QString& studentNo);

    db::Connection* m_conn;
    StudentWindowNames m_n;
    std::unique_ptr<core::Maintenance> m_core;
    bool m_editing = false;
    bool m_oneStudent = false;
    QString m_classNo;
    QString m_step;
    QString m_deleteStep;
};

} // namespace tavu::prandel
