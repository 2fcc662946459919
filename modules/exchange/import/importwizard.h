#pragma once

// The spreadsheet import wizard: one window for the four kinds, fixed when it is opened.

#include "modules/exchange/import/importkinds.h"

#include <QWidget>

namespace tavu::db {
class Connection;
}

namespace tavu::lumbrix {

class TMBParaSet : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "MBParaSet";

    explicit TMBParaSet(QWidget* parent = nullptr);
    ~TMBParaSet() override;

    void setConnection(db::Connection* conn) { m_conn = conn; }
    // The kind's set-up: rights (students only), caption, sample panel, proposed workbook, fields.
    // False when the user has no right (the set-up has said so; the window must not open).
    bool setUpKind(ImportKind kind);
    ImportKind kind() const { return m_kind; }

private:
    db::Connection* m_conn = nullptr;
    ImportKind m_kind = ImportKind::Students;
};

} // namespace tavu::lumbrix
