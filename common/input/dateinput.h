#pragma once

// The date editor of grids and forms. A date typed from its start lands as typed, with or without
// separators ("2026-09-01", "2026/9/1", "2026.09.01", "20260901"): the typed text is kept as it is
// until the clerk leaves, presses Enter or Tab or saves, then read as a whole (typedDate), wherever
// the clerk clicked into the editor. One or two digits typed after a click on the month, the day or
// a part of the time set that part alone. A text that names no real date ("2026-02-30") is refused
// with what was typed, and the editor shows the date it showed before. After ← or → the parts take
// their digits one by one as in any date editor; the arrows ↑ ↓ and the calendar work as ever. Where
// a date may stay empty, the smallest date stands for none, shows blank and Delete empties it.

#include <QDateTimeEdit>
#include <QVariant>

namespace tavu {

class DateInput : public QDateTimeEdit {
    Q_OBJECT
public:
    // A date (yyyy-MM-dd), or a date and time (yyyy-MM-dd HH:mm:ss; the time as it was).
    explicit DateInput(QWidget* parent = nullptr, bool withTime = false);

    static QDate noDate() { return QDate(1900, 1, 1); }
    void setEmptyAllowed(bool on);
    bool emptyAllowed() const { return m_emptyAllowed; }
    bool isEmpty() const { return m_emptyAllowed && date() <= noDate(); }
    // Empties the date where it may be empty.
    void clear() override;

    // The text typed and not yet taken; empty when none.
    QString typedText() const { return m_typed; }
    // In a form the editor itself refuses a typed text that names no date; in a grid its delegate
    // does (with the row).
    void setRefusesItself(bool on) { m_refusesItself = on; }
    // Takes what was typed as the date it names; false when it names none: the date stays and the
    // text is kept for refusedText() (a form's editor has told the clerk).
    Q_INVOKABLE bool takeTyped();
    // The last typed text that named no date; cleared when read by takeRefused.
    QString takeRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    void showTyped();
    void showDate();
    QDateTime typedValue(const QString& typed, bool* ok) const;

    bool m_withTime = false;
    bool m_emptyAllowed = false;
    bool m_refusesItself = true;
    QString m_typed;
    Section m_typedPart = NoSection; // the part the typing began in
    bool m_partKeys = false;         // ← or → chose a part: its digits go to that part
    QString m_refused;
};

} // namespace tavu
