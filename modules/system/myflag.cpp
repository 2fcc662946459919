#include "modules/system/myflag.h"

#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "modules/system/rightsgrids.h"
#include "platform/db/dataset.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace tavu {

namespace {

QLabel* bandTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFixedHeight(24);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(57, 148, 231));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

} // namespace

TfmSy_MyFlag::TfmSy_MyFlag(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmSy_MyFlag"));
    setWindowTitle(QStringLiteral("查看当前用户权限"));
    resize(800, 480);

    adoUserList = new db::DataSet(nullptr, this);
    adoUserList->setObjectName(QStringLiteral("adoUserList"));
    adoUserList->setCommandText(QStringLiteral("select UserID, RealName, NoLimitForDepart from sy_Users  "
                                               "Where UserID=:UserID order by UserID"));
    adoMain = new db::DataSet(nullptr, this);
    adoMain->setObjectName(QStringLiteral("adoMain"));
    adoMain->setCommandText(sys::kModuleRightsSql);
    adoDepartFlag = new db::DataSet(nullptr, this);
    adoDepartFlag->setObjectName(QStringLiteral("adoDepartFlag"));
    adoDepartFlag->setCommandText(sys::kDepartRightsSql);

    auto* lay = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(split, 1);

    auto* left = new QWidget(split);
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(bandTitle(QStringLiteral("     用户基本信息"), left));
    auto* form = new QFormLayout;
    edtUserID = new QLineEdit(left);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    edtUserID->setReadOnly(true);
    edtRealName = new QLineEdit(left);
    edtRealName->setObjectName(QStringLiteral("edtRealName"));
    edtRealName->setReadOnly(true);
    form->addRow(QStringLiteral("用户代码"), edtUserID);
    form->addRow(QStringLiteral("用户姓名"), edtRealName);
    leftLay->addLayout(form);
    cbNoLimitForDepart = new QCheckBox(QStringLiteral("不受科系访问权约束"), left);
    cbNoLimitForDepart->setObjectName(QStringLiteral("cbNoLimitForDepart"));
    cbNoLimitForDepart->setEnabled(false);
    leftLay->addWidget(cbNoLimitForDepart);
    leftLay->addStretch();

    const auto admin = [] { return isAdminUser(gUserID); };
    auto* right = new QSplitter(Qt::Vertical, split);
    auto* top = new QWidget(right);
    auto* topLay = new QVBoxLayout(top);
    topLay->setContentsMargins(0, 0, 0, 0);
    topLay->addWidget(bandTitle(QStringLiteral("     模块访问权清单"), top));
    GridFlag = new DataGrid(top);
    GridFlag->setObjectName(QStringLiteral("GridFlag"));
    GridFlag->setAccessibleName(QStringLiteral("模块访问权清单"));
    GridFlag->setDataSet(adoMain, sys::moduleRightsColumns(admin));
    GridFlag->setGridReadOnly(true);
    topLay->addWidget(GridFlag);
    auto* bottom = new QWidget(right);
    auto* bottomLay = new QVBoxLayout(bottom);
    bottomLay->setContentsMargins(0, 0, 0, 0);
    bottomLay->addWidget(bandTitle(QStringLiteral("     科系访问权清单"), bottom));
    DBGridEhDepart = new DataGrid(bottom);
    DBGridEhDepart->setObjectName(QStringLiteral("DBGridEhDepart"));
    DBGridEhDepart->setAccessibleName(QStringLiteral("科系访问权清单"));
    DBGridEhDepart->setDataSet(adoDepartFlag, sys::departRightsColumns(admin));
    DBGridEhDepart->setGridReadOnly(true);
    bottomLay->addWidget(DBGridEhDepart);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TfmSy_MyFlag::setConnection(db::Connection* conn) {
    for (db::DataSet* ds : {adoUserList, adoMain, adoDepartFlag}) {
        ds->close();
        ds->setConnection(conn);
    }
}

void TfmSy_MyFlag::btnInitSetClick() {
    edtUserID->setText(gUserID);
    adoUserList->setParam(QStringLiteral("UserID"), gUserID.trimmed());
    adoUserList->open();
    if (!adoUserList->isEmpty()) {
        edtRealName->setText(adoUserList->value(QStringLiteral("RealName")).toString());
        cbNoLimitForDepart->setChecked(
            adoUserList->value(QStringLiteral("NoLimitForDepart")).toString().trimmed().toUpper() ==
            QLatin1String("T"));
    }
    for (db::DataSet* ds : {adoMain, adoDepartFlag}) {
        ds->setParam(QStringLiteral("UserID"), gUserID.trimmed());
        ds->open();
    }
}

} // namespace tavu
