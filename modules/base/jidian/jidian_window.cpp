/*
 * Shows the grade-point table on the left and the style choice on the right. A radio button sets
 * m_style and m_pending through chooseStyle and shows that style's description page. 确定 then runs
 * the preset statements, or saves the typed grid for Custom, and 初始化表格 rebuilds the table. After
 * each change reread() reopens the dataset and clicks btnSetBtns, whose handler makes the grid
 * editable only while Custom is chosen.
 */
#include "modules/base/jidian/jidian_window.h"

#include "common/dbfuncs.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/base/prandel_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

namespace tavu::prandel {

namespace {

// Text for the description pages, one per style.
QString styleDescription(JiDianStyle style) {
    switch (style) {
    case JiDianStyle::One:
        return QStringLiteral(
            "95-100: 5\n90-94: 4\n85-89: 3.5\n80-84: 3\n75-79: 2.5\n70-74: 2\n60-69: 1\n60以下: 0");
    case JiDianStyle::Two:
        return QStringLiteral(
            "96-100: 4\n90-95: 3.7\n85-89: 3.1\n75-84: 2.3\n65-74: 1.5\n60-64: 1\n55-59: 0.7\n55以下: 0");
    case JiDianStyle::Three:
        return QStringLiteral("60-100: 成绩/10-5\n(60分为1.0, 75分为2.5, 100分为5.0)\n60以下: 0");
    case JiDianStyle::Custom:
        return QStringLiteral("请在左表中人工输入绩点. ");
    case JiDianStyle::None:
        break;
    }
    return {};
}

} // namespace

Tfmbs_CalJiDian::Tfmbs_CalJiDian(QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("绩点定义"), parent) {
    // The table is kept through the style buttons, not through the toolbar's editing buttons.
    for (QToolButton* b : {btnNew, btnEdit, btnDelete, btnSave, btnCancel})
        b->hide();

    applyJiDianRules(useTable(core::table(QStringLiteral("bs_ScoreJiDian"))));
    QVector<db::ColumnSpec> cols = describedColumns({QStringLiteral("Score"), QStringLiteral("JiDian")});
    cols[0].readOnly = true; // the scores are made by the initialisation
    // Null or blank grade points show as empty, numbers show with one decimal (5 as 5.0, 3.7 as
    // 3.7), and any other text shows unchanged.
    cols[1].display = [](const QVariant& v) -> QVariant {
        if (v.isNull() || v.toString().trimmed().isEmpty()) return QString();
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QString::number(d, 'f', 1) : v.toString();
    };

    // The table on the left, the styles on the right.
    auto* body = new QWidget(m_gridHost);
    body->setObjectName(QStringLiteral("pnBody"));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    m_gridHostLayout->addWidget(body);
    auto* left = new QWidget(body);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left, 1);
    // createMainGrid places the grid in m_gridHost, so the host and its layout are switched to the
    // left pane for that call and restored afterwards.
    QWidget* savedHost = m_gridHost;
    QVBoxLayout* savedLayout = m_gridHostLayout;
    m_gridHost = left;
    m_gridHostLayout = leftLayout;
    createMainGrid(cols);
    m_gridHost = savedHost;
    m_gridHostLayout = savedLayout;

    auto* right = new QWidget(body);
    auto* rightLayout = new QVBoxLayout(right);
    row->addWidget(right, 1);
    auto* note = new QLabel(QStringLiteral("注意:有小数位的成绩,系统将按去尾法得到整数位后,"
                                           "再计算绩点.如:  "
                                           "59.5 按 59处理.   90.5按90处理. "),
                            right);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setWordWrap(true);
    rightLayout->addWidget(note);
    auto* styles = new QGroupBox(QStringLiteral("绩点计算风格"), right);
    styles->setObjectName(QStringLiteral("grpStyle"));
    auto* styleLayout = new QVBoxLayout(styles);
    const auto makeRadio = [&](const char* name, JiDianStyle s) {
        auto* r = new QRadioButton(jiDianStyleCaption(s), styles);
        r->setObjectName(QString::fromLatin1(name));
        styleLayout->addWidget(r);
        // Changing the choice turns the old button off and the new one on. Only the on signal
        // calls chooseStyle, so each choice calls it once.
        connect(r, &QRadioButton::toggled, this, [this, s](bool on) {
            if (on) guarded([this, s] { chooseStyle(s); });
        });
        return r;
    };
    rdoStyle1 = makeRadio("rdoStyle1", JiDianStyle::One);
    rdoStyle2 = makeRadio("rdoStyle2", JiDianStyle::Two);
    rdoStyle3 = makeRadio("rdoStyle3", JiDianStyle::Three);
    rdoCustom = makeRadio("rdoCustom", JiDianStyle::Custom);
    rightLayout->addWidget(styles);

    PageControl1 = new QStackedWidget(right);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const struct {
        const char* name;
        const char* caption;
        JiDianStyle style;
    } pages[] = {{"tsStyle1", "风格一", JiDianStyle::One},
                 {"tsStyle2", "风格二", JiDianStyle::Two},
                 {"tsStyle3", "风格三", JiDianStyle::Three},
                 {"tsCustom", "自定义", JiDianStyle::Custom}};
    for (const auto& p : pages) {
        auto* page = new QGroupBox(QString::fromUtf8(p.caption), PageControl1);
        page->setObjectName(QString::fromLatin1(p.name));
        auto* l = new QVBoxLayout(page);
        auto* text = new QLabel(styleDescription(p.style), page);
        text->setWordWrap(true);
        l->addWidget(text);
        l->addStretch();
        PageControl1->addWidget(page);
    }
    PageControl1->hide(); // no style chosen yet
    rightLayout->addWidget(PageControl1, 1);

    auto* buttons = new QHBoxLayout;
    btnApply = new QPushButton(QStringLiteral("确定"), right);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnInitTable = new QPushButton(QStringLiteral("初始化表格"), right);
    btnInitTable->setObjectName(QStringLiteral("btnInitTable"));
    btnCloseWin = new QPushButton(QStringLiteral("关闭"), right);
    btnCloseWin->setObjectName(QStringLiteral("btnCloseWin"));
    buttons->addWidget(btnApply);
    buttons->addWidget(btnInitTable);
    buttons->addWidget(btnCloseWin);
    rightLayout->addLayout(buttons);
    rightLayout->addStretch();

    // Apply and initialise run inside guarded; close does not.
    connect(btnApply, &QPushButton::clicked, this, [this] { guarded([this] { applyStyle(); }); });
    connect(btnInitTable, &QPushButton::clicked, this, [this] { guarded([this] { initTable(); }); });
    connect(btnCloseWin, &QPushButton::clicked, this, [this] { close(); });
}

void Tfmbs_CalJiDian::btnInitSetClick() {
    // After the base setup, the main dataset is reopened on the whole table with the highest score
    // first. Then btnSetBtns is clicked so that the grid's read-only state follows m_style.
    TMBFM_BaseInfo::btnInitSetClick();
    initRights(QStringLiteral("A011"));
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral("select * from  bs_ScoreJiDian  order by Score desc"));
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_CalJiDian::btnSetBtnsClick() {
    // Until a style is chosen m_style is None, so the grid starts read-only.
    TMBFM_BaseInfo::btnSetBtnsClick();
    // Only the custom style lets the grade points be typed.
    DBGridEhMain->setGridReadOnly(m_style != JiDianStyle::Custom);
}

void Tfmbs_CalJiDian::chooseStyle(JiDianStyle style) {
    m_style = style;
    m_pending = jiDianStyleStatements(style);
    // The pages were added in enum order from One to Custom, so One maps to page 0 and Custom (4)
    // to page 3. No radio button passes None.
    PageControl1->setCurrentIndex(int(style) - int(JiDianStyle::One));
    PageControl1->show();
    btnSetBtns->click();
}

void Tfmbs_CalJiDian::reread() {
    // Keeps the current row across the reopen, clamped to the new last row. Row 80 of 101 stays at
    // 80, and row 80 of 50 becomes 49. With no rows, or no current row, the position is whatever
    // the reopen leaves.
    const int recNo = adoMain->recNo();
    adoMain->close();
    adoMain->open();
    if (recNo >= 0 && adoMain->rowCount() > 0) adoMain->setRecNo(qMin(recNo, adoMain->rowCount() - 1));
    btnSetBtns->click();
}

void Tfmbs_CalJiDian::applyStyle() {
    // Without a chosen style the button does nothing.
    if (m_style == JiDianStyle::None) return;
    if (m_style == JiDianStyle::Custom) {
        // The typed grade points go through the save of every window: rights, the number check of
        // each row, the undo copy and one transaction.
        SaveTexts texts;
        texts.success = QStringLiteral("效果已应用成功!");
        texts.successCaption = QStringLiteral("换算");
        saveMain(texts);
        return;
    }
    // The statements of a preset come from chooseStyle; an empty list means there is nothing to
    // run.
    if (m_pending.isEmpty()) return;
    if (const core::Refusal r = checkJiDianStyleRights(maintenance().rights())) {
        showRefusal(r);
        return;
    }
    try {
        runJiDianStatements(*connection(), m_pending);
    } catch (...) {
        reread();
        throw;
    }
    reread();
    MsgBox(QStringLiteral("效果已应用成功!"), QStringLiteral("换算"));
}

void Tfmbs_CalJiDian::initTable() {
    // Rights are checked before the confirmation, so a user without them is never asked.
    if (const core::Refusal r = checkJiDianInitRights(maintenance().rights())) {
        showRefusal(r);
        return;
    }
    if (!Ask(QStringLiteral("初始化是指把左表中的数据删除,再重新构建数据(从0到100).\n确认初始化吗?"),
             QStringLiteral("确认")))
        return;
    // Any row being edited and any cached changes are dropped first, because the rows they refer
    // to are about to be deleted.
    if (adoMain->isEditing()) adoMain->cancel();
    adoMain->cancelUpdates();
    try {
        initJiDianTable(*connection());
    } catch (const std::exception& e) {
        // The error is shown but not rethrown, and the grid is reread in either case.
        ErrMsg(QStringLiteral("初始化表格时出错！原因:\n") + exceptionText(e));
    }
    reread();
}

} // namespace tavu::prandel
