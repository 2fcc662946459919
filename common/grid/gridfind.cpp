/*
 * Builds the data grid's find dialog and passes each search on to the grid. The constructor fills
 * the column list with "所有列" followed by every shown column in screen order, and keeps m_columns
 * parallel to those list items, so a list index maps to a grid column number (-1 for all columns).
 * findNext reads the dialog's settings, calls DataGrid::findNext, and shows a message when the
 * text is empty or nothing matched.
 */
#include "common/grid/gridfind.h"

#include "common/grid/datagrid.h"
#include "common/msg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavu {

GridFindDialog::GridFindDialog(DataGrid* grid) : QDialog(grid), m_grid(grid) {
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("查找"));
    auto* form = new QFormLayout;
    edtFindText = new QLineEdit(this);
    edtFindText->setObjectName(QStringLiteral("edtFindText"));
    auto* lbText = new QLabel(QStringLiteral("查找内容(&N):"), this);
    lbText->setBuddy(edtFindText);
    form->addRow(lbText, edtFindText);

    cbFindColumn = new QComboBox(this);
    cbFindColumn->setObjectName(QStringLiteral("cbFindColumn"));
    cbFindColumn->addItem(QStringLiteral("所有列"));
    // Entry 0 stands for "所有列": -1 is passed to the grid as the column and means every column.
    // Each later entry is the grid column of the list item with the same index.
    m_columns.append(-1);
    for (int c : grid->columnsInScreenOrder()) {
        if (!grid->isColumnShown(c)) continue;
        cbFindColumn->addItem(grid->columnTitle(c));
        m_columns.append(c);
    }
    // The current cell's column is preselected. indexOf gives -1 when that column is hidden and so
    // not in the list; that case, like having no current cell, falls back to item 0, "所有列".
    const int cur = grid->currentIndex().isValid() ? m_columns.indexOf(grid->currentIndex().column()) : 0;
    cbFindColumn->setCurrentIndex(cur < 0 ? 0 : cur);
    auto* lbCol = new QLabel(QStringLiteral("查找范围(&R):"), this);
    lbCol->setBuddy(cbFindColumn);
    form->addRow(lbCol, cbFindColumn);

    chkPartial = new QCheckBox(QStringLiteral("部分匹配"), this);
    chkPartial->setObjectName(QStringLiteral("chkPartial"));
    chkPartial->setChecked(true);
    chkCase = new QCheckBox(QStringLiteral("区分大小写"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    form->addRow(chkPartial);
    form->addRow(chkCase);

    auto* buttons = new QDialogButtonBox(this);
    auto* btnNext = buttons->addButton(QStringLiteral("查找下一个"), QDialogButtonBox::ActionRole);
    btnNext->setObjectName(QStringLiteral("btnFindNext"));
    btnNext->setDefault(true);
    auto* btnClose = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    btnClose->setObjectName(QStringLiteral("btnFindClose"));
    // The lambda drops the clicked signal's checked argument and ignores findNext's result; the
    // dialog stays open after every search.
    connect(btnNext, &QPushButton::clicked, this, [this] { findNext(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(buttons);
}

bool GridFindDialog::findNext() {
    const QString text = edtFindText->text();
    if (text.isEmpty()) {
        MsgBox(QStringLiteral("请输入要查找的内容！"), QStringLiteral("查找"));
        return false;
    }
    // value() with -1 as its default makes an out-of-range list index, such as -1 from an empty
    // list, search all columns.
    const int col = m_columns.value(cbFindColumn->currentIndex(), -1);
    if (m_grid->findNext(text, col, chkPartial->isChecked(), chkCase->isChecked())) return true;
    MsgBox(QStringLiteral("没有找到“%1”！").arg(text), QStringLiteral("查找"));
    return false;
}

} // namespace tavu
