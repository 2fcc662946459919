/*
 * Implements the card's optional date input. An empty input holds noDate(), and value() turns that
 * into a null variant. edited is emitted only for user changes, because setValue raises m_setting
 * around its own setDate.
 */
#include "modules/base/xjcard/carddateedit.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QEvent>

namespace tavu::prandel {

CardDateEdit::CardDateEdit(QWidget* parent) : DateInput(parent) {
    setEmptyAllowed(true);
    setDate(noDate());
    connect(this, &QDateTimeEdit::dateChanged, this, [this] {
        if (!m_setting) Q_EMIT edited(value());
    });
    // An empty input opens its calendar on the current month, not on the stand-in date.
    if (QCalendarWidget* calendar = calendarWidget()) calendar->installEventFilter(this);
}

QVariant CardDateEdit::value() const {
    if (isEmpty()) return QVariant();
    return QDateTime(date(), QTime(0, 0));
}

void CardDateEdit::setValue(const QVariant& v) {
    QDate d;
    if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (!v.isNull())
        d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
    m_setting = true;
    // Invalid dates, dates at or before noDate() and unreadable text all empty the input. For
    // example, "2001-09-01 08:00" is cut to its first ten characters and read as 2001-09-01.
    setDate(d.isValid() && d > noDate() ? d : noDate());
    m_setting = false;
}

bool CardDateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == calendarWidget() && isEmpty()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return DateInput::eventFilter(watched, event);
}

} // namespace tavu::prandel
