/*
 * Runs a small tool window where the user chooses the column of an open overall score sheet to
 * import into. The sheet passes each grid click to takeColumn, which fills the read-only fields.
 * OK checks that the column is an unaudited course column of that sheet and hands an ImportRequest
 * to the current launcher, closing the window only when the launcher returns true. The launcher
 * lives in a function-local static: scores::launchExternalCJ by default, replaceable through
 * setImportLauncher.
 */
#include "modules/scores/getkcinfo_window.h"

#include "common/core/scorerules.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/scores/externalcj_launch.h"
#include "modules/scores/ovelti_windows.h"
#include "modules/scores/zhscore_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavu::ovelti {

namespace {

ImportLauncher& launcherSlot() {
    // The static is initialised on first use with a launcher that passes the request's fields, and
    // the module's host, to launchExternalCJ.
    static ImportLauncher launcher = [](const ImportRequest& r) {
        return scores::launchExternalCJ(moduleHost(), r.conn, r.functionName, r.ksno, r.scoreField,
                                        r.courseName);
    };
    return launcher;
}

} // namespace

// The previous launcher is returned. An empty argument leaves the current one in place, so
// setImportLauncher({}) only reads it.
ImportLauncher setImportLauncher(ImportLauncher launcher) {
    ImportLauncher old = launcherSlot();
    if (launcher) launcherSlot() = std::move(launcher);
    return old;
}

ImportLauncher importLauncher() {
    return launcherSlot();
}

TfmCJ_GetKCInfo::TfmCJ_GetKCInfo(TfmCJ_ZHScore* sheet, db::Connection* conn, const QString& ksno,
                                 QWidget* parent)
    : QWidget(parent, Qt::Tool), m_sheet(sheet), m_conn(conn) {
    setObjectName(QStringLiteral("fmCJ_GetKCInfo"));
    setWindowTitle(QStringLiteral("获取当前考试科目信息"));
    // The window deletes itself when closed, so it must not be kept by raw pointer after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(this);
    for (const char* line :
         {"1、请将鼠标放在成绩单表格上，鼠标将变为手形：", "2、在要导入成绩的课程列上，单击鼠标；",
          "例如，现在要导入语文成绩，先用鼠标单击语文成绩一栏，", "(任意记录均可 )，然后点[确定]按钮。",
          "3、等系统获取了相关信息后，点[确定]按钮。"})
        lay->addWidget(new QLabel(QString::fromUtf8(line), this));
    auto* g = new QGridLayout;
    const auto field = [&](int row, const char* name, const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        auto* l = new QLabel(caption, this);
        l->setBuddy(e);
        g->addWidget(l, row, 0);
        g->addWidget(e, row, 1);
        return e;
    };
    edtKSNO = field(0, "edtKSNO", QStringLiteral("考试流水号"));
    edtFieldCode = field(1, "edtFieldCode", QStringLiteral("成绩字段代码"));
    edtFieldName = field(2, "edtFieldName", QStringLiteral("成绩字段名称"));
    lay->addLayout(g);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);
    edtKSNO->setText(ksno);
    // Standard exceptions from the OK handler are shown as an error instead of leaving the slot.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        try {
            btnOKClick();
        } catch (const std::exception& e) {
            ErrMsg(QString::fromLocal8Bit(e.what()));
        }
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TfmCJ_GetKCInfo::~TfmCJ_GetKCInfo() = default;

void TfmCJ_GetKCInfo::takeColumn(const QString& field, const QString& title) {
    edtFieldCode->setText(field);
    edtFieldName->setText(title);
}

void TfmCJ_GetKCInfo::btnOKClick() {
    // m_sheet is a QPointer, so it turns null once the sheet window is destroyed while this window
    // stays open.
    if (!m_sheet) {
        MsgBox(QStringLiteral("没有相应的成绩窗体被打开！"));
        return;
    }
    const QString field = edtFieldCode->text().trimmed();
    const QString ksno = edtKSNO->text().trimmed();
    if (field.isEmpty() || ksno.isEmpty()) {
        MsgBox(QStringLiteral("当前选定数据列为空或系统无法识别或流水号为空!\r请重新选择!"));
        return;
    }
    // Only a course column of the open sheet: its name is a score column the sheet carries.
    const SheetCourse* course = nullptr;
    // Column names match case-insensitively. If two courses share a column, the last one found is
    // used.
    for (const SheetCourse& c : m_sheet->courses())
        if (c.column.compare(field, Qt::CaseInsensitive) == 0) course = &c;
    // The field must look like a score column and also belong to one of the sheet's courses.
    if (!core::scores::isScoreColumn(field) || !course) {
        MsgBox(QStringLiteral("当前选定数据列不是成绩!\r请重新选择!"));
        return;
    }
    // An audited course refuses the import before anything is launched.
    if (course->audited) {
        MsgBox(QStringLiteral("课程[%1]的成绩已审核，不能导入！").arg(course->courseName));
        return;
    }
    // the launcher makes the per-user settings file, where the import window keeps its layout
    const QString settings = gMyConfigFile;
    ImportRequest req;
    req.ksno = ksno;
    // The column is passed upper-cased. The course name is the title taken from the clicked
    // column.
    req.scoreField = course->column.toUpper();
    req.courseName = edtFieldName->text();
    req.conn = m_conn;
    req.settingsFile = settings;
    req.functionName = QStringLiteral("ExternalCJ");
    // When the launcher returns false the window stays open, so the user can pick again.
    if (importLauncher()(req)) close();
}

} // namespace tavu::ovelti
