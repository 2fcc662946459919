/*
 * Gives a window its name, title and 800-by-480 size, centred on the primary screen when it has no
 * parent.
 */
#include "common/basewin/mbfm_normal.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavu {

TMBFM_Normal::TMBFM_Normal(const QString& name, const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setWindowTitle(caption);
    resize(800, 480);
    if (!parent) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect g = s->availableGeometry();
            // 400 and 240 are half the size, so the window's middle lands on the centre.
            move(g.center() - QPoint(400, 240));
        }
    }
}

} // namespace tavu
