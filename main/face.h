#pragma once

#include <QWidget>

class QLabel;

namespace tavu {

// The splash window: product, version and school name.
class TfmFace : public QWidget {
    Q_OBJECT
public:
    explicit TfmFace(QWidget* parent = nullptr);
    QLabel* lbVer = nullptr;
    QLabel* lbSchool = nullptr;
};

// The product title: the application title and the start of the main window's caption.
QString productTitle();
// How long the splash stays: 2500 ms, or TAVU_SPLASH_MS when set (tests shorten it).
int splashMilliseconds();

} // namespace tavu
