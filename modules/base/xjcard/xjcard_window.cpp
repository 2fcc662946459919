/*
 * Shows and edits one student's record card as a modal dialog built from the shared field table:
 * each field gets an editor from makeEditor, stored in m_editors at the same index as in
 * cardFields, so index i links a table entry to its widget. refresh copies the current row of
 * XJCardData into every editor with m_filling set, which keeps the change signals from writing
 * back. User edits go the other way: editorEdited parses the text, storeEdited writes it to the
 * data set of the field's source, and btnSetBtnsClick switches buttons and editors between
 * browsing and editing. The lookups must be opened (OpenCardLookups) before a class or student is
 * opened; openClassCard and openRecordCard keep that order.
 */
#include "modules/base/xjcard/xjcard_window.h"

#include "common/dbfuncs.h"
#include "common/input/pickbox.h"
#include "common/windowkeys.h"
#include "modules/base/xjcard/carddateedit.h"

#include "common/depttree.h"
#include "common/fieldlabels.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "common/report/photo.h"
#include "common/report/reportoutput.h"
#include "modules/base/basedata_common.h"
#include "modules/base/xjcard/userfield.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace tavu::prandel {

namespace {

// Background of an editor while it holds the focus; eventFilter sets it on FocusIn and puts back
// the dialog's own Base colour on FocusOut.
const QColor kFocusColour(0xC0, 0xDC, 0xC0);
// Tooltip of the read-only history, award and punishment boxes built by memo().
const QString kReadOnlyHint = QStringLiteral("此处内容请在[学籍]菜单相关选项里编辑。");

// Built-in places of the user-defined page: its four columns fit the page of the card as it opens
// (its smallest size, for a screen 1024 pixels wide).
constexpr int kUserLeft = 10, kUserTop = 10, kUserColumn = 255, kUserRow = 30, kUserLabelWidth = 100,
              kUserInputWidth = 140, kUserHeight = 24, kUserDateWidth = 120, kUserDateTimeWidth = 150,
              kUserRows = 18, kUserNoteWidth = 900;

// Left edge and width of the input of a column of the user-defined page (column 3: the date-and-time
// edits beside the dates of column 2).
int userInputLeft(int col) {
    // Worked values: column 0 gives 10 + 0 + 100 + 4 = 114, column 1 gives 369, column 2 gives
    // 624, and column 3 is placed after the date input of column 2: 624 + 120 + 6 = 750.
    if (col == 3) return userInputLeft(2) + kUserDateWidth + 6;
    return kUserLeft + col * kUserColumn + kUserLabelWidth + 4;
}
// Column 2 holds the date inputs (120 wide), column 3 the date-and-time inputs (150 wide), and any
// other column uses 140.
int userInputWidth(int col) {
    return col == 2 ? kUserDateWidth : col == 3 ? kUserDateTimeWidth : kUserInputWidth;
}

// With autoDefault off, a button never becomes the dialog's default button when it takes the
// focus.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// No wrapping, so each padded history line stays on a single row and its columns line up; the box
// is read-only because its text is made by refresh, not typed.
QPlainTextEdit* memo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setToolTip(kReadOnlyHint);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setMinimumHeight(70);
    return m;
}

} // namespace

// Builds the bar, options, header, pages and menus first, then the field editors (buildFields
// looks up the named containers made here), and only then connects signals.
Tfmbs_StdXJCard::Tfmbs_StdXJCard(db::Connection* conn, const TmyUserFlag& rights,
                                 const StudentWindowNames& names, QWidget* parent)
    : QDialog(parent), m_data(std::make_unique<XJCardData>(conn, names)), m_n(names), m_rights(rights) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("学生学籍卡"));
    setMinimumSize(980, 700);
    // The maintenance object gets the same rights record that cardButtonRules uses later to set
    // the buttons.
    m_data->maintenance().setRights(core::RowRights::from(rights));

    auto* root = new QVBoxLayout(this);
    // Buttons, navigation and the record count.
    auto* bar = new QHBoxLayout;
    btnNew = button(this, "btnNew", QStringLiteral("新增"));
    btnEdit = button(this, "btnEdit", QStringLiteral("修改"));
    btnDelete = button(this, "btnDelete", QStringLiteral("删除"));
    btnSave = button(this, "btnSave", QStringLiteral("保存"));
    btnCancel = button(this, "btnCancel", QStringLiteral("取消"));
    btnPrint = button(this, "btnPrint", QStringLiteral("打印>>"));
    btnClose = button(this, "btnClose", QStringLiteral("关闭"));
    btnFirst = button(this, "btnFirst", QStringLiteral("|<"));
    btnPrior = button(this, "btnPrior", QStringLiteral("<"));
    btnNext = button(this, "btnNext", QStringLiteral(">"));
    btnLast = button(this, "btnLast", QStringLiteral(">|"));
    // The four navigation buttons show only short arrow texts, so they are kept narrow.
    for (QPushButton* b : {btnFirst, btnPrior, btnNext, btnLast})
        b->setMaximumWidth(36);
    btnFirst->setAccessibleName(QStringLiteral("第一个学生"));
    btnPrior->setAccessibleName(QStringLiteral("上一个学生"));
    btnNext->setAccessibleName(QStringLiteral("下一个学生"));
    btnLast->setAccessibleName(QStringLiteral("最后一个学生"));
    lbRecCount = new QLabel(this);
    lbRecCount->setObjectName(QStringLiteral("lbRecCount"));
    lbRecCount->setMinimumWidth(90);
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnNew, btnEdit, btnDelete, btnSave, btnCancel, btnPrint})
        bar->addWidget(w);
    bar->addSpacing(16);
    for (QWidget* w : std::initializer_list<QWidget*>{btnFirst, btnPrior, btnNext, btnLast, lbRecCount})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(btnClose);
    root->addLayout(bar);

    auto* options = new QHBoxLayout;
    ckAutoNew = check(this, "ckAutoNew", QStringLiteral("保存后自动新增"));
    ckCopyClass = check(this, "ckCopyClass", QStringLiteral("自动复制学部班级"));
    ckHidePhoto = check(this, "ckHidePhoto", QStringLiteral("隐藏相片"));
    ckPrintPhoto = check(this, "ckPrintPhoto", QStringLiteral("打印相片"));
    ckOnePerLine = check(this, "ckOnePerLine", QStringLiteral("奖惩记录每行只显示一条记录"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{ckAutoNew, ckCopyClass, ckHidePhoto, ckPrintPhoto, ckOnePerLine})
        options->addWidget(w);
    options->addStretch();
    root->addLayout(options);

    // The header: personal data and the photo.
    auto* header = new QHBoxLayout;
    auto* headerFields = new QWidget(this);
    headerFields->setObjectName(QStringLiteral("pnHeader"));
    // This grid stays empty here; buildFields finds it by the name pnHeader and fills it with the
    // header fields.
    headerFields->setLayout(new QGridLayout);
    header->addWidget(headerFields, 1);
    imgPhoto = new QLabel(this);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(120, 160);
    imgPhoto->setFrameShape(QFrame::Box);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto->setToolTip(QStringLiteral("修改或新增时双击此处导入相片"));
    imgPhoto->setAccessibleName(QStringLiteral("相片"));
    // The dialog's eventFilter takes a double click on the photo to start a photo import.
    imgPhoto->installEventFilter(this);
    header->addWidget(imgPhoto, 0, Qt::AlignTop);
    root->addLayout(header);

    // The pages.
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto* standard = new QWidget(pcMain);
    standard->setObjectName(QStringLiteral("tsStandard"));
    auto* stdLay = new QVBoxLayout(standard);
    auto* family = new QGroupBox(QStringLiteral("家庭成员"), standard);
    family->setObjectName(QStringLiteral("gbFamily"));
    family->setLayout(new QGridLayout);
    auto* education = new QGroupBox(QStringLiteral("教育经历"), standard);
    education->setObjectName(QStringLiteral("gbEducation"));
    education->setLayout(new QGridLayout);
    stdLay->addWidget(family);
    stdLay->addWidget(education);
    auto* memos = new QGridLayout;
    memXJYD = memo(standard, "memXJYD");
    memAward = memo(standard, "memAward");
    memPunish = memo(standard, "memPunish");
    const QString memoCaptions[] = {QStringLiteral("学籍异动"), QStringLiteral("奖励"),
                                    QStringLiteral("处分")};
    QPlainTextEdit* memoBoxes[] = {memXJYD, memAward, memPunish};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(memoCaptions[i], standard);
        l->setBuddy(memoBoxes[i]);
        memos->addWidget(l, i, 0, Qt::AlignTop);
        memos->addWidget(memoBoxes[i], i, 1);
    }
    stdLay->addLayout(memos, 1);
    pcMain->addTab(standard, QStringLiteral("标准选项"));

    auto* special = new QWidget(pcMain);
    special->setObjectName(QStringLiteral("tsSpecial"));
    auto* spLay = new QVBoxLayout(special);
    auto* project = new QGroupBox(QStringLiteral("专项资料"), special);
    project->setObjectName(QStringLiteral("gbSpecial"));
    project->setLayout(new QGridLayout);
    auto* totals = new QGroupBox(QStringLiteral("学习总成绩与综合测评"), special);
    totals->setObjectName(QStringLiteral("gbTotals"));
    totals->setLayout(new QGridLayout);
    spLay->addWidget(project);
    spLay->addWidget(totals);
    spLay->addStretch();
    // The special-project page sits in a resizable scroll area, so its two groups can scroll when
    // the window is small.
    auto* specialScroll = new QScrollArea(pcMain);
    specialScroll->setWidgetResizable(true);
    specialScroll->setWidget(special);
    pcMain->addTab(specialScroll, QStringLiteral("专项信息"));

    auto* userTab = new QWidget(pcMain);
    userTab->setObjectName(QStringLiteral("tsUserField"));
    auto* userLay = new QVBoxLayout(userTab);
    auto* userBar = new QHBoxLayout;
    btnFieldDesign = button(userTab, "btnFieldDesign", QStringLiteral("字段设计器..."));
    btnSaveUserField = button(userTab, "btnSaveUserField", QStringLiteral("保存自定义位置"));
    // Button2 is connected to Button2Click, which restores the stored positions of the
    // user-defined page.
    Button2 = button(userTab, "Button2", QStringLiteral("恢复自定义位置(不行)"));
    ckLoadUserField = check(userTab, "ckLoadUserField", QStringLiteral("下次自动加载字定义字段信息"));
    userBar->addWidget(btnFieldDesign);
    userBar->addWidget(btnSaveUserField);
    userBar->addWidget(Button2);
    userBar->addWidget(ckLoadUserField);
    userBar->addStretch();
    userLay->addLayout(userBar);
    // The panel has no layout: buildFields places its children with setGeometry, and the minimum
    // size (750 + 150 + 10 = 910 by 18 × 30 + 20 = 560) lets the scroll area scroll over them.
    pnUserField = new QWidget;
    pnUserField->setObjectName(QStringLiteral("pnUserField"));
    pnUserField->setMinimumSize(userInputLeft(3) + kUserDateTimeWidth + kUserLeft, kUserRows * kUserRow + 20);
    auto* userScroll = new QScrollArea(userTab);
    userScroll->setWidget(pnUserField);
    userLay->addWidget(userScroll, 1);
    pcMain->addTab(userTab, QStringLiteral("用户自定义字段"));

    // The fourth page is kept hidden.
    auto* hidden = new QWidget(pcMain);
    hidden->setObjectName(QStringLiteral("tsHidden"));
    pcMain->addTab(hidden, QStringLiteral("其它"));
    // Tab index 3 is the fourth page; it exists but is never shown.
    pcMain->setTabVisible(3, false);
    pcMain->setCurrentIndex(0);
    root->addWidget(pcMain, 1);

    // In the bureau build, tab 2 (the user-defined page, after the standard page and the special
    // page's scroll area) and the totals group are hidden.
    if (m_n.bureauBuild) {
        // The smaller card: no term totals and evaluation, no user-defined fields, no special-case card.
        pcMain->setTabVisible(2, false);
        totals->hide();
    }

    // The filter must exist before buildFields, because placeOnUserPage installs it on every
    // control of the user-defined page; in design mode it writes the mouse position into the
    // window title.
    m_designFilter = new DesignMouseFilter(this);
    m_designFilter->showPosition = [this](const QString& p) { setWindowTitle(p); };
    // Every editor is made here, so m_editors is complete before any lookup or refresh runs.
    buildFields();

    // The print menu.
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    mnPrintOne = pmPrint->addAction(QStringLiteral("只打印当前学生..."));
    mnPrintOne->setObjectName(QStringLiteral("mnPrintOne"));
    mnPrintClass = pmPrint->addAction(QStringLiteral("打印当前班级所有学生..."));
    mnPrintClass->setObjectName(QStringLiteral("mnPrintClass"));
    pmPrint->addSeparator();
    mnPrintCaseOne = pmPrint->addAction(QStringLiteral("专项学籍卡:只打印当前学生..."));
    mnPrintCaseOne->setObjectName(QStringLiteral("mnPrintCaseOne"));
    mnPrintCaseClass = pmPrint->addAction(QStringLiteral("专项学籍卡:打印当前班级所有学生..."));
    mnPrintCaseClass->setObjectName(QStringLiteral("mnPrintCaseClass"));
    // The bureau build hides both special-project print entries and the separator before them,
    // leaving two entries.
    if (m_n.bureauBuild)
        for (QAction* a : pmPrint->actions())
            if (a == mnPrintCaseOne || a == mnPrintCaseClass || a->isSeparator()) a->setVisible(false);
    // Each print entry passes its own pair of flags: special-project layout or standard, whole
    // class or current student.
    connect(mnPrintOne, &QAction::triggered, this,
            [this] { guarded([this] { printPreview(false, false); }); });
    connect(mnPrintClass, &QAction::triggered, this,
            [this] { guarded([this] { printPreview(false, true); }); });
    connect(mnPrintCaseOne, &QAction::triggered, this,
            [this] { guarded([this] { printPreview(true, false); }); });
    connect(mnPrintCaseClass, &QAction::triggered, this,
            [this] { guarded([this] { printPreview(true, true); }); });

    menuNew = new QAction(QStringLiteral("新增"), this);
    menuNew->setObjectName(QStringLiteral("menuNew"));
    // The actions are added to the dialog itself, so their shortcuts work while any child has the
    // focus.
    menuNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    menuSave = new QAction(QStringLiteral("保存"), this);
    menuSave->setObjectName(QStringLiteral("menuSave"));
    menuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addAction(menuNew);
    addAction(menuSave);

    connectTypingButton(btnNew, this, [this] { btnNewClick(); });
    // The shortcut clicks the button only when it is enabled, so Ctrl+N follows the same button
    // rules as a mouse click.
    connect(menuNew, &QAction::triggered, this, [this] {
        if (btnNew->isEnabled()) btnNew->click();
    });
    connectTypingButton(btnEdit, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { guarded([this] { btnDeleteClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveClick(); }); });
    // Ctrl+S does what the button does.
    connect(menuSave, &QAction::triggered, this, [this] {
        if (btnSave->isEnabled()) btnSave->click();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { guarded([this] { btnCancelClick(); }); });
    watchMenuButton(btnPrint);
    connect(btnPrint, &QPushButton::clicked, this, [this] { popupMenuOf(btnPrint, pmPrint); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // move takes a stepping member of db::DataSet (first or last) and does nothing unless the card
    // is browsing an open main data set.
    const auto move = [this](void (db::DataSet::*step)()) {
        guarded([this, step] {
            if (!m_data->isBrowsing() || !m_data->adoMain->isOpen()) return;
            (m_data->adoMain->*step)();
            refresh();
        });
    };
    connect(btnFirst, &QPushButton::clicked, this, [move] { move(&db::DataSet::first); });
    connect(btnLast, &QPushButton::clicked, this, [move] { move(&db::DataSet::last); });
    // Unlike first and last, prior and next call refresh whether or not the row was moved.
    connect(btnPrior, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (m_data->isBrowsing() && m_data->adoMain->isOpen()) m_data->adoMain->prior();
            refresh();
        });
    });
    connect(btnNext, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (m_data->isBrowsing() && m_data->adoMain->isOpen()) m_data->adoMain->next();
            refresh();
        });
    });
    // Both toggles only redraw from cached data: awards come from m_awards and m_punishments, and
    // the photo is reloaded from its file.
    connect(ckOnePerLine, &QCheckBox::toggled, this, [this] { showAwards(); });
    connect(ckHidePhoto, &QCheckBox::toggled, this, [this] { showPhoto(); });
    connect(btnFieldDesign, &QPushButton::clicked, this,
            [this] { guarded([this] { btnFieldDesignClick(); }); });
    connect(btnSaveUserField, &QPushButton::clicked, this,
            [this] { guarded([this] { btnSaveUserFieldClick(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    linkFieldLabels(this);
}

Tfmbs_StdXJCard::~Tfmbs_StdXJCard() = default;

void Tfmbs_StdXJCard::guarded(const std::function<void()>& fn) {
    runGuarded(fn);
}

// m_editors is sized to the field table so m_editors[i] always belongs to cardFields(m_n)[i]; the
// UserFields page has no grid and is placed by absolute positions instead.
void Tfmbs_StdXJCard::buildFields() {
    const QVector<CardField>& fields = cardFields(m_n);
    m_editors.resize(fields.size());
    QHash<int, QGridLayout*> grids;
    // The container is looked up by object name and its layout is used without a null check, so
    // every named container must already exist; in the bureau build gbTotals exists even though it
    // is hidden.
    const auto gridOf = [this](const char* name) {
        return qobject_cast<QGridLayout*>(findChild<QWidget*>(QString::fromLatin1(name))->layout());
    };
    grids.insert(int(CardPage::Header), gridOf("pnHeader"));
    grids.insert(int(CardPage::Family), gridOf("gbFamily"));
    grids.insert(int(CardPage::Education), gridOf("gbEducation"));
    grids.insert(int(CardPage::Special), gridOf("gbSpecial"));
    grids.insert(int(CardPage::Totals), gridOf("gbTotals"));
    // The four field columns of the head share its width, so an identity number or an address shows whole.
    for (int c = 1; c < 8; c += 2)
        grids[int(CardPage::Header)]->setColumnStretch(c, 1);
    // The user-defined page: its captions without a field first, then each field's label and input.
    const auto placeOnUserPage = [this](QWidget* w, int left, int top, int width, int tag) {
        w->setGeometry(left, top, width, kUserHeight);
        w->setProperty("defLeft", left);
        w->setProperty("defTop", top);
        w->setProperty("fieldTag", tag);
        w->setMouseTracking(true);
        w->installEventFilter(m_designFilter);
        // The text part of a date input takes the mouse first.
        for (QWidget* part : w->findChildren<QLineEdit*>()) {
            part->setMouseTracking(true);
            part->installEventFilter(m_designFilter);
        }
    };
    // Only the full card has a user-defined page, so its free captions are made only outside the
    // bureau build.
    if (!m_n.bureauBuild)
        for (const UserPageLabel& l : userPageLabels()) {
            auto* label = new QLabel(l.caption, pnUserField);
            label->setObjectName(l.name);
            // Example: a caption with row 2 and column 1 goes to left 10 + 255 = 265, top 10 + 2 ×
            // 30 = 70; one in column 3 starts at 750, the left edge of the date-and-time inputs.
            const int left = l.col == 3 ? userInputLeft(3) : kUserLeft + l.col * kUserColumn;
            // lb_User_Note is the one caption that is 900 wide and not bold; every other free
            // caption is 100 wide and bold.
            const int width = l.name == QLatin1String("lb_User_Note") ? kUserNoteWidth : kUserLabelWidth;
            placeOnUserPage(label, left, kUserTop + l.row * kUserRow, width, 0);
            QFont bold = label->font();
            bold.setBold(l.name != QLatin1String("lb_User_Note"));
            label->setFont(bold);
        }
    for (int i = 0; i < fields.size(); ++i) {
        const CardField& f = fields[i];
        // Example: a field with row 1 and column 2 gets its label at 520,40 (100 wide) and its
        // input at 624,40 (120 wide); a field with labelled false gets only the input.
        if (f.page == CardPage::UserFields) {
            const int top = kUserTop + f.row * kUserRow;
            QLabel* label = nullptr;
            if (f.labelled) {
                label = new QLabel(f.caption, pnUserField);
                label->setObjectName(f.labelName());
                placeOnUserPage(label, kUserLeft + f.col * kUserColumn, top, kUserLabelWidth, f.fieldTag);
            }
            QWidget* e = makeEditor(i, pnUserField);
            placeOnUserPage(e, userInputLeft(f.col), top, userInputWidth(f.col), f.fieldTag);
            if (label) label->setBuddy(e);
            continue;
        }
        // Example for the grid pages: a field in column 1 with span 2 puts its label in grid
        // column 2 and its input in grid columns 3 to 5, covering the label column of the next
        // field.
        QGridLayout* g = grids.value(int(f.page));
        QWidget* parent = g->parentWidget();
        auto* label = new QLabel(f.caption, parent);
        label->setObjectName(f.labelName());
        QWidget* e = makeEditor(i, parent);
        label->setBuddy(e);
        g->addWidget(label, f.row, f.col * 2, Qt::AlignRight | Qt::AlignVCenter);
        // The household input is only one character wide, so lbHuKouText beside it shows the word
        // for the code; lbHuKouText is made only here and stays null when the table has no HuKou
        // field.
        if (f.editor == CardEditor::HuKou) {
            auto* box = new QHBoxLayout;
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(e);
            lbHuKouText = new QLabel(parent);
            lbHuKouText->setObjectName(QStringLiteral("lbHuKouText"));
            lbHuKouText->setMinimumWidth(40);
            box->addWidget(lbHuKouText);
            g->addLayout(box, f.row, f.col * 2 + 1, 1, f.span * 2 - 1);
        } else {
            g->addWidget(e, f.row, f.col * 2 + 1, 1, f.span * 2 - 1);
        }
    }
}

// Returns the editor for the field at index, already named, with its signals wired to editorEdited
// or storeEdited and stored in m_editors.
QWidget* Tfmbs_StdXJCard::makeEditor(int index, QWidget* parent) {
    const CardField& f = cardFields(m_n)[index];
    QWidget* w = nullptr;
    switch (f.editor) {
    case CardEditor::Pick:
    // Sex and Pick fields are editable combos; every change of their text, typed or chosen, is
    // handled as a finished edit, and m_filling keeps fillEditor's own setEditText from writing
    // back.
    case CardEditor::Sex: {
        auto* c = new QComboBox(parent);
        c->setMinimumWidth(100);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr); // a text is stored as typed, not completed into an item of the list
        if (f.editor == CardEditor::Sex) c->addItems({QStringLiteral("男"), QStringLiteral("女")});
        connect(c, &QComboBox::currentTextChanged, this, [this, index](const QString& t) {
            if (!m_filling) guarded([&] { editorEdited(index, t, true); });
        });
        // The inner line edit gets the dialog's filter so that focus on it colours the whole combo
        // (eventFilter maps the child to its combo).
        c->lineEdit()->installEventFilter(this);
        w = c;
        break;
    }
    // These three store the item data (a code), not the shown text; Lodge has a fixed list of an
    // empty item, 0 and 1, while Depart and Class are filled by openLookups and fillClassList.
    case CardEditor::Lodge:
    case CardEditor::Depart:
    case CardEditor::Class: {
        // A code typed into these lands only when it names an item of the list.
        auto* c = new PickBox(parent);
        c->setTakesTyped(true);
        // Long class names do not widen their column of the head; the list opens wide enough.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(10);
        if (f.editor == CardEditor::Lodge) {
            c->addItem(QString(), QString());
            c->addItem(QStringLiteral("走读"), QStringLiteral("0"));
            c->addItem(QStringLiteral("住校"), QStringLiteral("1"));
        }
        // The code is written straight into adoMain (empty code becomes NULL); the write is
        // skipped only when the set is not editing while the card is browsing.
        connect(c, &QComboBox::currentIndexChanged, this, [this, index, c](int) {
            if (m_filling) return;
            guarded([&] {
                const CardField& field = cardFields(m_n)[index];
                const QString code = c->currentData().toString();
                db::DataSet* ds = m_data->adoMain;
                if (!ds->isEditing() && m_data->isBrowsing()) return;
                ds->setValue(field.column, code.isEmpty() ? QVariant() : QVariant(code));
                // A new department reloads the class list and empties the class column, so no
                // class of the old department stays with the new one; fillClassList sets
                // m_filling, so clearing the class box writes nothing itself.
                if (field.editor == CardEditor::Depart) {
                    fillClassList(code);
                    ds->setValue(m_n.classNo, QVariant());
                }
            });
        });
        w = c;
        break;
    }
    // The date input parses its own text and sends a value, so it goes straight to storeEdited
    // without cardValueOf.
    case CardEditor::DatePick: {
        auto* d = new CardDateEdit(parent);
        connect(d, &CardDateEdit::edited, this, [this, index](const QVariant& v) {
            if (!m_filling) guarded([&] { storeEdited(index, v); });
        });
        d->installEventFilter(this);
        w = d;
        break;
    }
    // Every other kind (Text, Memo, Date, DateTime, Number, Integer, HuKou) gets a one-line edit.
    default: {
        auto* e = new QLineEdit(parent);
        if (f.editor == CardEditor::Number) {
            // Standard notation refuses exponent forms, so only plain decimals such as 12.5 can be
            // typed.
            auto* v = new QDoubleValidator(e);
            v->setNotation(QDoubleValidator::StandardNotation);
            e->setValidator(v);
        } else if (f.editor == CardEditor::Integer) {
            e->setValidator(new QIntValidator(e));
        } else if (f.editor == CardEditor::Date) {
            e->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
        } else if (f.editor == CardEditor::DateTime) {
            e->setPlaceholderText(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        } else if (f.editor == CardEditor::HuKou) {
            e->setMaxLength(1);
            e->setMaximumWidth(40);
        }
        // Student-table text fields take their maximum length from the column description; an
        // unknown column or a length of 0 sets no limit.
        if (f.editor == CardEditor::Text && f.source == CardSource::Student) {
            if (const core::ColumnDesc* c = studentTableOf(m_n).column(f.column); c && c->length > 0)
                e->setMaxLength(c->length);
        }
        // textEdited fires only for typing, not for setText, so a refill never comes back here;
        // editingFinished is the finished pass and is ignored while the edit is read-only
        // (browsing).
        connect(e, &QLineEdit::textEdited, this,
                [this, index](const QString& t) { guarded([&] { editorEdited(index, t, false); }); });
        connect(e, &QLineEdit::editingFinished, this, [this, index, e] {
            if (!e->isReadOnly()) guarded([&] { editorEdited(index, e->text(), true); });
        });
        e->installEventFilter(this);
        w = e;
        break;
    }
    }
    w->setObjectName(f.editorName());
    w->setAccessibleName(f.caption);
    // Combos get the filter for focus colouring; line edits and date inputs got it above.
    if (auto* c = qobject_cast<QComboBox*>(w)) c->installEventFilter(this);
    m_editors[index] = w;
    return w;
}

// Returns the first editor whose field has that source and column (compared case-insensitively),
// or null; openLookups and fillClassList use the result without a check, so the DepartNO and class
// fields must be in the table.
QWidget* Tfmbs_StdXJCard::editorOf(const QString& column, CardSource source) const {
    const QVector<CardField>& fields = cardFields(m_n);
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].source == source && fields[i].column.compare(column, Qt::CaseInsensitive) == 0)
            return m_editors[i];
    return nullptr;
}

// Turns typed text into a stored value: nothing happens while browsing or when the field's data
// set has no current row (recNo below 0).
void Tfmbs_StdXJCard::editorEdited(int index, const QString& text, bool finished) {
    if (m_data->isBrowsing()) return;
    const CardField& f = cardFields(m_n)[index];
    db::DataSet* ds = m_data->dataSetOf(f.source);
    if (!ds->isOpen() || ds->recNo() < 0) return;
    // A date is read once it is typed in full (leaving the field, saving): "2026-02-3" on the way to
    // "2026-02-30" is no date of its own.
    if (!finished && (f.editor == CardEditor::Date || f.editor == CardEditor::DateTime)) return;
    QVariant value;
    // A text that is not a value of the field's kind is dropped silently while typing; when
    // finished, the user sees the format hint and fillEditor puts the stored value back.
    if (!cardValueOf(f, text, &value)) {
        if (finished) {
            MsgBox(QStringLiteral("[") + f.caption + QStringLiteral("]的输入不正确：") + text +
                       (f.editor == CardEditor::Date
                            ? QStringLiteral("\n日期请按 年-月-日 输入，如 2024-09-01。")
                        : f.editor == CardEditor::DateTime
                            ? QStringLiteral("\n日期时间请按 年-月-日 时:分:秒 输入，如 2024-09-01 08:30:00，"
                                             "时间可以不输入。")
                            : QString()),
                   kCaptionNotice, true);
            fillEditor(index);
        }
        return;
    }
    storeEdited(index, value);
}

// Writes a value into the field's data set unless it equals the stored one; both NULL, or both
// non-null with the same text (3 and "3"), count as equal, so a repeated finish writes nothing.
void Tfmbs_StdXJCard::storeEdited(int index, const QVariant& value) {
    if (m_data->isBrowsing()) return;
    const CardField& f = cardFields(m_n)[index];
    db::DataSet* ds = m_data->dataSetOf(f.source);
    if (!ds->isOpen() || ds->recNo() < 0) return;
    const QVariant old = ds->value(f.column);
    if (old == value || (old.isNull() && value.isNull())) return;
    if (!old.isNull() && !value.isNull() && old.toString() == value.toString()) return;
    ds->setValue(f.column, value);
    // Another input of the same column (a date and its date-and-time edit) shows the new value.
    const QVector<CardField>& fields = cardFields(m_n);
    for (int j = 0; j < fields.size(); ++j)
        if (j != index && fields[j].source == f.source &&
            fields[j].column.compare(f.column, Qt::CaseInsensitive) == 0)
            fillEditor(j);
    // A nation or political status chosen by name carries its code along, as in the students window.
    const QHash<QString, QString>* codes = nullptr;
    QString codeColumn;
    if (f.column.compare(QLatin1String("Nation"), Qt::CaseInsensitive) == 0) {
        codes = &m_nationCodes;
        codeColumn = QStringLiteral("NationNO");
    } else if (f.column.compare(QLatin1String("League"), Qt::CaseInsensitive) == 0) {
        codes = &m_leagueCodes;
        codeColumn = QStringLiteral("LeagueNO");
    }
    if (codes && ds->hasField(codeColumn)) {
        const auto it = codes->constFind(value.toString());
        if (it != codes->constEnd()) ds->setValue(codeColumn, *it);
    }
    // The side label follows the new household code, e.g. T shows 城镇.
    if (f.editor == CardEditor::HuKou && lbHuKouText) lbHuKouText->setText(cardHuKouText(value));
}

// Shows the stored value of a field; with no open set, no current row or no such column the value
// is NULL and the editor is emptied.
void Tfmbs_StdXJCard::fillEditor(int index) {
    const CardField& f = cardFields(m_n)[index];
    db::DataSet* ds = m_data->dataSetOf(f.source);
    const bool has = ds->isOpen() && ds->recNo() >= 0 && ds->hasField(f.column);
    const QVariant v = has ? ds->value(f.column) : QVariant();
    QWidget* w = m_editors[index];
    // The previous m_filling is saved and restored, not simply cleared, because refresh and
    // storeEdited call this while another fill may be running.
    const bool was = m_filling;
    m_filling = true;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(cardDisplayText(f, v));
    } else if (auto* d = qobject_cast<CardDateEdit*>(w)) {
        d->setValue(v);
    } else if (auto* p = qobject_cast<PickBox*>(w)) {
        // PickBox comes before the plain combo test, so a PickBox is always shown by its code.
        p->showCode(v.isNull() ? QString() : v.toString());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            c->setEditText(cardDisplayText(f, v));
        } else {
            // For a fixed list the trimmed code is searched among the item data; a code not in the
            // list is added as an item of its own, and NULL or blank leaves no item chosen.
            const int at = c->findData(v.toString().trimmed());
            if (at >= 0) {
                c->setCurrentIndex(at);
            } else if (!v.isNull() && !v.toString().trimmed().isEmpty()) {
                // A code that is not in the list still shows.
                c->addItem(v.toString().trimmed(), v.toString().trimmed());
                c->setCurrentIndex(c->count() - 1);
            } else {
                c->setCurrentIndex(-1);
            }
        }
    }
    if (f.editor == CardEditor::HuKou && lbHuKouText) lbHuKouText->setText(cardHuKouText(v));
    m_filling = was;
}

// Fills the department list and the pick lists; the department query is limited to the departments
// in the user's rights filter, whose parameters are bound to the query.
void Tfmbs_StdXJCard::openLookups() {
    db::Connection* conn = m_data->connection();
    // Departments the user may see; classes of the chosen department come with it.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    db::Command q(*conn, QStringLiteral("Select DepartNO, DepartName from ") + m_n.departTable +
                             QStringLiteral(" WHere DepartNO in ") + rights.sql +
                             QStringLiteral(" Order by DepartNO "));
    rights.bindTo(q);
    q.exec();
    auto* depart = qobject_cast<QComboBox*>(editorOf(QStringLiteral("DepartNO")));
    m_filling = true;
    depart->clear();
    // Each item shows "name[code]" and carries the code, e.g. "计算机系[01]" with data "01"; m_filling
    // is set so clearing and refilling writes nothing to the record.
    while (q.next())
        depart->addItem(q.value(1).toString().trimmed() + QStringLiteral("[") +
                            q.value(0).toString().trimmed() + QStringLiteral("]"),
                        q.value(0).toString().trimmed());
    depart->setCurrentIndex(-1);
    m_filling = false;

    // The pickers.
    const auto names = [&](const QString& list) {
        QStringList out;
        // The bureau's smaller card fills the nationality and political-status lists only.
        if (m_n.bureauBuild && list != QLatin1String("NATION") && list != QLatin1String("LEAGUE")) return out;
        if (list == QLatin1String("NATION")) {
            if (!conn->hasTable(m_n.nationTable)) return out;
            db::Command n(*conn, QStringLiteral("select NationName from ") + m_n.nationTable +
                                     QStringLiteral(" order by NationNO"));
            n.exec();
            while (n.next())
                out << n.value(0).toString().trimmed();
            return out;
        }
        if (!conn->hasTable(m_n.codeTable)) return out;
        db::Command c(*conn, QStringLiteral("select Name from ") + m_n.codeTable +
                                 QStringLiteral(" where TypeID=:TypeID order by Code"));
        c.bind(QStringLiteral("TypeID"), list);
        c.exec();
        while (c.next())
            out << c.value(0).toString().trimmed();
        return out;
    };
    // Builds a name-to-code table; when two rows share a name, the later row's code wins, because
    // QHash::insert replaces.
    const auto codesOf = [&](const QString& table, const QString& code, const QString& name) {
        QHash<QString, QString> out;
        if (!conn->hasTable(table)) return out;
        db::Command c(*conn, QStringLiteral("select ") + code + QStringLiteral(", ") + name +
                                 QStringLiteral(" from ") + table);
        c.exec();
        while (c.next())
            out.insert(c.value(1).toString().trimmed(), c.value(0).toString().trimmed());
        return out;
    };
    m_nationCodes = codesOf(m_n.nationTable, QStringLiteral("NationNO"), QStringLiteral("NationName"));
    m_leagueCodes = codesOf(m_n.leagueTable, QStringLiteral("LeagueNO"), QStringLiteral("LeagueName"));
    // Each distinct pickList is read only once, even when several fields share it.
    QHash<QString, QStringList> lists;
    const QVector<CardField>& fields = cardFields(m_n);
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].editor != CardEditor::Pick) continue;
        const QString list = fields[i].pickList;
        if (!lists.contains(list)) lists.insert(list, names(list));
        // Clearing an editable combo also empties its edit text; refresh afterwards shows the
        // record's values again, which is why openClass and openStudent run after this.
        auto* c = qobject_cast<QComboBox*>(m_editors[i]);
        m_filling = true;
        c->clear();
        c->addItems(lists.value(list));
        m_filling = false;
    }
}

// Fills the class box with the department's classes that are not graduated (IsGraduated 0 or
// NULL), by class code, with none chosen; an unknown or empty department gives an empty list.
void Tfmbs_StdXJCard::fillClassList(const QString& departNo) {
    auto* cls = qobject_cast<QComboBox*>(editorOf(m_n.classNo));
    const bool was = m_filling;
    m_filling = true;
    cls->clear();
    db::Command q(*m_data->connection(), QStringLiteral("select ") + m_n.classNo +
                                             QStringLiteral(", ClassName from ") + m_n.classTable +
                                             QStringLiteral(" where DepartNO=:DepartNO and (IsGraduated=0 or "
                                                            "IsGraduated is null) order by ") +
                                             m_n.classNo);
    q.bind(QStringLiteral("DepartNO"), departNo.trimmed());
    q.exec();
    while (q.next())
        cls->addItem(q.value(1).toString().trimmed() + QStringLiteral("[") + q.value(0).toString().trimmed() +
                         QStringLiteral("]"),
                     q.value(0).toString().trimmed());
    cls->setCurrentIndex(-1);
    m_filling = was;
}

// Opens the lists, sets the buttons and, when the LoadUserField setting is 1 (the default when it
// is missing), applies the stored user-field layout; it must run before openClass or openStudent.
void Tfmbs_StdXJCard::OpenCardLookups() {
    openLookups();
    btnSetBtnsClick();
    ckLoadUserField->setChecked(
        ReadIniInt(gMyConfigFile, QStringLiteral("StudentInfo"), QStringLiteral("LoadUserField"), 1) == 1);
    if (ckLoadUserField->isChecked()) applyStoredLayout();
}

void Tfmbs_StdXJCard::openClass(const QString& classNo) {
    m_data->openClass(classNo);
    refresh();
}

void Tfmbs_StdXJCard::openStudent(const QString& studentNo) {
    m_data->openStudent(studentNo);
    refresh();
}

// The button rules are worked out again at once, because printOnly changes them.
void Tfmbs_StdXJCard::setPrintOnly(bool on) {
    m_printOnly = on;
    btnSetBtnsClick();
}

// Redraws the whole card from the current row; the class list of the row's department is loaded
// first so the class editor can find its code.
void Tfmbs_StdXJCard::refresh() {
    const QString depart = m_data->currentText(QStringLiteral("DepartNO"));
    fillClassList(depart);
    const QVector<CardField>& fields = cardFields(m_n);
    for (int i = 0; i < fields.size(); ++i)
        fillEditor(i);
    showHistoryAndAwards();
    showPhoto();
    db::DataSet* ds = m_data->adoMain;
    const int count = ds->isOpen() ? ds->rowCount() : 0;
    // Example: the third of 25 students shows "3/25"; an empty or closed set shows "0/0".
    lbRecCount->setText(QStringLiteral("%1/%2").arg(count > 0 ? ds->recNo() + 1 : 0).arg(count));
    // The button and editor states come last, because they depend on whether the card is browsing
    // after the step that called this.
    btnSetBtnsClick();
}

// The award and punishment entries are kept so the one-per-line option can redraw them without
// another read.
void Tfmbs_StdXJCard::showHistoryAndAwards() {
    const QString number = m_data->currentText(QStringLiteral("StudentNO"));
    db::Connection& conn = *m_data->connection();
    memXJYD->setPlainText(readHistoryLines(conn, number).join(QLatin1Char('\n')));
    m_awards = readAwardEntries(conn, number, true, true);
    m_punishments = readAwardEntries(conn, number, false, true);
    showAwards();
}

void Tfmbs_StdXJCard::showAwards() {
    memAward->setPlainText(joinAwards(m_awards, ckOnePerLine->isChecked()));
    memPunish->setPlainText(joinAwards(m_punishments, ckOnePerLine->isChecked()));
}

// The picture is cleared first, so a student without a photo never shows the previous student's
// photo.
void Tfmbs_StdXJCard::showPhoto() {
    imgPhoto->clear();
    if (ckHidePhoto->isChecked()) return;
    const QImage img = report::loadStudentPhoto(m_data->currentText(QStringLiteral("DepartNO")),
                                                m_data->currentText(m_n.classNo),
                                                m_data->currentText(QStringLiteral("StudentNO")));
    if (img.isNull()) return;
    // The photo is scaled to the 120 × 160 frame, keeping its aspect ratio.
    imgPhoto->setPixmap(
        QPixmap::fromImage(img.scaled(imgPhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Applies cardButtonRules to the controls; Edit also needs an open, non-empty main set, and
// navigation works only while browsing.
void Tfmbs_StdXJCard::btnSetBtnsClick() {
    const bool browsing = m_data->isBrowsing();
    const CardButtons b = cardButtonRules(browsing, m_rights, m_printOnly);
    ckAutoNew->setEnabled(b.autoNew);
    ckCopyClass->setEnabled(b.copyClass);
    btnNew->setEnabled(b.btnNew);
    btnEdit->setEnabled(b.btnEdit && m_data->adoMain->isOpen() && !m_data->adoMain->isEmpty());
    btnDelete->setEnabled(b.btnDelete);
    btnSave->setEnabled(b.btnSave);
    btnCancel->setEnabled(b.btnCancel);
    btnPrint->setEnabled(b.btnPrint);
    menuNew->setEnabled(b.btnNew);
    menuSave->setEnabled(b.btnSave);
    for (QPushButton* nav : {btnFirst, btnPrior, btnNext, btnLast})
        nav->setEnabled(browsing);
    // While browsing, line edits become read-only and frameless; every other editor is disabled
    // instead.
    for (QWidget* w : m_editors) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setReadOnly(browsing);
            e->setFrame(!browsing);
        } else if (w) {
            w->setEnabled(!browsing);
        }
    }
}

void Tfmbs_StdXJCard::btnNewClick() {
    m_data->beginNew(ckCopyClass->isChecked());
    refresh();
}

void Tfmbs_StdXJCard::btnEditClick() {
    m_data->beginEdit();
    refresh();
}

void Tfmbs_StdXJCard::btnCancelClick() {
    m_data->cancel();
    refresh();
}

// Saves the card and handles each outcome: a refusal or a failure keeps the card as it is, while a
// success refreshes it, calls studentSaved, reports and may start a new record.
void Tfmbs_StdXJCard::btnSaveClick() {
    // A value typed into the field that has the focus counts, as when the focus leaves it: a save
    // by key (Ctrl+S) leaves the focus where it is.
    // A date or code that names nothing is refused there, and nothing is saved.
    QWidget* focus = focusWidget();
    if (auto* e = qobject_cast<QLineEdit*>(focus)) {
        if (auto* d = qobject_cast<CardDateEdit*>(e->parentWidget())) {
            if (!d->commitTyped()) return;
        } else if (auto* p = qobject_cast<PickBox*>(e->parentWidget())) {
            if (!p->takeTyped()) return;
        } else {
            // A plain line edit gets a finished pass through editorEdited; if the focus leaves
            // later and sends editingFinished again, storeEdited writes nothing because the value
            // is unchanged.
            Q_EMIT e->editingFinished();
        }
    } else if (auto* d = qobject_cast<CardDateEdit*>(focus)) {
        if (!d->commitTyped()) return;
    } else if (auto* p = qobject_cast<PickBox*>(focus)) {
        if (!p->takeTyped()) return;
    }
    const XJCardData::SaveOutcome r = m_data->save();
    // A refusal (such as a required field left empty) shows its text and leaves the card in
    // editing.
    if (r.refusal) {
        ErrMsg(r.refusal.text);
        return;
    }
    if (!r.saved) {
        if (!r.error.isEmpty()) ErrMsg(r.error);
        btnSetBtnsClick();
        return;
    }
    const QString number = m_data->currentText(QStringLiteral("StudentNO"));
    refresh();
    // The record is already saved here, so an error from the callback or from starting a new
    // record is reported with the step kStepOther rather than as a failed save.
    try {
        if (studentSaved) studentSaved(number);
        MsgBox(kCardSaved, QStringLiteral("保存"));
        // With auto-new checked, a new record starts at once; the widget that had the focus before
        // is passed to focusForTyping.
        if (ckAutoNew->isChecked()) {
            QWidget* before = QApplication::focusWidget();
            btnNewClick();
            focusForTyping(this, nullptr, before);
        }
    } catch (const std::exception& e) {
        ErrMsg(saveFailureText(core::errorTextOf(e), kStepOther));
    }
}

// Does nothing on a closed or empty set; after the question it deletes, then refreshes before any
// message, so the card shows the state after the attempt even when it failed.
void Tfmbs_StdXJCard::btnDeleteClick() {
    if (!m_data->adoMain->isOpen() || m_data->adoMain->isEmpty()) return;
    if (!Ask(kCardDeleteAsk, QStringLiteral("删除"))) return;
    const XJCardData::DeleteOutcome r = m_data->remove();
    refresh();
    if (r.refusal) {
        ErrMsg(r.refusal.text);
        return;
    }
    if (!r.deleted) {
        if (!r.error.isEmpty()) ErrMsg(r.error);
        return;
    }
    MsgBox(kCardDeleted, QStringLiteral("删除"));
}

// Checks the student's codes, copies the file to that student's photo path and reloads the
// picture; any refusal or copy error is shown, and false is returned.
bool Tfmbs_StdXJCard::importPhotoFile(const QString& file) {
    const QString depart = m_data->currentText(QStringLiteral("DepartNO"));
    const QString cls = m_data->currentText(m_n.classNo);
    const QString number = m_data->currentText(QStringLiteral("StudentNO"));
    const QString refusal = photoImportRefusal(depart, cls, number, m_n.departCaption);
    if (!refusal.isEmpty()) {
        ErrMsg(refusal);
        return false;
    }
    QString error;
    if (!importPhoto(file, photoImportPath(depart, cls, number), &error)) {
        ErrMsg(error);
        return false;
    }
    showPhoto();
    return true;
}

// The layouts are made once per card and kept; their options are set again from the check boxes on
// every print.
report::Document Tfmbs_StdXJCard::printDocument(bool specialProject, bool wholeClass) {
    // Each layout is made once, on the card's connection.
    Tqr_StdXJCard* qr = nullptr;
    if (specialProject) {
        if (!m_qrCase) m_qrCase = std::make_unique<Tqr_StdXJCard_Case1>(*m_data->connection(), m_n);
        qr = m_qrCase.get();
    } else {
        if (!m_qrStd) m_qrStd = std::make_unique<Tqr_StdXJCard>(*m_data->connection(), m_n);
        qr = m_qrStd.get();
    }
    qr->options.onePerLine = ckOnePerLine->isChecked();
    qr->options.printPhoto = ckPrintPhoto->isChecked();
    qr->options.schoolName = GetSchoolName();
    // The class of the card; a card of one student prints that student's class.
    QString classNo = m_data->showsOneStudent() ? m_data->currentText(m_n.classNo) : m_data->boundClass();
    if (classNo.isEmpty()) classNo = m_data->currentText(m_n.classNo);
    return wholeClass ? qr->wholeClass(classNo)
                      : qr->currentStudent(classNo, m_data->currentText(QStringLiteral("StudentNO")));
}

void Tfmbs_StdXJCard::printPreview(bool specialProject, bool wholeClass) {
    report::Document doc;
    try {
        doc = printDocument(specialProject, wholeClass);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("错误！\n") + core::errorTextOf(e));
        return;
    }
    // A report with no pages is reported as having no students instead of opening an empty
    // preview.
    if (doc.pageCount() == 0) {
        MsgBox(QStringLiteral("没有可打印的学生。"), kCaptionNotice);
        return;
    }
    report::previewReport(doc, this);
}

// Leaving design mode gives back the title that the design filter had replaced with mouse
// positions.
void Tfmbs_StdXJCard::setDesignMode(bool on) {
    m_designMode = on;
    m_designFilter->designMode = on;
    if (!on) setWindowTitle(QStringLiteral("学生学籍卡"));
}

void Tfmbs_StdXJCard::applyStoredLayout() {
    const QVector<UserFieldRow> rows = readUserFieldLayout(*m_data->connection());
    applyUserFieldLayout(pnUserField, rows, m_designMode, true);
}

// Admin only: enters design mode, applies the stored layout and shows the field setup window,
// which is made once, refilled each time and placed at the card's right edge.
void Tfmbs_StdXJCard::btnFieldDesignClick() {
    if (!isAdminUser(gUserID)) {
        ErrMsg(kAdminOnly);
        return;
    }
    setDesignMode(true);
    applyStoredLayout();
    if (!m_setup) m_setup = new Tfmbs_UserFieldSetup(this, m_data->connection());
    m_setup->fillLists();
    m_setup->move(frameGeometry().topRight());
    showInFront(m_setup);
}

// Admin only: stores the positions of the user-defined page and reports how many controls were
// saved, then leaves design mode and reloads the stored layout.
void Tfmbs_StdXJCard::btnSaveUserFieldClick() {
    if (!isAdminUser(gUserID)) {
        ErrMsg(kAdminOnly);
        return;
    }
    int count = 0;
    try {
        count = storeUserFieldLayout(*m_data->connection(), pnUserField);
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("保存自定义位置时出错！原因：\n") + core::errorTextOf(e));
        return;
    }
    MsgBox(QStringLiteral("共") + QString::number(count) + QStringLiteral("个控件被保存！"), kCaptionInfo);
    setDesignMode(false);
    applyStoredLayout();
}

// Admin only: restores the stored positions, then leaves design mode and reloads the layout as the
// save does.
void Tfmbs_StdXJCard::Button2Click() {
    if (!isAdminUser(gUserID)) {
        ErrMsg(kAdminOnly);
        return;
    }
    restoreUserFieldPositions(*m_data->connection());
    setDesignMode(false);
    applyStoredLayout();
}

bool Tfmbs_StdXJCard::eventFilter(QObject* watched, QEvent* event) {
    // A double click on the photo is always consumed, but an import starts only while editing on a
    // card that is not print-only.
    if (watched == imgPhoto && event->type() == QEvent::MouseButtonDblClick) {
        if (!m_data->isBrowsing() && !m_printOnly) {
            guarded([this] {
                // The codes are checked before the file dialog opens, so no file is asked for when
                // the student's codes cannot form a photo path.
                const QString refusal = photoImportRefusal(
                    m_data->currentText(QStringLiteral("DepartNO")), m_data->currentText(m_n.classNo),
                    m_data->currentText(QStringLiteral("StudentNO")), m_n.departCaption);
                if (!refusal.isEmpty()) {
                    ErrMsg(refusal);
                    return;
                }
                const QString file = QFileDialog::getOpenFileName(
                    this, QStringLiteral("选择相片"), programDir() + QStringLiteral("/stdimages"),
                    QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.png)"));
                if (!file.isEmpty()) importPhotoFile(file);
            });
        }
        return true;
    }
    // Focus colouring: a focus change on a combo's inner line edit is mapped to the combo, and
    // only registered editors are coloured; the event is not consumed.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (auto* inCombo = qobject_cast<QComboBox*>(w ? w->parentWidget() : nullptr)) w = inCombo;
        if (w && m_editors.contains(w)) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Base,
                         event->type() == QEvent::FocusIn ? kFocusColour : palette().color(QPalette::Base));
            w->setPalette(pal);
            if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->setPalette(pal);
        }
    }
    // Example: with "T" in the household field, typing x is refused: the message shows, the field
    // is emptied, and the emitted textEdited("") makes editorEdited store NULL; the key is
    // consumed.
    if (event->type() == QEvent::KeyPress) {
        auto* e = qobject_cast<QLineEdit*>(watched);
        if (e && e->objectName() == QLatin1String("edtHuKou") && !e->isReadOnly()) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            if (typed.size() == 1 && huKouKeyRefused(e->text(), typed.front())) {
                ErrMsg(kHuKouKeyMessage);
                e->clear();
                Q_EMIT e->textEdited(QString());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Saves the state of the auto-load check box, which OpenCardLookups reads when a card opens.
void Tfmbs_StdXJCard::writeLoadUserField() {
    WriteIniInt(gMyConfigFile, QStringLiteral("StudentInfo"), QStringLiteral("LoadUserField"),
                ckLoadUserField->isChecked() ? 1 : 0);
}

// m_closing lets the setting be written and the setup window closed only once, even when one close
// passes through both closeEvent and reject.
void Tfmbs_StdXJCard::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        m_closing = true;
        writeLoadUserField();
        if (m_setup) m_setup->close();
    }
    QDialog::closeEvent(event);
}

void Tfmbs_StdXJCard::reject() {
    if (!m_closing) {
        m_closing = true;
        writeLoadUserField();
        if (m_setup) m_setup->close();
    }
    QDialog::reject();
}

// Opens a modal card on one class; when studentNo is given and found, the card moves to that
// student and is refreshed before it is shown.
void openClassCard(QWidget* parent, db::Connection* conn, const TmyUserFlag& rights, const QString& classNo,
                   const StudentWindowNames& names, const std::function<void(const QString&)>& saved,
                   const QString& studentNo) {
    Tfmbs_StdXJCard card(conn, rights, names, parent);
    card.studentSaved = saved;
    card.OpenCardLookups();
    card.openClass(classNo);
    if (!studentNo.trimmed().isEmpty() &&
        card.data().adoMain->locate(QStringLiteral("StudentNO"), studentNo.trimmed()))
        card.refresh();
    card.exec();
}

// Opens a read-only card on one student, with rights for printing only; without a connection it
// throws a database error.
void openRecordCard(HostScreen* host, db::Connection* conn, const QString& studentNo) {
    if (!conn) throw db::DbError(QStringLiteral("没有打开的数据库连接。"));
    // Read-only: no rights beyond printing.
    TmyUserFlag none;
    none.FlagCode = QString::fromLatin1(Tfmbs_StdXJCard::kWindowKey);
    none.CanPrint = 1;
    Tfmbs_StdXJCard card(conn, none, schoolStudentNames(), host ? host->mainWindow : nullptr);
    // Print-only is set before the lookups so their button pass already uses it, and set again
    // once the student is open so the final button states follow the print-only rules.
    card.setPrintOnly(true);
    card.OpenCardLookups();
    card.openStudent(studentNo);
    card.setPrintOnly(true);
    card.exec();
}

} // namespace tavu::prandel
