/*
 * Splits the base maintenance window into a tree pane on the left and a grid pane on the right,
 * and ties the tree to the base's button logic. The constructor builds the panes and re-points
 * m_gridHostLayout at the right pane. btnInitSetClick empties the tree and reopens adoMain.
 * btnSetBtnsClick locks and greys the tree while adoMain is edited, and each change of the current
 * node runs btnSetBtns again, so the lock follows the data set.
 */
#include "common/basewin/mbfm_treebaseinfo.h"

#include "common/msg.h"
#include "platform/db/dataset.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavu {

TMBFM_TreeBaseInfo::TMBFM_TreeBaseInfo(const QString& name, const QString& caption, QWidget* parent)
    : TMBFM_BaseInfo(name, caption, parent) {
    Splitter1 = new QSplitter(Qt::Horizontal, pnClient);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    // The splitter goes into the layout the base provided; it must be added before
    // m_gridHostLayout is re-pointed below, or it would end up inside its own right pane.
    m_gridHostLayout->addWidget(Splitter1);

    pnLeft_Band = new QFrame(Splitter1);
    pnLeft_Band->setObjectName(QStringLiteral("pnLeft_Band"));
    auto* left = new QVBoxLayout(pnLeft_Band);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    pnLeft_TopBand = new QLabel(pnLeft_Band);
    pnLeft_TopBand->setObjectName(QStringLiteral("pnLeft_TopBand"));
    pnLeft_TopBand->setFixedHeight(41);
    left->addWidget(pnLeft_TopBand);
    TreeView1 = new QTreeWidget(pnLeft_Band);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setAccessibleName(QStringLiteral("目录树"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(TreeView1, 1);

    pnRight_Band = new QFrame(Splitter1);
    pnRight_Band->setObjectName(QStringLiteral("pnRight_Band"));
    auto* right = new QVBoxLayout(pnRight_Band);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    pnRight_TopBand = new QFrame(pnRight_Band);
    pnRight_TopBand->setObjectName(QStringLiteral("pnRight_TopBand"));
    pnRight_TopBand->setFixedHeight(52);
    auto* top = new QHBoxLayout(pnRight_TopBand);
    lbName = new QLabel(QStringLiteral("名称"), pnRight_TopBand);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbCode = new QLabel(QStringLiteral("代码"), pnRight_TopBand);
    lbCode->setObjectName(QStringLiteral("lbCode"));
    top->addWidget(lbName);
    top->addWidget(lbCode);
    top->addStretch();
    right->addWidget(pnRight_TopBand);
    auto* host = new QWidget(pnRight_Band);
    host->setObjectName(QStringLiteral("pnRight_Grid"));
    // From here on m_gridHostLayout is the right pane's layout, so widgets added to it after
    // construction sit beside the tree.
    m_gridHostLayout = new QVBoxLayout(host);
    m_gridHostLayout->setContentsMargins(0, 0, 0, 0);
    right->addWidget(host, 1);
    m_gridHost = host;

    // On resize the extra width goes to the right pane; the tree starts at 185 pixels.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({185, 600});
    pnLeft_Band->resize(185, pnLeft_Band->height());

    // The casts give the braced list one element type; the QLabel is a QFrame too.
    for (QFrame* f : {static_cast<QFrame*>(pnLeft_Band), static_cast<QFrame*>(pnLeft_TopBand),
                      static_cast<QFrame*>(pnRight_Band), pnRight_TopBand})
        f->setFrameShape(QFrame::NoFrame);

    connect(
        TreeView1, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* cur, QTreeWidgetItem*) { guarded([this, cur] { TreeView1Change(cur); }); });
}

void TMBFM_TreeBaseInfo::btnInitSetClick() {
    TMBFM_BaseInfo::btnInitSetClick();
    TreeView1->clear();
    pnLeft_TopBand->clear();
    adoMain->close();
    // Reopened only with a connection and a non-blank command, so a window with no query stays
    // closed and empty.
    if (adoMain->connection() && !adoMain->commandText().trimmed().isEmpty()) {
        try {
            adoMain->open();
        } catch (const std::exception& e) {
            // A database error gives its own text, any other exception its what(); the error is
            // shown, not rethrown.
            const auto* d = dynamic_cast<const db::DbError*>(&e);
            ErrMsg(QStringLiteral("在MBFM_TreeBaseInfo中的btnInitSet.Click事件中出现错误！\n原因：\n") +
                   (d ? d->text() : QString::fromUtf8(e.what())));
        }
    }
}

void TMBFM_TreeBaseInfo::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    const bool editing = adoMain->isEditing();
    TreeView1->setEnabled(!editing);
    QPalette p = TreeView1->palette();
    // The tree is locked while adoMain is edited, and takes the window's button colour whenever
    // adoMain is not open or is being edited.
    p.setColor(QPalette::Base, adoMain->isOpen() && !editing ? palette().color(QPalette::Base)
                                                             : palette().color(QPalette::Button));
    TreeView1->setPalette(p);
}

void TMBFM_TreeBaseInfo::TreeView1Change(QTreeWidgetItem*) {
    btnSetBtns->click();
}

} // namespace tavu
