#pragma once

#include "modules/scores/hecheng.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::ovelti {

// 成绩合成: the exam types with their percentages for this run (the list is never written back),
// the report and the progress; the merged scores go into the calling window's grid data set.
class TfmCJ_HeChengBase : public QDialog {
    Q_OBJECT
public:
    TfmCJ_HeChengBase(db::Connection& conn, db::DataSet& grid, const SheetKey& key, bool multi,
                      QWidget* parent = nullptr);

    // Ticks an exam type and sets its percentage as the user would (false when the list lacks it).
    bool setSource(const QString& examTypeNo, bool chosen, double percent);
    QVector<MergeSource> chosenSources() const;

    QTableWidget* DBGridEh1 = nullptr; // 选取 代码 名称 百分比(%)
    QPlainTextEdit* edtReport = nullptr;
    QProgressBar *pbTotal = nullptr, *pbSub = nullptr;
    QPushButton *btnGo = nullptr, *btnClose = nullptr;

protected:
    virtual QVector<MergeTarget> chosenTargets() const = 0;
    QWidget* sourcePage = nullptr; // "来源考试"

private:
    void loadExamTypes();
    void btnGoClick();

    db::Connection& m_conn;
    db::DataSet& m_grid;
    SheetKey m_key;
    bool m_multi = false;
};

// 成绩合成(单科成绩): the open course column of single-course entry.
class TfmCJ_HeCheng : public TfmCJ_HeChengBase {
    Q_OBJECT
public:
    TfmCJ_HeCheng(db::Connection& conn, db::DataSet& grid, const SheetKey& key, const MergeTarget& target,
                  QWidget* parent = nullptr);

protected:
    QVector<MergeTarget> chosenTargets() const override { return {m_target}; }

private:
    MergeTarget m_target;
};

// 成绩合成(多科成绩): the ticked course columns of the overall sheet.
class TfmCJ_HeCheng_More : public TfmCJ_HeChengBase {
    Q_OBJECT
public:
    TfmCJ_HeCheng_More(db::Connection& conn, db::DataSet& grid, const SheetKey& key,
                       const QVector<MergeTarget>& courses, QWidget* parent = nullptr);

    // Ticks a course of the list (false when the list lacks it).
    bool setCourse(const QString& courseNo, bool ticked);

    QTabWidget* pcMain = nullptr;
    QTreeWidget* lvCourse = nullptr; // code, name, column
    QPushButton *btnAll = nullptr, *btnNone = nullptr;

protected:
    QVector<MergeTarget> chosenTargets() const override;

private:
    QVector<MergeTarget> m_courses;
};

} // namespace tavu::ovelti
