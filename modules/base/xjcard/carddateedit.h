#pragma once

// A date input of the record card that may stay empty: the date is typed by keyboard as
// year-month-day (digits alone, or with "-", "/" or "." between the parts) or chosen from the
// calendar; Delete empties it.

#include "common/input/dateinput.h"

#include <QVariant>

namespace tavu::prandel {

class CardDateEdit : public DateInput {
    Q_OBJECT
public:
    explicit CardDateEdit(QWidget* parent = nullptr);

    // The date as stored (midnight of the day), or a null value when empty.
    QVariant value() const;
    // Shows a stored date (date or date and time; a text as yyyy-MM-dd); anything else empties it.
    void setValue(const QVariant& value);
    // Takes a date being typed as the date it names, as leaving the input does; false (after the
    // clerk was told) when it names none.
    bool commitTyped() { return takeTyped(); }

Q_SIGNALS:
    // The user changed the date (or emptied it).
    void edited(const QVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_setting = false;
};

} // namespace tavu::prandel
