/*
 * Places the layout's visible items left to right in lines, starting a new line when the next item
 * would pass the right edge of the area, with each item at its preferred size and centred in its
 * line's height. One routine, arrange, both measures and places: heightForWidth calls it without
 * applying and setGeometry with applying, so the height reported for a width matches the placement
 * done at that width. The layout owns its items and deletes them when it is destroyed.
 */
#include "common/basewin/flowlayout.h"

#include <QWidget>
#include <algorithm>

namespace tavu {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(2, 2, 2, 2);
}

FlowLayout::~FlowLayout() {
    // takeAt shrinks m_items and returns null once it is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    // An index out of range gives null instead of failing; the destructor's loop relies on this to
    // stop.
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    // The rectangle's height is 0 because arrange reads only its left, top and width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    // The gaps count one less than the items shown. Example: widths 60, 60 and 80, spacing 6 and
    // margins of 2 give 200 + 2*6 + 4 = 216.
    return {width + std::max(0, shown - 1) * spacing() + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // An unset spacing is reported as negative, so 6 pixels is used instead.
    const int gap = spacing() < 0 ? 6 : spacing();
    int y = area.top();
    QList<QLayoutItem*> line;
    int lineWidth = 0, lineHeight = 0;
    const auto placeLine = [&] {
        int x = area.left();
        for (QLayoutItem* item : line) {
            // The width is capped at the area's width, so an item wider than the row is shrunk to
            // it rather than running past the edge.
            const QSize s = item->sizeHint().boundedTo(QSize(area.width(), item->maximumSize().height()));
            if (apply) item->setGeometry(QRect(QPoint(x, y + (lineHeight - s.height()) / 2), s));
            x += s.width() + gap;
        }
        y += lineHeight + gap;
        line.clear();
        lineWidth = lineHeight = 0;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        // A wrap happens only when the line already holds an item, so an item wider than the area
        // still gets a line of its own.
        if (!line.isEmpty() && lineWidth + gap + s.width() > area.width()) placeLine();
        lineWidth += (line.isEmpty() ? 0 : gap) + s.width();
        lineHeight = std::max(lineHeight, s.height());
        line.append(item);
    }
    if (!line.isEmpty()) placeLine();
    const QMargins m = contentsMargins();
    if (y == area.top()) return m.top() + m.bottom(); // nothing shown
    return y - gap - rect.top() + m.bottom();
}

} // namespace tavu
