/*
 * Keeps the layout of the record card's user-field page in sy_UserField, under kUserFieldOwner.
 * The functions here read the rows, apply them to the page's lb_User_/edt_User_ controls, store
 * the page's current controls, reset positions and save edited rows. DesignMouseFilter lets design
 * mode move and resize those controls with the mouse. Tfmbs_UserFieldSetup edits the stored rows
 * in four lists grouped by FieldTag and in a caption grid. Its Apply shows the edits on the card
 * in design mode without saving, Save writes them, and OK does both, then leaves design mode.
 * userFieldPrintText turns a student's values into caption：value text for the user-field page.
 */
#include "modules/base/xjcard/userfield.h"

#include "common/msg.h"
#include "modules/base/student/student_rules.h"
#include "modules/base/xjcard/xjcard_window.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QAction>
#include <QBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

namespace tavu::prandel {

namespace {

// A null column reads as 0, so rows with empty numeric fields still load.
int intOf(const QVariant& v) {
    return v.isNull() ? 0 : v.toInt();
}

// Only controls whose names begin with lb_User_ or edt_User_ take part in applying, storing and
// design dragging; every other widget on the page is left alone.
bool isLayoutControl(const QObject* o) {
    const QString name = o->objectName();
    return name.startsWith(QLatin1String("lb_User_")) || name.startsWith(QLatin1String("edt_User_"));
}

// Captions of the four setup lists, in the order FieldTag 91 to 94 takes in fillLists.
const char* const kListPages[] = {"字符型", "整数型", "小数型", "日期型"};

// Space between the stored controls and the controls an older layout does not know.
constexpr int kUnknownGap = 16;

} // namespace

// Reads every stored row of the owner, sorted by FieldTag then ControlName; control names are
// trimmed, captions are not.
QVector<UserFieldRow> readUserFieldLayout(db::Connection& conn) {
    db::Command q(conn, QStringLiteral("select * from sy_UserField where MouldCode=:MouldCode "
                                       "order by MouldCode, FieldTag, ControlName"));
    q.bind(QStringLiteral("MouldCode"), kUserFieldOwner);
    q.exec();
    QVector<UserFieldRow> rows;
    while (q.next()) {
        UserFieldRow r;
        r.controlName = q.value(QStringLiteral("ControlName")).toString().trimmed();
        r.isLabel = intOf(q.value(QStringLiteral("IsLabel")));
        r.captionDef = q.value(QStringLiteral("LableCaption_Def")).toString();
        r.captionUser = q.value(QStringLiteral("LableCaption_User")).toString();
        r.isShow = intOf(q.value(QStringLiteral("IsShow")));
        r.width = intOf(q.value(QStringLiteral("ControlWidth")));
        r.height = intOf(q.value(QStringLiteral("ControlHeight")));
        r.left = intOf(q.value(QStringLiteral("ControlLeft")));
        r.top = intOf(q.value(QStringLiteral("ControlTop")));
        r.fieldTag = intOf(q.value(QStringLiteral("FieldTag")));
        rows << r;
    }
    return rows;
}

// In design mode a label fills its background red, otherwise with the page's button colour. With
// positions false the controls keep their current places, and unknown controls are not placed.
void applyUserFieldLayout(QWidget* page, const QVector<UserFieldRow>& rows, bool designMode, bool positions) {
    // The known set holds lowercased names, so a stored row counts as known whatever its case.
    QSet<QString> known;
    for (const UserFieldRow& r : rows)
        known.insert(r.controlName.toLower());
    for (const UserFieldRow& r : rows) {
        QWidget* w = page->findChild<QWidget*>(r.controlName);
        // Rows naming no control on the page, or a control outside the layout prefixes, are
        // skipped.
        if (!w || !isLayoutControl(w)) continue;
        // Only IsShow 1 shows a control, and any other value hides it. The user caption becomes
        // the tooltip of inputs as well as labels.
        w->setVisible(r.isShow == 1);
        w->resize(r.width, r.height);
        w->setToolTip(r.captionUser);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(r.captionUser);
            label->setAutoFillBackground(designMode);
            QPalette pal = label->palette();
            pal.setColor(QPalette::Window,
                         designMode ? QColor(Qt::red) : page->palette().color(QPalette::Button));
            label->setPalette(pal);
        }
        if (positions) w->move(r.left, r.top);
    }
    // Nothing more is done when positions are kept or when no row is stored.
    if (!positions || rows.isEmpty()) return;
    // A layout stored before some of the page's controls existed: those go below the stored ones, in
    // their built-in arrangement, so that nothing covers anything.
    QList<QWidget*> unknown;
    int storedBottom = 0;
    for (QObject* o : page->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !isLayoutControl(w)) continue;
        if (known.contains(w->objectName().toLower())) {
            // Hidden stored controls do not count toward the bottom edge of the stored layout.
            if (!w->isHidden()) storedBottom = std::max(storedBottom, w->y() + w->height());
        } else {
            unknown << w;
        }
    }
    if (unknown.isEmpty()) return;
    int firstTop = std::numeric_limits<int>::max();
    for (const QWidget* w : unknown)
        firstTop = std::min(firstTop, builtInPlace(w).y());
    // Example: stored controls end at y 300 and the highest built-in top among unknown controls is
    // 40. The shift is 300+16-40 = 276, so each unknown control keeps its built-in spacing, 276
    // pixels lower. When the built-in places already lie low enough, the shift is 0.
    const int shift = std::max(0, storedBottom + kUnknownGap - firstTop);
    for (QWidget* w : unknown)
        w->move(builtInPlace(w) + QPoint(0, shift));
}

// Walks the card fields of the school names in order, keeping only labelled fields of the
// user-field page. A field is skipped when its label row is hidden, or its input row is hidden and
// no date-and-time edit is shown, or its shown text is empty. A non-blank user caption replaces
// the built-in caption, and the entries are joined by "；".
QString userFieldPrintText(const QVariantMap& student, const QVector<UserFieldRow>& layout) {
    QHash<QString, const UserFieldRow*> byName;
    for (const UserFieldRow& r : layout)
        byName.insert(r.controlName.toLower(), &r);
    // Student columns are matched ignoring case, and an absent column gives a null value.
    const auto valueOf = [&student](const QString& column) {
        for (auto i = student.constBegin(); i != student.constEnd(); ++i)
            if (i.key().compare(column, Qt::CaseInsensitive) == 0) return i.value();
        return QVariant();
    };
    const QVector<CardField>& fields = cardFields(schoolStudentNames());
    // A control with no stored row counts as shown.
    const auto shownRow = [&byName](const QString& name) {
        const UserFieldRow* r = byName.value(name.toLower());
        return !r || r->isShow == 1;
    };
    QStringList entries;
    for (const CardField& f : fields) {
        if (f.page != CardPage::UserFields || !f.labelled) continue;
        const UserFieldRow* label = byName.value(f.labelName().toLower());
        if (!shownRow(f.labelName())) continue;
        // A date prints with its time when its date-and-time edit is shown (the card shows it there).
        const CardField* dateTime = nullptr;
        // Looks for a shown DateTime field over the same column; if several match, the last one
        // found is used.
        if (f.editor == CardEditor::DatePick)
            for (const CardField& t : fields)
                if (t.editor == CardEditor::DateTime &&
                    t.column.compare(f.column, Qt::CaseInsensitive) == 0 && shownRow(t.editorName()))
                    dateTime = &t;
        if (!shownRow(f.editorName()) && !dateTime) continue;
        const CardField* shownAs = dateTime ? dateTime : &f;
        const QString shown = cardDisplayText(*shownAs, valueOf(f.column)).trimmed();
        if (shown.isEmpty()) continue;
        const QString caption =
            label && !label->captionUser.trimmed().isEmpty() ? label->captionUser.trimmed() : f.caption;
        entries << caption + QStringLiteral("：") + shown;
    }
    return entries.join(QStringLiteral("；"));
}

// The built-in place comes from the defLeft/defTop properties, and a control without them gets 0.
QPoint builtInPlace(const QWidget* control) {
    return {control->property("defLeft").toInt(), control->property("defTop").toInt()};
}

// Replaces all of the owner's rows, in one transaction, with one row per layout control on the
// page, and returns how many were written. Every row is written with IsShow 1. An input takes the
// text of the nearest label before it among the page's children, so the order of children matters,
// and an input before any label gets empty captions.
int storeUserFieldLayout(db::Connection& conn, QWidget* page) {
    db::Transaction tx(conn);
    {
        db::Command del(conn, QStringLiteral("Delete from sy_UserField where MouldCode=:MouldCode"));
        del.bind(QStringLiteral("MouldCode"), kUserFieldOwner);
        del.exec();
    }
    int count = 0;
    QString lastDef, lastUser;
    for (QObject* o : page->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !isLayoutControl(w)) continue;
        const auto* label = qobject_cast<QLabel*>(w);
        // Both the default and the user caption start as the label's current text.
        if (label) lastDef = lastUser = label->text();
        db::Command ins(
            conn,
            QStringLiteral("Insert into sy_UserField (MouldCode, ControlName, IsLabel, LableCaption_Def, "
                           "LableCaption_User, IsShow, ControlWidth, ControlHeight, ControlLeft, ControlTop, "
                           "ControlLeft_Def, ControlTop_Def, FieldTag) values (:MouldCode, :ControlName, "
                           ":IsLabel, :Def, :User, 1, :W, :H, :L, :T, :LD, :TD, :Tag)"));
        // The built-in place is stored as the default, which restoreUserFieldPositions later
        // copies back.
        const QPoint def = builtInPlace(w);
        ins.bind(QStringLiteral("MouldCode"), kUserFieldOwner)
            .bind(QStringLiteral("ControlName"), w->objectName())
            .bind(QStringLiteral("IsLabel"), label ? 1 : 0)
            .bind(QStringLiteral("Def"), lastDef)
            .bind(QStringLiteral("User"), lastUser)
            .bind(QStringLiteral("W"), w->width())
            .bind(QStringLiteral("H"), w->height())
            .bind(QStringLiteral("L"), w->x())
            .bind(QStringLiteral("T"), w->y())
            .bind(QStringLiteral("LD"), def.x())
            .bind(QStringLiteral("TD"), def.y())
            .bind(QStringLiteral("Tag"), w->property("fieldTag").toInt());
        ins.exec();
        ++count;
    }
    tx.commit();
    return count;
}

// Moves every stored control back to its stored default place; sizes, captions and visibility stay
// as they are.
void restoreUserFieldPositions(db::Connection& conn) {
    db::Transaction tx(conn);
    db::Command up(
        conn, QStringLiteral("Update sy_UserField set ControlLeft=ControlLeft_Def, ControlTop=ControlTop_Def "
                             "Where MouldCode=:MouldCode"));
    up.bind(QStringLiteral("MouldCode"), kUserFieldOwner);
    up.exec();
    tx.commit();
}

// Updates each row by owner and control name in one transaction. A row with no match in the table
// changes nothing, and default captions and places are never touched.
void saveUserFieldRows(db::Connection& conn, const QVector<UserFieldRow>& rows) {
    db::Transaction tx(conn);
    for (const UserFieldRow& r : rows) {
        db::Command up(conn,
                       QStringLiteral("Update sy_UserField set LableCaption_User=:User, IsShow=:Show, "
                                      "ControlWidth=:W, ControlHeight=:H, ControlLeft=:L, ControlTop=:T "
                                      "Where MouldCode=:MouldCode and ControlName=:ControlName"));
        up.bind(QStringLiteral("User"), r.captionUser)
            .bind(QStringLiteral("Show"), r.isShow)
            .bind(QStringLiteral("W"), r.width)
            .bind(QStringLiteral("H"), r.height)
            .bind(QStringLiteral("L"), r.left)
            .bind(QStringLiteral("T"), r.top)
            .bind(QStringLiteral("MouldCode"), kUserFieldOwner)
            .bind(QStringLiteral("ControlName"), r.controlName);
        up.exec();
    }
    tx.commit();
}

// --- design mode

QRect DesignMouseFilter::dragged(const QRect& start, DesignZone zone, QPoint delta) {
    // Move shifts the whole rectangle and keeps its size. An edge or corner zone moves only that
    // edge or corner, so Right with dx 10 widens a 100-wide control to 110. Any other zone returns
    // the start unchanged.
    QRect g = start;
    const int dx = delta.x(), dy = delta.y();
    switch (zone) {
    case DesignZone::Move:
        g.translate(dx, dy);
        return g;
    case DesignZone::Left:
        g.setLeft(g.left() + dx);
        break;
    case DesignZone::Right:
        g.setRight(g.right() + dx);
        break;
    case DesignZone::Top:
        g.setTop(g.top() + dy);
        break;
    case DesignZone::Bottom:
        g.setBottom(g.bottom() + dy);
        break;
    case DesignZone::TopLeft:
        g.setTopLeft(g.topLeft() + delta);
        break;
    case DesignZone::TopRight:
        g.setTopRight(g.topRight() + delta);
        break;
    case DesignZone::BottomLeft:
        g.setBottomLeft(g.bottomLeft() + delta);
        break;
    case DesignZone::BottomRight:
        g.setBottomRight(g.bottomRight() + delta);
        break;
    default:
        return start;
    }
    // A control keeps at least a few pixels of each side.
    if (g.width() < 8) g.setWidth(8);
    if (g.height() < 8) g.setHeight(8);
    return g;
}

// Acts only while designMode is set; an event from an inner widget is handled for the enclosing
// layout control.
bool DesignMouseFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !designMode) return QObject::eventFilter(watched, event);
    // The inputs' own inner widgets report to the control itself.
    while (w && !isLayoutControl(w))
        w = w->parentWidget();
    if (!w) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        // During a drag each move recomputes the geometry from the press-time geometry and the
        // total travel since the press, rather than adding up steps; moves over other controls do
        // not drag.
        if (m_dragging == w) {
            const QPoint delta = (me->globalPosition().toPoint() - m_pressGlobal);
            w->setGeometry(dragged(m_startGeometry, m_zone, delta));
            return true;
        }
        // Without a drag, the pointer's place inside the control goes to showPosition as "x/y"
        // when that callback is set, and the cursor shows the zone under the pointer.
        const QPoint p = w->mapFromGlobal(me->globalPosition().toPoint());
        if (showPosition) showPosition(QString::number(p.x()) + QLatin1Char('/') + QString::number(p.y()));
        w->setCursor(designCursor(designZone(p.x(), p.y(), w->width(), w->height())));
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Only a press of the left button alone, inside a zone that designZone recognises, starts
        // a drag; that press is consumed so the control itself does not react.
        if (me->button() != Qt::LeftButton || me->buttons() != Qt::LeftButton) return false;
        const QPoint p = w->mapFromGlobal(me->globalPosition().toPoint());
        m_zone = designZone(p.x(), p.y(), w->width(), w->height());
        if (m_zone == DesignZone::None) return false;
        m_dragging = w;
        m_pressGlobal = me->globalPosition().toPoint();
        m_startGeometry = w->geometry();
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A release that ends a drag is consumed; any other release passes on.
        if (m_dragging) {
            m_dragging = nullptr;
            m_zone = DesignZone::None;
            return true;
        }
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// --- settings window

Tfmbs_UserFieldSetup::Tfmbs_UserFieldSetup(Tfmbs_StdXJCard* card, db::Connection* conn)
    : QDialog(card), m_card(card), m_conn(conn) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("用户自定义字段设置"));
    // Closing the dialog destroys it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(760, 460);
    auto* lay = new QVBoxLayout(this);
    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    const QStringList headers = {
        QStringLiteral("显示"),     QStringLiteral("控件名"),           QStringLiteral("控件类型"),
        QStringLiteral("默认标签"), QStringLiteral("用户定义标签名称"), QStringLiteral("宽度"),
        QStringLiteral("高度"),     QStringLiteral("左边距"),           QStringLiteral("上边距")};
    // Four lists, one per FieldTag group; the fifth tab holds the caption grid with every row.
    for (int i = 0; i < 4; ++i) {
        auto* list = new QTreeWidget(pcPages);
        list->setObjectName(QStringLiteral("lvList%1").arg(i + 1));
        list->setRootIsDecorated(false);
        list->setHeaderLabels(headers);
        list->header()->resizeSection(0, 50);
        list->header()->resizeSection(1, 150);
        list->header()->resizeSection(3, 110);
        list->header()->resizeSection(4, 130);
        pcPages->addTab(list, QString::fromUtf8(kListPages[i]));
        m_lists[i] = list;
    }
    auto* gridPage = new QWidget(pcPages);
    auto* gl = new QVBoxLayout(gridPage);
    gridCaptions = new QTableWidget(gridPage);
    gridCaptions->setObjectName(QStringLiteral("gridCaptions"));
    // readGrid depends on this column order: column 4 is the user caption and columns 5 to 8 are
    // size and place.
    gridCaptions->setColumnCount(9);
    gridCaptions->setHorizontalHeaderLabels(
        {QStringLiteral("IsShow"), QStringLiteral("MouldCode"), QStringLiteral("ControlName"),
         QStringLiteral("LableCaption_Def"), QStringLiteral("LableCaption_User"),
         QStringLiteral("ControlWidth"), QStringLiteral("ControlHeight"), QStringLiteral("ControlLeft"),
         QStringLiteral("ControlTop")});
    gl->addWidget(gridCaptions);
    auto* gridButtons = new QHBoxLayout;
    btnGridSave = new QPushButton(QStringLiteral("保存"), gridPage);
    btnGridSave->setObjectName(QStringLiteral("btnGridSave"));
    btnGridCancel = new QPushButton(QStringLiteral("取消"), gridPage);
    btnGridCancel->setObjectName(QStringLiteral("btnGridCancel"));
    gridButtons->addStretch();
    gridButtons->addWidget(btnGridSave);
    gridButtons->addWidget(btnGridCancel);
    gl->addLayout(gridButtons);
    pcPages->addTab(gridPage, QStringLiteral("标签字段名编辑"));
    lay->addWidget(pcPages);

    auto* buttons = new QHBoxLayout;
    btnApply = new QPushButton(QStringLiteral("应用"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    // Each action except Cancel runs inside guarded, so an exception becomes an error message
    // instead of leaving the slot.
    const auto guarded = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ErrMsg(core::errorTextOf(e));
        }
    };
    connect(btnGridSave, &QPushButton::clicked, this, [this, guarded] { guarded([this] { saveHeld(); }); });
    connect(btnGridCancel, &QPushButton::clicked, this, [this, guarded] { guarded([this] { dropHeld(); }); });
    connect(btnApply, &QPushButton::clicked, this, [this, guarded] { guarded([this] { apply(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this, guarded] { guarded([this] { confirm(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
}

// Reloads the rows from the database and rebuilds both views, which drops any unsaved edit in the
// lists or the grid.
void Tfmbs_UserFieldSetup::fillLists() {
    m_rows = readUserFieldLayout(*m_conn);
    for (QTreeWidget* l : m_lists)
        l->clear();
    for (const UserFieldRow& r : m_rows) {
        // FieldTag 91 to 94 picks the list in kListPages order, so 93 goes to the third list
        // (小数型). Rows with other tags stay in m_rows and the grid but appear in no list.
        const int group = r.fieldTag - 91;
        if (group < 0 || group > 3) continue;
        auto* item = new QTreeWidgetItem(m_lists[group]);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r.isShow == 1 ? Qt::Checked : Qt::Unchecked);
        item->setText(1, r.controlName);
        // Inputs show no captions in the lists; only labels do.
        item->setText(2, r.isLabel ? QStringLiteral("标签") : QStringLiteral("输入框"));
        item->setText(3, r.isLabel ? r.captionDef : QString());
        item->setText(4, r.isLabel ? r.captionUser : QString());
        item->setText(5, QString::number(r.width));
        item->setText(6, QString::number(r.height));
        item->setText(7, QString::number(r.left));
        item->setText(8, QString::number(r.top));
    }
    gridCaptions->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const UserFieldRow& r = m_rows[i];
        const QStringList values = {QString::number(r.isShow),
                                    kUserFieldOwner,
                                    r.controlName,
                                    r.captionDef,
                                    r.captionUser,
                                    QString::number(r.width),
                                    QString::number(r.height),
                                    QString::number(r.left),
                                    QString::number(r.top)};
        for (int c = 0; c < values.size(); ++c) {
            auto* item = new QTableWidgetItem(values[c]);
            // The first four columns are read-only; only caption, size and place can be edited,
            // and readGrid reads only those.
            if (c < 4) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            gridCaptions->setItem(i, c, item);
        }
    }
}

void Tfmbs_UserFieldSetup::readGrid() {
    // Grid row i is m_rows[i], as fillLists wrote them. A cell that is not a whole number keeps
    // the row's value, so "12a" leaves the width unchanged.
    for (int i = 0; i < m_rows.size() && i < gridCaptions->rowCount(); ++i) {
        UserFieldRow& r = m_rows[i];
        const auto num = [&](int c, int def) {
            bool ok = false;
            const int v =
                gridCaptions->item(i, c) ? gridCaptions->item(i, c)->text().trimmed().toInt(&ok) : 0;
            return ok ? v : def;
        };
        if (gridCaptions->item(i, 4)) r.captionUser = gridCaptions->item(i, 4)->text();
        r.width = num(5, r.width);
        r.height = num(6, r.height);
        r.left = num(7, r.left);
        r.top = num(8, r.top);
    }
}

// Takes the grid edits, then the lists' check marks, matched to rows by control name ignoring
// case; the grid's IsShow is not read. The card then shows the rows in design mode at its current
// places, and nothing is saved.
void Tfmbs_UserFieldSetup::apply() {
    readGrid();
    for (QTreeWidget* l : m_lists)
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = l->topLevelItem(i);
            for (UserFieldRow& r : m_rows)
                if (r.controlName.compare(item->text(1), Qt::CaseInsensitive) == 0)
                    r.isShow = item->checkState(0) == Qt::Checked ? 1 : 0;
        }
    m_card->setDesignMode(true);
    applyUserFieldLayout(m_card->userFieldPage(), m_rows, true, false);
    MsgBox(QStringLiteral("界面配置参数值已应用到[学生学籍卡]窗体中。\n如果您不需要保存数据，请点[取消]"
                          "，系统下次启动时后恢复原有参数。\n"
                          "如果您要保存参数配置，请点[确定]"),
           kCaptionInfo);
}

// Reads the grid again and writes every row. The lists' check marks reach m_rows only through
// apply. It returns false after the error message when the write fails.
bool Tfmbs_UserFieldSetup::saveHeld() {
    readGrid();
    try {
        saveUserFieldRows(*m_conn, m_rows);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("字段/标签保存失败！原因：\n") + core::errorTextOf(e));
        return false;
    }
    MsgBox(QStringLiteral("字段/标签保存成功！"), kCaptionInfo);
    return true;
}

void Tfmbs_UserFieldSetup::dropHeld() {
    fillLists();
}

// Apply runs first so the check marks are in the rows. The card leaves design mode and the dialog
// closes only after a successful save.
void Tfmbs_UserFieldSetup::confirm() {
    apply();
    if (!saveHeld()) return;
    m_card->setDesignMode(false);
    close();
}

} // namespace tavu::prandel
