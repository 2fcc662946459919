#pragma once

#include "common/moduleentry.h"
#include "modules/base/xjcard/userfield.h"
#include "modules/base/xjcard/xjcard_data.h"
#include "modules/base/xjcard/xjcard_report.h"
#include "platform/records.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavu::prandel {

// 学生学籍卡: the record card of the students of a class, or of one student, one student at a time.
class Tfmbs_StdXJCard : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_StdXJCard";
    // rights: a copy of the opener's rights record; the card's buttons follow it.
    Tfmbs_StdXJCard(db::Connection* conn, const TmyUserFlag& rights,
                    const StudentWindowNames& names = schoolStudentNames(), QWidget* parent = nullptr);
    ~Tfmbs_StdXJCard() override;

    XJCardData& data() { return *m_data; }
    const TmyUserFlag& rights() const { return m_rights; }

    // The look-ups, the buttons and the saved user-field layout ("LoadUserField" of the user's settings).
    void OpenCardLookups();
    // The students of a class, or one student.
    void openClass(const QString& classNo);
    void openStudent(const QString& studentNo);
    // Only printing: new, edit, delete, save and cancel stay off.
    void setPrintOnly(bool on);
    bool printOnly() const { return m_printOnly; }

    // Buttons and menu items.
    void btnNewClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnSetBtnsClick();
    // Copies a picture to the current student's photo file and shows it (while editing).
    bool importPhotoFile(const QString& file);
    // The standard or the special-project printout of the current student or of the class.
    report::Document printDocument(bool specialProject, bool wholeClass);
    void printPreview(bool specialProject, bool wholeClass);

    // User-defined fields.
    QWidget* userFieldPage() const { return pnUserField; }
    bool designMode() const { return m_designMode; }
    void setDesignMode(bool on);
    void btnFieldDesignClick();
    void btnSaveUserFieldClick();
    void Button2Click();
    // Applies the stored layout to the page.
    void applyStoredLayout();
    Tfmbs_UserFieldSetup* fieldSetup() const { return m_setup; }

    // The editor of a field (by its column and source).
    QWidget* editorOf(const QString& column, CardSource source = CardSource::Student) const;
    // Shows the values of the current student.
    void refresh();
    // Called after a save with the saved student's number (the students window re-reads its list).
    std::function<void(const QString&)> studentSaved;

    QPushButton *btnNew = nullptr, *btnEdit = nullptr, *btnDelete = nullptr, *btnSave = nullptr,
                *btnCancel = nullptr, *btnPrint = nullptr, *btnClose = nullptr, *btnFirst = nullptr,
                *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;
    QPushButton *btnFieldDesign = nullptr, *btnSaveUserField = nullptr, *Button2 = nullptr;
    QAction *menuNew = nullptr, *menuSave = nullptr;
    QMenu* pmPrint = nullptr;
    QAction *mnPrintOne = nullptr, *mnPrintClass = nullptr, *mnPrintCaseOne = nullptr,
            *mnPrintCaseClass = nullptr;
    QCheckBox *ckAutoNew = nullptr, *ckCopyClass = nullptr, *ckHidePhoto = nullptr, *ckPrintPhoto = nullptr,
              *ckOnePerLine = nullptr, *ckLoadUserField = nullptr;
    QLabel* lbRecCount = nullptr;
    QLabel* imgPhoto = nullptr;
    QLabel* lbHuKouText = nullptr;
    QTabWidget* pcMain = nullptr;
    QPlainTextEdit *memXJYD = nullptr, *memAward = nullptr, *memPunish = nullptr;
    QWidget* pnUserField = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildFields();
    QWidget* makeEditor(int index, QWidget* parent);
    void fillEditor(int index);
    void editorEdited(int index, const QString& text, bool finished);
    // Writes a field's new value into its data set (while editing) and shows it in the field's other inputs.
    void storeEdited(int index, const QVariant& value);
    void openLookups();
    void fillClassList(const QString& departNo);
    void showHistoryAndAwards();
    void showAwards();
    void showPhoto();
    void writeLoadUserField();
    static void guarded(const std::function<void()>& fn);

    std::unique_ptr<XJCardData> m_data;
    StudentWindowNames m_n;
    TmyUserFlag m_rights;
    bool m_printOnly = false;
    bool m_designMode = false;
    bool m_filling = false;
    QVector<QWidget*> m_editors; // by index of cardFields()
    QStringList m_awards, m_punishments;
    QHash<QString, QString> m_nationCodes, m_leagueCodes; // name → code
    DesignMouseFilter* m_designFilter = nullptr;
    QPointer<Tfmbs_UserFieldSetup> m_setup;
    std::unique_ptr<Tqr_StdXJCard> m_qrStd;        // made at the first printout, kept while the card is open
    std::unique_ptr<Tqr_StdXJCard_Case1> m_qrCase; // the same for the special-project layout
    bool m_closing = false;
};

// Opens the card modally for the students of a class (the students window's "学籍卡方式..."), at
// the given student when he is one of them, else at the first.
void openClassCard(QWidget* parent, db::Connection* conn, const TmyUserFlag& rights, const QString& classNo,
                   const StudentWindowNames& names, const std::function<void(const QString&)>& saved,
                   const QString& studentNo = QString());
// Code 1051: the card of one student, shown modally, only printing.
void openRecordCard(HostScreen* host, db::Connection* conn, const QString& studentNo);

} // namespace tavu::prandel
