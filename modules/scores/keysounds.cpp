#include "modules/scores/keysounds.h"

#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/keysound.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace tavu::ovelti {

namespace {

ScoreKeySounds::Player& player() {
    static ScoreKeySounds::Player p = [](QChar key) { PlayWav(key); };
    return p;
}

} // namespace

ScoreKeySounds::ScoreKeySounds(DataGrid* grid, QAbstractButton* box,
                               std::function<bool(const QString& field)> isScoreField)
    : QObject(grid), m_grid(grid), m_viewport(grid->viewport()), m_box(box),
      m_isScoreField(std::move(isScoreField)) {
    setObjectName(QStringLiteral("keySounds"));
    // The cell editors are made as children of the viewport when a cell is typed into; the key that
    // opens one reaches the editor too, so listening to the editors hears every key once.
    grid->viewport()->installEventFilter(this);
}

ScoreKeySounds::Player ScoreKeySounds::setPlayer(Player p) {
    Player former = player();
    player() = p ? std::move(p) : [](QChar key) { PlayWav(key); };
    return former;
}

bool ScoreKeySounds::eventFilter(QObject* watched, QEvent* event) {
    if (!m_viewport) return false;
    if (watched == m_viewport &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
        // The editor and the widgets it is made of (a spin box types into a line edit of its own),
        // which exist once it is polished; it is polished before it is shown and typed into.
        if (auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            editor->installEventFilter(this);
            for (QWidget* part : editor->findChildren<QWidget*>())
                part->installEventFilter(this);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || watched == m_viewport) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1 || !(text[0].isDigit() || text[0] == QLatin1Char('.'))) return false;
    if (!m_box || !m_box->isChecked() || m_grid->isGridReadOnly()) return false;
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || !(current.flags() & Qt::ItemIsEditable)) return false;
    if (m_isScoreField && m_isScoreField(m_grid->columnField(current.column()))) {
        Q_EMIT keySound(text, KeySoundFile(text[0]));
        player()(text[0]);
    }
    return false;
}

} // namespace tavu::ovelti
