/*
 * DataGrid is a table view over a data set, shown through a DataSetModel. It keeps the view's
 * current row and the data set's record number in step, sorts the data set when a title is
 * clicked, and fits column widths to sampled cell text. It can also show a footer strip of totals
 * and a frozen-column overlay. The user's column order, widths, hidden columns, sort marker and
 * row height go to and from an ini section. They also survive model resets: they are captured
 * before a reset and applied again after it. The footer and the frozen view both read the main
 * horizontal header, so moves, resizes and horizontal scrolling drive their repaint and geometry.
 * The sort, find and layout calls do nothing or return false until setDataSet has given the grid a
 * model.
 */
#include "common/grid/datagrid.h"

#include "common/grid/cellkeys.h"

#include "common/grid/griddelegate.h"
#include "common/grid/gridfind.h"
#include "common/msg.h"
#include "platform/db/dataset.h"
#include "platform/settings/ini.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace tavu {

using db::ColumnSpec;

namespace {

// Row height in pixels until a layout or setRowHeight sets another; the footer strip takes this
// height plus 2.
constexpr int kDefaultRowHeight = 22;

// Keys of a grid's layout section. Widths holds comma-separated field:width pairs. SortMarker
// holds a field and ASC or DESC, separated by a space.
const QString kKeyColumns = QStringLiteral("Columns");
const QString kKeyWidths = QStringLiteral("Widths");
const QString kKeyHidden = QStringLiteral("Hidden");
const QString kKeySort = QStringLiteral("SortMarker");
const QString kKeyRowHeight = QStringLiteral("RowHeight");

// Types counted as numbers for the footer sums and for the numeric flag of a snapshot column.
bool isNumericType(QMetaType::Type t) {
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Integer types are summed exactly in a qint64 by the footer instead of as doubles.
bool isIntegerType(QMetaType::Type t) {
    return isNumericType(t) && t != QMetaType::Double && t != QMetaType::Float;
}

QString numberText(double v) {
    QString s = QString::number(v, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

} // namespace

// ---------------------------------------------------------------- layout file

GridLayoutState readGridLayout(const QString& iniFile, const QString& section) {
    GridLayoutState st;
    IniFile ini(iniFile);
    // A missing file gives the default state, which restoreLayout then leaves unapplied unless it
    // has an order or a row height.
    if (!ini.exists()) return st;
    // Splits a comma value, drops empty items and trims each one.
    const auto list = [&](const QString& key) {
        QStringList out;
        for (const QString& s : ini.read(section, key).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << s.trimmed();
        return out;
    };
    st.order = list(kKeyColumns);
    for (const QString& item : list(kKeyWidths)) {
        // Split at the last colon, so "Name:120" stores 120 under "name". An item without a colon,
        // with the colon first, or with a width that is not a positive number is skipped.
        const int p = item.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int w = p > 0 ? item.mid(p + 1).toInt(&ok) : 0;
        if (ok && w > 0) st.widths.insert(item.left(p).toLower(), w);
    }
    st.hidden = list(kKeyHidden);
    // A marker without a direction, or with anything other than DESC in any case, reads as
    // ascending.
    const QStringList sort = ini.read(section, kKeySort).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!sort.isEmpty()) {
        st.sortField = sort.value(0);
        st.sortDescending = sort.value(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    }
    // A missing height reads as 0, which applyLayoutState treats as "keep the current height".
    st.rowHeight = ini.read(section, kKeyRowHeight, QStringLiteral("0")).toInt();
    return st;
}

bool writeGridLayout(const QString& iniFile, const QString& section, const GridLayoutState& st) {
    const QFileInfo fi(iniFile);
    // The folder and an empty file are made first when missing; false if either cannot be made or
    // if the save fails.
    if (!QDir().mkpath(fi.absolutePath())) return false;
    if (!fi.exists()) {
        QFile f(iniFile);
        if (!f.open(QIODevice::WriteOnly)) return false;
    }
    IniFile ini(iniFile);
    QStringList widths;
    // Widths are written in column order, using the field's own spelling; readGridLayout
    // lowercases them again.
    for (const QString& f : st.order)
        if (st.widths.contains(f.toLower()))
            widths << QStringLiteral("%1:%2").arg(f).arg(st.widths.value(f.toLower()));
    ini.write(section, kKeyColumns, st.order.join(QLatin1Char(',')));
    ini.write(section, kKeyWidths, widths.join(QLatin1Char(',')));
    ini.write(section, kKeyHidden, st.hidden.join(QLatin1Char(',')));
    // No sort field writes an empty value, which reads back as no sort.
    ini.write(section, kKeySort,
              st.sortField.isEmpty()
                  ? QString()
                  : st.sortField + (st.sortDescending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    ini.write(section, kKeyRowHeight, QString::number(st.rowHeight));
    return ini.save();
}

// ---------------------------------------------------------------- footer

class GridFooter : public QWidget {
public:
    // Strip drawn below the rows when any footer kind is set; its cell positions come from the
    // grid's horizontal header.
    explicit GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) {
        setObjectName(QStringLiteral("GridFooter"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        // Totals are recomputed only if invalidateFooter marked them stale since the last paint.
        m_grid->recomputeFooter();
        auto* h = m_grid->horizontalHeader();
        const auto cell = [&](int logical, int x) {
            const int w = h->sectionSize(logical);
            const QRect r(x, 0, w, height());
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(r.right(), 0, r.right(), height());
            p.setPen(palette().color(QPalette::ButtonText));
            const QString t = m_grid->m_footerCache.value(logical);
            if (!t.isEmpty()) p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, t);
        };
        // The first m_frozen shown columns, in screen order, are set aside here and painted last.
        const int frozen = m_grid->m_frozen;
        int frozenWidth = 0;
        QVector<int> frozenCols;
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical)) continue;
            if (frozenCols.size() < frozen) {
                frozenCols << logical;
                continue;
            }
            // A column that is not frozen is drawn at its header's viewport position, so it moves
            // with horizontal scrolling.
            cell(logical, h->sectionViewportPosition(logical));
        }
        if (!frozenCols.isEmpty()) {
            for (int c : frozenCols)
                frozenWidth += h->sectionSize(c);
            // Frozen cells are drawn from x = 0 over a filled band, so they stay put like the
            // frozen view while the others scroll beneath.
            p.fillRect(QRect(0, 1, frozenWidth, height() - 1), palette().color(QPalette::Button));
            int x = 0;
            for (int c : frozenCols) {
                cell(c, x);
                x += h->sectionSize(c);
            }
        }
    }

private:
    DataGrid* m_grid;
};

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new GridDelegate(this));
    // One cell is selected at a time; the current cell's row is what the data set's record number
    // follows.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->hide();
    // Columns can be dragged; the resulting order is what layoutState records.
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    // The marker appears only once sortByColumn or applyLayoutState has sorted.
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultSectionSize(100);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);

    // Hidden until setFooter gives a column a kind.
    m_footer = new GridFooter(this);
    m_footer->hide();
    // The footer takes its cell positions from the header, so resizes, moves and horizontal
    // scrolling repaint it.
    const auto repaintFooter = [this] {
        if (m_footer->isVisible()) m_footer->update();
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, repaintFooter);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, repaintFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    // Moving a column can change which columns are the first frozen ones.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { syncFrozenColumns(); });
    // A width set by the user (not by the grid itself) is remembered in the user's layout.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int from, int to) {
        // fitColumnWidths, setColumns and applyLayoutState raise m_autoSizing around their own
        // width changes, so those widths are not counted as the user's.
        if (m_autoSizing || !m_model || from == 0 || to == 0) return; // hiding or showing a column
        const QString f = columnField(logical);
        // Each field is listed once, compared without case; saveLayout keeps only the widths of
        // fields in this list.
        if (!f.isEmpty() && !m_userWidths.contains(f, Qt::CaseInsensitive)) m_userWidths << f;
    });
    // The frozen view mirrors each width and is resized to the new total.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_frozenView) {
            m_frozenView->setColumnWidth(logical, size);
            updateFrozenGeometry();
        }
    });
    // Typing edit triggers unless setGridReadOnly has switched editing off.
    applyEditTriggers();
    // Ctrl+F opens the find dialog of the grid that has the focus.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DataGrid::showFindDialog);
    // Spreadsheet keys, with Enter going down unless a window calls CellKeys::setEnter.
    CellKeys::attach(this);
}

DataGrid::~DataGrid() = default;

db::DataSet* DataGrid::dataSet() const {
    return m_ds.data();
}

void DataGrid::setDataSet(db::DataSet* ds, const QVector<ColumnSpec>& columns) {
    // The old model is deleted later, after setModel below has already replaced it in the view.
    if (m_model) m_model->deleteLater();
    m_ds = ds;
    m_model = new db::DataSetModel(ds, this);
    setModel(m_model);
    // Both views share one model and one selection model, so they show the same current cell.
    if (m_frozenView) {
        m_frozenView->setModel(m_model);
        m_frozenView->setSelectionModel(selectionModel());
    }
    // Any change of rows or values marks the totals stale; they are recomputed at the next paint
    // or footerText call.
    const auto dirty = [this] { invalidateFooter(); };
    connect(m_model, &QAbstractItemModel::dataChanged, this, dirty);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, dirty);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, dirty);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, dirty);
    // A reset (open, reload, filter) keeps the column layout the user arranged and the sort marker.
    auto saved = std::make_shared<GridLayoutState>();
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this, saved] {
        // The order of the data set's fields is no layout of the user's: the window's columns
        // stand in the order it gives them.
        if (m_firstColumns)
            *saved = GridLayoutState();
        else if (m_model->columnCount() > 0)
            *saved = layoutState();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, saved] {
        invalidateFooter();
        if (m_model->columnCount() > 0 && !saved->order.isEmpty()) {
            GridLayoutState st = *saved;
            // The sort is redone below from m_sortField, and only when the data set has no sort of
            // its own.
            st.sortField.clear();
            applyLayoutState(st);
            // The first data fit every column but those whose width the user's layout gave; later
            // only the columns a new statement brought.
            if (!m_fitted && m_ds && m_ds->isOpen())
                fitColumnWidths(m_userWidths);
            else
                fitColumnWidths(st.order);
        } else if (m_model->columnCount() > 0 && !m_fitted && m_ds && m_ds->isOpen()) {
            fitColumnWidths(m_userWidths);
        }
        syncFrozenColumns();
        // If sorting fails here, the marker is dropped quietly instead of reporting an error.
        if (m_ds && m_ds->isOpen() && !m_sortField.isEmpty() && m_ds->sort().isEmpty() &&
            !m_ds->isEditing() && m_ds->hasField(m_sortField)) {
            try {
                m_ds->setSort(m_sortField + (m_sortDesc ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
            } catch (const std::exception&) {
                m_sortField.clear();
                horizontalHeader()->setSortIndicatorShown(false);
            }
        }
        // After a reset the view's current row follows the data set's record number again.
        syncCurrentRow();
    });
    connect(m_model, &db::DataSetModel::editRefused, this, [](const QString& why) { ErrMsg(why); });
    if (ds) {
        // Rows appended in one go (an import, a copy): the first new row is shown at once, the
        // others once the burst is over, instead of laying the view out again for every row.
        auto syncQueued = std::make_shared<bool>(false);
        connect(ds, &db::DataSet::currentChanged, this, [this, syncQueued] {
            const bool appending = m_ds && m_ds->state() == db::DataSetState::Insert;
            // In Insert state, the first change syncs at once and queues one more sync for the
            // next pass of the event loop. Changes after it in the same burst return here while
            // syncQueued is still true.
            if (appending && *syncQueued) return;
            syncCurrentRow();
            if (!appending) return;
            *syncQueued = true;
            QTimer::singleShot(0, this, [this, syncQueued] {
                *syncQueued = false;
                syncCurrentRow();
            });
        });
        // A change of state, such as an append or a cancel, can change the row count and the sums.
        connect(ds, &db::DataSet::stateChanged, this, [this] { invalidateFooter(); });
    }
    // m_firstColumns goes back to false when setColumns returns, even if it throws.
    const QScopedValueRollback<bool> first(m_firstColumns, true);
    setColumns(columns);
}

void DataGrid::setColumns(const QVector<ColumnSpec>& columns) {
    m_baseColumns = columns;
    // The display columns are rebuilt from m_baseColumns with the money formatting added.
    applyMoneyDisplay();
    m_autoSizing = true;
    // A width the window gives applies by position: spec i sets model column i.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0) setColumnWidth(i, columns[i].width);
    m_autoSizing = false;
    // Columns with no width from the window are fitted to the data, except those whose width the
    // user set.
    if (m_model && m_model->columnCount() > 0 && m_ds && m_ds->isOpen()) fitColumnWidths(m_userWidths);
    invalidateFooter();
    syncFrozenColumns();
}

void DataGrid::setMoneyFields(const QStringList& fields) {
    m_moneyFields = fields;
    applyMoneyDisplay();
}

bool DataGrid::isMoneyField(const QString& field) const {
    return !field.isEmpty() && m_moneyFields.contains(field, Qt::CaseInsensitive);
}

// Money columns that have no display function of their own show the stored integer through
// fenToText, and are right-aligned unless the spec sets an alignment. The formatting is rebuilt
// from m_baseColumns on each call, so it never wraps twice.
void DataGrid::applyMoneyDisplay() {
    if (!m_model) return;
    QVector<ColumnSpec> cols = m_baseColumns;
    for (ColumnSpec& c : cols) {
        if (!isMoneyField(c.field) || c.display) continue;
        c.display = [](const QVariant& v) -> QVariant {
            // A null or invalid value shows as an empty cell, not as a zero amount.
            if (v.isNull() || !v.isValid()) return QString();
            return fenToText(v.toLongLong());
        };
        if (!c.alignment) c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    m_model->setColumns(cols);
}

void DataGrid::setGridReadOnly(bool ro) {
    m_readOnly = ro;
    if (m_model) m_model->setReadOnly(ro);
    applyEditTriggers();
}

void DataGrid::applyEditTriggers() {
    // With no edit triggers, CellKeys treats the table as not typable, so typing and Tab are left
    // to the view and the window.
    const auto triggers =
        m_readOnly ? QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers) : kTypingEditTriggers;
    setEditTriggers(triggers);
    if (m_frozenView) m_frozenView->setEditTriggers(triggers);
}

// ---------------------------------------------------------------- columns

QVector<int> DataGrid::columnsInScreenOrder() const {
    // Logical column indexes from left to right as the header shows them, hidden columns included.
    QVector<int> out;
    auto* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        out << h->logicalIndex(v);
    return out;
}

QString DataGrid::columnTitle(int column) const {
    return m_model ? m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

QString DataGrid::columnField(int column) const {
    return m_model ? m_model->fieldOfColumn(column) : QString();
}

int DataGrid::columnOfField(const QString& field) const {
    return m_model ? m_model->columnOfField(field) : -1;
}

void DataGrid::setColumnShown(int column, bool shown) {
    setColumnHidden(column, !shown);
    // Showing or hiding a column can change which columns are the first frozen ones, and where the
    // footer cells fall.
    syncFrozenColumns();
    if (m_footer->isVisible()) m_footer->update();
}

// One checkable action per column in screen order; toggling it shows or hides that column.
void DataGrid::addColumnItems(QMenu* menu) {
    for (int c : columnsInScreenOrder()) {
        QAction* a = menu->addAction(columnTitle(c));
        a->setCheckable(true);
        a->setChecked(isColumnShown(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) { setColumnShown(c, on); });
    }
}

// keep lists fields whose widths are left as they are. Each other column gets the wider of its
// title and its sampled cells, clamped between 36 and kMaxFittedWidth.
void DataGrid::fitColumnWidths(const QStringList& keep) {
    if (!m_model) return;
    const int cols = m_model->columnCount();
    const int rows = m_model->rowCount();
    if (cols == 0) return;
    // An empty first open fits the titles only; the first rows fit again.
    if (m_ds && m_ds->isOpen() && rows > 0) m_fitted = true;
    // Large grids are measured on an even spread of rows: the first and last ones and every n-th.
    constexpr int kSampleRows = 400;
    QVector<int> sample;
    if (rows <= kSampleRows) {
        for (int r = 0; r < rows; ++r)
            sample << r;
    } else {
        // With 1000 rows, sample i is i*999/399: 0, 2, 5, … up to 999. So both the first and the
        // last rows are measured.
        for (int i = 0; i < kSampleRows; ++i)
            sample << int(qint64(i) * (rows - 1) / (kSampleRows - 1));
    }
    const QFontMetrics cellFm(font());
    const QFontMetrics titleFm(horizontalHeader()->font());
    const int cellPad = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 10;
    const int titlePad = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8 +
                         (horizontalHeader()->isSortIndicatorShown() ? 14 : 0);
    const QScopedValueRollback<bool> autoSizing(m_autoSizing, true);
    for (int c = 0; c < cols; ++c) {
        // A width from the window always wins over fitting.
        if (c < m_baseColumns.size() && m_baseColumns[c].width > 0) continue; // set by the window
        if (!keep.isEmpty() && keep.contains(columnField(c), Qt::CaseInsensitive)) continue;
        int w = titleFm.horizontalAdvance(columnTitle(c)) + titlePad;
        for (int r : sample) {
            // Measuring stops once a column reaches the cap; more rows could not widen it further.
            if (w >= kMaxFittedWidth) break;
            w = std::max(w, cellFm.horizontalAdvance(m_model->displayText(r, c)) + cellPad);
        }
        setColumnWidth(c, std::clamp(w, 36, kMaxFittedWidth));
    }
}

void DataGrid::setRowHeight(int h) {
    // A height of zero or less is ignored, which lets a layout without a height leave the current
    // one.
    if (h <= 0) return;
    verticalHeader()->setDefaultSectionSize(h);
    if (m_frozenView) m_frozenView->verticalHeader()->setDefaultSectionSize(h);
}

int DataGrid::rowHeightValue() const {
    return verticalHeader()->defaultSectionSize();
}

// ---------------------------------------------------------------- footer

void DataGrid::setFooter(const QString& field, FooterKind kind, const QString& text) {
    // Kinds are keyed by the lowercased field; setting None removes that field's footer.
    if (kind == FooterKind::None)
        m_footerKinds.remove(field.toLower());
    else
        m_footerKinds.insert(field.toLower(), {kind, text});
    m_footer->setVisible(!m_footerKinds.isEmpty());
    invalidateFooter();
    // Geometry is redone so the viewport margin leaves or frees the footer strip.
    updateGeometries();
}

void DataGrid::clearFooter() {
    m_footerKinds.clear();
    m_footer->hide();
    invalidateFooter();
    updateGeometries();
}

void DataGrid::invalidateFooter() {
    // Only marks the totals stale and repaints a visible footer; the work is done in
    // recomputeFooter.
    m_footerDirty = true;
    if (m_footer && m_footer->isVisible()) m_footer->update();
}

QString DataGrid::footerText(int column) const {
    recomputeFooter();
    return m_footerCache.value(column);
}

// Refills one cache entry per model column, empty unless the column's field has a footer kind.
// Sum, Count and Text read the data set only when it is open; otherwise Count gives "0".
void DataGrid::recomputeFooter() const {
    if (!m_footerDirty) return;
    m_footerDirty = false;
    m_footerCache.clear();
    if (!m_model) return;
    const int cols = m_model->columnCount();
    for (int c = 0; c < cols; ++c)
        m_footerCache << QString();
    if (m_footerKinds.isEmpty()) return;
    db::DataSet* ds = m_ds.data();
    const bool open = ds && ds->isOpen();
    const int rows = open ? ds->rowCount() : 0;
    for (int c = 0; c < cols; ++c) {
        const QString field = m_model->fieldOfColumn(c);
        const auto it = m_footerKinds.constFind(field.toLower());
        if (it == m_footerKinds.constEnd()) continue;
        switch (it->first) {
        case FooterKind::Text:
            m_footerCache[c] = it->second;
            break;
        case FooterKind::Count:
            m_footerCache[c] = QString::number(rows);
            break;
        case FooterKind::Sum: {
            // A field the data set lacks, or a closed data set, sums to "0".
            const int f = open ? ds->fieldIndex(field) : -1;
            if (f < 0) {
                m_footerCache[c] = QStringLiteral("0");
                break;
            }
            const bool money = isMoneyField(field);
            // Money is held as an integer, so it is summed exactly and then formatted by
            // fenToText. Other integer types are summed exactly too; anything else goes through
            // doubles and numberText, so 1.5 plus 2.25 shows "3.75".
            const bool integer = money || isIntegerType(ds->fieldType(f));
            qint64 isum = 0;
            double dsum = 0;
            for (int r = 0; r < rows; ++r) {
                const QVariant v = ds->value(r, f);
                // Nulls are skipped, not counted as zero.
                if (v.isNull() || !v.isValid()) continue;
                if (integer)
                    isum += v.toLongLong();
                else
                    dsum += v.toDouble();
            }
            m_footerCache[c] = money ? fenToText(isum) : integer ? QString::number(isum) : numberText(dsum);
            break;
        }
        case FooterKind::None:
            break;
        }
    }
}

// ---------------------------------------------------------------- sort

void DataGrid::onTitleClicked(int logical) {
    // Title clicks sort only when m_titleSort is set.
    if (m_titleSort) sortByColumn(logical);
}

bool DataGrid::sortByColumn(int column) {
    db::DataSet* ds = m_ds.data();
    if (!m_model || !ds || !ds->isOpen() || ds->isEditing()) return false;
    const QString field = columnField(column);
    // Only the first column showing a field sorts. A second column of the same field, such as a
    // name beside a code, is refused.
    if (field.isEmpty() || m_model->columnOfField(field) != column || !ds->hasField(field)) return false;
    // Clicking the field that is sorted ascending sorts it descending; any other click sorts
    // ascending. So three clicks on one title give ASC, DESC, ASC.
    const bool desc = field.compare(m_sortField, Qt::CaseInsensitive) == 0 && !m_sortDesc;
    try {
        ds->setSort(field + (desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    } catch (const std::exception& e) {
        // On failure the previous sort marker and field are kept.
        ErrMsg(QStringLiteral("当前列排序失败！原因：\n") + QString::fromStdString(e.what()));
        return false;
    }
    m_sortField = field;
    m_sortDesc = desc;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
    Q_EMIT sortChanged();
    return true;
}

// ---------------------------------------------------------------- find

bool DataGrid::findNext(const QString& text, int column, bool partial, bool caseSensitive) {
    db::DataSet* ds = m_ds.data();
    if (!m_model || !ds || !ds->isOpen() || text.isEmpty()) return false;
    const int rows = ds->rowCount();
    if (rows == 0) return false;
    // With no column given, every shown column is searched in screen order.
    QVector<int> cols;
    if (column >= 0)
        cols << column;
    else
        for (int c : columnsInScreenOrder())
            if (isColumnShown(c)) cols << c;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int start = ds->recNo() < 0 ? -1 : ds->recNo();
    for (int i = 1; i <= rows; ++i) {
        // The search starts at the row after the current one and wraps. With 5 rows and record 3
        // it looks at rows 4, 0, 1, 2, 3. With no current record it looks at rows 0 to 4.
        const int r = (start + i) % rows;
        for (int c : cols) {
            const QString cell = m_model->displayText(r, c);
            const bool hit =
                partial ? cell.contains(text, cs) : cell.trimmed().compare(text.trimmed(), cs) == 0;
            if (!hit) continue;
            try {
                ds->setRecNo(r);
            } catch (const db::AbortPost&) {
                return false;
            } catch (const std::exception& e) {
                ErrMsg(QString::fromStdString(e.what()));
                return false;
            }
            // The view follows only after the data set has moved to the row.
            setCurrentIndex(m_model->index(r, c));
            return true;
        }
    }
    return false;
}

void DataGrid::showFindDialog() {
    GridFindDialog dlg(this);
    dlg.exec();
}

// ---------------------------------------------------------------- current row

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // View to data set: moving the cursor moves the record. The m_syncingCurrent flag ignores the
    // echo of syncCurrentRow.
    QTableView::currentChanged(current, previous);
    db::DataSet* ds = m_ds.data();
    if (m_syncingCurrent || !ds || !ds->isOpen() || !current.isValid() || current.row() == ds->recNo())
        return;
    try {
        // If the data set will not move, the view goes back to the data set's row.
        ds->setRecNo(current.row());
    } catch (const db::AbortPost&) {
        syncCurrentRow(); // the record check refused to leave the row and has said why
    } catch (const std::exception& e) {
        ErrMsg(QString::fromStdString(e.what()));
        syncCurrentRow();
    }
}

// Data set to view: makes the record's row current. It keeps the current column, or takes the
// first column in screen order when there is none.
void DataGrid::syncCurrentRow() {
    db::DataSet* ds = m_ds.data();
    if (!m_model || !ds || !ds->isOpen()) return;
    const int r = ds->recNo();
    // A record number outside the model's rows leaves the view alone.
    if (r < 0 || r >= m_model->rowCount()) return;
    if (currentIndex().row() == r) return;
    m_syncingCurrent = true;
    const int c = currentIndex().isValid() ? currentIndex().column() : columnsInScreenOrder().value(0, 0);
    selectionModel()->setCurrentIndex(m_model->index(r, c), QItemSelectionModel::ClearAndSelect);
    m_syncingCurrent = false;
}

// ---------------------------------------------------------------- layout

GridLayoutState DataGrid::layoutState() const {
    // Every column with a field is recorded, hidden ones included. The widths are the current
    // ones, fitted or not; saveLayout drops those the user did not set.
    GridLayoutState st;
    for (int c : columnsInScreenOrder()) {
        const QString f = columnField(c);
        if (f.isEmpty()) continue;
        st.order << f;
        st.widths.insert(f.toLower(), columnWidth(c));
        if (isColumnHidden(c)) st.hidden << f;
    }
    st.sortField = m_sortField;
    st.sortDescending = m_sortDesc;
    st.rowHeight = rowHeightValue();
    return st;
}

void DataGrid::applyLayoutState(const GridLayoutState& st) {
    if (!m_model) return;
    const QScopedValueRollback<bool> autoSizing(m_autoSizing, true);
    auto* h = horizontalHeader();
    int target = 0;
    // Two columns may show one field (a code and its name): each name of the order takes the next
    // column of that field not placed yet.
    QVector<bool> placed(m_model->columnCount(), false);
    for (const QString& f : st.order) {
        int c = -1;
        for (int i = 0; i < m_model->columnCount() && c < 0; ++i)
            if (!placed[i] && columnField(i).compare(f, Qt::CaseInsensitive) == 0) c = i;
        if (c < 0) continue;
        placed[c] = true;
        const int from = h->visualIndex(c);
        // Named columns are moved to positions 0, 1, 2 in turn, and columns not named end up after
        // them. For order "b,a" over columns a, b, c: b moves to 0, which gives b, a, c.
        if (from != target) h->moveSection(from, target);
        ++target;
    }
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString f = columnField(c).toLower();
        if (st.widths.contains(f)) setColumnWidth(c, st.widths.value(f));
        // Hidden columns are set only when an order is given, so a layout that sets only the row
        // height leaves them as they are.
        if (!st.order.isEmpty()) setColumnHidden(c, st.hidden.contains(columnField(c), Qt::CaseInsensitive));
    }
    if (st.rowHeight > 0) setRowHeight(st.rowHeight);
    if (!st.sortField.isEmpty()) {
        const int c = m_model->columnOfField(st.sortField);
        if (c >= 0) {
            // The marker takes the column's own field spelling, not the layout's.
            m_sortField = columnField(c);
            m_sortDesc = st.sortDescending;
            h->setSortIndicatorShown(true);
            h->setSortIndicator(c, m_sortDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
            db::DataSet* ds = m_ds.data();
            if (ds && ds->isOpen() && !ds->isEditing() && ds->hasField(m_sortField)) {
                try {
                    // A failing sort here leaves the marker shown without any message.
                    ds->setSort(m_sortField +
                                (m_sortDesc ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
                } catch (const std::exception&) {
                }
            }
        }
    }
    syncFrozenColumns();
}

void DataGrid::saveLayout(const QString& iniFile, const QString& section) const {
    // Errors while writing are swallowed, so closing a window is never stopped by the layout.
    try {
        // Only the widths the user set: the others are fitted to the data again next time.
        GridLayoutState st = layoutState();
        for (auto it = st.widths.begin(); it != st.widths.end();) {
            if (m_userWidths.contains(it.key(), Qt::CaseInsensitive))
                ++it;
            else
                it = st.widths.erase(it);
        }
        writeGridLayout(iniFile, section, st);
    } catch (...) {
    }
}

void DataGrid::restoreLayout(const QString& iniFile, const QString& section) {
    try {
        const GridLayoutState st = readGridLayout(iniFile, section);
        // Saved widths count as the user's, so later fits keep them.
        for (auto it = st.widths.cbegin(); it != st.widths.cend(); ++it)
            if (!m_userWidths.contains(it.key(), Qt::CaseInsensitive)) m_userWidths << it.key();
        // Nothing is applied unless the section gave an order or a row height.
        if (!st.order.isEmpty() || st.rowHeight > 0) applyLayoutState(st);
    } catch (...) {
    }
}

// ---------------------------------------------------------------- snapshot

GridTable DataGrid::snapshot() const {
    // Builds a table of shown columns in screen order, leaving out masked columns. A column is
    // numeric for money fields, or for plain numeric fields. It is a date for Date specs, or for
    // plain QDate fields. Plain means no spec, or a Text spec without a display function.
    GridTable t;
    if (!m_model) return t;
    db::DataSet* ds = m_ds.data();
    QVector<int> cols;
    for (int c : columnsInScreenOrder()) {
        if (isColumnHidden(c)) continue;
        const ColumnSpec* spec = c < m_model->columns().size() ? &m_model->columns()[c] : nullptr;
        if (spec && spec->kind == ColumnSpec::Kind::Masked) continue;
        cols << c;
        const QString f = columnField(c);
        t.titles << columnTitle(c);
        t.fields << f;
        bool numeric = false;
        bool date = spec && spec->kind == ColumnSpec::Kind::Date;
        if (ds && ds->isOpen()) {
            const int fi = ds->fieldIndex(f);
            const bool plain = !spec || (spec->kind == ColumnSpec::Kind::Text && !spec->display);
            numeric = isMoneyField(f) || (fi >= 0 && plain && isNumericType(ds->fieldType(fi)));
            date = date || (fi >= 0 && plain && ds->fieldType(fi) == QMetaType::QDate);
        }
        t.numeric << numeric;
        t.dates << date;
        t.widths << columnWidth(c);
    }
    // A closed data set gives titles without rows.
    const int rows = (ds && ds->isOpen()) ? m_model->rowCount() : 0;
    t.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList line;
        line.reserve(cols.size());
        for (int c : cols)
            line << m_model->displayText(r, c);
        t.rows << line;
    }
    // Footer texts are listed in the same column order as the rows.
    if (hasFooter()) {
        recomputeFooter();
        for (int c : cols)
            t.footer << m_footerCache.value(c);
    }
    return t;
}

// ---------------------------------------------------------------- geometry, frozen columns

void DataGrid::updateGeometries() {
    // The base class resets the viewport margins on every call; the footer row takes its own strip
    // below the rows, so the margins are set again here (guarded against the resize this causes).
    if (m_inGeometry) return;
    // The flag stops the recursion that setViewportMargins would cause through the resize it
    // triggers.
    m_inGeometry = true;
    QTableView::updateGeometries();
    // The footer strip is one row high plus 2 pixels for its top line.
    const int fh = (m_footer && !m_footerKinds.isEmpty()) ? verticalHeader()->defaultSectionSize() + 2 : 0;
    if (fh > 0) {
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), fh);
        // The base class computed the range for the taller viewport. With 100 rows, a 220-pixel
        // viewport and 22-pixel rows, 10 rows fit, so the range becomes 0 to 90 with a page of 10.
        if (verticalScrollMode() == QAbstractItemView::ScrollPerItem && m_model) {
            const int rh = std::max(1, rowHeightValue());
            const int inView = std::max(1, viewport()->height() / rh);
            verticalScrollBar()->setRange(0, std::max(0, m_model->rowCount() - inView));
            verticalScrollBar()->setPageStep(inView);
        }
        const QRect vp = viewport()->geometry();
        // Placed right below the viewport, inside the margin set above.
        m_footer->setGeometry(vp.x(), vp.bottom() + 1, vp.width(), fh);
    }
    updateFrozenGeometry();
    m_inGeometry = false;
}

void DataGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    updateFrozenGeometry();
}

void DataGrid::setFrozenColumns(int n) {
    // A count below zero counts as zero, and zero hides the overlay without destroying it.
    m_frozen = std::max(0, n);
    if (m_frozen == 0) {
        if (m_frozenView) m_frozenView->hide();
        return;
    }
    if (!m_frozenView) {
        // Made once: a second view over the left of the viewport. It shares the model and
        // selection, takes no focus and has no scroll bars.
        m_frozenView = new QTableView(this);
        m_frozenView->setObjectName(QStringLiteral("FrozenColumns"));
        // an editor of its own: the views of a shared delegate would each hear its commits
        m_frozenView->setItemDelegate(new GridDelegate(this));
        m_frozenView->setFocusPolicy(Qt::NoFocus);
        m_frozenView->verticalHeader()->hide();
        m_frozenView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozenView->verticalHeader()->setDefaultSectionSize(rowHeightValue());
        m_frozenView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozenView->horizontalHeader()->setHighlightSections(false);
        m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozenView->setAlternatingRowColors(alternatingRowColors());
        m_frozenView->setSelectionBehavior(selectionBehavior());
        m_frozenView->setSelectionMode(selectionMode());
        m_frozenView->setWordWrap(false);
        m_frozenView->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        // Puts the viewport under the overlay, so the frozen columns paint over the scrolling
        // ones.
        viewport()->stackUnder(m_frozenView);
        // Vertical scrolling is linked both ways. setValue with an unchanged value emits nothing,
        // so the pair does not loop.
        connect(m_frozenView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozenView->verticalScrollBar(),
                &QAbstractSlider::setValue);
        // Titles clicked in the overlay sort just as the main titles do.
        connect(m_frozenView->horizontalHeader(), &QHeaderView::sectionClicked, this,
                &DataGrid::onTitleClicked);
        if (m_model) {
            m_frozenView->setModel(m_model);
            m_frozenView->setSelectionModel(selectionModel());
        }
    }
    applyEditTriggers();
    m_frozenView->show();
    syncFrozenColumns();
}

// The frozen columns are the first m_frozen shown columns of the main header. The overlay hides
// every other column, copies the widths and puts its own header into the same order.
void DataGrid::syncFrozenColumns() {
    if (!m_frozenView || m_frozen == 0 || !m_model) return;
    auto* h = horizontalHeader();
    auto* fh = m_frozenView->horizontalHeader();
    QVector<int> shown;
    for (int v = 0; v < h->count() && shown.size() < m_frozen; ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c)) shown << c;
    }
    for (int c = 0; c < m_model->columnCount(); ++c) {
        m_frozenView->setColumnHidden(c, !shown.contains(c));
        m_frozenView->setColumnWidth(c, h->sectionSize(c));
    }
    for (int i = 0; i < shown.size(); ++i) {
        const int from = fh->visualIndex(shown[i]);
        if (from != i) fh->moveSection(from, i);
    }
    m_frozenView->verticalHeader()->setDefaultSectionSize(rowHeightValue());
    updateFrozenGeometry();
}

// The overlay is as wide as the frozen columns and as tall as the viewport plus the header. It
// sits just inside the frame, right of any vertical header.
void DataGrid::updateFrozenGeometry() {
    if (!m_frozenView || m_frozen == 0) return;
    int w = 0;
    int seen = 0;
    auto* h = horizontalHeader();
    for (int v = 0; v < h->count() && seen < m_frozen; ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c)) continue;
        w += h->sectionSize(c);
        ++seen;
    }
    m_frozenView->horizontalHeader()->setFixedHeight(h->height());
    m_frozenView->setGeometry(frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0),
                              frameWidth(), w, viewport()->height() + h->height());
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (m_frozenView && m_frozen > 0 && index.isValid() &&
        horizontalHeader()->visualIndex(index.column()) < m_frozen) {
        // a frozen column is always in view: only the row has to be scrolled to
        const QModelIndex anchor =
            model()->index(index.row(), horizontalHeader()->logicalIndexAt(m_frozenView->width() + 1));
        QTableView::scrollTo(anchor.isValid() ? anchor : index, hint);
        return;
    }
    QTableView::scrollTo(index, hint);
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Moving left onto a column that is not frozen but lies partly under the overlay scrolls it
    // back into view.
    if (m_frozenView && m_frozen > 0 && action == MoveLeft && current.isValid() &&
        horizontalHeader()->visualIndex(current.column()) >= m_frozen) {
        const int x = visualRect(current).topLeft().x();
        if (x < m_frozenView->width()) {
            // For a column starting at x = 40 under a 120-pixel overlay, the scroll value drops by
            // 80, so the column starts at the overlay's right edge.
            const int newValue = horizontalScrollBar()->value() + x - m_frozenView->width();
            horizontalScrollBar()->setValue(newValue);
        }
    }
    return current;
}

} // namespace tavu
