#pragma once

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/base/othercode_rules.h"

#include <QPair>
#include <QVector>

class QLineEdit;
class QListWidget;

namespace tavu::prandel {

// The code lists the window offers: caption and type code, in list order.
using CodeListTypes = QVector<QPair<QString, QString>>;
CodeListTypes schoolCodeListTypes();
CodeListTypes bureauCodeListTypes();

// 其它代码: the small code lists of bs_OtherCode, one type at a time.
class Tfmbs_OtherCode : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_OtherCode";
    explicit Tfmbs_OtherCode(const CodeListTypes& types = schoolCodeListTypes(), QWidget* parent = nullptr);

    QListWidget* ListMain = nullptr;
    QLineEdit* edtTypeID = nullptr;

    // Shows the list of a type (as a click on the list box does).
    void chooseType(int index);

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;

private:
    CodeListTypes m_types;
};

} // namespace tavu::prandel
