#pragma once

class QWidget;

namespace tavu {

// Gives every input field of a window that sits right after its caption label (the next cell of a
// grid row, or the next item of a row layout) that label as its buddy, so screen readers and
// automation find the field by its visible words. Labels that already have a buddy are left alone.
// Fields without a label are named by their neighbours: a field after a check box takes the box's
// words, and a read-only text after a field (the name shown beside a code) that field's caption and
// "名称". Names a window set itself are kept.
void linkFieldLabels(QWidget* root);

} // namespace tavu
