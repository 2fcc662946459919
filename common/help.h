#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

namespace tavu {

// The program's own icon (window title bars, task bar).
QIcon programIcon();

// The help pages are HTML resources built into the program, one per window, named after the
// window's object name in lower case (":/help/fmbs_depart.html"); ":/help/index.html" lists them.
// A new window's page is one more file in common/help/ and one line in common/res/common.qrc.
//
// The page of a window (letter case of the name does not matter); the index for a window that has
// no page of its own.
QString helpPageFor(const QString& windowName);
// Window names that have a page of their own.
QStringList helpWindowNames();

// "帮助": the help window, one for the program, showing the pages in a text browser with a
// contents list, back/forward and links between pages.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    void showPage(const QString& windowName);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser = nullptr;
};

// Opens the help window at the page of the window it is called from (its object name) and brings it
// to the front. from: a widget of that window (the help window belongs to it); the active window
// when not given. Returns the help window.
THelpWindow* showHelp(const QString& windowName, QWidget* from = nullptr);

} // namespace tavu
