#pragma once

// The base of the make-up and graduation windows (make-up list, make-up scores, graduation scores):
// a condition page (Tab1) where the user filters classes by graduation, picks the department, a span
// of terms, an exam type, the sort order and optional course, class and student filters; a result
// page (Tab2: a list on the left, the data on the right, a title and a bar with "上一步" and the
// record count); and a third page (Tab3) the derived windows fill. The pages show no tabs; buttons
// switch them.
//
// Protocol: the module entry creates the window, calls setConnection() and initSet(); the derived
// window's initialisation calls the inherited btnInitSetClick() first, and its confirm calls the
// inherited btnTab1_YesClick() first and goes on only when conditionsOk() (chkFilterOK) is set.
// Every handler runs guarded.
//
// The department list follows the user's department rights; the class picker offers the classes of
// the chosen department by graduation, the course picker the courses of that department.

#include "common/basewin/mbfm_normal.h"
#include "platform/records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::ovelti {

class TMBFM_BuKao_BiYe_Score : public TMBFM_Normal {
    Q_OBJECT
public:
    TMBFM_BuKao_BiYe_Score(const QString& name, const QString& caption, QWidget* parent = nullptr);

    // Points the look-up data sets at the host's connection.
    virtual void setConnection(db::Connection* conn);
    db::Connection* connection() const { return m_conn; }
    // The window's initialisation (what a click on btnInitSet runs).
    void initSet() { btnInitSetClick(); }

    // The window's own rights record (gUserFlag is set too).
    const TmyUserFlag& userFlag() const { return m_flag; }
    // Asks the rights library for a window key and rights code and keeps the answer.
    TmyUserFlag initRights(const QString& windowKey, const QString& rightsCode);

    // Which classes the pickers offer, by the first step's radio buttons.
    enum class Graduation { NotGraduated, Graduated, All };
    Graduation graduation() const;

    // The chosen conditions (codes trimmed; empty when nothing is chosen).
    QString departNo() const;
    QString examTypeNo() const;
    int year1() const { return edtTheYear1->value(); }
    int year2() const { return edtTheYear2->value(); }
    // 0 when the term combo is empty.
    int term1() const;
    int term2() const;
    // The span as whole numbers TheYear*10+TheTerm, so terms compare in order across years.
    int spanFrom() const { return year1() * 10 + term1(); }
    int spanTo() const { return year2() * 10 + term2(); }
    // The optional filters: empty when their box is not ticked.
    QString chosenCourse() const;
    QString chosenClass() const;
    QString chosenStudent() const;
    // True for "班级--> 学号--> 课程 ", false for "课程--> 班级--> 学号".
    bool sortByClass() const { return radSort1->isChecked(); }
    // The span as a report title: "2006年第1学期--2007年第2学期".
    QString spanTitle() const;

    // Set by the confirmation when every condition is present.
    bool conditionsOk() const { return chkFilterOK->isChecked(); }

    // Shows a page of Page1 (0 conditions, 1 result, 2 the third page; further pages of the derived
    // window after them).
    void showPage(int page);
    void showPage(QWidget* page);

    // Runs fn and shows any exception through ErrMsg.
    static void guarded(const std::function<void()>& fn);

    // The code and the name of the chosen item of a look-up combo (code as text and data, name as tip).
    static QString comboCode(const QComboBox* box);
    static QString comboName(const QComboBox* box);
    // Fills such a combo from a data set; nothing is chosen afterwards.
    static void fillCombo(QComboBox* box, db::DataSet* ds, const QString& codeField,
                          const QString& nameField);

    // Components (object names as the design names them).
    QStackedWidget* Page1 = nullptr;
    QWidget *Tab1 = nullptr, *Tab2 = nullptr, *Tab3 = nullptr;
    QLabel *pnTitle = nullptr, *Panel_Tab2_Title = nullptr;
    QGroupBox *gbFilterClass = nullptr, *gbConditions = nullptr, *gbSort = nullptr;
    QRadioButton *radNoBiYe = nullptr, *radHadBiYe = nullptr, *radAllClass = nullptr;
    QRadioButton *radSort1 = nullptr, *radSort2 = nullptr;
    QSpinBox *edtTheYear1 = nullptr, *edtTheYear2 = nullptr;
    QComboBox *edtTheTerm1 = nullptr, *edtTheTerm2 = nullptr;
    QComboBox *edtExamTypeNO = nullptr, *edtDepartNO = nullptr, *edtCourseNO = nullptr, *edtClassNO = nullptr;
    QLineEdit *edtExamName = nullptr, *edtDepartName = nullptr, *edtCourseName = nullptr,
              *edtClassName = nullptr;
    QCheckBox *chkSpecifyKC = nullptr, *chkClassNO = nullptr, *chkStudentNO = nullptr;
    QLineEdit* edtStudentNO = nullptr;
    QCheckBox* chkFilterOK = nullptr;
    QPushButton *btnTab1_Yes = nullptr, *SpeedButton2 = nullptr, *btnInitSet = nullptr;
    QPushButton* btnGotoTab1 = nullptr;
    QLabel* lbSumRec = nullptr;
    QFrame *pnTab2_LeftList = nullptr, *pnTab2_Main = nullptr;
    QSplitter* Splitter1_Tab2 = nullptr;
    QLineEdit* edtTwoYearTitle = nullptr;
    db::DataSet *adoLookupDepart = nullptr, *adoLookupClass = nullptr, *adoExamType = nullptr,
                *adoClassCourse = nullptr;

protected:
    // Opens the look-ups (departments under the user's rights, their classes and courses, exam
    // types by sort order) and shows the condition page.
    virtual void btnInitSetClick();
    // Checks the conditions: "请先选择系部/学部！", "请先选择原考试时间所属学期！", "请先选择考试类型！";
    // sets chkFilterOK when all are present. Derived windows call it first.
    virtual void btnTab1_YesClick();
    virtual void SpeedButton2Click() { close(); }
    virtual void btnGotoTab1Click() { showPage(0); }
    virtual void btnCloseClick() { close(); }
    // Shows the department's name, reloads its courses and classes.
    virtual void edtDepartNOCloseUp();
    // After the class look-up was (re)loaded.
    virtual void classesLoaded() {}

    // Where a derived window adds its own conditions (below the base's), the left list and main
    // area of Tab2, and buttons to the bar of Tab2 (before "上一步").
    QVBoxLayout* conditionExtras = nullptr;
    QVBoxLayout* leftListLayout = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QHBoxLayout* tab2Bar = nullptr;
    QVBoxLayout* tab3Layout = nullptr;

    TmyUserFlag m_flag;

private:
    void loadClasses();
    void loadCourses();
    db::Connection* m_conn = nullptr;
};

} // namespace tavu::ovelti
