#include "platform/db/dataset.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <memory>
#include <unordered_map>

namespace tavu::db {

namespace {

constexpr quint32 kUndoMagic = 0x54564453; // "TVDS"
constexpr quint16 kUndoVersion = 1;

bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant& v) {
    return isNumeric(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// The text form used for comparing values of different kinds (dates as the database writes them).
QString compareText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return v.toString();
    }
}

// Whether a value was changed: exact, but a number read back as another integer type is the same.
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn) return an == bn;
    if (a.typeId() == b.typeId()) return a == b;
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b)) return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    return compareText(a) == compareText(b);
}

// Ordering for the client-side sort: nulls first, numbers by value, dates by time, texts without
// regard to letter case.
int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b)) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const int c = QString::compare(*static_cast<const QString*>(a.constData()),
                                       *static_cast<const QString*>(b.constData()), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int c = QString::compare(compareText(a), compareText(b), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isPlainIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString keyText(const QStringList& names, const QVector<QVariant>& values) {
    QStringList parts;
    for (int i = 0; i < names.size(); ++i)
        parts << names[i] + QLatin1Char('=') +
                     (values[i].isNull() ? QStringLiteral("NULL") : compareText(values[i]));
    return parts.join(QStringLiteral(", "));
}

} // namespace

DataSet::DataSet(Connection* conn, QObject* parent) : QObject(parent), m_conn(conn) {}

DataSet::~DataSet() = default;

// --- source ----------------------------------------------------------------------------------------

void DataSet::setConnection(Connection* conn) {
    m_conn = conn;
    m_tableColumns.clear();
}

void DataSet::setCommandText(const QString& sql) {
    m_sql = sql;
}

void DataSet::setParam(const QString& name, const QVariant& value) {
    const QString key = (name.startsWith(QLatin1Char(':')) ? name.mid(1) : name).toLower();
    m_params.insert(key, value);
}

QVariant DataSet::param(const QString& name) const {
    const QString key = (name.startsWith(QLatin1Char(':')) ? name.mid(1) : name).toLower();
    return m_params.value(key);
}

void DataSet::clearParams() {
    m_params.clear();
}

void DataSet::setUpdateTable(const QString& table, const QStringList& keyColumns) {
    if (!table.isEmpty() && !isPlainIdentifier(table))
        throw DbError(QStringLiteral("更新表名 %1 无效").arg(table));
    m_updateTable = table;
    m_keyColumns = keyColumns;
    m_tableColumns.clear();
}

void DataSet::setUpdateColumns(const QStringList& columns) {
    m_updateColumns = columns;
}
void DataSet::setAutoIncColumn(const QString& column) {
    m_autoIncColumn = column;
}
void DataSet::setTrimColumns(const QStringList& columns) {
    m_trimColumns = columns;
}

// --- open and close --------------------------------------------------------------------------------

void DataSet::open() {
    if (!m_conn) throw DbError(QStringLiteral("数据集没有连接数据库"));
    if (isOpen()) close();
    Command cmd(*m_conn, m_sql);
    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.exec();
    QSqlQuery& q = cmd.query();
    const QSqlRecord rec = q.record();
    QVector<Field> fields;
    QHash<QString, int> index;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        Field f;
        f.name = rec.fieldName(i);
        f.type = static_cast<QMetaType::Type>(rec.field(i).metaType().id());
        fields.push_back(f);
        const QString key = f.name.toLower();
        if (!index.contains(key)) index.insert(key, i);
    }
    QVector<Row> rows;
    const int n = int(fields.size());
    while (q.next()) {
        Row r;
        r.cur.resize(n);
        for (int i = 0; i < n; ++i)
            r.cur[i] = q.value(i);
        r.orig = r.cur; // shared until one of them changes
        rows.push_back(std::move(r));
    }
    m_fields = std::move(fields);
    m_fieldIndex = std::move(index);
    m_rows = std::move(rows);
    m_buffer.clear();
    m_insertedRow = -1;
    m_state = DataSetState::Browse;
    m_cur = -1;
    rebuildView();
    m_cur = m_view.isEmpty() ? -1 : 0;
    m_bof = m_eof = false;
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_cur);
    if (afterScroll) afterScroll(*this);
}

void DataSet::close() {
    if (!isOpen()) return;
    m_rows.clear();
    m_view.clear();
    m_fields.clear();
    m_fieldIndex.clear();
    m_buffer.clear();
    m_insertedRow = -1;
    m_cur = -1;
    m_bof = m_eof = false;
    m_state = DataSetState::Inactive;
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(-1);
}

void DataSet::reopen() {
    const int keep = m_cur;
    close();
    open();
    if (keep >= 0 && !m_view.isEmpty()) setRecNo(std::min(keep, int(m_view.size()) - 1));
}

// --- fields ----------------------------------------------------------------------------------------

int DataSet::fieldCount() const {
    return int(m_fields.size());
}

QString DataSet::fieldName(int col) const {
    return col >= 0 && col < m_fields.size() ? m_fields[col].name : QString();
}

int DataSet::fieldIndex(const QString& name) const {
    return m_fieldIndex.value(name.toLower(), -1);
}

QStringList DataSet::fieldNames() const {
    QStringList out;
    for (const Field& f : m_fields)
        out << f.name;
    return out;
}

QMetaType::Type DataSet::fieldType(int col) const {
    return col >= 0 && col < m_fields.size() ? m_fields[col].type : QMetaType::UnknownType;
}

int DataSet::checkedField(const QString& name) const {
    const int c = fieldIndex(name);
    if (c < 0) throw DbError(QStringLiteral("数据集中没有字段 %1").arg(name));
    return c;
}

// --- rows and navigation ---------------------------------------------------------------------------

int DataSet::rowCount() const {
    return int(m_view.size());
}

int DataSet::sourceRow(int row) const {
    return row >= 0 && row < m_view.size() ? m_view[row] : -1;
}

void DataSet::checkOpen() const {
    if (!isOpen()) throw DbError(QStringLiteral("数据集没有打开"));
}

void DataSet::checkBrowse() const {
    checkOpen();
    if (isEditing()) throw DbError(QStringLiteral("数据集正在编辑，请先保存或取消当前记录"));
}

void DataSet::setCurrent(int row, bool notify) {
    m_bof = m_eof = false;
    if (row == m_cur) return;
    m_cur = row;
    if (notify) {
        Q_EMIT currentChanged(m_cur);
        if (afterScroll) afterScroll(*this);
    }
}

// Moving to another row posts a pending edit first, as a grid does when the user leaves a row.
void DataSet::moveOrPost(int row) {
    if (row != m_cur && isEditing()) post();
    setCurrent(row);
}

void DataSet::setRecNo(int row) {
    checkOpen();
    if (m_view.isEmpty()) return;
    moveOrPost(std::clamp(row, 0, int(m_view.size()) - 1));
}

void DataSet::first() {
    setRecNo(0);
    m_bof = m_eof = false;
}

void DataSet::last() {
    setRecNo(int(m_view.size()) - 1);
    m_bof = m_eof = false;
}

bool DataSet::next() {
    checkOpen();
    if (m_cur + 1 < m_view.size()) {
        moveOrPost(m_cur + 1);
        return true;
    }
    if (isEditing()) post();
    m_eof = true;
    return false;
}

bool DataSet::prior() {
    checkOpen();
    if (m_cur > 0) {
        moveOrPost(m_cur - 1);
        return true;
    }
    if (isEditing()) post();
    m_bof = true;
    return false;
}

bool DataSet::eof() const {
    return m_view.isEmpty() || m_eof;
}
bool DataSet::bof() const {
    return m_view.isEmpty() || m_bof;
}

// --- values ----------------------------------------------------------------------------------------

QVariant DataSet::value(const QString& field) const {
    const int c = checkedField(field);
    if (m_cur < 0) return {};
    return value(m_cur, c);
}

QVariant DataSet::value(int row, int col) const {
    if (row < 0 || row >= m_view.size() || col < 0 || col >= m_fields.size()) return {};
    if (row == m_cur && isEditing()) return m_buffer[col];
    return m_rows[m_view[row]].cur[col];
}

QVariant DataSet::sourceValue(int sourceRow, int col) const {
    if (sourceRow < 0 || sourceRow >= m_rows.size() || col < 0 || col >= m_fields.size()) return {};
    if (isEditing() && m_cur >= 0 && m_cur < m_view.size() && m_view[m_cur] == sourceRow)
        return m_buffer[col];
    return m_rows[sourceRow].cur[col];
}

QVariant DataSet::originalValue(int row, int col) const {
    if (row < 0 || row >= m_view.size() || col < 0 || col >= m_fields.size()) return {};
    return m_rows[m_view[row]].orig[col];
}

QVariant DataSet::originalValue(const QString& field) const {
    const int c = checkedField(field);
    return originalValue(m_cur, c);
}

void DataSet::setValue(const QString& field, const QVariant& v) {
    const int c = checkedField(field);
    checkOpen();
    if (!isEditing()) edit();
    m_buffer[c] = v;
    Q_EMIT rowChanged(m_cur);
}

void DataSet::setValue(int row, int col, const QVariant& v) {
    checkOpen();
    if (col < 0 || col >= m_fields.size()) throw DbError(QStringLiteral("字段序号 %1 无效").arg(col));
    if (row < 0 || row >= m_view.size()) throw DbError(QStringLiteral("记录序号 %1 无效").arg(row));
    moveOrPost(row);
    if (!isEditing()) edit();
    m_buffer[col] = v;
    Q_EMIT rowChanged(m_cur);
}

RowState DataSet::rowState(int row) const {
    if (row < 0 || row >= m_view.size()) return RowState::Unchanged;
    return m_rows[m_view[row]].state;
}

QVariantMap DataSet::currentRowMap() const {
    QVariantMap m;
    if (m_cur < 0) return m;
    for (int c = 0; c < m_fields.size(); ++c)
        m.insert(m_fields[c].name, value(m_cur, c));
    return m;
}

// --- editing ---------------------------------------------------------------------------------------

void DataSet::append() {
    checkOpen();
    if (isEditing()) post();
    Row r;
    r.cur.resize(m_fields.size());
    for (int c = 0; c < m_fields.size(); ++c)
        r.cur[c] = QVariant(QMetaType(m_fields[c].type));
    r.orig = r.cur;
    r.state = RowState::New;
    r.fresh = true;
    m_rowBeforeInsert = m_cur;
    m_buffer = r.cur;
    m_rows.push_back(std::move(r));
    m_insertedRow = int(m_rows.size()) - 1;
    m_view.push_back(m_insertedRow);
    const int row = int(m_view.size()) - 1;
    m_state = DataSetState::Insert;
    m_cur = row;
    m_bof = m_eof = false;
    Q_EMIT rowAppended(row);
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_cur);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    if (afterScroll) afterScroll(*this);
}

void DataSet::insert() {
    append();
}

void DataSet::edit() {
    checkOpen();
    if (isEditing()) return;
    if (m_cur < 0) throw DbError(QStringLiteral("没有可以修改的记录"));
    m_buffer = m_rows[m_view[m_cur]].cur;
    m_state = DataSetState::Edit;
    Q_EMIT stateChanged();
}

void DataSet::post() {
    if (!isEditing()) return;
    const QVector<QVariant> before = m_buffer;
    for (const QString& name : m_trimColumns) {
        const int c = fieldIndex(name);
        if (c < 0) continue;
        QVariant& v = m_buffer[c];
        if (v.typeId() == QMetaType::QString && !v.isNull()) {
            const QString s = v.toString();
            const QString t = s.trimmed();
            if (t.size() != s.size()) v = t;
        }
    }
    if (beforePost) {
        try {
            beforePost(*this);
        } catch (...) {
            m_buffer = before; // a refused post leaves the buffer as the user left it
            throw;
        }
    }
    Row& r = m_rows[m_view[m_cur]];
    if (m_state == DataSetState::Insert) {
        r.cur = m_buffer;
    } else {
        bool changed = false;
        for (int c = 0; c < m_buffer.size() && !changed; ++c)
            changed = !sameValue(m_buffer[c], r.cur[c]);
        if (changed) {
            r.cur = m_buffer;
            if (r.state == RowState::Unchanged) r.state = RowState::Changed;
            if (r.state == RowState::Changed) {
                bool back = true;
                for (int c = 0; c < r.cur.size() && back; ++c)
                    back = sameValue(r.cur[c], r.orig[c]);
                if (back) {
                    r.cur = r.orig;
                    r.state = RowState::Unchanged;
                }
            }
        }
    }
    m_buffer.clear();
    m_insertedRow = -1;
    m_state = DataSetState::Browse;
    Q_EMIT rowChanged(m_cur);
    Q_EMIT stateChanged();
}

void DataSet::cancel() {
    if (!isEditing()) return;
    if (m_state == DataSetState::Insert) {
        const int row = m_cur;
        const int src = m_view[row];
        m_view.removeAt(row);
        if (src == m_rows.size() - 1) {
            m_rows.removeLast();
        } else { // not expected: rows are only appended at the end
            m_rows[src].state = RowState::Deleted;
        }
        m_buffer.clear();
        m_insertedRow = -1;
        m_state = DataSetState::Browse;
        const int back = m_rowBeforeInsert >= 0 ? m_rowBeforeInsert : row;
        m_cur = m_view.isEmpty() ? -1 : std::min(back, int(m_view.size()) - 1);
        Q_EMIT rowRemoved(row);
        Q_EMIT stateChanged();
        Q_EMIT currentChanged(m_cur);
        if (afterScroll) afterScroll(*this);
        return;
    }
    m_buffer.clear();
    m_state = DataSetState::Browse;
    Q_EMIT rowChanged(m_cur);
    Q_EMIT stateChanged();
}

void DataSet::remove() {
    checkOpen();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit) cancel();
    if (m_cur < 0) throw DbError(QStringLiteral("没有可以删除的记录"));
    const int row = m_cur;
    Row& r = m_rows[m_view[row]];
    r.state = RowState::Deleted;
    m_view.removeAt(row);
    m_cur = m_view.isEmpty() ? -1 : std::min(row, int(m_view.size()) - 1);
    m_bof = m_eof = false;
    Q_EMIT rowRemoved(row);
    Q_EMIT currentChanged(m_cur);
    if (afterScroll) afterScroll(*this);
}

// --- search, filter and sort -----------------------------------------------------------------------

bool DataSet::locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive,
                     bool partial) {
    checkOpen();
    if (fields.size() != values.size()) throw DbError(QStringLiteral("查找字段与查找值的个数不一致"));
    QVector<int> cols;
    QStringList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        cols << checkedField(fields[i]);
        wanted << (values[i].isNull() ? QString() : compareText(values[i]));
    }
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = 0; row < m_view.size(); ++row) {
        bool all = true;
        for (int i = 0; i < cols.size() && all; ++i) {
            const QVariant v = value(row, cols[i]);
            if (values[i].isNull()) {
                all = v.isNull();
                continue;
            }
            if (v.isNull()) {
                all = false;
                continue;
            }
            if (isNumeric(v) && isNumeric(values[i]) && !partial) {
                all = sameValue(v, values[i]);
                continue;
            }
            const QString text = compareText(v);
            all = partial ? text.startsWith(wanted[i], cs) : text.compare(wanted[i], cs) == 0;
        }
        if (all) {
            moveOrPost(row);
            return true;
        }
    }
    return false;
}

bool DataSet::locate(const QString& field, const QVariant& value, bool caseInsensitive, bool partial) {
    return locate(QStringList{field}, QVariantList{value}, caseInsensitive, partial);
}

void DataSet::setFilter(std::function<bool(const DataSet&, int)> accept) {
    checkOpen();
    if (isEditing()) post();
    const int keep = m_cur >= 0 ? m_view[m_cur] : -1;
    m_filter = std::move(accept);
    rebuildView();
    finishView(keep);
}

void DataSet::clearFilter() {
    setFilter({});
}

void DataSet::setSort(const QString& spec) {
    // check the fields before anything changes
    const QStringList parts = spec.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        const QStringList words = p.simplified().split(QLatin1Char(' '));
        if (words.size() > 2 ||
            (words.size() == 2 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) &&
             words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive)))
            throw DbError(QStringLiteral("排序字段 %1 无效").arg(p.trimmed()));
        if (isOpen()) checkedField(words[0]);
    }
    if (isOpen() && isEditing()) post();
    const int keep = m_cur >= 0 ? m_view[m_cur] : -1;
    m_sortSpec = spec.trimmed();
    if (!isOpen()) return;
    rebuildView();
    finishView(keep);
}

void DataSet::rebuildView() {
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].state == RowState::Deleted) continue;
        if (m_filter && !m_filter(*this, i)) continue;
        m_view.push_back(i);
    }
    if (m_sortSpec.isEmpty()) return;
    QVector<QPair<int, bool>> keys; // column, descending
    for (const QString& p : m_sortSpec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = p.simplified().split(QLatin1Char(' '));
        const int c = fieldIndex(words[0]);
        // setSort() checks the fields; a field gone after the statement changed no longer sorts.
        if (c < 0) continue;
        const bool desc =
            words.size() == 2 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        keys.push_back({c, desc});
    }
    std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
        for (const auto& k : keys) {
            const int c = compareValues(m_rows[a].cur[k.first], m_rows[b].cur[k.first]);
            if (c != 0) return k.second ? c > 0 : c < 0;
        }
        return false;
    });
}

// After the view was rebuilt: stay on the same row when it is still visible, else the first row.
void DataSet::finishView(int keepSourceRow) {
    int row = keepSourceRow >= 0 ? int(m_view.indexOf(keepSourceRow)) : -1;
    if (row < 0) row = m_view.isEmpty() ? -1 : 0;
    const bool moved = row != m_cur || (row >= 0 && m_view[row] != keepSourceRow);
    m_cur = row;
    m_bof = m_eof = false;
    Q_EMIT rowsReset();
    if (moved) {
        Q_EMIT currentChanged(m_cur);
        if (afterScroll) afterScroll(*this);
    }
}

// Removes rows from storage, keeping the view order of the others.
void DataSet::dropRows(const QVector<bool>& drop) {
    QVector<int> newIndex(m_rows.size(), -1);
    QVector<Row> kept;
    kept.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (drop[i]) continue;
        newIndex[i] = int(kept.size());
        kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    QVector<int> view;
    view.reserve(m_view.size());
    int cur = -1;
    for (int i = 0; i < m_view.size(); ++i) {
        const int n = newIndex[m_view[i]];
        if (n < 0) continue;
        if (i == m_cur) cur = int(view.size());
        view.push_back(n);
    }
    if (m_cur >= 0 && cur < 0) cur = view.isEmpty() ? -1 : std::min(m_cur, int(view.size()) - 1);
    m_view = std::move(view);
    m_cur = cur;
}

// --- batch -----------------------------------------------------------------------------------------

bool DataSet::isPending(const Row& r) const {
    if (r.state == RowState::Unchanged) return false;
    return !(r.state == RowState::Deleted && r.fresh);
}

bool DataSet::hasPendingChanges() const {
    for (const Row& r : m_rows)
        if (isPending(r)) return true;
    return false;
}

int DataSet::pendingCount() const {
    int n = 0;
    for (const Row& r : m_rows)
        if (isPending(r)) ++n;
    return n;
}

void DataSet::loadTableColumns() {
    if (!m_tableColumns.isEmpty()) return;
    QSqlQuery q(m_conn->db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from %1 where 1=0").arg(m_updateTable)))
        throw DbError(
            QStringLiteral("无法读取更新表 %1 的字段：%2").arg(m_updateTable, errorText(q.lastError())));
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_tableColumns.insert(rec.fieldName(i).toLower(), rec.fieldName(i));
}

namespace {

// One prepared statement shape of a batch and the values it binds, in order.
struct Statement {
    QSqlQuery query;
    QVector<int> curCols;   // bound from the current values
    QVector<int> origCols;  // then bound from the original values
    bool returning = false; // reads the generated key back
    explicit Statement(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
};

} // namespace

void DataSet::applyUpdates() {
    checkOpen();
    if (isEditing()) post();
    if (!m_conn || !m_conn->inTransaction()) m_parked.clear();
    if (!hasPendingChanges()) return;
    if (!m_conn) throw DbError(QStringLiteral("数据集没有连接数据库"));
    if (m_updateTable.isEmpty()) throw DbError(QStringLiteral("数据集没有指定更新表"));
    loadTableColumns();
    const Dialect& dialect = m_conn->dialect();

    // Target column of every field: the name as stored in the update table, empty when not written.
    const int nf = int(m_fields.size());
    QVector<QString> target(nf);
    for (int c = 0; c < nf; ++c) {
        const QString key = m_fields[c].name.toLower();
        auto it = m_tableColumns.constFind(key);
        // a joined table's column of the same name comes later in the SELECT and is not written
        if (it == m_tableColumns.constEnd() || fieldIndex(key) != c) continue;
        if (!m_updateColumns.isEmpty() && !m_updateColumns.contains(m_fields[c].name, Qt::CaseInsensitive) &&
            !m_keyColumns.contains(m_fields[c].name, Qt::CaseInsensitive))
            continue;
        target[c] = dialect.quoteIdentifier(*it);
    }
    const int autoInc = m_autoIncColumn.isEmpty() ? -1 : fieldIndex(m_autoIncColumn);
    QVector<int> keyCols;
    QStringList keyNames;
    for (const QString& k : m_keyColumns) {
        const int c = fieldIndex(k);
        if (c < 0 || target[c].isEmpty())
            throw DbError(QStringLiteral("关键字段 %1 不在数据集或更新表 %2 中").arg(k, m_updateTable));
        keyCols << c;
        keyNames << m_fields[c].name;
    }
    const QString table = m_updateTable;

    std::unordered_map<std::string, std::unique_ptr<Statement>> cache;
    auto statementFor = [&](const std::string& shape,
                            const std::function<void(Statement&)>& build) -> Statement& {
        auto it = cache.find(shape);
        if (it != cache.end()) return *it->second;
        auto st = std::make_unique<Statement>(m_conn->db());
        build(*st);
        Statement& ref = *st;
        cache.emplace(shape, std::move(st));
        return ref;
    };
    auto prepare = [](Statement& st, const QString& sql) {
        if (!st.query.prepare(sql)) throw DbError(errorText(st.query.lastError()));
    };
    auto conflict = [&](const Row& r) {
        QVector<QVariant> keys;
        for (int c : keyCols)
            keys << r.orig[c];
        return ConflictError(
            QStringLiteral("数据已被其他用户修改或删除（表 %1，关键字 %2），请重新打开后再修改！")
                .arg(table, keyText(keyNames, keys)));
    };
    auto run = [&](Statement& st, const Row& r) {
        int i = 0;
        for (int c : st.curCols)
            st.query.bindValue(i++, dialect.toBindValue(r.cur[c]));
        for (int c : st.origCols)
            st.query.bindValue(i++, dialect.toBindValue(r.orig[c]));
        if (!st.query.exec()) throw DbError(errorText(st.query.lastError()));
    };
    // The key of an update or delete: "=" finds the row by index; a null key needs the null-safe form.
    auto whereKeys = [&](const Row& r, std::string& shape, QStringList& where, QVector<int>& origCols) {
        for (int c : keyCols) {
            const bool null = r.orig[c].isNull();
            shape += null ? 'n' : 'k';
            if (null)
                where << target[c] + QStringLiteral(" is null");
            else {
                where << target[c] + QStringLiteral(" = ?");
                origCols << c;
            }
        }
    };

    QVector<QPair<int, QVariant>> generated; // m_rows index → key read back
    const bool started = m_conn->beginUnlessOpen();
    try {
        {
            // deletes first, so a key can be given to a new row in the same batch
            for (int i = 0; i < m_rows.size(); ++i) {
                const Row& r = m_rows[i];
                if (r.state != RowState::Deleted || r.fresh) continue;
                if (keyCols.isEmpty())
                    throw DbError(QStringLiteral("更新表 %1 没有指定关键字段，无法删除").arg(table));
                std::string shape = "D";
                QStringList where;
                QVector<int> origCols;
                whereKeys(r, shape, where, origCols);
                Statement& st = statementFor(shape, [&](Statement& s) {
                    s.origCols = origCols;
                    prepare(s, QStringLiteral("delete from %1 where %2")
                                   .arg(table, where.join(QStringLiteral(" and "))));
                });
                run(st, r);
                if (st.query.numRowsAffected() != 1) throw conflict(r);
            }
            for (int i = 0; i < m_rows.size(); ++i) {
                const Row& r = m_rows[i];
                if (r.state != RowState::Changed) continue;
                std::string shape = "U";
                QVector<int> changed;
                shape.reserve(64);
                for (int c = 0; c < nf; ++c) {
                    if (target[c].isEmpty() || c == autoInc || sameValue(r.cur[c], r.orig[c])) continue;
                    changed << c;
                    shape += std::to_string(c);
                    shape += r.orig[c].isNull() ? 'n' : ',';
                }
                if (changed.isEmpty()) continue;
                if (keyCols.isEmpty())
                    throw DbError(QStringLiteral("更新表 %1 没有指定关键字段，无法修改").arg(table));
                shape += '|';
                QStringList where;
                QVector<int> origCols;
                whereKeys(r, shape, where, origCols);
                for (int c : changed) {
                    if (keyCols.contains(c)) continue;
                    if (r.orig[c].isNull()) {
                        where << target[c] + QStringLiteral(" is null");
                    } else {
                        where << dialect.nullSafeEquals(target[c], QStringLiteral("?"));
                        origCols << c;
                    }
                }
                Statement& st = statementFor(shape, [&](Statement& s) {
                    QStringList sets;
                    for (int c : changed)
                        sets << target[c] + QStringLiteral(" = ?");
                    s.curCols = changed;
                    s.origCols = origCols;
                    prepare(s, QStringLiteral("update %1 set %2 where %3")
                                   .arg(table, sets.join(QStringLiteral(", ")),
                                        where.join(QStringLiteral(" and "))));
                });
                run(st, r);
                if (st.query.numRowsAffected() != 1) throw conflict(r);
            }
            for (int i = 0; i < m_rows.size(); ++i) {
                const Row& r = m_rows[i];
                if (r.state != RowState::New) continue;
                // Columns left empty are not named, so the table's defaults apply.
                std::string shape = "I";
                shape.reserve(nf + 1);
                for (int c = 0; c < nf; ++c)
                    shape += (target[c].isEmpty() || c == autoInc || r.cur[c].isNull()) ? '0' : '1';
                Statement& st = statementFor(shape, [&](Statement& s) {
                    QStringList cols, marks;
                    for (int c = 0; c < nf; ++c) {
                        if (shape[c + 1] != '1') continue;
                        s.curCols << c;
                        cols << target[c];
                        marks << QStringLiteral("?");
                    }
                    QString sql = cols.isEmpty() ? QStringLiteral("insert into %1 default values").arg(table)
                                                 : QStringLiteral("insert into %1 (%2) values (%3)")
                                                       .arg(table, cols.join(QLatin1Char(',')),
                                                            marks.join(QLatin1Char(',')));
                    if (autoInc >= 0 && dialect.isPostgres() && !target[autoInc].isEmpty()) {
                        sql += QStringLiteral(" returning ") + target[autoInc];
                        s.returning = true;
                    }
                    prepare(s, sql);
                });
                run(st, r);
                if (autoInc >= 0 && !target[autoInc].isEmpty()) {
                    QVariant id;
                    if (st.returning) {
                        if (st.query.next()) id = st.query.value(0);
                        st.query.finish();
                    } else {
                        id = st.query.lastInsertId();
                    }
                    generated.push_back({i, id});
                }
            }
        }
        cache.clear();
        if (started) m_conn->commit();
    } catch (...) {
        // PostgreSQL frees a statement only outside a failed transaction: roll back first, or keep
        // the statements until the caller has rolled back its own transaction
        if (started)
            m_conn->rollback();
        else
            for (auto& entry : cache)
                m_parked.push_back(entry.second->query);
        cache.clear();
        throw;
    }

    // Everything reached the database: the rows become what they now are there.
    for (const auto& g : generated) {
        Row& r = m_rows[g.first];
        r.cur[autoInc] = g.second;
    }
    QVector<bool> drop(m_rows.size(), false);
    bool anyDrop = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if (r.state == RowState::Deleted) {
            drop[i] = anyDrop = true;
            continue;
        }
        if (r.state != RowState::Unchanged) {
            r.orig = r.cur;
            r.state = RowState::Unchanged;
            r.fresh = false;
        }
    }
    if (anyDrop) dropRows(drop);
    if (!generated.isEmpty()) Q_EMIT allRowsChanged();
}

void DataSet::cancelUpdates() {
    if (!isOpen()) return;
    if (isEditing()) cancel();
    const int keep = m_cur >= 0 ? m_view[m_cur] : -1;
    QVector<bool> drop(m_rows.size(), false);
    bool anyDrop = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if (r.fresh) {
            drop[i] = anyDrop = true;
        } else if (r.state != RowState::Unchanged) {
            r.cur = r.orig;
            r.state = RowState::Unchanged;
        }
    }
    int keepAfter = keep;
    if (anyDrop) {
        int n = 0;
        keepAfter = -1;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (drop[i]) continue;
            if (i == keep) keepAfter = n;
            ++n;
        }
        dropRows(drop);
    }
    rebuildView();
    finishView(keepAfter);
}

// --- undo copy -------------------------------------------------------------------------------------

void DataSet::saveToFile(const QString& path) {
    checkOpen();
    if (isEditing()) post(); // the before-post checks run here; a refusal (AbortPost) reaches the caller
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << kUndoMagic << kUndoVersion;
    out << qint32(m_fields.size());
    for (const Field& f : m_fields)
        out << f.name << qint32(f.type);
    out << qint32(m_rows.size());
    for (const Row& r : m_rows) {
        out << quint8(r.state) << r.fresh;
        // a null value keeps its type, so the row reads back exactly
        for (int c = 0; c < m_fields.size(); ++c)
            out << r.cur[c] << r.orig[c];
    }
    out << qint32(m_view.size());
    for (int v : m_view)
        out << qint32(v);
    out << qint32(m_cur);
    if (out.status() != QDataStream::Ok || !file.commit())
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
}

void DataSet::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    const QString bad = QStringLiteral("文件 %1 不是本数据集的撤销副本").arg(path);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != kUndoMagic || version != kUndoVersion) throw DbError(bad);
    qint32 nf = 0;
    in >> nf;
    if (in.status() != QDataStream::Ok || nf < 0 || nf > 100000) throw DbError(bad);
    QVector<Field> fields(nf);
    for (Field& f : fields) {
        qint32 t = 0;
        in >> f.name >> t;
        f.type = static_cast<QMetaType::Type>(t);
    }
    if (in.status() != QDataStream::Ok) throw DbError(bad);
    if (isOpen()) {
        bool same = fields.size() == m_fields.size();
        for (int c = 0; same && c < nf; ++c)
            same = fields[c].name.compare(m_fields[c].name, Qt::CaseInsensitive) == 0 &&
                   fields[c].type == m_fields[c].type;
        if (!same) throw DbError(QStringLiteral("文件 %1 与数据集的字段不一致，不能载入").arg(path));
    }
    qint32 nr = 0;
    in >> nr;
    if (in.status() != QDataStream::Ok || nr < 0) throw DbError(bad);
    QVector<Row> rows;
    rows.reserve(std::min(nr, qint32(1 << 20)));
    for (qint32 i = 0; i < nr; ++i) {
        Row r;
        quint8 st = 0;
        in >> st >> r.fresh;
        if (st > quint8(RowState::Deleted)) throw DbError(bad);
        r.state = static_cast<RowState>(st);
        r.cur.resize(nf);
        r.orig.resize(nf);
        for (int c = 0; c < nf; ++c)
            in >> r.cur[c] >> r.orig[c];
        if (in.status() != QDataStream::Ok) throw DbError(bad);
        rows.push_back(std::move(r));
    }
    qint32 nv = 0;
    in >> nv;
    if (in.status() != QDataStream::Ok || nv < 0 || nv > nr) throw DbError(bad);
    QVector<int> view(nv);
    for (int& v : view) {
        qint32 x = 0;
        in >> x;
        if (x < 0 || x >= nr) throw DbError(bad);
        v = x;
    }
    qint32 cur = -1;
    in >> cur;
    if (in.status() != QDataStream::Ok || cur < -1 || cur >= nv) throw DbError(bad);

    if (!isOpen()) {
        m_fields = fields;
        m_fieldIndex.clear();
        for (int c = 0; c < nf; ++c)
            if (!m_fieldIndex.contains(fields[c].name.toLower()))
                m_fieldIndex.insert(fields[c].name.toLower(), c);
    }
    const DataSetState oldState = m_state;
    m_rows = std::move(rows);
    m_view = std::move(view);
    m_buffer.clear();
    m_insertedRow = -1;
    m_state = DataSetState::Browse;
    m_cur = cur;
    m_bof = m_eof = false;
    Q_EMIT rowsReset();
    if (oldState != m_state) Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_cur);
    if (afterScroll) afterScroll(*this);
}

} // namespace tavu::db
