#pragma once

// The base of the two score-entry windows (single course and overall sheet): a condition page where
// the user filters classes, picks department, class, year, term and exam type and sees the sheets of
// the class in a history list; the derived window's confirm opens a sheet on the second page; a third
// page holds statistics. The toolbar and the grid of the sheet page are the maintenance base's
// (adoMain under the maintenance core); the toolbar shows only on the sheet page.
//
// Department and class lists follow the user's department rights.

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/scores/scoresheet_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

class QVBoxLayout;
class QGridLayout;

namespace tavu {
class DataGrid;
}

namespace tavu::ovelti {

class TMBFMScore : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    TMBFMScore(const QString& name, const QString& caption, QWidget* parent = nullptr);

    void setConnection(db::Connection* conn) override;

    // The chosen conditions.
    QString departNo() const;
    QString classNo() const;
    int theYear() const { return edtTheYear->value(); }
    int theTerm() const;
    QString examTypeNo() const;
    QString examName() const { return edtExamName->text(); }
    SheetKey sheetKey() const { return {classNo(), theYear(), theTerm(), examTypeNo()}; }

    // Picks a department, class or exam type by its code as the user would (false when the list has
    // no such code).
    bool chooseDepart(const QString& code);
    bool chooseClass(const QString& code);
    bool chooseExamType(const QString& code);

    // Shows the page (0 conditions, 1 sheet, 2 statistics).
    void showPage(int page);

    // Components (object names as the design names them).
    QStackedWidget* Page1 = nullptr;
    QWidget *Tab1 = nullptr, *Tab2 = nullptr, *Tab3 = nullptr;
    QLabel* PanelTitle1 = nullptr;
    QTreeWidget* lvHistoryScore = nullptr;
    QLabel* lbHistory = nullptr;
    QRadioButton *radNoBiYe = nullptr, *radHadBiYe = nullptr, *radAllClass = nullptr;
    QComboBox* edtDepartNO = nullptr;
    QLineEdit* edtDepartName = nullptr;
    QLabel* lbDepartName = nullptr;
    QComboBox* edtClassNO = nullptr;
    QLineEdit* edtClassName = nullptr;
    QLabel* lbClassName = nullptr;
    QSpinBox* edtTheYear = nullptr;
    QComboBox* edtTheTerm = nullptr;
    QComboBox* edtExamTypeNO = nullptr;
    QLineEdit* edtExamName = nullptr;
    QLabel* lbExamName = nullptr;
    QCheckBox *chkAll = nullptr, *chkOnly = nullptr;
    QPushButton *btnFilter = nullptr, *btnYes = nullptr, *SpeedButton2 = nullptr;
    DataGrid* DBGridEhTJ = nullptr;
    db::DataSet *adoLookupDepart = nullptr, *adoLookupClass = nullptr, *adoExamType = nullptr,
                *adoMySeekData = nullptr, *adoClassCourse = nullptr, *adoTJ = nullptr;

protected:
    void btnInitSetClick() override;
    // Needs a class and a term, then opens the course notes of the class, year and term on
    // adoMySeekData. False when a condition is missing or the list could not be opened (the user was
    // told).
    virtual bool btnFilterClick();
    // The derived window's confirm.
    virtual void btnYesClick() {}
    virtual void SpeedButton2Click() { close(); }
    void edtDepartNOCloseUp();
    void edtClassNOCloseUp();
    void edtExamTypeNOCloseUp();

    // Where a derived window adds its own conditions (below the base's groups) and its sheet page.
    QVBoxLayout* conditionExtras = nullptr;
    QVBoxLayout* sheetLayout = nullptr;

    // Fills a combo box from a data set: the code as the item's text and data, the name beside it.
    static void fillCombo(QComboBox* box, db::DataSet* ds, const QString& codeField,
                          const QString& nameField);

private:
    void loadClasses();
};

} // namespace tavu::ovelti
