#include "modules/exchange/import/importwizard.h"

#include "common/globals.h"
#include "common/msg.h"
#include "modules/exchange/lumbrix_windows.h"
#include "platform/rights/rights.h"

#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace tavu::lumbrix {

TMBParaSet::TMBParaSet(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("     Excel数据导入"), this);
    title->setObjectName(QStringLiteral("pnlTitle"));
    lay->addWidget(title);
    setWindowState(Qt::WindowMaximized);
}

TMBParaSet::~TMBParaSet() = default;

bool TMBParaSet::setUpKind(ImportKind kind) {
    m_kind = kind;
    const ImportKindInfo& info = kindInfo(kind);
    if (kind == ImportKind::Students) {
        TmyUserFlag f = myGetThisUserFlag(gUserID, QStringLiteral("fmSy_SystemSet"), QStringLiteral("S001"), 1, m_conn);
        if (f.NoRight) {
            ErrMsg(QStringLiteral("在当前模块中，您没有任何执行权限！"));
            return false;
        }
    }
    setWindowTitle(QString::fromUtf8(info.caption));
    return true;
}

QWidget* openImportWizard(HostScreen* host, db::Connection* conn, int code) {
    ImportKind kind;
    if (!kindOfCode(code, &kind)) return nullptr;
    const QString key = QString::fromLatin1(TMBParaSet::kWindowKey);
    // One wizard for the four kinds: while it is open, every kind's code gets it as it stands;
    // the students' code brings it forward.
    if (QWidget* open = findChildWindow(host, key)) {
        if (kind == ImportKind::Students) raiseChildWindow(host, key);
        return open;
    }
    return openChildWindow(host, key, [&]() -> std::unique_ptr<TMBParaSet> {
        auto w = std::make_unique<TMBParaSet>();
        w->setConnection(conn);
        if (!w->setUpKind(kind)) w.reset();
        return w;
    });
}

} // namespace tavu::lumbrix
