#pragma once

// The base of the score tools that work on a department's classes (whole-school ranking, rank
// comparison): a condition page where the user filters classes by graduation, picks the department,
// the year and the term (and an exam type when the derived window shows it), and a result page with
// two panels side by side over a button bar. Derived windows may add further pages.
//
// Protocol: the module entry creates the window, calls setConnection() and initSet(); the derived
// window's initialisation calls the inherited btnInitSetClick() first. Every handler runs guarded.
//
// The department and class lists follow the user's department rights.

#include "common/basewin/mbfm_normal.h"
#include "platform/records.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <functional>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::ovelti {

class TMBFM_DepCLS : public TMBFM_Normal {
    Q_OBJECT
public:
    TMBFM_DepCLS(const QString& name, const QString& caption, QWidget* parent = nullptr);

    // Points the data sets at the host's connection.
    virtual void setConnection(db::Connection* conn);
    db::Connection* connection() const { return m_conn; }
    // The window's initialisation (what a click on btnInitSet runs).
    void initSet() { btnInitSetClick(); }

    // The window's own rights record (gUserFlag is set too).
    const TmyUserFlag& userFlag() const { return m_flag; }
    // Asks the rights library for a window key and rights code and keeps the answer; false when
    // NoRight is set.
    bool initRights(const QString& windowKey, const QString& rightsCode);

    // The chosen conditions.
    QString departNo() const;
    int theYear() const { return edtTheYear->value(); }
    int theTerm() const;
    QString examTypeNo() const;

    // Shows a page of Page1 (0 conditions, 1 result, further pages of the derived window).
    void showPage(int page);

    // Runs fn and shows any exception through ErrMsg.
    static void guarded(const std::function<void()>& fn);

    // Components (object names as the design names them).
    QStackedWidget* Page1 = nullptr;
    QWidget *Tab1 = nullptr, *Tab2 = nullptr;
    QLabel *PanelTitle1 = nullptr, *PanelTitle2 = nullptr;
    QGroupBox* gbFilterClass = nullptr;
    QRadioButton *radNoBiYe = nullptr, *radHadBiYe = nullptr, *radAllClass = nullptr;
    QComboBox* edtDepartNO = nullptr;
    QLineEdit* edtDepartName = nullptr;
    QSpinBox* edtTheYear = nullptr;
    QComboBox* edtTheTerm = nullptr;
    QLabel *lbTheYear = nullptr, *lbExamType = nullptr;
    QComboBox* edtExamTypeNO = nullptr;
    QLineEdit* edtExamName = nullptr;
    QPushButton *btnYes = nullptr, *SpeedButton2 = nullptr, *btnInitSet = nullptr;
    QFrame *PanelHead1 = nullptr, *PanelHead2 = nullptr, *PanelTail = nullptr;
    QPushButton *btnClose = nullptr, *SpeedButton3 = nullptr;
    db::DataSet *adoLookupDepart = nullptr, *adoLookupClass = nullptr, *adoLookupExamType = nullptr,
                *adoTemp = nullptr;

protected:
    // Opens the department and class look-ups and shows the condition page.
    virtual void btnInitSetClick();
    // The derived window's confirm.
    virtual void btnYesClick() {}
    virtual void SpeedButton2Click() { close(); }
    virtual void SpeedButton3Click() { showPage(0); }
    virtual void btnCloseClick() { close(); }
    // Shows the department's name and loads its classes.
    virtual void edtDepartNOCloseUp();
    virtual void edtExamTypeNOCloseUp();
    // After the class look-up was (re)loaded.
    virtual void classesLoaded() {}

    // Shows or hides the exam-type picker of the condition page.
    void showExamType(bool shown);
    // Opens the exam-type look-up (by sort order) and fills edtExamTypeNO from it.
    void loadExamTypes();
    // Fills a combo box from a data set: the code as the item's text and data, the name as its tip.
    static void fillCombo(QComboBox* box, db::DataSet* ds, const QString& codeField,
                          const QString& nameField);
    // The code and the name of the chosen item of such a combo box.
    static QString comboCode(const QComboBox* box);
    static QString comboName(const QComboBox* box);

    // Where a derived window adds its own conditions (below the base's) and its result panels.
    QGridLayout* conditionGrid = nullptr;
    QVBoxLayout* conditionExtras = nullptr;
    QVBoxLayout* head1Layout = nullptr;
    QVBoxLayout* head2Layout = nullptr;
    QHBoxLayout* tailLayout = nullptr;

    TmyUserFlag m_flag;

private:
    void loadClasses();
    db::Connection* m_conn = nullptr;
};

} // namespace tavu::ovelti
