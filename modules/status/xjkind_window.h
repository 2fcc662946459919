#pragma once

#include "modules/status/mbfm_xuejiinfo.h"
#include "modules/status/vardosi_windows.h"
#include "modules/status/xjkinds.h"

namespace tavu::vardosi {

// A window of one approvable kind of status change: the base window on the kind's table with the
// kind's rights key, required fields and editor fields.
class TfmXJ_Kind : public TMBFM_XueJiInfo {
    Q_OBJECT
public:
    explicit TfmXJ_Kind(const XJKind& kind, QWidget* parent = nullptr);

    const XJKind& kind() const { return m_kind; }

    // Editor fields beyond the base (those the kind has; null otherwise).
    QLineEdit *edtBirthDayText = nullptr, *edtAddress = nullptr, *edtZipCode = nullptr,
              *edtParentName = nullptr, *edtOldSchoolName = nullptr, *edtNewSchoolName = nullptr,
              *edtXJDepartNameNew = nullptr, *edtXJClassNameNew = nullptr;
    DateInput* edtBirthDay = nullptr;
    QComboBox *edtNation = nullptr, *edtLeague = nullptr, *edtXJDepartNONew = nullptr,
              *edtXJClassNONew = nullptr, *edtOutTypeName = nullptr;

protected:
    void btnInitSetClick() override;
    QString listStatement(const QString& rightsSql) const override;

private:
    void newDepartChosen();
    void newClassChosen();

    const XJKind& m_kind;
    db::DataSet* adoNewDepart_Lookup = nullptr;
    db::DataSet* adoNewClass_Lookup = nullptr;
    db::DataSet* adoOutType_Lookup = nullptr;
};

// The opener of the window of a kind's code (the entry's table holds one per kind).
template <int Code> QWidget* openKindWindow(HostScreen* host, db::Connection* conn) {
    const XJKind* kind = xjKindOfCode(Code);
    if (!kind) return nullptr;
    return openChildWindow(host, QString::fromLatin1(kind->windowName), [&] {
        auto w = std::make_unique<TfmXJ_Kind>(*kind);
        w->setConnection(conn);
        try {
            w->initSet();
        } catch (const InitRefused&) {
            return std::unique_ptr<TfmXJ_Kind>();
        }
        return w;
    });
}

} // namespace tavu::vardosi
