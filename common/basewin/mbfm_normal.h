#pragma once

#include <QWidget>

namespace tavu {

// The plain base window of dialogs and reports: 800 by 480, centred.
class TMBFM_Normal : public QWidget {
    Q_OBJECT
public:
    TMBFM_Normal(const QString& name, const QString& caption, QWidget* parent = nullptr);
};

} // namespace tavu
