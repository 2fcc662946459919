#pragma once

#include "modules/system/sysrules.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tavu {

namespace db {
class Connection;
class DataSet;
} // namespace db

// "学校名称-系统参数设置": the school name (database row and "SysConFig/School.Ini"), the
// rights-verification switch and the retention options of the two logs.
class TfmSy_SystemSet : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmSy_SystemSet";
    TfmSy_SystemSet(db::Connection* conn, QWidget* parent = nullptr);

    // Starts the dialog: the loading step, then the initialisation. False when it must not be shown.
    bool start() {
        loadSettings();
        btnInitSetClick();
        return initOk();
    }

    // The loading step before the initialisation (rights "SystemSet", the stored options).
    void loadSettings();
    // The initialisation step; initOk() is false when the dialog must not be shown.
    void btnInitSetClick();
    bool initOk() const { return m_initOk; }
    // The user saved and asked to end the program.
    bool restartRequested() const { return m_restart; }

    struct LogGroup {
        QRadioButton* rb[4] = {};
        QSpinBox* records = nullptr;
        QSpinBox* days = nullptr;
    };

    db::DataSet* adoSysParaSet = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* edtSchoolName = nullptr;
    QLineEdit* edtSchoolName_S = nullptr;
    QCheckBox* chkIsVerifyFlag = nullptr;
    LogGroup userLog;
    LogGroup dataLog;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;

private:
    void ensureRow();
    void showRow();
    void showOption(LogGroup& g, const sys::LogOption& o);
    sys::LogOption option(const LogGroup& g) const;
    void okClick();

    db::Connection* m_conn;
    bool m_initOk = false;
    bool m_restart = false;
};

} // namespace tavu
