/*
 * Keeps, through remember, the index and text the box showed when the clerk came in or a choice
 * landed, and an m_edited flag set only by textEdited, that is by the clerk's own typing.
 * takeTyped compares the box against that snapshot and then leaves it, empties the box, chooses
 * the named item and emits activated, or restores the snapshot and refuses. Focus-out other than
 * to the open list, Enter, and a window's own call before saving all go through takeTyped.
 */
#include "common/input/pickbox.h"

#include "common/input/typedinput.h"
#include "common/msg.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace tavu {

PickBox::PickBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // NoInsert keeps typed text from ever becoming a new item.
    setInsertPolicy(QComboBox::NoInsert);
    // no completion: a completed text would be a near item the clerk did not type
    setCompleter(nullptr);
    // a choice from the list is what the box shows from then on
    connect(this, &QComboBox::activated, this, [this] { remember(); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

QString PickBox::typedText() const {
    return currentText().trimmed();
}

int PickBox::typedIndex() const {
    const QString text = typedText();
    if (text.isEmpty()) return -1;
    const int current = currentIndex();
    // The current item wins when its shown text is typed, even if another item shows the same
    // text.
    if (current >= 0 && itemText(current).trimmed() == text) return current;
    // Codes are searched before shown texts, so a text that is one item's code and another item's
    // shown text picks the coded item.
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i);
        // An item whose data is invalid or null uses its shown text as its code.
        const QString code =
            data.isValid() && !data.isNull() ? data.toString().trimmed() : itemText(i).trimmed();
        if (code.compare(text, Qt::CaseInsensitive) == 0) return i;
    }
    for (int i = 0; i < count(); ++i)
        if (itemText(i).trimmed().compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool PickBox::namesNothing() const {
    return !typedText().isEmpty() && typedIndex() < 0;
}

QString PickBox::typedCode() const {
    const int i = typedIndex();
    if (i < 0) return {};
    const QVariant data = itemData(i);
    return (data.isValid() && !data.isNull() ? data.toString() : itemText(i)).trimmed();
}

void PickBox::showCode(const QString& code) {
    const QString wanted = code.trimmed();
    int found = -1;
    for (int i = 0; i < count() && !wanted.isEmpty() && found < 0; ++i) {
        const QVariant data = itemData(i);
        const QString c =
            data.isValid() && !data.isNull() ? data.toString().trimmed() : itemText(i).trimmed();
        if (c.compare(wanted, Qt::CaseInsensitive) == 0) found = i;
    }
    setCurrentIndex(found);
    // An unknown code leaves no item current and shows the code itself as the text.
    if (found < 0) setEditText(wanted);
    // The shown code becomes the snapshot with m_edited cleared, so it is never taken back as
    // typed.
    remember();
}

void PickBox::setTakesTyped(bool on) {
    m_takesTyped = on;
    remember();
}

void PickBox::remember() {
    m_edited = false;
    m_shownIndex = currentIndex();
    m_shownText = currentText();
}

bool PickBox::takeTyped() {
    // A call while a refusal is being shown (m_refusing is set around it) counts as taken, so the
    // restored text is not taken again.
    if (!m_takesTyped || m_refusing || !isEnabled()) return true;
    // only what the clerk typed is taken: a text the window put there is its own
    if (!m_edited) return true;
    // Typing that ends where it began changes nothing.
    if (currentText() == m_shownText && currentIndex() == m_shownIndex) {
        m_edited = false;
        return true;
    }
    // Erasing all text empties the box, which is accepted.
    if (typedText().isEmpty()) {
        setCurrentIndex(-1);
        setEditText(QString());
        remember();
        return true;
    }
    const int i = typedIndex();
    if (i >= 0) {
        setCurrentIndex(i);
        remember();
        // activated is emitted by hand so a typed choice gets the same handling as one from the
        // list; the constructor's slot on it calls remember once more.
        Q_EMIT activated(i);
        return true;
    }
    // named nothing: the box shows what it showed, the clerk is told and types again
    const QString typed = typedText();
    m_refusing = true;
    setCurrentIndex(m_shownIndex);
    setEditText(m_shownText);
    if (m_refuse)
        m_refuse(typed);
    else
        ErrMsg(unknownPickText(captionOf(this), typed));
    m_refusing = false;
    QTimer::singleShot(0, this, [box = QPointer<PickBox>(this)] {
        if (!box || !box->isVisible() || !box->isEnabled()) return;
        box->setFocus(Qt::OtherFocusReason);
        if (box->lineEdit()) box->lineEdit()->selectAll();
    });
    return false;
}

void PickBox::focusInEvent(QFocusEvent* event) {
    // A focus-in during a refusal keeps the snapshot as it was restored.
    if (!m_refusing) remember();
    QComboBox::focusInEvent(event);
}

void PickBox::focusOutEvent(QFocusEvent* event) {
    // the open list takes the focus for a moment: not a leaving
    if (event->reason() != Qt::PopupFocusReason) takeTyped();
    QComboBox::focusOutEvent(event);
}

void PickBox::keyPressEvent(QKeyEvent* event) {
    // A refused Enter is accepted here, so the base class never sees it.
    if (m_takesTyped && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !takeTyped()) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace tavu
