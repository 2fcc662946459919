#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTextBrowser;
class QTimer;

namespace tavu {

class TfmMain;

// Account codes of the three account databases (index 0, 1, 2).
QString accountCodeOf(int dbIndex);
// The news page's address: program folder "Ver.Ini" [ADUrl] URL1 (empty by default: no page).
QString newsPageAddress();
// Seconds before the news page is fetched: "SysConFig/SystemSet.Ini" [ADWeb] DelayTimes
// (default 1), at most 10.
int newsDelaySeconds();

// "用户身份验证": database choice, user check, per-user folder and settings file, edition.
// A failed or abandoned login leaves the dialog rejected: the program ends.
class TfmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfmLogin(TfmMain* mainWindow, QWidget* parent = nullptr);

    QLineEdit* edtUserID = nullptr;
    QLineEdit* edtPassWord = nullptr;
    QComboBox* edtDB = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnGuide = nullptr;
    QLabel* lbWhatsNew = nullptr;
    QRadioButton* rbSchoolVer = nullptr;
    QRadioButton* rbEduVer = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QStackedWidget* Notebook1 = nullptr;
    QLabel* lbVer = nullptr;
    QTextBrowser* WebAD = nullptr;
    QTimer* Timer1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    int attempts() const { return m_attempts; }
    bool loggedIn() const { return m_loggedIn; }
    // True when the login ended the program (fourth attempt).
    bool forcedExit() const { return m_forcedExit; }
    const QString& connStr() const { return m_connStr; }
    QString statusText() const;

    // The login button (Enter in either box does the same).
    void btnLoginClick();
    // The database hint shown when the drop-down list closes.
    void showDatabaseHint();
    // The news page (Timer1, once).
    void Timer1Timer();
    const QString& newsText() const { return m_newsText; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool authenticate();
    // Why the edition chosen does not fit the database of this attempt; empty when it does.
    QString chosenEditionMismatch();
    void setStatus(const QString& text);
    // reason: why the page could not be shown (empty when it was).
    void showNews(bool ok, const QString& reason);

    TfmMain* m_main = nullptr;
    int m_attempts = 0;
    bool m_loggedIn = false;
    bool m_forcedExit = false;
    QString m_connStr;
    QString m_newsText;
    QNetworkAccessManager* m_net = nullptr;
};

} // namespace tavu
