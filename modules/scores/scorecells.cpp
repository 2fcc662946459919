#include "modules/scores/scorecells.h"

#include "common/core/scorerules.h"
#include "common/grid/datagrid.h"
#include "common/grid/griddelegate.h"

#include <QLineEdit>

namespace tavu::ovelti {

namespace {

// What the editor starts with: a special value by its word, a mark as a plain number, text typed
// earlier and not yet taken as it was typed.
QString editText(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QString) return stored.toString();
    return core::scores::displayScore(stored);
}

class ScoreCellDelegate : public GridDelegate {
public:
    explicit ScoreCellDelegate(DataGrid* grid) : GridDelegate(grid), m_grid(grid) {
        setObjectName(QStringLiteral("scoreCellDelegate"));
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setAccessibleName(m_grid->columnTitle(index.column()));
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(editText(index.data(Qt::EditRole)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) return;
        const QString typed = line->text().trimmed();
        // a cell left as it was writes nothing
        if (typed == editText(index.data(Qt::EditRole)).trimmed()) return;
        model->setData(index, typed, Qt::EditRole);
    }

private:
    DataGrid* m_grid;
};

} // namespace

void typeScoresAsText(DataGrid* grid, const QStringList& fields) {
    auto* delegate =
        grid->findChild<ScoreCellDelegate*>(QStringLiteral("scoreCellDelegate"), Qt::FindDirectChildrenOnly);
    if (!delegate) delegate = new ScoreCellDelegate(grid);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const bool score = fields.contains(grid->columnField(c), Qt::CaseInsensitive);
        grid->setItemDelegateForColumn(c, score ? delegate : nullptr);
    }
}

} // namespace tavu::ovelti
