/*
 * Builds the lower half that the report windows share: a read-only memo added at the right of the
 * caller's top row, a progress gauge under that row, and a tab widget with four read-only grids,
 * one for each data set. Every widget and data set is parented to the window, so the returned
 * pointers stay valid only while the window lives. The data sets are created with no connection,
 * and the caller must give each one a connection before opening it.
 */
#include "modules/bureau/reportpanes.h"

#include "common/grid/datagrid.h"
#include "platform/db/dataset.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavu::zentaro {

QPushButton* makeButton(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

ReportPanes addReportPanes(QWidget* window, QVBoxLayout* lay, QHBoxLayout* top) {
    static const char* const pageNames[4] = {"科系", "专业", "班级", "学生"};
    static const char* const setNames[4] = {"adoDepart", "adoMajor", "adoClass", "adoStudent"};
    ReportPanes p;
    p.report = new QPlainTextEdit(window);
    p.report->setObjectName(QStringLiteral("mmReport"));
    p.report->setReadOnly(true);
    p.report->setAccessibleName(QStringLiteral("状态报告"));
    p.report->setPlainText(QStringLiteral("状态报告"));
    top->addWidget(p.report, 1);
    lay->addLayout(top);

    p.gauge = new QProgressBar(window);
    p.gauge->setObjectName(QStringLiteral("pbGauge"));
    p.gauge->setValue(0);
    lay->addWidget(p.gauge);

    auto* pages = new QTabWidget(window);
    pages->setObjectName(QStringLiteral("pcPages"));
    for (int i = 0; i < 4; ++i) {
        p.sets[i] = new db::DataSet(nullptr, window);
        p.sets[i]->setObjectName(QString::fromLatin1(setNames[i]));
        p.grids[i] = new DataGrid(pages);
        // The grid's name drops the first three letters of its set's name, so "adoDepart" gives
        // "DBGridDepart".
        p.grids[i]->setObjectName(QStringLiteral("DBGrid") + QString::fromLatin1(setNames[i]).mid(3));
        p.grids[i]->setGridReadOnly(true);
        p.grids[i]->setAccessibleName(QString::fromUtf8(pageNames[i]));
        pages->addTab(p.grids[i], QString::fromUtf8(pageNames[i]));
    }
    lay->addWidget(pages, 1);
    return p;
}

} // namespace tavu::zentaro
