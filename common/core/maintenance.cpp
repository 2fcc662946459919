#include "common/core/maintenance.h"

#include "common/core/fieldrules.h"
#include "common/core/references.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>

namespace tavu::core {

namespace {

QString keyForCompare(const QVariant& v) {
    QString s = v.isNull() ? QString() : v.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

Result refused(const Refusal& r) {
    Result out;
    out.outcome = Result::Outcome::Refused;
    out.refusal = r;
    return out;
}

} // namespace

RowRights RowRights::from(const TmyUserFlag& flag) {
    return RowRights{flag.CanNew != 0, flag.CanEdit != 0, flag.CanDelete != 0};
}

QString errorTextOf(const std::exception& e) {
    if (const auto* c = dynamic_cast<const db::ConflictError*>(&e)) return conflictText(*c);
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) return d->text();
    return QString::fromUtf8(e.what());
}

QString conflictText(const db::ConflictError& e) {
    // A database made for the education-bureau edition names some key columns otherwise (ClassNO_L).
    const TableDesc* school = findTable(e.table(), db::ColumnNames::School);
    const TableDesc* bureau = findTable(e.table(), db::ColumnNames::Bureau);
    const TableDesc* table = school ? school : bureau;
    if (!table) return e.text();
    QStringList captions;
    for (const QString& k : e.keyColumns()) {
        const ColumnDesc* c = school ? school->column(k) : nullptr;
        if (!c && bureau) c = bureau->column(k);
        captions << (c && !c->caption.isEmpty() ? c->caption : k);
    }
    return db::ConflictError::describe(table->caption.isEmpty() ? table->name : table->caption, captions,
                                       e.keyValues());
}

Maintenance::Maintenance(db::DataSet& ds, const TableDesc* table) : m_ds(ds), m_table(table) {
    if (!table) return;
    ds.setUpdateTable(table->name, table->key);
    ds.setTrimColumns(table->codeColumns());
    ds.setMaskedColumns(table->maskedColumns());
    const QString identity = table->identityColumn();
    if (!identity.isEmpty()) ds.setAutoIncColumn(identity);
}

Maintenance::~Maintenance() = default;

void Maintenance::setUndoFile(const QString& folder, const QString& fileName) {
    m_undoFolder = folder;
    m_undoFile = fileName;
}

QString Maintenance::undoPath() const {
    if (m_undoFolder.isEmpty() || m_undoFile.isEmpty()) return {};
    return QDir(m_undoFolder).filePath(m_undoFile);
}

namespace {

// A row of the view counts as new while it is inserted or was added and not yet saved.
bool isNewRow(const db::DataSet& ds, int row) {
    if (row == ds.recNo() && ds.state() == db::DataSetState::Insert) return true;
    return ds.rowState(row) == db::RowState::New;
}

bool isTouchedRow(const db::DataSet& ds, int row) {
    if (row == ds.recNo() && ds.isEditing()) return true;
    const db::RowState st = ds.rowState(row);
    return st == db::RowState::New || st == db::RowState::Changed;
}

} // namespace

bool Maintenance::canEditRow(int row) const {
    if (row < 0) return false;
    return isNewRow(m_ds, row) ? m_rights.canNew : m_rights.canEdit;
}

namespace {

// A row's checks (see Maintenance::checkRow), with the described columns found in the data set
// beforehand (fieldColumns): the checks of many rows find them once. unknown holds the codes of the
// rows checked together that name nothing (row → first such code); null: the row's codes are looked
// up here once its other checks have passed.
Refusal checkRowWith(const Maintenance& m, int row, const QVector<int>& columns,
                     const QHash<int, TypedCode>* unknown) {
    const db::DataSet& ds = m.dataSet();
    const bool inserting = isNewRow(ds, row);
    const auto at = [row](Refusal r) {
        if (r && r.row < 0) r.row = row;
        return r;
    };
    if (inserting && !m.rights().canNew) return refuse(kNoNewRight, row);
    if (!inserting && !m.rights().canEdit) return refuse(kNoEditRight, row);
    if (m.requiredCheck)
        if (Refusal r = m.requiredCheck(ds, row, inserting)) return at(r);
    const TableDesc* table = m.table();
    if (table) {
        if (Refusal r = checkRequired(*table, ds, row, columns)) return at(r);
        if (Refusal r = checkFields(*table, ds, row, columns)) return at(r);
    }
    if (m.rowCheck)
        if (Refusal r = m.rowCheck(ds, row, inserting)) return at(r);
    if (table && !table->references.isEmpty()) {
        if (unknown) {
            if (const auto it = unknown->constFind(row); it != unknown->constEnd())
                return refuseUnknownCode(*table, *it);
        } else if (db::Connection* conn = ds.connection()) {
            if (Refusal r = checkTypedCodes(*conn, *table, ds, {row})) return r;
        }
    }
    return {};
}

// The codes of the rows that name nothing: row → the first of them.
QHash<int, TypedCode> unknownCodesOf(const Maintenance& m, const QVector<int>& rows) {
    QHash<int, TypedCode> out;
    const db::DataSet& ds = m.dataSet();
    const TableDesc* table = m.table();
    if (!table || table->references.isEmpty() || !ds.connection()) return out;
    for (const TypedCode& c : unknownCodes(*ds.connection(), *table, typedCodes(*table, ds, rows)))
        if (!out.contains(c.row)) out.insert(c.row, c);
    return out;
}

} // namespace

Refusal Maintenance::checkRow(int row) const {
    return checkRowWith(*this, row, m_table ? fieldColumns(*m_table, m_ds) : QVector<int>(), nullptr);
}

void Maintenance::checkCodesOf(const db::DataSet& detail, const TableDesc& table, const QString& codeColumn,
                               const QStringList& valueColumns) {
    m_details.append({&detail, &table, codeColumn, valueColumns});
}

Refusal Maintenance::checkPending() const {
    QVector<int> touched;
    for (int r = 0; r < m_ds.rowCount(); ++r)
        if (isTouchedRow(m_ds, r)) touched << r;
    const QVector<int> columns = m_table ? fieldColumns(*m_table, m_ds) : QVector<int>();
    const QHash<int, TypedCode> unknown = unknownCodesOf(*this, touched);
    if (aroundRowChecks && !touched.isEmpty()) {
        aroundRowChecks(m_ds, touched);
        const auto over = qScopeGuard([this] { aroundRowChecks(m_ds, {}); });
        for (int r : touched)
            if (Refusal why = checkRowWith(*this, r, columns, &unknown)) return why;
    } else {
        for (int r : touched)
            if (Refusal why = checkRowWith(*this, r, columns, &unknown)) return why;
    }
    // Rows waiting to be deleted are not in the view; they are what the pending count holds beyond
    // the rows seen above.
    if (!m_rights.canDelete && m_ds.pendingCount() > touched.size()) return refuse(kNoDeleteRight);
    return {};
}

namespace {

QString shownValue(const ColumnDesc* column, const QVariant& v) {
    if (!column || column->kind != ColumnKind::Money) return v.toString().trimmed();
    const qint64 fen = v.toLongLong();
    const quint64 a = fen < 0 ? quint64(-(fen + 1)) + 1 : quint64(fen);
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

// The first of the lines that holds a value in one of the value columns and no code: the save would
// drop it with its value.
Refusal refuseLineWithoutCode(const db::DataSet& ds, const TableDesc& table, const QVector<int>& lines,
                              const QString& codeColumn, const QStringList& valueColumns) {
    const int code = ds.fieldIndex(codeColumn);
    if (code < 0) return {};
    for (const int r : lines) {
        if (!ds.value(r, code).toString().trimmed().isEmpty()) continue;
        for (const QString& name : valueColumns) {
            const int col = ds.fieldIndex(name);
            const QVariant v = col < 0 ? QVariant() : ds.value(r, col);
            const ColumnDesc* desc = table.column(name);
            if (v.isNull() || v.toString().trimmed().isEmpty()) continue;
            if (desc && desc->isNumeric() && v.toDouble() == 0) continue; // 0 is no amount
            const QString codeCaption = table.captionOf(codeColumn);
            return refuse(
                QStringLiteral("第%1行[%2]不可为空！该行[%3]为 %4。\n请输入%2，或删除该行后再保存。")
                    .arg(r + 1)
                    .arg(codeCaption, table.captionOf(name), shownValue(table.column(name), v)),
                r, codeColumn);
        }
    }
    return {};
}

} // namespace

Refusal Maintenance::checkDetails() const {
    // The lines the window writes itself: told by their line, without moving the cursor of the list.
    for (const Detail& d : m_details) {
        if (!d.ds->isOpen() || !d.ds->connection()) continue;
        QVector<int> lines;
        for (int r = 0; r < d.ds->rowCount(); ++r)
            if (isTouchedRow(*d.ds, r)) lines << r;
        Refusal why = checkTypedCodes(*d.ds->connection(), *d.table, *d.ds, lines);
        if (!d.codeColumn.isEmpty())
            if (Refusal empty = refuseLineWithoutCode(*d.ds, *d.table, lines, d.codeColumn, d.valueColumns))
                if (!why || empty.row < why.row) why = empty;
        if (why) {
            why.row = -1;
            why.column.clear();
            return why;
        }
    }
    return {};
}

QString Maintenance::duplicateField() const {
    if (!duplicateKeyField.isNull()) return duplicateKeyField;
    if (m_table && m_table->key.size() == 1) return m_table->key.first();
    return {};
}

Refusal Maintenance::checkDuplicateKeys() const {
    const QString field = duplicateField();
    if (field.isEmpty()) return {};
    const int rows = m_ds.rowCount();
    if (rows <= 1) return {};
    const int col = m_ds.fieldIndex(field);
    if (col < 0) return {};
    struct Key {
        QString text;
        int row;
    };
    QVector<Key> keys;
    keys.reserve(rows);
    for (int r = 0; r < rows; ++r)
        keys.push_back({keyForCompare(m_ds.value(r, col)), r});
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    for (int i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i].text.compare(keys[i + 1].text, Qt::CaseInsensitive) != 0) continue;
        const QString caption = !duplicateKeyCaption.isEmpty() ? duplicateKeyCaption
                                : m_table                      ? m_table->captionOf(field)
                                                               : field;
        return refuse(QStringLiteral("字段名[") + caption +
                          QStringLiteral("] 是主键，系统依靠它区分记录的唯一性！\n") +
                          QStringLiteral("但您刚才输入的数据发生主键值重复，以下是重复的主键值，请更改！\n") +
                          keys[i].text,
                      std::max(keys[i].row, keys[i + 1].row), field);
    }
    return {};
}

void Maintenance::installPostCheck(std::function<void(const Refusal&)> onRefusal) {
    m_ds.beforePost = [this, onRefusal = std::move(onRefusal)](db::DataSet& ds) {
        if (m_checkingOwnPost) return; // the save has checked this row already
        const Refusal r = checkRow(ds.recNo());
        if (!r) return;
        if (onRefusal) onRefusal(r);
        throw db::AbortPost();
    };
}

void Maintenance::writeUndoCopy(Result& result) {
    // The copy is kept in memory for this save; the file in the per-user folder is the one the user
    // may fall back on. A folder that is read-only or full does not stop the save.
    m_undoMemory = m_ds.undoSnapshot();
    const QString path = undoPath();
    if (path.isEmpty()) return;
    try {
        if (!QDir().mkpath(m_undoFolder)) throw db::DbError(QStringLiteral("无法建立文件夹。"));
        db::DataSet::saveSnapshotToFile(m_undoMemory, path); // the same copy, not taken twice
    } catch (const db::DbError& e) {
        result.undoWarning = QStringLiteral("撤销副本无法写入文件夹 %1：%2")
                                 .arg(QDir::toNativeSeparators(m_undoFolder), e.text());
    }
}

void Maintenance::restoreUndoCopy(Result& result) noexcept {
    if (m_undoMemory.isEmpty()) return;
    try {
        m_ds.restoreUndoSnapshot(m_undoMemory);
    } catch (const std::exception& e) {
        result.error += QStringLiteral("\n恢复修改前的数据时出错：") + errorTextOf(e);
    }
}

Result Maintenance::save() {
    if (!m_ds.isOpen()) return {};
    const int recNo = m_ds.recNo();
    const bool inserting = m_ds.state() == db::DataSetState::Insert;
    const bool editing = m_ds.state() == db::DataSetState::Edit;
    // A refusal inside the transaction (nothing written) leaves the row as the user had it: a row he
    // had open without changing it (only the window's lines changed) is open again, so that the window
    // stays in its editing state for another try.
    const auto refusedInside = [&](const Refusal& r) {
        if (editing && m_ds.isBrowsing() && recNo >= 0 && recNo < m_ds.rowCount() &&
            m_ds.rowState(recNo) == db::RowState::Unchanged) {
            m_ds.setRecNo(recNo);
            m_ds.edit();
        }
        return refused(r);
    };

    // 1. The row being edited is checked, the codes of the window's lines, then the row is posted (a
    // refusal leaves it being edited, with its lines).
    if (m_ds.isEditing())
        if (Refusal r = checkRow(recNo)) return refused(r);
    if (Refusal r = checkDetails()) return refused(r);
    if (m_ds.isEditing()) {
        m_checkingOwnPost = true;
        try {
            m_ds.post();
        } catch (const db::AbortPost&) {
            m_checkingOwnPost = false;
            return refused({}); // a post hook of the window's own has spoken
        } catch (const std::exception& e) {
            m_checkingOwnPost = false;
            Result out;
            out.outcome = Result::Outcome::Failed;
            out.error = errorTextOf(e);
            return out;
        }
        m_checkingOwnPost = false;
    }

    // 2. Every pending row, 3. no key twice.
    if (Refusal r = checkPending()) return refused(r);
    if (Refusal r = checkDuplicateKeys()) return refused(r);

    // 4. The undo copy, 5. one transaction for the batch and the extra writes.
    Result out;
    writeUndoCopy(out);
    try {
        db::Connection* conn = m_ds.connection();
        if (!conn) throw db::DbError(QStringLiteral("数据集没有连接到数据库。"));
        const bool hadChanges = m_ds.hasPendingChanges();
        db::Transaction tx(*conn);
        if (Refusal r = rowSets.check(*conn)) {
            tx.rollback();
            return refusedInside(r);
        }
        if (writeCheck)
            if (Refusal r = writeCheck(*conn)) {
                tx.rollback();
                return refusedInside(r);
            }
        if (writesBeforeBatch) writesBeforeBatch(*conn);
        m_ds.applyUpdates();
        if (extraWrites) extraWrites(*conn);
        tx.commit();
        out.outcome = Result::Outcome::Done;
        if (hadChanges) rereadAfterSave();
        return out;
    } catch (const db::AbortPost&) {
        out.error = QStringLiteral("数据检查未通过。");
    } catch (const std::exception& e) {
        out.error = errorTextOf(e);
    }

    // 6. Refused by the database: nothing of the batch stays, the rows come back as they were.
    out.outcome = Result::Outcome::Failed;
    restoreUndoCopy(out);
    try {
        if (inserting && m_ds.rowCount() > 0)
            m_ds.last();
        else if (recNo >= 0 && recNo < m_ds.rowCount())
            m_ds.setRecNo(recNo);
    } catch (...) {
    }
    return out;
}

void Maintenance::rereadAfterSave() noexcept {
    try {
        if (rereadInPlace && m_ds.rereadWritten(rereadInPlace)) return;
    } catch (...) {
        // read the whole list instead
    }
    rereadOnCurrentRow();
}

void Maintenance::rereadOnCurrentRow() noexcept {
    // The rows as the database now holds them (defaults filled in, numbers as stored), so that later
    // edits and deletes are compared with what is stored. The save itself is done whatever happens here.
    try {
        const QStringList keys = m_ds.keyColumns();
        QVariantList values;
        if (m_ds.recNo() >= 0)
            for (const QString& k : keys)
                values << m_ds.value(k);
        m_ds.reopen();
        if (!keys.isEmpty() && values.size() == keys.size()) m_ds.locate(keys, values);
    } catch (...) {
    }
}

Refusal Maintenance::checkRemove(int row) const {
    if (m_ds.isEditing() || m_ds.hasPendingChanges()) return refuse(kPendingBeforeDelete);
    if (row < 0 || row >= m_ds.rowCount()) return {};
    if (!m_rights.canDelete) return refuse(kNoDeleteRight, row);
    if (deleteGuard)
        if (Refusal r = deleteGuard(m_ds, row)) return r;
    return {};
}

Result Maintenance::remove(int row) {
    if (!m_ds.isOpen() || row < 0 || row >= m_ds.rowCount()) return {};
    if (Refusal r = checkRemove(row)) return refused(r);
    Result out;
    try {
        db::Connection* conn = m_ds.connection();
        if (!conn) throw db::DbError(QStringLiteral("数据集没有连接到数据库。"));
        m_ds.setRecNo(row);
        db::Transaction tx(*conn);
        if (cascade) cascade(*conn, m_ds, row);
        m_ds.remove();
        m_ds.applyUpdates();
        tx.commit();
        out.outcome = Result::Outcome::Done;
    } catch (const std::exception& e) {
        out.outcome = Result::Outcome::Failed;
        out.error = errorTextOf(e);
        try {
            m_ds.cancelUpdates();
            if (row < m_ds.rowCount()) m_ds.setRecNo(row);
        } catch (...) {
        }
        return out;
    }
    // The list is read again (other users' changes show up) on the same row number.
    try {
        m_ds.close();
        m_ds.open();
        if (m_ds.rowCount() > 0) m_ds.setRecNo(std::min(row, m_ds.rowCount() - 1));
    } catch (const std::exception& e) {
        out.error = errorTextOf(e);
    }
    return out;
}

} // namespace tavu::core
