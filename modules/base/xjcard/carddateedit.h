#pragma once

// A date input of the record card that may stay empty: the date is typed by keyboard as
// year-month-day (digits alone, or with "-", "/" or "." between the parts) or chosen from the
// calendar; Delete empties it.

#include <QDateEdit>
#include <QVariant>

namespace tavu::prandel {

class CardDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit CardDateEdit(QWidget* parent = nullptr);

    // The date as stored (midnight of the day), or a null value when empty.
    QVariant value() const;
    // Shows a stored date (date or date and time; a text as yyyy-MM-dd); anything else empties it.
    void setValue(const QVariant& value);
    bool isEmpty() const { return date() <= minimumDate(); }
    void clear() override;
    // Takes a date typed but not yet complete ("2024-9-3") as the date it names, as leaving the input
    // does.
    void commitTyped();

Q_SIGNALS:
    // The user changed the date (or emptied it).
    void edited(const QVariant& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_setting = false;
    bool m_advanced = false; // the last digit filled its part and moved on to the next
};

} // namespace tavu::prandel
