/*
 * A read-only window showing the logged-in user's record, module rights and department grants. The
 * constructor builds three data sets with their statements but no connection, plus the rights
 * grids from sys::addRightsGrids. setConnection has to come before btnInitSetClick, which binds
 * gUserID to :UserID and opens all three data sets. The only action the window offers is closing
 * it.
 */
#include "modules/system/myflag.h"

#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "modules/system/rightsgrids.h"
#include "modules/system/syswidgets.h"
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

TfmSy_MyFlag::TfmSy_MyFlag(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kWindowKey));
    setWindowTitle(QStringLiteral("查看当前用户权限"));
    resize(800, 480);

    // The data sets are owned by the window and get their connection from setConnection.
    adoUserList = new db::DataSet(nullptr, this);
    adoUserList->setObjectName(QStringLiteral("adoUserList"));
    // The user query is filtered by :UserID, so it returns the logged-in user's row or none.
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
    leftLay->addWidget(sys::bandTitle(QStringLiteral("     用户基本信息"), left));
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

    // The admin test reads gUserID each time it is called, not when the grids are built.
    const auto admin = [] { return isAdminUser(gUserID); };
    const sys::RightsGrids grids = sys::addRightsGrids(split, adoMain, adoDepartFlag, admin);
    GridFlag = grids.GridFlag;
    DBGridEhDepart = grids.DBGridEhDepart;
    // Both grids are made read-only because this window only shows rights.
    GridFlag->setGridReadOnly(true);
    DBGridEhDepart->setGridReadOnly(true);
    // The rights grids get three quarters of any extra width.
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
    // Each data set is closed before its connection is changed.
    for (db::DataSet* ds : {adoUserList, adoMain, adoDepartFlag}) {
        ds->close();
        ds->setConnection(conn);
    }
}

void TfmSy_MyFlag::btnInitSetClick() {
    // The field shows gUserID as stored, while the queries bind its trimmed value.
    edtUserID->setText(gUserID);
    adoUserList->setParam(QStringLiteral("UserID"), gUserID.trimmed());
    adoUserList->open();
    // With no matching row, the name stays empty and the box stays unchecked.
    if (!adoUserList->isEmpty()) {
        edtRealName->setText(adoUserList->value(QStringLiteral("RealName")).toString());
        // The box is checked only when the trimmed, upper-cased value is "T"; e.g. " t " checks
        // it, while "F" or null leaves it unchecked.
        cbNoLimitForDepart->setChecked(
            adoUserList->value(QStringLiteral("NoLimitForDepart")).toString().trimmed().toUpper() ==
            QLatin1String("T"));
    }
    // Both grids open with the same user parameter.
    for (db::DataSet* ds : {adoMain, adoDepartFlag}) {
        ds->setParam(QStringLiteral("UserID"), gUserID.trimmed());
        ds->open();
    }
}

} // namespace tavu
