#pragma once

// "语音报分" of the score grids: while its box is ticked and the grid may be typed into, each digit and
// point typed into a score cell plays its key sound (the file named after the key in the program
// folder's "Sound" folder, "point.wav" for ".").

#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;

namespace tavu {
class DataGrid;
}

namespace tavu::ovelti {

class ScoreKeySounds : public QObject {
    Q_OBJECT
public:
    // isScoreField tells whether a grid column (by its field) takes scores that may be typed now.
    ScoreKeySounds(DataGrid* grid, QAbstractButton* box,
                   std::function<bool(const QString& field)> isScoreField);

    // What plays a key's sound: PlayWav unless replaced (tests). Returns the former one.
    using Player = std::function<void(QChar key)>;
    static Player setPlayer(Player player);

Q_SIGNALS:
    // A key that is spoken, with the sound file it plays (empty when the installation has none).
    void keySound(const QString& key, const QString& file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DataGrid* m_grid;
    // The grid's viewport, asked without the grid: its events come while the grid is being destroyed
    // too, when it is no grid any more (only key presses reach the grid, and never then).
    QPointer<QWidget> m_viewport;
    QPointer<QAbstractButton> m_box;
    std::function<bool(const QString&)> m_isScoreField;
};

} // namespace tavu::ovelti
