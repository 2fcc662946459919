#pragma once

#include "modules/scores/mbfm_depcls.h"

#include <QPointer>
#include <functional>

class QCheckBox;
class QProgressBar;

namespace tavu {
class DataGrid;
}

namespace tavu::ovelti {

class TfmCJ_HeCheng_More;

// 成绩册/花名册: the classes of a department that entered in a year, each class's roster, blank
// score books printed for the teachers (two columns of 35 students a page, as many copies as asked)
// and rosters exported as spreadsheets, the current class or every listed class into one folder.
class Tfmcj_PrtCjBoard : public TMBFM_DepCLS {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmcj_PrtCjBoard";
    explicit Tfmcj_PrtCjBoard(QWidget* parent = nullptr);

    void setConnection(db::Connection* conn) override;

    // The file chosen in the save dialog of the all-classes export (empty: cancelled). Tests answer
    // it without a window; an empty function restores the dialog. Returns the former one.
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
    static SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);

    // Tab2: the classes on the left, the roster of the current one on the right.
    DataGrid *DBGridEhClass = nullptr, *DBGridEhMain = nullptr;
    db::DataSet *adoClass = nullptr, *adoMain = nullptr;
    QCheckBox *chkShowScore = nullptr, *chkAllClass = nullptr, *cbSign = nullptr;
    QSpinBox* edtCopyNums = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton *btnPrint = nullptr, *btnExport = nullptr;
    // Made with the window and kept hidden.
    QPointer<TfmCJ_HeCheng_More> heChengMore;

protected:
    void btnInitSetClick() override;
    void btnYesClick() override;

private:
    void openRoster();
    void btnPrintClick();
    void btnExportClick();
    void exportAllClasses();
    QString currentClassText(const QString& field) const;

    bool m_exporting = false;
};

} // namespace tavu::ovelti
