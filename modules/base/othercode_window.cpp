#include "modules/base/othercode_window.h"

#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/base/basedata_common.h"
#include "modules/base/prandel_windows.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavu::prandel {

namespace {

const QString kLeague = QStringLiteral("LEAGUE");

const QVector<FieldRule>& codeRules() {
    static const QVector<FieldRule> rules{
        {QStringLiteral("TypeID"), QStringLiteral("系统识别码"), FieldRule::Kind::Code, 10},
        {QStringLiteral("Code"), QStringLiteral("代码"), FieldRule::Kind::Code, 2},
        {QStringLiteral("Name"), QStringLiteral("名称"), FieldRule::Kind::Text, 20},
        {QStringLiteral("Remark"), QStringLiteral("备注"), FieldRule::Kind::Text, 50},
    };
    return rules;
}

} // namespace

CodeListTypes schoolCodeListTypes() {
    return {
        {QStringLiteral("健康状况"), QStringLiteral("BODY")},
        {QStringLiteral("学历"), QStringLiteral("XUELI")},
        {QStringLiteral("离校类别"), QStringLiteral("OUTTYPE")},
        {QStringLiteral("家属关系"), QStringLiteral("JIASHU")},
        {QStringLiteral("政治面貌"), kLeague},
        {QStringLiteral("学生奖励"), QStringLiteral("AWARD")},
        {QStringLiteral("学生处分"), QStringLiteral("PUNISH")},
        {QStringLiteral("担任职务"), QStringLiteral("STUPOS")},
        {QStringLiteral("贫困等级"), QStringLiteral("PINKUN")},
        {QStringLiteral("就业方向"), QStringLiteral("JOBDIR")},
        {QStringLiteral("电脑类型"), QStringLiteral("COMPUTER")},
        {QStringLiteral("考核方式"), QStringLiteral("KHFS")},
    };
}

CodeListTypes bureauCodeListTypes() {
    return {
        {QStringLiteral("身体状况"), QStringLiteral("BODY")},
        {QStringLiteral("学历"), QStringLiteral("XUELI")},
        {QStringLiteral("离校类别"), QStringLiteral("OUTTYPE")},
        {QStringLiteral("家属关系"), QStringLiteral("JIASHU")},
        {QStringLiteral("政治面貌"), kLeague},
        {QStringLiteral("学生奖励"), QStringLiteral("AWARD")},
        {QStringLiteral("学生处分"), QStringLiteral("PUNISH")},
    };
}

void writeLeagueMirror(db::Connection& conn, const QVector<QPair<QString, QString>>& rows) {
    conn.exec(QStringLiteral("Delete from bs_League"));
    db::Command ins(
        conn, QStringLiteral("Insert into bs_League(LeagueNO,LeagueName)  Values (:LeagueNO,:LeagueName )"));
    for (const auto& r : rows) {
        ins.bind(QStringLiteral("LeagueNO"), r.first);
        ins.bind(QStringLiteral("LeagueName"), r.second);
        ins.exec();
    }
}

Tfmbs_OtherCode::Tfmbs_OtherCode(const CodeListTypes& types, QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("其它代码"), parent), m_types(types) {
    // The list of types on the left, the chosen type's rows on the right.
    auto* body = new QWidget(pnClient);
    body->setObjectName(QStringLiteral("pnBody"));
    auto* h = new QHBoxLayout(body);
    h->setContentsMargins(0, 0, 0, 0);
    ListMain = new QListWidget(body);
    ListMain->setObjectName(QStringLiteral("ListMain"));
    ListMain->setAccessibleName(QStringLiteral("代码类别"));
    ListMain->setFixedWidth(140);
    for (const auto& t : m_types)
        ListMain->addItem(t.first);
    h->addWidget(ListMain);
    auto* right = new QWidget(body);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    auto* lb = new QLabel(QStringLiteral("系统识别码"), right);
    edtTypeID = new QLineEdit(right);
    edtTypeID->setObjectName(QStringLiteral("edtTypeID"));
    edtTypeID->setReadOnly(true);
    lb->setBuddy(edtTypeID);
    top->addWidget(lb);
    top->addWidget(edtTypeID);
    top->addStretch();
    v->addLayout(top);
    auto* host = new QWidget(right);
    m_gridHostLayout->addWidget(body);
    m_gridHost = host;
    m_gridHostLayout = new QVBoxLayout(host);
    m_gridHostLayout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(host, 1);
    h->addWidget(right, 1);

    createMainGrid({
        gridColumn(QStringLiteral("Code"), QStringLiteral("代码")),
        gridColumn(QStringLiteral("Name"), QStringLiteral("名称")),
        gridColumn(QStringLiteral("Remark"), QStringLiteral("备注")),
    });
    adoMain->setUpdateTable(QStringLiteral("bs_OtherCode"),
                            {QStringLiteral("TypeID"), QStringLiteral("Code")});
    adoMain->setTrimColumns({QStringLiteral("TypeID"), QStringLiteral("Code")});
    installRecordCheck(adoMain, [this](db::DataSet& ds, int row, bool) { return checkRow(ds, row); });
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        ds.setValue(QStringLiteral("TypeID"), edtTypeID->text());
    };

    const auto choose = [this](QListWidgetItem* item) {
        guarded([this, item] { chooseType(ListMain->row(item)); });
    };
    connect(ListMain, &QListWidget::itemClicked, this, choose);
    connect(ListMain, &QListWidget::itemDoubleClicked, this, choose);
}

QString Tfmbs_OtherCode::checkRow(db::DataSet& ds, int row) {
    if (rowText(ds, row, QStringLiteral("Code")).isEmpty() ||
        rowText(ds, row, QStringLiteral("Name")).isEmpty())
        return QStringLiteral("代码、名称不可为空!");
    return checkFieldRules(ds, row, codeRules());
}

void Tfmbs_OtherCode::btnInitSetClick() {
    TMBFM_BaseInfo::btnInitSetClick();
    initRights(QStringLiteral("A007"));
    // Opened with no type: an empty list until a type is chosen.
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(
        QStringLiteral("Select  *  from bs_OtherCode Where  TypeID=:TypeID  Order by Code"));
    adoMain->setParam(QStringLiteral("TypeID"), QString());
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_OtherCode::chooseType(int index) {
    if (index < 0 || index >= m_types.size() || adoMain->isEditing()) return;
    const QString type = m_types[index].second;
    ListMain->setCurrentRow(index);
    edtTypeID->setText(type);
    adoMain->close();
    adoMain->setParam(QStringLiteral("TypeID"), type);
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_OtherCode::btnSetBtnsClick() {
    TMBFM_BaseInfo::btnSetBtnsClick();
    const bool browsing = adoMain->isBrowsing();
    ListMain->setEnabled(browsing);
    QPalette p = ListMain->palette();
    p.setColor(QPalette::Base, browsing ? palette().color(QPalette::Base) : QColor(192, 192, 192));
    ListMain->setPalette(p);
}

void Tfmbs_OtherCode::btnNewClick() {
    if (edtTypeID->text().trimmed().isEmpty()) {
        ErrMsg(QStringLiteral("请先选择类别！"));
        return;
    }
    TMBFM_BaseInfo::btnNewClick();
}

void Tfmbs_OtherCode::btnSaveClick() {
    const QString type = edtTypeID->text().trimmed();
    SaveSpec s;
    s.undoFile = QStringLiteral("Course.Dat");
    s.keyField = QStringLiteral("Code");
    s.keyCaption = QStringLiteral("代码");
    s.successText = QStringLiteral("数据已成功保存！");
    s.failurePrefix = QStringLiteral("保存Main表数据时失败！原因:\n");
    s.checkPendingRow = [this](db::DataSet& ds, int row) { return checkRow(ds, row); };
    if (type.compare(kLeague, Qt::CaseInsensitive) == 0) {
        // The political-status list is mirrored into bs_League with the same transaction.
        s.inTransaction = [this](db::Connection& conn) {
            QVector<QPair<QString, QString>> rows;
            for (int r = 0; r < adoMain->rowCount(); ++r)
                rows.append({rowText(*adoMain, r, QStringLiteral("Code")),
                             rowText(*adoMain, r, QStringLiteral("Name"))});
            writeLeagueMirror(conn, rows);
        };
    }
    saveMainDataSet(this, adoMain, s);
}

void Tfmbs_OtherCode::btnDeleteClick() {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    deleteCurrentRow(
        this, adoMain, QStringLiteral("确认删除当前记录吗？"), QStringLiteral("删除时出错！原因：\n"),
        [this](int recNo) {
            const QString code = rowText(*adoMain, recNo, QStringLiteral("Code"));
            const QString type = edtTypeID->text().trimmed();
            // Both tables or neither.
            connection()->inTransactionScope([&] {
                connection()->exec(
                    QStringLiteral("Delete from bs_OtherCode Where Code=:Code and TypeID=:TypeID"),
                    {{QStringLiteral("Code"), code}, {QStringLiteral("TypeID"), type}});
                if (type.compare(kLeague, Qt::CaseInsensitive) == 0)
                    connection()->exec(QStringLiteral("Delete from bs_LEAGUE Where LeagueNO=:LeagueNO"),
                                       {{QStringLiteral("LeagueNO"), code}});
            });
        });
}

} // namespace tavu::prandel
