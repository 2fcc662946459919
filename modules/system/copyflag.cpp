#include "modules/system/copyflag.h"

#include "common/msg.h"
#include "modules/system/sysrules.h"
#include "modules/system/syswidgets.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tavu {

TfmSy_CopyFlag::TfmSy_CopyFlag(db::Connection* conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("用户权限复制"));
    setModal(true);
    // Both pickers share this model, so one load serves both.
    m_users = new QStandardItemModel(0, 2, this);
    m_users->setHorizontalHeaderLabels({QStringLiteral("代码"), QStringLiteral("姓名")});

    auto* lay = new QVBoxLayout(this);
    // The widget pointers are passed by reference so the member fields get set. The lambda's own
    // connections capture copies of them.
    const auto group = [&](const QString& title, const char* boxName, const char* nameName, QComboBox*& box,
                           QLineEdit*& nameBox) {
        auto* g = new QGroupBox(title, this);
        auto* h = new QHBoxLayout(g);
        box = new QComboBox(g);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setEditable(true);
        // NoInsert keeps typed text from adding rows to the shared model.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setModel(m_users);
        // The combo edits the code column, and its table popup shows code and name.
        box->setModelColumn(0);
        auto* view = new QTableView(box);
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->horizontalHeader()->setStretchLastSection(true);
        box->setView(view);
        box->setAccessibleName(title);
        nameBox = new QLineEdit(g);
        nameBox->setObjectName(QString::fromLatin1(nameName));
        nameBox->setReadOnly(true);
        nameBox->setAccessibleName(title + QStringLiteral("姓名"));
        h->addWidget(box, 1);
        h->addWidget(nameBox, 1);
        lay->addWidget(g);
        QComboBox* b = box;
        QLineEdit* n = nameBox;
        // Picking from the list and finishing typed text both run the same check.
        connect(b, &QComboBox::activated, this, [this, b, n] { checkEntry(b, n); });
        connect(b->lineEdit(), &QLineEdit::editingFinished, this, [this, b, n] { checkEntry(b, n); });
    };
    group(QStringLiteral("来源用户"), "edtFromUserID", "Edit1", edtFromUserID, Edit1);
    group(QStringLiteral("目标用户"), "edtToUserID", "Edit2", edtToUserID, Edit2);
    auto* note = new QLabel(QStringLiteral("注意:操作成功后,目标用户所有权限\n将与来源用户完全相同!"), this);
    note->setObjectName(QStringLiteral("lbNote"));
    lay->addWidget(note);
    sys::addDialogButtons(this, lay, btnOK, btnClose);
    connect(btnOK, &QPushButton::clicked, this, [this] { okClick(); });

    // Clearing the index after the load leaves both pickers empty at start.
    loadUsers();
    edtFromUserID->setCurrentIndex(-1);
    edtToUserID->setCurrentIndex(-1);
}

void TfmSy_CopyFlag::loadUsers() {
    // The model is emptied first so a reload does not duplicate users. Without a connection it
    // stays empty and every entry is refused.
    m_users->removeRows(0, m_users->rowCount());
    if (!m_conn) return;
    try {
        db::Command q(*m_conn, QStringLiteral("select UserID, RealName from sy_Users order by UserID"));
        q.exec();
        while (q.next())
            m_users->appendRow({new QStandardItem(q.value(0).toString().trimmed()),
                                new QStandardItem(q.value(1).toString().trimmed())});
    } catch (const db::DbError& e) {
        ErrMsg(e.text());
    }
}

// Returns the row of the first code that matches, ignoring case; e.g. "admin" finds stored
// "ADMIN". Returns -1 when there is no match.
int TfmSy_CopyFlag::findUser(const QString& typed) const {
    const QString code = typed.trimmed();
    for (int r = 0; r < m_users->rowCount(); ++r)
        if (m_users->item(r, 0)->text().compare(code, Qt::CaseInsensitive) == 0) return r;
    return -1;
}

// An empty entry just clears the name. An unknown one shows "无此用户!" and clears the entry. A known
// one selects its row, so the combo shows the stored spelling of the code.
void TfmSy_CopyFlag::checkEntry(QComboBox* box, QLineEdit* nameBox) {
    const QString typed = box->currentText().trimmed();
    if (typed.isEmpty()) {
        nameBox->clear();
        return;
    }
    const int row = findUser(typed);
    if (row < 0) {
        MsgBox(QStringLiteral("无此用户!"), kCaptionNotice, true);
        box->setCurrentIndex(-1);
        box->setEditText(QString());
        nameBox->clear();
        return;
    }
    if (box->currentIndex() != row) box->setCurrentIndex(row);
    nameBox->setText(m_users->item(row, 1)->text());
}

void TfmSy_CopyFlag::okClick() {
    const QString fromTyped = edtFromUserID->currentText().trimmed();
    const QString toTyped = edtToUserID->currentText().trimmed();
    if (fromTyped.isEmpty() || toTyped.isEmpty()) {
        MsgBox(QStringLiteral("请选择来源用户和目标用户！"), kCaptionNotice, true);
        return;
    }
    // Case is ignored here too, so "abc" to "ABC" is refused as the same user.
    if (fromTyped.compare(toTyped, Qt::CaseInsensitive) == 0) {
        MsgBox(QStringLiteral("目标用户不能与来源用户相同!"), kCaptionNotice, true);
        return;
    }
    const int from = findUser(fromTyped);
    const int to = findUser(toTyped);
    if (from < 0 || to < 0) {
        MsgBox(QStringLiteral("无此用户!"), kCaptionNotice, true);
        return;
    }
    try {
        // The stored codes are passed, not the typed text.
        sys::copyRights(*m_conn, m_users->item(from, 0)->text(), m_users->item(to, 0)->text());
    } catch (const sys::StepError& e) {
        ErrMsg(e.text);
        return;
    }
    MsgBox(QStringLiteral("权限复制成功!"), QStringLiteral("权限复制"));
}

} // namespace tavu
