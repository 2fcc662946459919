/*
 * Keeps the record card's data: a list of students in adoMain and, for the current student, one
 * row each from the family, education, term-total and evaluation tables, all keyed by StudentNO.
 * The card rows are reloaded whenever adoMain scrolls while browsing. beginNew or beginEdit puts
 * the student and the card rows in edit. save() then runs the maintenance core, whose extraWrites
 * hook writes the card rows in the same transaction and records the current step so that a failure
 * can name it. remove() relies on the core's cascade hook to delete the card tables' rows before
 * the student's own row. The bureau build leaves out the totals and evaluation tables throughout.
 */
#include "modules/base/xjcard/xjcard_data.h"

#include "modules/base/basedata_common.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

// Because of the left join, a known student with no history rows still yields one row whose u
// columns are null, and one line is built from those nulls. Only a number with no student leaves
// the list empty.
QStringList readHistoryLines(db::Connection& conn, const QString& studentNo) {
    QStringList lines;
    {
        db::Command q(conn,
                      QStringLiteral("select u.TheDate, u.ItemName, u.TheReason, u.Lisence from bs_Student s "
                                     "left join xj_Unusal u on s.StudentNO = u.StudentNO "
                                     "where s.StudentNO = :StudentNO order by u.TheDate"));
        q.bind(QStringLiteral("StudentNO"), studentNo.trimmed());
        q.exec();
        while (q.next())
            lines << historyLine(q.value(0), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString());
    }
    if (lines.isEmpty()) lines << historyLine({}, {}, {}, {});
    return lines;
}

// The ShowItInStdDangAnID clause and its :Shown binding are added under the same condition, so the
// statement and its parameters always match. Kind 'T' reads awards and 'F' reads punishments.
QStringList readAwardEntries(db::Connection& conn, const QString& studentNo, bool awards, bool fileOnly) {
    QStringList entries;
    QString sql =
        QStringLiteral("select OrderDate, TheLevel from xj_Award_Punish where StudentNO = :StudentNO "
                       "and Award_Punish_ID = :Kind");
    if (fileOnly) sql += QStringLiteral(" and ShowItInStdDangAnID = :Shown");
    sql += QStringLiteral(" order by OrderDate");
    db::Command q(conn, sql);
    q.bind(QStringLiteral("StudentNO"), studentNo.trimmed());
    q.bind(QStringLiteral("Kind"), awards ? QStringLiteral("T") : QStringLiteral("F"));
    if (fileOnly) q.bind(QStringLiteral("Shown"), QStringLiteral("T"));
    q.exec();
    while (q.next())
        entries << awardEntry(q.value(0), q.value(1).toString());
    return entries;
}

namespace {

// These are the two tables that the bureau build neither deletes nor writes.
bool isTotalsTable(const QString& table) {
    return table == QLatin1String("xjCard_SumScore") || table == QLatin1String("xjCard_ZongHeCP");
}

// The set is made without a connection; the constructor sets it afterwards. Updates go to the
// given table keyed by StudentNO, and StudentNO values are trimmed. Because the card data is the
// parent, the set is freed along with it.
db::DataSet* cardSet(XJCardData* owner, const char* name, const QString& table) {
    auto* ds = new db::DataSet(nullptr, owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setUpdateTable(table, {QStringLiteral("StudentNO")});
    ds->setTrimColumns({QStringLiteral("StudentNO")});
    return ds;
}

} // namespace

XJCardData::XJCardData(db::Connection* conn, const StudentWindowNames& names, QObject* parent)
    : QObject(parent), m_conn(conn), m_n(names) {
    adoMain = new db::DataSet(conn, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    adoFamily = cardSet(this, "adoFamily", QStringLiteral("bs_StdFamily"));
    adoHistoryEdu = cardSet(this, "adoHistoryEdu", QStringLiteral("xj_STDHistoryEdu"));
    adoxjCard_SumScore = cardSet(this, "adoxjCard_SumScore", QStringLiteral("xjCard_SumScore"));
    adoxjCard_ZongHeCP = cardSet(this, "adoxjCard_ZongHeCP", QStringLiteral("xjCard_ZongHeCP"));
    for (db::DataSet* ds : {adoFamily, adoHistoryEdu, adoxjCard_SumScore, adoxjCard_ZongHeCP})
        ds->setConnection(conn);

    // The student rules are applied first, and requiredCheck is then replaced so that the card's
    // own message is used.
    m_core = std::make_unique<core::Maintenance>(*adoMain, &studentTableOf(m_n));
    applyStudentRules(*m_core, m_n);
    // The card names every required field in one message.
    m_core->requiredCheck = [n = m_n](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const core::Refusal r = checkStudentRequired(n, ds, row);
        return r ? core::refuse(n.bureauBuild ? kBureauCardRequired : kCardRequired, r.row, r.column)
                 : core::Refusal{};
    };
    // The student's card rows go with the student, in the delete's transaction.
    m_core->cascade = [this](db::Connection& c, const db::DataSet& ds, int row) {
        const QString number = rowText(ds, row, QStringLiteral("StudentNO"));
        const QVector<CardDeleteStatement>& statements = cardDeleteStatements();
        for (int i = 1; i < statements.size(); ++i) {
            // The smaller card of the bureau's build leaves term totals and evaluations alone.
            if (m_n.bureauBuild && isTotalsTable(statements[i].table)) continue;
            m_deleteStep = statements[i].failure;
            db::Command del(c, QStringLiteral("Delete from ") + statements[i].table +
                                   QStringLiteral(" Where StudentNO=:StudentNO"));
            del.bind(QStringLiteral("StudentNO"), number);
            del.exec();
        }
        // Then the student's own row.
        m_deleteStep = statements[0].failure;
    };
    // Steps 2 to 5 of the save, after the student's row in the same transaction.
    m_core->extraWrites = [this](db::Connection&) {
        if (onStep) onStep(m_step);
        const QString number = currentText(QStringLiteral("StudentNO"));
        m_step = kStepFamily;
        if (onStep) onStep(m_step);
        writeCardRow(adoFamily, QStringLiteral("ParentName1"), number);
        m_step = kStepEducation;
        if (onStep) onStep(m_step);
        writeCardRow(adoHistoryEdu, QStringLiteral("StartDate1"), number);
        if (m_n.bureauBuild) return;
        m_step = kStepSumScore + number;
        if (onStep) onStep(m_step);
        writeCardRow(adoxjCard_SumScore, {}, number);
        m_step = kStepZongHeCP;
        if (onStep) onStep(m_step);
        writeCardRow(adoxjCard_ZongHeCP, {}, number);
        // Anything that fails after the last card write is reported under kStepOther.
        m_step = kStepOther;
    };
    // While editing, a scroll does not reload, so the appended or edited card rows survive until
    // save or cancel.
    adoMain->afterScroll = [this](db::DataSet&) {
        if (!m_editing) loadCardRows();
    };
}

XJCardData::~XJCardData() = default;

// The order is fixed because save() pairs each set with its snapshot by index.
QVector<db::DataSet*> XJCardData::cardSets() const {
    if (m_n.bureauBuild) return {adoFamily, adoHistoryEdu};
    return {adoFamily, adoHistoryEdu, adoxjCard_SumScore, adoxjCard_ZongHeCP};
}

db::DataSet* XJCardData::dataSetOf(CardSource source) const {
    switch (source) {
    case CardSource::Family:
        return adoFamily;
    case CardSource::Education:
        return adoHistoryEdu;
    case CardSource::SumScore:
        return adoxjCard_SumScore;
    case CardSource::ZongHeCP:
        return adoxjCard_ZongHeCP;
    default:
        return adoMain;
    }
}

// Returns empty when adoMain is closed or has no current record.
QString XJCardData::currentText(const QString& field) const {
    if (!adoMain->isOpen() || adoMain->recNo() < 0) return {};
    return adoMain->value(field).toString().trimmed();
}

// The class column and the student table come from the window names. Card rows are loaded for the
// first student of the new list.
void XJCardData::openClass(const QString& classNo) {
    m_oneStudent = false;
    m_classNo = classNo.trimmed();
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral(" select * from ") + m_n.studentTable +
                            QStringLiteral(" where 1=1  and  ") + m_n.classNo +
                            QStringLiteral("=:ClassNO order by SN_NO, StudentNO"));
    adoMain->setParam(QStringLiteral("ClassNO"), m_classNo);
    adoMain->open();
    loadCardRows();
}

// The bound class is read after opening, from the student's row. It stays empty when no such
// student exists.
void XJCardData::openStudent(const QString& studentNo) {
    m_oneStudent = true;
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral(" select * from ") + m_n.studentTable +
                            QStringLiteral(" where 1=1  and  StudentNO=:StudentNO "));
    adoMain->setParam(QStringLiteral("StudentNO"), studentNo.trimmed());
    adoMain->open();
    // Printing the class prints the class of the student shown.
    m_classNo = currentText(m_n.classNo);
    loadCardRows();
}

// The statement text is built only on the first open, which is the only time the table argument
// matters. Later opens just rebind the number.
void XJCardData::openCardSet(db::DataSet* ds, const QString& table, const QString& studentNo) {
    ds->close();
    if (ds->commandText().isEmpty())
        ds->setCommandText(QStringLiteral("select * from ") + table +
                           QStringLiteral(" where StudentNO=:StudentNO"));
    ds->setParam(QStringLiteral("StudentNO"), studentNo);
    ds->open();
}

// With no current student the empty number is bound as it is.
void XJCardData::loadCardRows() {
    const QString number = currentText(QStringLiteral("StudentNO"));
    openCardSet(adoFamily, QStringLiteral("bs_StdFamily"), number);
    openCardSet(adoHistoryEdu, QStringLiteral("xj_STDHistoryEdu"), number);
    if (m_n.bureauBuild) return;
    openCardSet(adoxjCard_SumScore, QStringLiteral("xjCard_SumScore"), number);
    openCardSet(adoxjCard_ZongHeCP, QStringLiteral("xjCard_ZongHeCP"), number);
}

// Only the first row of a card set is used. An empty set gets a new row that carries the student's
// number when there is one. For a new student the number is still empty, and writeCardRow fills it
// at save.
void XJCardData::ensureCardRow(db::DataSet* ds) {
    if (ds->isEmpty()) {
        ds->append();
        const QString number = currentText(QStringLiteral("StudentNO"));
        if (!number.isEmpty()) ds->setValue(QStringLiteral("StudentNO"), number);
    } else {
        ds->first();
        ds->edit();
    }
}

// m_editing is set before append so the scroll that append causes does not reload. The explicit
// reload then reads the card rows for the new student's empty number.
void XJCardData::beginNew(bool copyClass) {
    m_editing = true;
    adoMain->append();
    if (copyClass) {
        if (!lastDepartNo.isEmpty()) adoMain->setValue(QStringLiteral("DepartNO"), lastDepartNo);
        if (!lastClassNo.isEmpty()) adoMain->setValue(m_n.classNo, lastClassNo);
    }
    loadCardRows();
    for (db::DataSet* ds : cardSets())
        ensureCardRow(ds);
}

// Without a current student nothing changes and the card stays browsing.
void XJCardData::beginEdit() {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    m_editing = true;
    adoMain->edit();
    for (db::DataSet* ds : cardSets())
        ensureCardRow(ds);
}

// Both the open edit and the cached updates are dropped from each set before the rows are read
// again.
void XJCardData::cancel() {
    if (adoMain->isEditing()) adoMain->cancel();
    adoMain->cancelUpdates();
    for (db::DataSet* ds : cardSets()) {
        if (ds->isEditing()) ds->cancel();
        ds->cancelUpdates();
    }
    m_editing = false;
    loadCardRows();
}

// A set is skipped when it is closed, empty or unchanged, or when filledField is given and blank.
// StudentNO is overwritten with the saved number, which covers rows made for a new student before
// the number existed.
void XJCardData::writeCardRow(db::DataSet* ds, const QString& filledField, const QString& studentNo) {
    if (!ds->isOpen() || ds->isEmpty()) return;
    if (!ds->hasPendingChanges() && !ds->isEditing()) return;
    if (!filledField.isEmpty()) {
        const QVariant v = ds->value(filledField);
        if (v.isNull() || v.toString().trimmed().isEmpty()) return;
    }
    if (ds->value(QStringLiteral("StudentNO")).toString().trimmed() != studentNo)
        ds->setValue(QStringLiteral("StudentNO"), studentNo);
    if (ds->isEditing()) ds->post();
    ds->applyUpdates();
}

// When the card is not editing, the outcome is all defaults: not saved, no refusal and no error.
XJCardData::SaveOutcome XJCardData::save() {
    SaveOutcome out;
    if (!m_editing) return out;
    m_step = kStepMain;
    const QVector<db::DataSet*> cards = cardSets();
    // The card rows as they are before the save, to come back to when any step fails.
    QVector<QByteArray> copies;
    for (db::DataSet* ds : cards)
        copies << ds->undoSnapshot();
    const core::Result r = m_core->save();
    if (r.outcome == core::Result::Outcome::Refused) {
        out.refusal = r.refusal;
        return out;
    }
    // A failing restore is swallowed, so every set is still tried and the outcome is still
    // returned.
    if (r.outcome == core::Result::Outcome::Failed) {
        for (int i = 0; i < cards.size(); ++i) {
            try {
                cards[i]->restoreUndoSnapshot(copies[i]);
            } catch (...) {
            }
        }
        // m_step holds the last step that was started, which is the one that failed.
        out.step = m_step;
        // The smaller card names no step.
        out.error = saveFailureText(r.error, m_n.bureauBuild ? QString() : m_step);
        return out;
    }
    // Saved: card rows that were not written (no first name, no first start date) are dropped.
    m_editing = false;
    out.saved = true;
    // These values feed beginNew(true) for the next card.
    lastDepartNo = currentText(QStringLiteral("DepartNO"));
    lastClassNo = currentText(m_n.classNo);
    // Unwritten card rows still sit in edit or in the cache; dropping them and reloading shows
    // what was actually stored.
    for (db::DataSet* ds : cards) {
        if (ds->isEditing()) ds->cancel();
        ds->cancelUpdates();
    }
    loadCardRows();
    return out;
}

XJCardData::DeleteOutcome XJCardData::remove() {
    DeleteOutcome out;
    if (!adoMain->isOpen() || adoMain->isEmpty()) return out;
    const int row = adoMain->recNo();
    if (const core::Refusal r = m_core->checkRemove(row)) {
        out.refusal = r;
        return out;
    }
    // This covers a failure that comes before the cascade hook runs, which would otherwise report
    // no statement.
    m_deleteStep = cardDeleteStatements().front().failure;
    const core::Result r = m_core->remove(row);
    if (r.outcome == core::Result::Outcome::Refused) {
        out.refusal = r.refusal;
    } else if (r.done()) {
        out.deleted = true;
    } else if (r.outcome == core::Result::Outcome::Failed) {
        out.error = m_deleteStep + QStringLiteral("\n") + r.error;
    }
    // The card rows are reloaded whatever the outcome.
    loadCardRows();
    return out;
}

} // namespace tavu::prandel
