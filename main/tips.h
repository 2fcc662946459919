#pragma once

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavu {

// The tips file: program folder + "Help/Tips.txt".
QString tipsFile();
// ShowTips of the tips file (default 1): open the tip window when the main window is shown.
bool tipsShownAtStart();

enum class TipDirection { Next, Prior };
struct TipText {
    int number = 0;
    QString text;
};
// Steps to the next or previous tip, stores its number as NextRec and returns it with its text
// ("(无数据)" for a tip that is missing).
TipText ReadTip(TipDirection direction);

// "每日一帖": a child window of the main window stepping through the tips.
class TfmSy_Tips : public QWidget {
    Q_OBJECT
public:
    explicit TfmSy_Tips(QWidget* parent = nullptr);
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lbRec = nullptr;
    QPlainTextEdit* MemoTip = nullptr;
    QCheckBox* chkShowTips = nullptr;
    QLabel* lbShowTips = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTip(TipDirection d);
};

// "关于...欢迎代理本系统": the about box.
class TfmSy_About : public QDialog {
    Q_OBJECT
public:
    explicit TfmSy_About(QWidget* parent = nullptr);
    QLabel* lbVer = nullptr;
    QLabel* lbSchool = nullptr;
};

// "欢迎": the getting-started guide.
class Tfmsy_WelCome : public QDialog {
    Q_OBJECT
public:
    explicit Tfmsy_WelCome(QWidget* parent = nullptr);
    QPlainTextEdit* Memo1 = nullptr;
};

} // namespace tavu
