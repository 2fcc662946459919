#pragma once

#include "common/basewin/mbfm_baseinfo.h"

#include <QVariant>
#include <QVector>
#include <memory>

class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace tavu {
class DateInput;
}

namespace tavu::db {
class Connection;
}

namespace tavu::vardosi {

// What the approve button does on a press: approve (1) or revoke (-1); 0 before the first evaluation.
enum class CheckMode { None = 0, Approve = 1, Revoke = -1 };

// The common window of the approvable status-change documents (one kind table each). It lists the
// documents of its table, lets the user pick department, class and student for a new document,
// stamps who entered it, lets only the creator edit or delete a document and only before approval,
// and runs the approval (and the revocation of drop-outs and suspensions) through the approval
// library inside one transaction with the document's own mark.
//
// The editing panel pnEditor on the left shows the current document; its fields are bound to columns
// of adoMain with bindEdit/bindCombo/bindDate and written while a document is added or edited.
// Derived windows add their own fields to editorForm() in their constructor.
class TMBFM_XueJiInfo : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    // name: the window name (object name, the approval library's kind, the student filter);
    // table: the kind's document table.
    TMBFM_XueJiInfo(const QString& name, const QString& caption, const QString& table,
                    QWidget* parent = nullptr);
    ~TMBFM_XueJiInfo() override;

    const QString& documentTable() const { return m_table; }
    CheckMode checkMode() const { return m_checkMode; }

    // Components (object names as the design names them).
    QFrame* pnEditor = nullptr;
    QComboBox* edtXJDepartNO = nullptr;
    QLineEdit* edtXJDepartName = nullptr;
    QComboBox* edtXJClassNO = nullptr;
    QLineEdit* edtXJClassName = nullptr;
    QComboBox* edtXJStudentNO_Lookup = nullptr;
    QLineEdit* edtXJStudentNO = nullptr;
    QLineEdit* edtXJStudentName = nullptr;
    QComboBox* edtXJSex = nullptr;
    QLineEdit* edtXJOPMan = nullptr;
    QLineEdit* edtXJCheckMan = nullptr;
    DateInput* edtXJTurnDate = nullptr;
    DateInput* edtCheckDate = nullptr;
    QLineEdit* edtXJTheReason = nullptr;
    db::DataSet* adoDepart_lookup = nullptr;
    db::DataSet* adoClass_lookup = nullptr;
    db::DataSet* adoAllSTDNO_Lookup = nullptr;
    db::DataSet* adoNation_Lookup = nullptr;
    db::DataSet* adoLeague_Lookup = nullptr;
    // The second connection the record card runs on; opened on the first double-click.
    std::unique_ptr<db::Connection> myDllConn;

    // The filter appended to the student look-up for a window name, and the hint shown on the student
    // fields; false for a name that is not a status-change window.
    static bool studentFilterOf(const QString& windowName, QString* filter, QString* hint);

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnDeleteClick() override;
    void btnSaveClick() override;
    void btnCancelClick() override;
    void btnCheckClick() override;

    // The look-up chain.
    void edtXJDepartNOCloseUp();
    void edtXJDepartNONotInList(const QString& typed);
    void edtXJClassNOCloseUp();
    void edtXJStudentNO_LookupCloseUp();

    // Opens the record card of the current row's student as the base data module shows it, on a
    // connection of its own to the same database.
    void openRecordCard();
    // A double-click on the list (also on an empty one) opens the record card.
    void setRecordCardOnDoubleClick(bool on);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The form of the editing panel, for the fields of a derived window.
    QFormLayout* editorForm() const { return m_form; }
    // Field bindings: the widget shows the current document's column and writes it while editing.
    void bindEdit(QLineEdit* edit, const QString& field);
    void bindCombo(QComboBox* combo, const QString& field);
    void bindDate(DateInput* date, const QString& field);
    // Shows the current document in the bound fields.
    void showDocument();
    // Writes a value into the document being edited (nothing while browsing or showing).
    void writeField(const QString& field, const QVariant& value);
    // A look-up combo filled with the rows of a data set, an empty line first: each item holds the
    // code as text and data and the name beside it, which the drop-down list shows ("code  name").
    static void fillLookup(QComboBox* box, db::DataSet& ds, const QString& codeField,
                           const QString& nameField);
    // The name kept beside a code in a look-up combo; empty when the code is not listed.
    static QString lookupName(QComboBox* box, const QString& code);
    // Makes a line edit, a date picker (that may stay empty) or a pick-list for the editing panel. A
    // code or date typed into these lands when the clerk leaves the field; one that names nothing is
    // refused there.
    QLineEdit* makeEdit(const char* name, int maxLength, bool readOnly = false);
    DateInput* makeDate(const char* name, bool readOnly = false);
    QComboBox* makeCombo(const char* name);
    // A form row of a code picker and the box beside it that shows the chosen code's name.
    static QHBoxLayout* codeNameRow(QComboBox* code, QLineEdit* name);

    // The list statement's text for the window's table and the department rights filter.
    virtual QString listStatement(const QString& rightsSql) const;

private:
    struct Binding {
        QWidget* widget = nullptr;
        QString field;
    };
    void reopenClasses(const QString& depart);
    void reopenStudents(const QString& cls);
    void buildEditor();
    void showCheckCaption();

    QString m_table;
    QFormLayout* m_form = nullptr;
    QVector<Binding> m_bindings;
    bool m_showing = false;
    CheckMode m_checkMode = CheckMode::None;
    bool m_recordCard = false;
};

} // namespace tavu::vardosi
