// Captions become the buddies of the fields beside them, so a field is found by its visible words.

#include "common/fieldlabels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// linkFieldLabels gives each caption the next field after it in its layout. In a grid the field is
// the cell after the caption's last spanned column, so lbNote, spanning columns 0–1, gets the
// field in column 2. In a box layout it is the next widget. A buddy already set is kept even when
// another field sits nearer. A caption followed by a button gets none.
TEST(FieldLabels, CaptionsBeforeFieldsBecomeTheirBuddies) {
    QWidget w;
    auto* v = new QVBoxLayout(&w);
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    auto* lbCode = new QLabel(QStringLiteral("流水号："), &w);
    auto* edtCode = new QLineEdit(&w);
    auto* lbNote = new QLabel(QStringLiteral("备注"), &w);
    auto* edtNote = new QLineEdit(&w);
    auto* lbKept = new QLabel(QStringLiteral("任务"), &w);
    auto* cbOther = new QComboBox(&w);
    auto* cbTask = new QComboBox(&w);
    lbKept->setBuddy(cbOther);
    grid->addWidget(lbCode, 0, 0);
    grid->addWidget(edtCode, 0, 1);
    grid->addWidget(lbNote, 1, 0, 1, 2); // spans two cells: its field follows the span
    grid->addWidget(edtNote, 1, 2);
    grid->addWidget(lbKept, 2, 0);
    grid->addWidget(cbTask, 2, 1);
    grid->addWidget(cbOther, 3, 1);

    auto* row = new QHBoxLayout;
    v->addLayout(row);
    auto* lbYear = new QLabel(QStringLiteral("年度"), &w);
    auto* cbYear = new QComboBox(&w);
    auto* lbButton = new QLabel(QStringLiteral("操作"), &w);
    auto* button = new QPushButton(QStringLiteral("确定"), &w);
    row->addWidget(lbYear);
    row->addWidget(cbYear);
    row->addWidget(lbButton);
    row->addWidget(button);

    tavu::linkFieldLabels(&w);
    EXPECT_EQ(lbCode->buddy(), edtCode);
    EXPECT_EQ(lbNote->buddy(), edtNote);
    EXPECT_EQ(lbKept->buddy(), cbOther); // a buddy set by the window stays
    EXPECT_EQ(lbYear->buddy(), cbYear);
    EXPECT_EQ(lbButton->buddy(), nullptr); // buttons carry their own words
}

// A field with no caption of its own takes an accessible name from the row. A read-only line edit
// takes the row's caption without its mnemonic and colon, plus 名称. A combo after a check box takes
// the check box text. Names already set, and editable fields with no caption, are left unchanged.
TEST(FieldLabels, FieldsWithoutACaptionAreNamedByTheirNeighbours) {
    QWidget w;
    auto* grid = new QGridLayout(&w);
    auto* lbDepart = new QLabel(QStringLiteral("系/学部(&D)："), &w);
    auto* cbDepart = new QComboBox(&w);
    auto* departName = new QLineEdit(&w);
    departName->setReadOnly(true);
    auto* chkCourse = new QCheckBox(QStringLiteral("指定课程"), &w);
    auto* cbCourse = new QComboBox(&w);
    auto* courseName = new QLineEdit(&w);
    courseName->setReadOnly(true);
    auto* chkStudent = new QCheckBox(QStringLiteral("指定学生"), &w);
    auto* edtStudent = new QLineEdit(&w);
    edtStudent->setAccessibleName(QStringLiteral("学号")); // named by the window: kept
    auto* edtFree = new QLineEdit(&w);                     // editable, no caption: left alone
    grid->addWidget(lbDepart, 0, 0);
    grid->addWidget(cbDepart, 0, 1);
    grid->addWidget(departName, 0, 2);
    grid->addWidget(chkCourse, 1, 0);
    grid->addWidget(cbCourse, 1, 1);
    grid->addWidget(courseName, 1, 2);
    grid->addWidget(chkStudent, 2, 0);
    grid->addWidget(edtStudent, 2, 1);
    grid->addWidget(edtFree, 2, 2);

    tavu::linkFieldLabels(&w);
    EXPECT_EQ(lbDepart->buddy(), cbDepart);
    EXPECT_EQ(departName->accessibleName(), QStringLiteral("系/学部名称"));
    EXPECT_EQ(cbCourse->accessibleName(), QStringLiteral("指定课程"));
    EXPECT_EQ(courseName->accessibleName(), QStringLiteral("指定课程名称"));
    EXPECT_EQ(edtStudent->accessibleName(), QStringLiteral("学号"));
    EXPECT_TRUE(edtFree->accessibleName().isEmpty());
}
