#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavu {

// "用户个性化设置": the logged-in user's preferences in "MyConFig.Ini" (question before leaving, the
// main window's background picture, the input method for grids).
class TfmSy_UserSet : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmSy_UserSet";
    explicit TfmSy_UserSet(QWidget* parent = nullptr);

    // Starts the dialog: the stored preferences shown.
    void start() { btnInitSetClick(); }
    void btnInitSetClick();

    QCheckBox* chkXPStyle = nullptr;
    QCheckBox* chkPromptOnClose = nullptr;
    QCheckBox* chkAutoOpenIME = nullptr;
    QComboBox* edtIMEName = nullptr;
    QLineEdit* edtBackImg = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnClear = nullptr;
    QLabel* imgPreview = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;

private:
    void showPicture(const QString& file);
    void browseClick();
    void okClick();
};

} // namespace tavu
