#pragma once

// The printout of a grid as it is shown: its visible columns in screen order with their titles,
// every row as displayed and the footer row, made from the same GridTable snapshot the exports use.
//
//     tavu::report::GridPrintOptions o;
//     o.headerLines = {schoolName, className + " 成绩汇总表", "(" + termText + ")"};
//     o.orientation = QPageLayout::Landscape;
//     tavu::report::Document doc = tavu::report::buildGridPrint(grid->snapshot(), o);
//     tavu::report::previewReport(doc, this);
//
// Column widths follow the screen widths in proportion (pixels times mmPerPixel). Columns that do
// not fit the paper's width continue on pages to the right (the first repeatColumns columns again
// on each of them); rows that do not fit continue on the pages below. The pages of one set of rows
// follow each other (across, then down). Every page repeats the header lines and the column titles
// and ends with "第x页(共y页)".

#include "common/grid/datagrid.h"
#include "common/report/pagemodel.h"

namespace tavu::report {

struct GridPrintOptions {
    QString title;           // the preview window's title
    QStringList headerLines; // centred above the table on every page; the first one larger and bold
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10};
    FontSpec font{kSansFamily, 9};
    double rowHeightMm = 6;
    double mmPerPixel = 0.25; // a screen pixel on paper
    int defaultWidthPx = 64;  // for columns without a width
    int repeatColumns = 0;    // leading columns printed again on every page to the right
};

// How the printout splits a table: column strips across and row bands down.
struct GridPrintLayout {
    QVector<double> widthsMm;          // every column of the table, as printed
    QVector<QVector<int>> strips;      // columns on each page across (repeated columns included)
    QVector<QPair<int, int>> rowBands; // first printed row and count on each page down
    double titleHeightMm = 0;          // the column-title row
    int printedRows = 0;               // table rows plus the footer row when there is one
};

GridPrintLayout gridPrintLayout(const GridTable& table, const GridPrintOptions& options = {});
Document buildGridPrint(const GridTable& table, const GridPrintOptions& options = {});

} // namespace tavu::report
