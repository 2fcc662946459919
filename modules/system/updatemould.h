#pragma once

#include <QDialog>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavu {

namespace db {
class Connection;
}

// "程序模块名称更新": renames changed module codes and adds missing modules from the update file
// "NewPrgMod.mdb" (else "NewPrgMod.dat") in the program folder, reporting each step.
class TfmSy_UpdateMould : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmSy_UpdateMould";
    TfmSy_UpdateMould(db::Connection* conn, QWidget* parent = nullptr);

    QPushButton* btnStart = nullptr;
    QPushButton* btnSaveReport = nullptr;
    QPushButton* btnClose = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* edtReport = nullptr;

private:
    void startClick();
    void saveReportClick();

    db::Connection* m_conn;
};

} // namespace tavu
