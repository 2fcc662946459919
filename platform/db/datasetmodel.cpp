/*
 * Presents a DataSet's visible rows as a Qt table. Each column reads one data-set field: every
 * field in order when no column specs are set, otherwise the field a spec names (index -1 when the
 * data set lacks it). The model keeps its own row count and follows the data set's signals to tell
 * views of resets, single inserted or removed rows and changed values. Values of rows appended
 * during one event-loop turn are announced together when the turn ends. Display text depends on
 * the column's kind, and edits go to DataSet::setValue, with refusals reported as false or through
 * editRefused.
 */
#include "platform/db/datasetmodel.h"

#include "platform/db/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QScopedValueRollback>
#include <QSize>
#include <utility>

namespace tavu::db {

namespace {

// One fixed text stands for every non-empty masked value, so what is shown never varies with the
// secret.
const QString& maskText() {
    static const QString mask = QStringLiteral("******");
    return mask;
}

// The text of a stored value: dates in the system's own form, whatever the database handed back.
QString plainText(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QString:
        // A text is handed back as it is held, with no conversion.
        return *static_cast<const QString*>(v.constData());
    default:
        return v.toString();
    }
}

// The date part only. A date-time loses its time, and any other value is cut to its first ten
// characters, the length of yyyy-MM-dd.
QString dateText(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default: {
        const QString s = v.toString();
        return s.size() > 10 ? s.left(10) : s;
    }
    }
}

// A date gets a midnight time. A text with a T separator at position 10 gets a space there
// instead, and is cut to 19 characters (yyyy-MM-dd HH:mm:ss), so fractions of seconds or a zone
// are dropped.
QString dateTimeText(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    default: {
        QString s = v.toString();
        if (s.size() > 10 && s[10] == QLatin1Char('T')) s[10] = QLatin1Char(' ');
        return s.size() > 19 ? s.left(19) : s;
    }
    }
}

// Stored values compared as the database would compare codes: numbers by value, texts without
// regard to letter case.
bool storedEquals(const QVariant& a, const QVariant& b) {
    // A null equals only another null.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return static_cast<const QString*>(a.constData())
                   ->compare(*static_cast<const QString*>(b.constData()), Qt::CaseInsensitive) == 0;
    // Numbers by value: "1" and 1.0 both convert to the same double, so they match. When either
    // value does not convert, their texts are compared without regard to case.
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB) return x == y;
    return plainText(a).compare(plainText(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// The row count is read from the data set once here and afterwards kept by the signal handlers
// rather than asked for on every call.
DataSetModel::DataSetModel(DataSet* ds, QObject* parent) : QAbstractTableModel(parent), m_ds(ds) {
    if (m_ds) {
        connect(m_ds, &DataSet::rowsReset, this, &DataSetModel::onReset);
        connect(m_ds, &DataSet::rowChanged, this, &DataSetModel::onRowChanged);
        connect(m_ds, &DataSet::rowAppended, this, &DataSetModel::onRowAppended);
        connect(m_ds, &DataSet::rowRemoved, this, &DataSetModel::onRowRemoved);
        connect(m_ds, &DataSet::allRowsChanged, this, &DataSetModel::onAllRowsChanged);
    }
    rebind();
    m_rowCount = m_ds ? m_ds->rowCount() : 0;
}

// A reset, because both the column count and the field each column reads may change.
void DataSetModel::setColumns(const QVector<ColumnSpec>& columns) {
    beginResetModel();
    m_columns = columns;
    rebind();
    m_rowCount = m_ds ? m_ds->rowCount() : 0;
    endResetModel();
}

int DataSetModel::columnOfField(const QString& field) const {
    // A case-insensitive linear search over the columns' field names; -1 when no column shows the
    // field.
    for (int c = 0; c < columnCount(); ++c)
        if (fieldOfColumn(c).compare(field, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

QString DataSetModel::fieldOfColumn(int column) const {
    if (column < 0 || column >= m_fieldOfColumn.size()) return {};
    // With specs, the spec's name is returned even when the data set has no such field.
    if (!m_columns.isEmpty()) return m_columns[column].field;
    return m_ds ? m_ds->fieldName(m_fieldOfColumn[column]) : QString();
}

void DataSetModel::setReadOnly(bool ro) {
    m_readOnly = ro;
}

// Column → data-set field, looked up once per open instead of once per cell.
void DataSetModel::rebind() {
    m_fieldOfColumn.clear();
    if (!m_ds) return;
    if (m_columns.isEmpty()) {
        for (int c = 0; c < m_ds->fieldCount(); ++c)
            m_fieldOfColumn << c;
        return;
    }
    for (const ColumnSpec& spec : m_columns)
        m_fieldOfColumn << m_ds->fieldIndex(spec.field);
}

void DataSetModel::onReset() {
    m_freshFrom = m_heldFrom = m_heldTo = -1; // the views read every row anew
    beginResetModel();
    rebind();
    m_rowCount = m_ds ? m_ds->rowCount() : 0;
    endResetModel();
}

void DataSetModel::onRowChanged(int row) {
    // Rows outside the model's count, and models with no columns, are ignored.
    if (row < 0 || row >= m_rowCount || m_fieldOfColumn.isEmpty()) return;
    if (!m_settingData && m_freshFrom >= 0 && row >= m_freshFrom) {
        // A row appended in this turn of the event loop, filled by code field by field (an import, a
        // copy, a window's defaults): the views hear of the new rows' values together when the turn
        // is over, not once per field and row. What the clerk types is told at once.
        m_heldFrom = m_heldFrom < 0 ? row : std::min(m_heldFrom, row);
        m_heldTo = std::max(m_heldTo, row);
        return;
    }
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_fieldOfColumn.size()) - 1));
}

// Runs once per turn, queued by onRowAppended. The held end is clamped to the current row count
// because rows may have been removed since. from > to then means nothing held is left to announce.
void DataSetModel::endTurn() {
    m_turnQueued = false;
    m_freshFrom = -1;
    const int from = std::exchange(m_heldFrom, -1),
              to = std::min(std::exchange(m_heldTo, -1), m_rowCount - 1);
    if (from < 0 || from > to || m_fieldOfColumn.isEmpty()) return;
    Q_EMIT dataChanged(index(from, 0), index(to, int(m_fieldOfColumn.size()) - 1));
}

void DataSetModel::onRowAppended(int row) {
    // The first row appended in a turn marks where the held rows start; later appends in the same
    // turn leave it as it is.
    if (m_freshFrom < 0) m_freshFrom = row;
    // The exchange queues at most one endTurn per turn.
    if (!std::exchange(m_turnQueued, true))
        QMetaObject::invokeMethod(this, &DataSetModel::endTurn, Qt::QueuedConnection);
    beginInsertRows({}, row, row);
    ++m_rowCount;
    endInsertRows();
}

void DataSetModel::onRowRemoved(int row) {
    if (m_heldFrom > row) --m_heldFrom; // the rows held back move up with the others
    if (m_freshFrom > row) --m_freshFrom;
    // The adjustments above are made first. A row the model does not know means the counts no
    // longer agree, so everything is read again.
    if (row < 0 || row >= m_rowCount) return onReset();
    beginRemoveRows({}, row, row);
    --m_rowCount;
    endRemoveRows();
}

void DataSetModel::onAllRowsChanged() {
    if (m_rowCount == 0 || m_fieldOfColumn.isEmpty()) return;
    // One dataChanged covers every cell, rather than one signal per row.
    Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, int(m_fieldOfColumn.size()) - 1));
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fieldOfColumn.size());
}

// Order of precedence: without specs, the plain text. A masked column shows the mask before any
// display function. Next comes a display function's valid result, then the text for the column's
// kind.
QString DataSetModel::displayText(int row, int column) const {
    if (!m_ds || column < 0 || column >= m_fieldOfColumn.size() || row < 0 || row >= m_rowCount) return {};
    const int field = m_fieldOfColumn[column];
    if (field < 0) return {};
    const QVariant v = m_ds->value(row, field);
    if (m_columns.isEmpty()) return plainText(v);
    const ColumnSpec& spec = m_columns[column];
    if (spec.kind == ColumnSpec::Kind::Masked)
        return v.isNull() || plainText(v).isEmpty() ? QString() : maskText();
    if (spec.display) {
        const QVariant shown = spec.display(v);
        if (shown.isValid()) return plainText(shown);
    }
    switch (spec.kind) {
    case ColumnSpec::Kind::Check:
        return {};
    case ColumnSpec::Kind::LookUp:
        // The first pair whose stored value matches gives the shown text; a value with no pair
        // shows as it is stored.
        for (const auto& item : spec.lookUp)
            if (storedEquals(item.first, v)) return item.second;
        return plainText(v);
    case ColumnSpec::Kind::Date:
        return dateText(v);
    case ColumnSpec::Kind::DateTime:
        return dateTimeText(v);
    default:
        return plainText(v);
    }
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_ds) return {};
    const int row = index.row(), column = index.column();
    if (row >= m_rowCount || column >= m_fieldOfColumn.size()) return {};
    const int field = m_fieldOfColumn[column];
    if (field < 0) return {};
    const ColumnSpec* spec = m_columns.isEmpty() ? nullptr : &m_columns[column];
    switch (role) {
    case Qt::DisplayRole:
        if (spec && spec->kind == ColumnSpec::Kind::Check) return {};
        return displayText(row, column);
    case Qt::EditRole: {
        if (spec && spec->kind == ColumnSpec::Kind::Masked)
            return QString(); // the stored secret never leaves the model
        // The value as stored, not the formatted text, so editors start from the real value.
        return m_ds->value(row, field);
    }
    case Qt::CheckStateRole:
        if (spec && spec->kind == ColumnSpec::Kind::Check)
            return storedEquals(m_ds->value(row, field), spec->checkedValue) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (spec && spec->alignment) return QVariant::fromValue(spec->alignment);
        return {};
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags check comes first: read-only models, unknown fields, rows refused by the row check
    // and read-only specs never reach the data set.
    if (!index.isValid() || !m_ds || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int row = index.row(), column = index.column();
    const int field = m_fieldOfColumn[column];
    const ColumnSpec* spec = m_columns.isEmpty() ? nullptr : &m_columns[column];
    QVariant stored = value;
    if (spec && spec->kind == ColumnSpec::Kind::Check) {
        if (role != Qt::CheckStateRole && role != Qt::EditRole) return false;
        // A tick arrives either as a check state (Qt::Checked) or as a bool through EditRole.
        // Either way, the spec's checked or unchecked value is stored.
        const bool ticked = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
        stored = ticked ? spec->checkedValue : spec->uncheckedValue;
    } else {
        if (role != Qt::EditRole) return false;
        if (spec && spec->kind == ColumnSpec::Kind::LookUp && !value.isNull()) {
            // the editor may hand back the shown text instead of the stored value
            bool isStored = false;
            // Only when the value matches no stored value is it looked up as shown text. The first
            // pair with that exact text gives the value to store.
            for (const auto& item : spec->lookUp)
                isStored = isStored || storedEquals(item.first, value);
            if (!isStored)
                for (const auto& item : spec->lookUp)
                    if (item.second == value.toString()) {
                        stored = item.first;
                        break;
                    }
        }
        // An empty text entered into a field that is not text becomes a null of the field's type.
        // For example, clearing a number cell stores null, not "".
        if (stored.typeId() == QMetaType::QString && stored.toString().isEmpty() &&
            m_ds->fieldType(field) != QMetaType::QString)
            stored = QVariant(QMetaType(m_ds->fieldType(field)));
    }
    // While setValue runs, rowChanged is told at once even for a freshly appended row. The
    // rollback restores the flag on every exit, thrown exceptions included.
    const QScopedValueRollback<bool> typed(m_settingData, true);
    try {
        // setValue may first move to this row, posting the row being left; that row's before-post
        // hook may throw AbortPost.
        m_ds->setValue(row, field, stored);
    } catch (const AbortPost&) {
        return false; // leaving the other row was refused; its check has told the user
    } catch (const std::exception& e) {
        Q_EMIT editRefused(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // Row headers number the rows from 1.
        if (role == Qt::DisplayRole) return section + 1;
        return {};
    }
    if (section < 0 || section >= m_fieldOfColumn.size()) return {};
    if (role == Qt::DisplayRole) {
        if (!m_columns.isEmpty())
            return m_columns[section].title.isEmpty() ? m_columns[section].field : m_columns[section].title;
        return fieldOfColumn(section);
    }
    if (role == Qt::ForegroundRole && !m_columns.isEmpty() && m_columns[section].titleColor.isValid())
        return m_columns[section].titleColor;
    // No size hint for a section: the grid sets the widths it is given itself, and a hint would
    // replace the title's height as well (a grid whose columns all have widths lost its title row).
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= m_fieldOfColumn.size()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A model set read-only, or a column with no field, keeps its cells selectable but never
    // editable.
    if (m_readOnly || m_fieldOfColumn[index.column()] < 0) return f;
    if (m_rowEditable && !m_rowEditable(index.row())) return f;
    if (!m_columns.isEmpty()) {
        const ColumnSpec& spec = m_columns[index.column()];
        if (spec.readOnly) return f;
        // A check column is user-checkable and not editable, so it changes only through setData
        // with a check.
        if (spec.kind == ColumnSpec::Kind::Check) return f | Qt::ItemIsUserCheckable;
    }
    return f | Qt::ItemIsEditable;
}

} // namespace tavu::db
