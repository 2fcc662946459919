#include "common/msg.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace tavu {

namespace {

class BoxPrompter : public Prompter {
public:
    void show(const QString& text, const QString& caption, MsgIcon icon) override
    {
        QMessageBox box(toIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }
    bool ask(const QString& text, const QString& caption, MsgIcon icon) override
    {
        QMessageBox box(toIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

private:
    static QMessageBox::Icon toIcon(MsgIcon i)
    {
        switch (i) {
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Error:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
        default:
            return QMessageBox::Information;
        }
    }
};

std::shared_ptr<Prompter>& current()
{
    static std::shared_ptr<Prompter> p = std::make_shared<BoxPrompter>();
    return p;
}

} // namespace

std::shared_ptr<Prompter> setPrompter(std::shared_ptr<Prompter> p)
{
    auto old = current();
    current() = p ? std::move(p) : std::make_shared<BoxPrompter>();
    return old;
}

Prompter& prompter() { return *current(); }

void MsgBox(const QString& text, const QString& caption, bool warn)
{
    prompter().show(text, caption, warn ? MsgIcon::Warning : MsgIcon::Information);
}

void ErrMsg(const QString& text) { prompter().show(text, kCaptionError, MsgIcon::Error); }

bool Ask(const QString& text, const QString& caption, bool warn)
{
    return prompter().ask(text, caption, warn ? MsgIcon::Warning : MsgIcon::Question);
}

} // namespace tavu
