/*
 * Serves the help pages built into the program's resources, and the one help window that shows
 * them. Every public entry calls initCommonResources first, so the static library's resources are
 * registered before any ":/" path is read. helpPageFor turns a window name into
 * ":/help/<name>.html", or into the index when there is no such page. helpWindowNames lists the
 * page files. THelpWindow browses the pages with contents, back and forward buttons. showHelp
 * keeps a single window in a guarded static pointer, re-parenting it to whichever window asks for
 * help.
 */
#include "common/help.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The resources of the foundation live in a static library: registered once by name.
static void initCommonResources() {
    // The function-local static runs its initializer once, so Q_INIT_RESOURCE runs only on the
    // first call, however many entries call this.
    static const bool done = [] {
        Q_INIT_RESOURCE(common);
        return true;
    }();
    Q_UNUSED(done);
}

namespace tavu {

namespace {

const QString kHelpFolder = QStringLiteral(":/help");
const QString kIndexPage = QStringLiteral(":/help/index.html");

// The QPointer becomes null when the window is deleted on close. showHelp then builds a new window
// instead of using a dangling one.
QPointer<THelpWindow>& helpWindow() {
    static QPointer<THelpWindow> w;
    return w;
}

} // namespace

QIcon programIcon() {
    initCommonResources();
    return QIcon(QStringLiteral(":/icons/tavu.png"));
}

QStringList helpWindowNames() {
    initCommonResources();
    QStringList out;
    for (const QString& f :
         QDir(kHelpFolder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        // chopped(5) drops ".html", so "fmbs_depart.html" becomes "fmbs_depart". index.html is
        // left out because it is the fallback page, not the page of a window.
        if (f != QLatin1String("index.html")) out << f.chopped(5);
    }
    return out;
}

QString helpPageFor(const QString& windowName) {
    initCommonResources();
    // Page files are named in lower case, so " FmBs_Depart" becomes "fmbs_depart". A name
    // containing '/' or ".." is refused, so it cannot lead outside :/help. Refused names and names
    // without a page both get the index.
    const QString name = windowName.trimmed().toLower();
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."))) {
        const QString page = kHelpFolder + QLatin1Char('/') + name + QStringLiteral(".html");
        if (QFile::exists(page)) return page;
    }
    return kIndexPage;
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    initCommonResources();
    setObjectName(QStringLiteral("fmHelp"));
    setWindowTitle(QStringLiteral("帮助"));
    // Closing the window deletes it, and helpWindow's QPointer clears itself as a result.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 600);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(false);
    // With this search path, relative links inside a page resolve to other pages in :/help.
    // External links are not opened.
    m_browser->setSearchPaths({kHelpFolder});
    auto* btnContents = new QPushButton(QStringLiteral("目录"), this);
    btnContents->setObjectName(QStringLiteral("btnContents"));
    auto* btnBack = new QPushButton(QStringLiteral("后退"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    auto* btnForward = new QPushButton(QStringLiteral("前进"), this);
    btnForward->setObjectName(QStringLiteral("btnForward"));
    auto* btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(btnContents, &QPushButton::clicked, this,
            [this] { m_browser->setSource(QUrl(QStringLiteral("qrc") + kIndexPage)); });
    connect(btnBack, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(btnForward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    // The back and forward buttons follow the browser's history. They start disabled because a new
    // browser has no history.
    connect(m_browser, &QTextBrowser::backwardAvailable, btnBack, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, btnForward, &QWidget::setEnabled);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes it, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    // With this context, Escape works while the browser has the focus, but only within this
    // window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("帮助") : QStringLiteral("帮助 - ") + title);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnContents);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnForward);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(buttons);
    lay->addWidget(m_browser, 1);
}

void THelpWindow::showPage(const QString& windowName) {
    m_browser->setSource(QUrl(QStringLiteral("qrc") + helpPageFor(windowName)));
}

THelpWindow* showHelp(const QString& windowName, QWidget* from) {
    // Owned by the window it is called from, so that a modal dialog does not block its own help and
    // closing that window closes its help too; with no window at hand by the first top-level window.
    QWidget* owner = from ? from->window() : QApplication::activeWindow();
    QPointer<THelpWindow>& w = helpWindow();
    // When help is asked from the help window itself, owner would be that window. Its current
    // parent is used instead, so the window never becomes its own parent.
    if (w && owner == w) owner = w->parentWidget();
    if (!owner && !QApplication::topLevelWidgets().isEmpty()) owner = QApplication::topLevelWidgets().first();
    if (w && w->parentWidget() != owner) {
        // Qt::Window keeps it a separate top-level window under its new parent. setParent hides a
        // widget, which is why show() follows below.
        w->setParent(owner, Qt::Window);
    }
    // When no owner could be found, the window is created with no parent.
    if (!w) w = new THelpWindow(owner);
    w->showPage(windowName);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace tavu
