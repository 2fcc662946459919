#pragma once

// The pick-list of grids and forms: a list of items (each a stored code and the text shown) into
// which the clerk may also type. What is typed is never searched for a near item: it lands when it
// names an item (its code, letter case and blanks aside, or its whole shown text) and is refused
// otherwise. Choosing from the open list (the mouse, the arrows, the first letters and Enter) works
// as in any list.

#include <QComboBox>
#include <functional>

namespace tavu {

class PickBox : public QComboBox {
    Q_OBJECT
public:
    explicit PickBox(QWidget* parent = nullptr);

    // The item the text in the box names (the current one when the text is its shown text); -1 when
    // the box is empty or the text names none.
    int typedIndex() const;
    // The text in the box, without blanks around it.
    QString typedText() const;
    // Text is typed that names no item.
    bool namesNothing() const;
    // The code of the item the text names (its stored data, else its text); empty when none.
    QString typedCode() const;

    // Shows the item of a stored code; a code not in the list shows as it is stored.
    void showCode(const QString& code);

    // In a form: the typed text is taken as the clerk leaves the box, presses Enter or saves. A text
    // that names an item chooses it (as a choice from the list does: activated); one that names
    // nothing is refused, the box showing again what it showed before, and the focus stays. The
    // refusal names the box's caption and the text unless the window refuses in its own words.
    void setTakesTyped(bool on);
    void setRefusal(std::function<void(const QString& typed)> refuse) { m_refuse = std::move(refuse); }
    // Takes what was typed now (the window's save does so first); false when it was refused.
    Q_INVOKABLE bool takeTyped();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void remember();

    bool m_takesTyped = false;
    bool m_refusing = false;
    bool m_edited = false; // typed into since the box showed what it shows
    int m_shownIndex = -1; // what the box showed as the clerk came into it
    QString m_shownText;
    std::function<void(const QString&)> m_refuse;
};

} // namespace tavu
