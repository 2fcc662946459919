#include "modules/base/xjcard/carddateedit.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace tavu::prandel {

namespace {

// The smallest date stands for "no date" and shows as a blank.
const QDate kNoDate(1900, 1, 1);

bool isPartSeparator(const QString& typed) {
    return typed == QLatin1String("-") || typed == QLatin1String("/") || typed == QLatin1String(".");
}

} // namespace

CardDateEdit::CardDateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(kNoDate);
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setDate(kNoDate);
    connect(this, &QDateEdit::dateChanged, this, [this] {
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
    setDate(d.isValid() && d > kNoDate ? d : kNoDate);
    m_setting = false;
}

void CardDateEdit::clear() {
    setDate(kNoDate);
}

void CardDateEdit::commitTyped() {
    static const QRegularExpression typed(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = typed.match(lineEdit()->text().trimmed());
    if (!m.hasMatch()) return;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid() || d == date() || d <= kNoDate) return;
    const int part = currentSectionIndex();
    setDate(d);
    setCurrentSectionIndex(part);
}

void CardDateEdit::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    if (event->key() == Qt::Key_Delete) {
        clear();
        m_advanced = false;
        return;
    }
    // The first digit typed into an empty input starts a date of today, its year part to be typed over.
    if (isEmpty() && text.size() == 1 && text.front().isDigit()) {
        setDate(QDate::currentDate());
        setCurrentSection(QDateTimeEdit::YearSection);
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter)
        commitTyped();
    if (isPartSeparator(text)) {
        // A part that filled itself has moved on already; else the separator moves to the next part.
        commitTyped();
        if (!m_advanced && currentSectionIndex() + 1 < sectionCount()) {
            setCurrentSectionIndex(currentSectionIndex() + 1);
            setSelectedSection(currentSection());
        }
        m_advanced = false;
        return;
    }
    const QDateTimeEdit::Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    m_advanced = text.size() == 1 && text.front().isDigit() && currentSection() != before;
}

void CardDateEdit::focusOutEvent(QFocusEvent* event) {
    commitTyped();
    m_advanced = false;
    QDateEdit::focusOutEvent(event);
}

bool CardDateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == calendarWidget() && isEmpty()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

} // namespace tavu::prandel
