// The rules of the students window: settings, hide filter, list statements, numbers, titles.

#include "common/depttree.h"
#include "modules/base/student/student_rules.h"
#include "platform/settings/ini.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavu::prandel {

TEST(StudentRules, SettingsDefaultsAndHideFilterTexts) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MyConFig.Ini"));
    // A missing file gives the window's own defaults: transferred and dropped-out students hidden.
    StudentSettings s = readStudentSettings(file);
    EXPECT_TRUE(s.canMoveRecOnError);
    EXPECT_TRUE(s.wavFields.isEmpty());
    // The text is compared exactly, spacing included. Each hidden flag adds a clause that accepts
    // NULL or 0.
    EXPECT_EQ(hideFilterSql(s),
              QStringLiteral(" and 1=1  and ( ( IsTurnSchoolOut is Null) or (IsTurnSchoolOut =0) ) "
                             " and ( ( IsDropOut is Null) or (IsDropOut =0) ) "));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CanMoveRecOnError=3 must read as false even though the default is true. Student_WAV keys set
    // to 1 become lower-case entries, and ZipCode=0 is left out.
    f.write("[StudentInfo]\nHideTurnSchOut=0\nHideSuspend=1\nHideDropOut=0\nHideBorrOut=1\nHideBorrIn=1\n"
            "CanMoveRecOnError=3\n[Student_WAV]\nSN_NO=1\nBodyNO=1\nZipCode=0\n");
    f.close();
    s = readStudentSettings(file);
    EXPECT_FALSE(s.canMoveRecOnError);
    EXPECT_EQ(s.wavFields, (QSet<QString>{QStringLiteral("sn_no"), QStringLiteral("bodyno")}));
    // With HideTurnSchOut and HideDropOut off, those clauses disappear, and the suspended,
    // borrowed-out and borrowed-in clauses appear in that order.
    EXPECT_EQ(hideFilterSql(s), QStringLiteral(" and 1=1  and ( ( IsSuspend is Null) or (IsSuspend =0) ) "
                                               " and ( ( IsBorrowSTDOut is Null) or (IsBorrowSTDOut =0) ) "
                                               " and ( ( IsBorrowSTDIn is Null) or (IsBorrowSTDIn =0) ) "));
}

TEST(StudentRules, ListStatementBindsTheNodeAndTheUser) {
    // A user name holding a quote and a node code with a trailing "or 1=1 --" check that neither
    // is copied into the statement text. The code goes only into params under ClassNO, and the
    // user name does not appear at all.
    const DeptRightsFilter rights = DepartRightsSQL(false, QStringLiteral("o'brien"));
    const StudentListQuery q = studentListQuery(schoolStudentNames(), StudentNode::Class,
                                                QStringLiteral("C1' or 1=1 --"), kNoHideFilter, rights);
    EXPECT_TRUE(q.sql.startsWith(
        QStringLiteral("select *  from bs_Student where 1=1  and  ClassNO=:ClassNO  and 1=1 ")));
    EXPECT_TRUE(q.sql.endsWith(QStringLiteral(" order by DepartNO,ClassNO,SN_NO,StudentNO")));
    EXPECT_FALSE(q.sql.contains(QStringLiteral("brien")));
    EXPECT_FALSE(q.sql.contains(QStringLiteral("or 1=1")));
    EXPECT_EQ(q.params.value(QStringLiteral("ClassNO")).toString(), QStringLiteral("C1' or 1=1 --"));

    // The bureau names read from bs_EduStudent and match ClassNO_L, still through the :ClassNO
    // parameter.
    const StudentListQuery bureau = studentListQuery(bureauStudentNames(), StudentNode::Class,
                                                     QStringLiteral("C1"), kNoHideFilter, rights);
    EXPECT_TRUE(bureau.sql.contains(QStringLiteral("from bs_EduStudent ")));
    EXPECT_TRUE(bureau.sql.contains(QStringLiteral("ClassNO_L=:ClassNO")));
}

TEST(StudentRules, AutomaticNumberAndItsLimit) {
    const struct {
        const char *cls, *sn, *number;
    } cases[] = {{"C1", "5", "C105"},
                 {"C1", "12", "C112"},
                 {"C1", "123", "C1123"},
                 {"C1", "0", "C100"},
                 {"C1", "7", "C107"}};
    for (const auto& c : cases)
        EXPECT_EQ(autoStudentNo(QString::fromLatin1(c.cls), QString::fromLatin1(c.sn)),
                  QString::fromLatin1(c.number));
    // 15 characters give an empty message (accepted); 16 give a non-empty one.
    EXPECT_TRUE(generatedNoTooLong(QStringLiteral("123456789012345")).isEmpty());
    EXPECT_FALSE(generatedNoTooLong(QStringLiteral("1234567890123456")).isEmpty());
}

TEST(StudentRules, SexShorthandKeySoundsAndTitles) {
    // Only a single t or f, in either case, is replaced. "tf" and a sex already written in Chinese
    // come back unchanged.
    EXPECT_EQ(sexShorthand(QStringLiteral("t")), QStringLiteral("男"));
    EXPECT_EQ(sexShorthand(QStringLiteral("T")), QStringLiteral("男"));
    EXPECT_EQ(sexShorthand(QStringLiteral("F")), QStringLiteral("女"));
    EXPECT_EQ(sexShorthand(QStringLiteral("f")), QStringLiteral("女"));
    EXPECT_EQ(sexShorthand(QStringLiteral("tf")), QStringLiteral("tf"));
    EXPECT_EQ(sexShorthand(QStringLiteral("女")), QStringLiteral("女"));

    // Digits, ASCII letters and the dot are accepted. Slashes, wildcards, the colon, tab, space, a
    // CJK character and the hyphen are not.
    for (QChar ch : QStringLiteral("09azAZ."))
        EXPECT_TRUE(isKeySoundChar(ch)) << int(ch.unicode());
    for (QChar ch : QStringLiteral("/\\*?:\t 学-"))
        EXPECT_FALSE(isKeySoundChar(ch)) << int(ch.unicode());

    EXPECT_EQ(studentColumnTitle(QStringLiteral("BirthDay")), QStringLiteral("出生日期"));
    EXPECT_EQ(studentColumnTitle(QStringLiteral("xjunusual")), QStringLiteral("学籍异动"));
    // A known column gets its Chinese title; a user column without one comes back upper-cased.
    EXPECT_EQ(studentColumnTitle(QStringLiteral("User_Int_1")), QStringLiteral("USER_INT_1"));
}

} // namespace tavu::prandel
