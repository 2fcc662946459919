#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace tavu {

// Captions the windows pass as a rule.
inline const QString kCaptionInfo = QStringLiteral("Tavu软件消息");
inline const QString kCaptionNotice = QStringLiteral("Tavu软件提示");
inline const QString kCaptionAsk = QStringLiteral("Tavu软件询问");
inline const QString kCaptionError = QStringLiteral("错误");

// The question before 取消 throws away what the user has typed.
inline const QString kDiscardTypedQuestion = QStringLiteral("取消将放弃已输入的内容，确定要取消吗？");

enum class MsgIcon { Information, Warning, Error, Question };

// Everything the system tells or asks the user goes through one prompter: the program shows real
// message boxes, tests install a scripted one.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void show(const QString& text, const QString& caption, MsgIcon icon) = 0;
    virtual bool ask(const QString& text, const QString& caption, MsgIcon icon) = 0;
    // A question with buttons of its own ("保存", "不保存", "取消"); the index of the button chosen. The
    // last button is the one that Escape and the close box choose.
    virtual int choose(const QString& text, const QString& caption, const QStringList& buttons) = 0;
};

// Replaces the prompter of this deliverable; returns the previous one. nullptr restores the default
// (real message boxes).
std::shared_ptr<Prompter> setPrompter(std::shared_ptr<Prompter> p);
Prompter& prompter();

// An information box with one OK button; warning icon when warn is set.
void MsgBox(const QString& text, const QString& caption = kCaptionInfo, bool warn = false);
// An error box with the caption "错误".
void ErrMsg(const QString& text);
// A Yes/No question; true exactly when Yes was chosen.
bool Ask(const QString& text, const QString& caption = kCaptionAsk, bool warn = false);
// A question with buttons of its own; the index of the button chosen (the last one on Escape).
int Choose(const QString& text, const QStringList& buttons, const QString& caption = kCaptionAsk);

} // namespace tavu
