#pragma once

// What the school's report window and the bureau's import window share: the report memo, the gauge
// and the four read-only pages of a report's tables.

#include <QString>

class QHBoxLayout;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tavu {
class DataGrid;
}
namespace tavu::db {
class DataSet;
}

namespace tavu::zentaro {

struct ReportPanes {
    QPlainTextEdit* report = nullptr; // mmReport, first line "状态报告"
    QProgressBar* gauge = nullptr;    // pbGauge
    db::DataSet* sets[4] = {};        // adoDepart, adoMajor, adoClass, adoStudent
    DataGrid* grids[4] = {};          // the pages "科系", "专业", "班级", "学生"
};

// Puts the memo at the right of `top`, then `top`, the gauge and the pages into the window's layout.
ReportPanes addReportPanes(QWidget* window, QVBoxLayout* lay, QHBoxLayout* top);

// A push button with its object name.
QPushButton* makeButton(QWidget* parent, const QString& text, const char* name);

} // namespace tavu::zentaro
