#pragma once

#include <QString>

namespace tavu::core {

// Why a row may not be written: the text shown to the user, the row (view order, -1 when the
// refusal is not about one row) and the column to put the cursor in (empty when none).
struct Refusal {
    QString text;
    int row = -1;
    QString column;

    explicit operator bool() const { return !text.isEmpty(); }
};

inline Refusal refuse(const QString& text, int row = -1, const QString& column = {}) {
    return Refusal{text, row, column};
}

} // namespace tavu::core
