#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"

#include <QHash>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace tavu::fees {

// The base of the fee document windows (tasks, due orders, reduction and refund vouchers): the
// department tree, the pages "浏览" (the documents) and "明细" (one document with its line grid),
// the names of items and students, the department → class → student → task pickers kept inside the
// user's departments, approval, and line entry in the line grid: ↓ on the last line, Insert or
// "新增明细" add a line, Delete or "删除明细" remove one, and the grid's footer sums the amounts.
class TfmFee_VoucherBase : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    QTabWidget* PageControl1 = nullptr;
    db::DataSet* adoDetail = nullptr;
    DataGrid* gridDetail = nullptr;
    QToolButton *btnAddLine = nullptr, *btnDelLine = nullptr;

    // Line entry (what the keys and the line buttons do): a new line at the end, the current line
    // removed. Nothing happens while the lines cannot be edited.
    void addLine();
    void removeLine();

protected:
    // detailTable: the table of the lines (key RowID).
    TfmFee_VoucherBase(const QString& name, const QString& caption, const QString& detailTable,
                       QWidget* parent = nullptr);

    // The pages "浏览" with the main grid of these columns and "明细"; returns the page "明细" with an
    // empty vertical layout.
    QWidget* createPages(const QVector<db::ColumnSpec>& browseColumns);
    // The line grid (with its two buttons above it) at the end of the page's layout.
    void createLineGrid(QWidget* page, const QString& accessibleName);
    // Binds the line grid: its columns, its money fields and the field summed in its footer.
    void setLineColumns(const QVector<db::ColumnSpec>& columns, const QStringList& moneyFields,
                        const QString& sumField);

    // Opening: the tree window's initialisation, the rights, the names of items and students and the
    // main data set on emptySql. False after a failure ("打开数据集时失败！…", shown).
    bool openDocuments(const QString& rightsCode, const QString& emptySql);
    // The department tree: level 2, the user's departments, classes graduated or not.
    void buildTree();

    // Names of items and students (codes compared without regard to letter case).
    QString itemName(const QString& code) const;
    QString studentName(const QString& code) const;
    // The items in code order (code, name).
    const QVector<QPair<QString, QString>>& items() const { return m_items; }
    // A read-only column showing the name of the item (or student) whose code the field holds.
    db::ColumnSpec itemNameColumn(const QString& title) const;
    db::ColumnSpec studentNameColumn(const QString& title) const;
    static db::ColumnSpec lineColumn(const QString& field, const QString& title, bool readOnly = false);
    // A read-only field of the header band, wide enough to show the sample text whole (a code at its
    // longest, a name at a usual length).
    static QLineEdit* headerEdit(const char* name, QWidget* parent, const QString& widest);
    // Samples for headerEdit: a department code, a class or student code, a task number, a name.
    static QString codeSample(int length) { return QString(length, QLatin1Char('0')); }
    static QString nameSample(int length) { return QString(length, QChar(0x4E2D)); }
    // A field of the page "明细" and a picker that may also be typed into.
    static QLineEdit* fieldEdit(QWidget* page, const char* name, bool readOnly);
    static QComboBox* pickerBox(QWidget* page, const char* name);
    // What is typed into the edit goes into the field of the document being edited.
    void bindEdit(QLineEdit* edit, const QString& field);
    // The toolbar's 审核 button.
    void showApproveButton();

    // The chosen tree node: level (0 root, 1 department, 2 class), codes and names.
    void TreeView1Change(QTreeWidgetItem* node) override;
    // The node changed; lists the documents of the node.
    virtual void nodeChanged() { reloadList(); }
    int m_nodeLevel = 0;
    QString m_nodeDepart, m_nodeDepartName, m_nodeClass, m_nodeClassName;

    // The current document.
    bool hasDocument() const;
    QString documentText(const QString& field) const;
    bool isApproved() const;
    // A field of the document being edited (not while the fields are being shown).
    void writeField(const QString& field, const QVariant& value);
    bool m_showing = false;
    // Reopens the line data set with the statement, its parameters named after fields of the current
    // document (empty when there is none), and keeps the document's lines for the save to hold them
    // against the database (Maintenance::rowSets).
    void openLinesOf(const QString& sql, const QStringList& keyFields);
    // The lines of the current document (a voucher's by its OS_NO).
    virtual void openLines();
    virtual void showDocument() = 0;
    // Whether a document is being edited (the lines may be edited then).
    virtual bool isEditingDocument() const;

    // The node's condition on DepartNO or ClassNO (none for the root), its value set on the data set.
    QString nodeCondition(db::DataSet& ds) const;
    // Opens adoMain on the statement; a failure is shown ("adoMain打开失败！…") and gives false.
    bool openMain(const QString& sql);
    // The vouchers of the node in the user's departments, "order by OS_NO"; keep: the voucher to
    // return to.
    void reloadVouchers(const QString& table, const QString& keep);
    // The documents of the node (a voucher window's, by reloadVouchers); keep: the one to return to.
    virtual void reloadList(const QString& keep = {});
    // A new voucher ("新单据", the creator, now, not approved, not voided, the node's department
    // and class) with an empty first line.
    void newVoucher();
    // Approves the current document (not an approved one), lists it again, tells the clerk
    // (documentKind + "[number]已审核！") and puts the focus on the list, where the work goes on.
    void approveCurrent(const QString& table, const QString& documentKind);
    // The focus on the list of documents (page "浏览"), on the current one.
    void focusList();

    // The pickers of a voucher: picking a department lists its classes, a class its students (when
    // there is a student picker) and its tasks, a task shows its name and gives the voucher its year
    // and term. Every list keeps to the user's departments.
    void connectPickers(QComboBox* depart, QComboBox* cls, QComboBox* student, QComboBox* task,
                        QLineEdit* taskName, QLineEdit* studentNameEdit);
    void fillDepartPicker();
    void fillClassPicker(const QString& departNo);
    void classPicked();
    // The task picked; the window may add to it (the reduction standards).
    virtual void taskPicked();
    // A task's name, year and term; found false for a task that does not exist.
    struct TaskFacts;
    // Writes the picked task, its year and term into the voucher and shows its name; gives its facts.
    TaskFacts writePickedTask();
    struct TaskFacts {
        bool found = false;
        QString name;
        QVariant year, term;
    };
    TaskFacts taskFacts(const QString& taskNo) const;

    // Base steps: the buttons that follow the document (edit and approve not for an approved one,
    // the page, the line grid and its buttons), edit and cancel with the lines.
    void btnSetBtnsClick() override;
    void btnEditClick() override;
    void btnCancelClick() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool linesEditable() const;
    void loadNames();

    QString m_detailTable;
    QHash<QString, QString> m_itemNames, m_studentNames;
    QVector<QPair<QString, QString>> m_items;
    QComboBox *m_pickDepart = nullptr, *m_pickClass = nullptr, *m_pickStudent = nullptr,
              *m_pickTask = nullptr;
    QLineEdit *m_pickTaskName = nullptr, *m_pickStudentName = nullptr;
};

} // namespace tavu::fees
