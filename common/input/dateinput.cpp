/*
 * Holds the clerk's keystrokes in m_typed, apart from the QDateTimeEdit's own part-by-part
 * editing, once a digit starts them and no part was chosen with ← or →. showTyped paints that text
 * into the line edit with its signals blocked. takeTyped reads it through typedValue, either as a
 * whole date (typedDate) or as one part alone, when the clerk leaves, clicks, scrolls or presses
 * another key. While text is held, validate answers Intermediate and fixup does nothing, so the
 * base class neither refuses nor rewrites it. A refused text is kept for takeRefused and, when
 * m_refusesItself is set, reported with the focus given back on the next event-loop turn.
 */
#include "common/input/dateinput.h"

#include "common/input/typedinput.h"
#include "common/msg.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>

namespace tavu {

namespace {

// True when no modifier other than Shift or the keypad flag is held, so Ctrl or Alt chords are
// never taken as typed characters.
bool plainKey(const QKeyEvent* e) {
    return !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
}

// NFKC folds full-width digits and separators to their ASCII forms, so isDigit and isSeparator
// accept them too.
QString typedChar(const QKeyEvent* e) {
    return plainKey(e) ? e->text().normalized(QString::NormalizationForm_KC) : QString();
}

bool isDigit(const QString& t) {
    return t.size() == 1 && t.front() >= QLatin1Char('0') && t.front() <= QLatin1Char('9');
}

// Colon and blank count only in an editor with time, where they separate the time from the date
// and its parts.
bool isSeparator(const QString& t, bool withTime) {
    return t == QLatin1String("-") || t == QLatin1String("/") || t == QLatin1String(".") ||
           (withTime && (t == QLatin1String(":") || t == QLatin1String(" ")));
}

// "2026-09-01 8:30" → the date and, when typed, the time.
bool readTyped(const QString& typed, const QDateTime& shown, QDateTime* out) {
    // simplified collapses runs of blanks, so a date and time with several blanks between them
    // still give two parts; a third part refuses the text.
    const QStringList parts = typed.simplified().split(QLatin1Char(' '));
    if (parts.isEmpty() || parts.size() > 2) return false;
    const std::optional<QDate> d = typedDate(parts[0], shown.date());
    if (!d) return false;
    // With only a date typed, the time shown is kept.
    QTime time = shown.time();
    if (parts.size() == 2) {
        time = QTime();
        // Formats are tried in turn until one parses: "8:30" fails "H:mm:ss" and lands as "H:mm";
        // "8" alone lands as 08:00:00.
        for (const char* f : {"H:mm:ss", "H:mm", "H"})
            if (!time.isValid()) time = QTime::fromString(parts[1], QString::fromLatin1(f));
        if (!time.isValid()) return false;
    }
    *out = QDateTime(*d, time);
    return true;
}

} // namespace

DateInput::DateInput(QWidget* parent, bool withTime) : QDateTimeEdit(parent), m_withTime(withTime) {
    setDisplayFormat(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    // Starts on today, so a year typed alone keeps today's month and day.
    setDate(QDate::currentDate());
    lineEdit()->installEventFilter(this); // a click into the text
}

void DateInput::setEmptyAllowed(bool on) {
    m_emptyAllowed = on;
    if (on) {
        // The minimum becomes noDate so that value can be set; with a special value text, Qt shows
        // that text (a blank here) whenever the value equals the minimum.
        setMinimumDate(noDate());
        setSpecialValueText(QStringLiteral(" "));
    } else {
        setSpecialValueText(QString());
    }
}

void DateInput::clear() {
    m_typed.clear();
    // Where an empty date is not allowed, only the held text is dropped and the date stays.
    if (m_emptyAllowed) setDateTime(QDateTime(noDate(), QTime(0, 0)));
    showDate();
}

QDateTime DateInput::typedValue(const QString& typed, bool* ok) const {
    // An empty editor counts today at midnight as shown, so parts not typed come from today rather
    // than from noDate.
    const QDateTime shown = isEmpty() ? QDateTime(QDate::currentDate(), QTime(0, 0)) : dateTime();
    QDateTime value;
    *ok = readTyped(typed, shown, &value);
    // Only one or two bare digits fall back to setting a single part; any other unread text stays
    // refused.
    static const QRegularExpression part(QStringLiteral("^\\d{1,2}$"));
    if (*ok || !part.match(typed).hasMatch()) return value;
    // one part of the date or time, where the clerk clicked
    const int n = typed.toInt();
    QDate d = shown.date();
    QTime t = shown.time();
    // m_typedPart is the part the cursor was in when typing began; e.g. "31" typed in the day of
    // an April date gives April 31, an invalid date, so ok turns false. The year (also recorded
    // for an empty editor) falls to default with ok still false.
    switch (m_typedPart) {
    case MonthSection:
        d = QDate(d.year(), n, d.day());
        break;
    case DaySection:
        d = QDate(d.year(), d.month(), n);
        break;
    case HourSection:
        t = QTime(n, t.minute(), t.second());
        break;
    case MinuteSection:
        t = QTime(t.hour(), n, t.second());
        break;
    case SecondSection:
        t = QTime(t.hour(), t.minute(), n);
        break;
    default:
        return value;
    }
    *ok = d.isValid() && t.isValid();
    return QDateTime(d, t);
}

void DateInput::showTyped() {
    QLineEdit* edit = lineEdit();
    const QSignalBlocker block(edit); // the parts of the date do not follow the typed text
    edit->setText(m_typed);
    edit->setCursorPosition(int(m_typed.size()));
}

void DateInput::showDate() {
    QLineEdit* edit = lineEdit();
    const QSignalBlocker block(edit);
    // The blank special text is shown only while the value is at the minimum, as Qt itself shows
    // it.
    const bool special = !specialValueText().isEmpty() && dateTime() <= minimumDateTime();
    edit->setText(special ? specialValueText() : textFromDateTime(dateTime()));
    // Puts the cursor back on the first part, the year, after the text is replaced.
    setCurrentSectionIndex(0);
}

bool DateInput::takeTyped() {
    // Nothing held counts as taken, so a form's save may call this on every editor.
    if (m_typed.isEmpty()) return true;
    const QString typed = m_typed;
    // Cleared first, so validate, fixup and showDate treat the editor as holding no typed text
    // from here on.
    m_typed.clear();
    bool ok = false;
    const QDateTime value = typedValue(typed, &ok);
    // The value must also lie within the editor's own range; outside it, setDateTime would clamp
    // it to a neighbouring date, so it is refused instead.
    if (ok && value.date() >= minimumDate() && value.date() <= maximumDate()) {
        // showDate runs on both sides of setDateTime, so the line edit holds a date text rather
        // than the raw typed one both as the value changes and after.
        showDate();
        setDateTime(value);
        showDate();
        return true;
    }
    m_refused = typed;
    showDate();
    if (m_refusesItself) {
        ErrMsg(badDateText(captionOf(this), typed));
        // back in the editor to type the date again
        QTimer::singleShot(0, this, [edit = QPointer<DateInput>(this)] {
            // The editor is guarded by QPointer and checked again, because it may be deleted,
            // hidden or disabled before the deferred call runs.
            if (!edit || !edit->isVisible() || !edit->isEnabled()) return;
            edit->setFocus(Qt::OtherFocusReason);
            edit->setCurrentSectionIndex(0);
        });
    }
    return false;
}

QString DateInput::takeRefused() {
    // Returns the refused text and leaves m_refused empty, so each refusal is read once.
    return std::exchange(m_refused, QString());
}

void DateInput::keyPressEvent(QKeyEvent* event) {
    // A read-only editor takes no typing of its own; every key goes to the base class.
    if (isReadOnly()) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const QString typed = typedChar(event);
    // While text is held, digits and separators extend it, Backspace shortens it and Escape drops
    // it; e.g. keys 2,0,2,6,/,9,/,1 build "2026/9/1", which Enter turns into the date with month
    // 09 and day 01.
    if (!m_typed.isEmpty()) {
        if (isDigit(typed) || isSeparator(typed, m_withTime)) {
            m_typed += typed;
            showTyped();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            m_typed.chop(1);
            if (m_typed.isEmpty())
                showDate();
            else
                showTyped();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            m_typed.clear();
            showDate();
            QDateTimeEdit::keyPressEvent(event);
            return;
        }
        // any other key (Enter, an arrow) takes the typed text first
        if (!takeTyped()) {
            // A refused text swallows the key, so Enter or an arrow does not act on the unchanged
            // date.
            event->accept();
            return;
        }
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    // Delete empties the date only while no text is held and only where an empty date is allowed.
    if (event->key() == Qt::Key_Delete && m_emptyAllowed) {
        clear();
        event->accept();
        return;
    }
    // A first digit starts held text unless ← or → has chosen a part since the focus came in; then
    // the base class edits that part digit by digit.
    if (isDigit(typed) && !m_partKeys) {
        // An empty editor records the year as the part, whose digits are never read as a single
        // part.
        m_typedPart = isEmpty() ? YearSection : currentSection();
        m_typed = typed;
        showTyped();
        event->accept();
        return;
    }
    // Only plain arrows switch to part-by-part editing; the flag lasts until the next focus-in or
    // click.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && plainKey(event)) m_partKeys = true;
    QDateTimeEdit::keyPressEvent(event);
}

void DateInput::focusInEvent(QFocusEvent* event) {
    // Each new visit starts again in whole-text typing.
    m_partKeys = false;
    QDateTimeEdit::focusInEvent(event);
}

void DateInput::focusOutEvent(QFocusEvent* event) {
    // the calendar opening is no leaving; anything else takes what was typed
    if (event->reason() != Qt::PopupFocusReason) takeTyped();
    QDateTimeEdit::focusOutEvent(event);
}

void DateInput::mousePressEvent(QMouseEvent* event) {
    // A click on the editor's buttons or frame takes the held text first and ends part-by-part
    // editing.
    takeTyped();
    m_partKeys = false;
    QDateTimeEdit::mousePressEvent(event);
}

bool DateInput::eventFilter(QObject* watched, QEvent* event) {
    // Clicks into the text itself reach the line edit rather than mousePressEvent, so the same
    // steps run here before the base class filters the event.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        takeTyped();
        m_partKeys = false;
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void DateInput::wheelEvent(QWheelEvent* event) {
    // Scrolling steps the date, so the held text is taken before the base class acts on it.
    takeTyped();
    QDateTimeEdit::wheelEvent(event);
}

QValidator::State DateInput::validate(QString& input, int& pos) const {
    // Held text is not a date text; Intermediate keeps the base class from refusing or rewriting
    // it while it is shown.
    if (!m_typed.isEmpty()) return QValidator::Intermediate;
    return QDateTimeEdit::validate(input, pos);
}

void DateInput::fixup(QString& input) const {
    if (!m_typed.isEmpty()) return;
    QDateTimeEdit::fixup(input);
}

} // namespace tavu
