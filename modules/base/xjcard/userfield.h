#pragma once

// The layout of the record card's user-defined page: reading, applying, storing and restoring the
// rows of sy_UserField, the mouse work of design mode, and the settings window 用户自定义字段设置.

#include "modules/base/xjcard/xjcard_rules.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>

class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QPushButton;

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

class Tfmbs_StdXJCard;

// One row of sy_UserField.
struct UserFieldRow {
    QString controlName;
    int isLabel = 0;
    QString captionDef;
    QString captionUser;
    int isShow = 1;
    int width = 0, height = 0, left = 0, top = 0;
    int fieldTag = 0;
};

// The rows of the card's layout, ordered by group and control name.
QVector<UserFieldRow> readUserFieldLayout(db::Connection& conn);
// Applies rows to the controls of the page (rows without a control are skipped): visibility, size,
// caption and hint, the red colour of design mode, and the position when asked. With positions, the
// page's controls that the rows do not name (a layout stored before they existed) are placed below
// the stored ones in their built-in arrangement.
void applyUserFieldLayout(QWidget* page, const QVector<UserFieldRow>& rows, bool designMode, bool positions);
// Stores every label and input of the page in component order (one row each, shown, with its size,
// place and built-in place) in one transaction; the number of rows stored.
int storeUserFieldLayout(db::Connection& conn, QWidget* page);
// Puts the stored places back to the built-in places kept with the layout.
void restoreUserFieldPositions(db::Connection& conn);
// Writes the captions, sizes and places of the rows in one transaction.
void saveUserFieldRows(db::Connection& conn, const QVector<UserFieldRow>& rows);

// The user-defined fields of a student as the card's printout shows them: every filled field whose
// label and input the layout shows, as its caption (the administrator's when given) + "：" + the value,
// in the order of the page, separated by "；". A date shows its time as its date-and-time edit does
// (a date at midnight without it) while that edit is shown, and prints when either of its inputs is.
QString userFieldPrintText(const QVariantMap& student, const QVector<UserFieldRow>& layout);

// The built-in place of a control of the page (kept as its properties when the page is made).
QPoint builtInPlace(const QWidget* control);

// Moves and sizes the labels and inputs of the user-defined page with the mouse while design mode is
// on: the zone under the mouse sets the cursor, a press of the left button moves or resizes the
// control until the button is released. The position in the control is reported as "X/Y".
class DesignMouseFilter : public QObject {
    Q_OBJECT
public:
    explicit DesignMouseFilter(QObject* parent = nullptr) : QObject(parent) {}
    bool designMode = false;
    std::function<void(const QString&)> showPosition;
    // The geometry a drag from a zone gives when the mouse moved by delta from the press.
    static QRect dragged(const QRect& start, DesignZone zone, QPoint delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DesignZone m_zone = DesignZone::None;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
    QWidget* m_dragging = nullptr;
};

// 用户自定义字段设置: the settings window of the card's user-defined fields.
class Tfmbs_UserFieldSetup : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_UserFieldSetup";
    Tfmbs_UserFieldSetup(Tfmbs_StdXJCard* card, db::Connection* conn);

    // Reads the layout into the four lists and the caption grid.
    void fillLists();
    // "应用": the ticks become the rows' IsShow (held), design mode on, the held rows applied to the card.
    void apply();
    // "保存" of the grid: the held rows are written.
    bool saveHeld();
    // "取消" of the grid: the held changes are dropped.
    void dropHeld();
    // "确定": apply, save, design mode off, close.
    void confirm();

    const QVector<UserFieldRow>& heldRows() const { return m_rows; }
    QTreeWidget* list(int group) const { return m_lists[group]; }

    QTabWidget* pcPages = nullptr;
    QTableWidget* gridCaptions = nullptr;
    QPushButton *btnGridSave = nullptr, *btnGridCancel = nullptr, *btnApply = nullptr, *btnOK = nullptr,
                *btnCancel = nullptr;

private:
    void readGrid();
    Tfmbs_StdXJCard* m_card;
    db::Connection* m_conn;
    QVector<UserFieldRow> m_rows;
    QTreeWidget* m_lists[4] = {};
};

} // namespace tavu::prandel
