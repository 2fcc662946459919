/*
 * Builds the record card's field table: each field's column, caption, editor kind, source table,
 * page and grid cell, cached per class-column name and bureau flag. It also converts stored values
 * to display text and typed text back to values, and formats the history, award and save-failure
 * texts. Further helpers check and copy student photos, choose the button states, list the tables
 * a delete clears, and map mouse positions in the field designer to resize zones and cursors. The
 * only shared state is the field-table cache in cardFields.
 */
#include "modules/base/xjcard/xjcard_rules.h"

#include "common/helpers.h"
#include "common/input/typedinput.h"
#include "modules/base/student/student_rules.h"
#include "platform/settings/paths.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <memory>

namespace tavu::prandel {

namespace {

// Fills a CardField from its parts; name, fieldTag and labelled keep their defaults, which
// buildFields sets afterwards only for user fields.
CardField field(const QString& column, const QString& caption, CardEditor editor, CardSource source,
                CardPage page, int row, int col, const QString& pick = {}, int span = 1) {
    CardField f;
    f.column = column;
    f.caption = caption;
    f.editor = editor;
    f.source = source;
    f.page = page;
    f.row = row;
    f.col = col;
    f.span = span;
    f.pickList = pick;
    return f;
}

// Appends the fields in page order: header, family, education, special, totals, then user fields.
// The bureau build returns before the user fields are added, so it also lacks those.
QVector<CardField> buildFields(const StudentWindowNames& n) {
    using E = CardEditor;
    using S = CardSource;
    using P = CardPage;
    // Column names are Latin-1 and captions UTF-8, so each literal goes through the matching
    // converter.
    const auto s = [](const char* c) { return QString::fromLatin1(c); };
    const auto t = [](const char* c) { return QString::fromUtf8(c); };
    QVector<CardField> out;
    // Header fields are all read from the student row; an empty pick string means no pick list.
    const auto head = [&](const char* c, const char* cap, E e, int r, int col, const char* pick = "") {
        out << field(s(c), t(cap), e, S::Student, P::Header, r, col, s(pick));
    };
    head("StudentNO", "学号", E::Text, 0, 0);
    head("StudentName", "姓名", E::Text, 0, 1);
    head("OldName", "曾用名", E::Text, 0, 2);
    head("Sex", "性别", E::Sex, 0, 3);
    head("BirthDay", "出生日期", E::Date, 1, 0);
    head("JiGuan", "籍贯", E::Text, 1, 1);
    head("Nation", "民族", E::Pick, 1, 2, "NATION");
    head("League", "政治面貌", E::Pick, 1, 3, "LEAGUE");
    head("BodyStatus", "健康状况", E::Pick, 2, 0, "BODY");
    head("BodyID", "身份证号", E::Text, 2, 1);
    head("FromSchool", "原毕业学校", E::Text, 2, 2);
    head("InSumScore", "入学成绩", E::Number, 2, 3);
    head("AiHao", "爱好特长", E::Text, 3, 0);
    head("HuKou", "户口类型", E::HuKou, 3, 1);
    head("Address", "家庭地址", E::Text, 3, 2);
    head("ZipCode", "邮政编码", E::Text, 3, 3);
    head("TelNO", "家庭电话", E::Text, 4, 0);
    head("MobileNO", "手机", E::Text, 4, 1);
    head("PersonalTelNO", "个人电话", E::Text, 4, 2);
    head("EMail", "电子邮件", E::Text, 4, 3);
    head("RoomNO", "宿舍号", E::Text, 5, 0);
    head("BedNO", "床位号", E::Integer, 5, 1);
    head("LodgeCode", "住宿类型", E::Lodge, 5, 2);
    head("AverageIncome", "家庭收入", E::Number, 5, 3);
    head("PinKunLevel", "贫困等级", E::Pick, 6, 0, "PINKUN");
    head("FamilyRemark", "家庭备注", E::Text, 6, 1);
    head("DepartNO", "科系", E::Depart, 6, 2);
    // The class column's name comes from the window names rather than a literal, so it is added
    // outside head().
    out << field(n.classNo, t("班级"), E::Class, S::Student, P::Header, 6, 3);

    // One row per family member; only the first column's caption carries the member number.
    for (int i = 1; i <= 3; ++i) {
        const int r = i - 1;
        out << field(s("ParentName%1").arg(i), t("家庭成员%1").arg(i), E::Text, S::Family, P::Family, r, 0)
            << field(s("Relation%1").arg(i), t("关系"), E::Pick, S::Family, P::Family, r, 1, s("JIASHU"))
            << field(s("WorkAddress%1").arg(i), t("工作单位"), E::Text, S::Family, P::Family, r, 2)
            << field(s("TelNO%1").arg(i), t("电话"), E::Text, S::Family, P::Family, r, 3);
    }
    for (int i = 1; i <= 3; ++i) {
        const int r = i - 1;
        out << field(s("StartDate%1").arg(i), t("起始日期%1").arg(i), E::Date, S::Education, P::Education, r,
                     0)
            << field(s("EndDate%1").arg(i), t("终止日期"), E::Date, S::Education, P::Education, r, 1)
            << field(s("School%1").arg(i), t("学校"), E::Text, S::Education, P::Education, r, 2)
            << field(s("Teacher%1").arg(i), t("证明人"), E::Text, S::Education, P::Education, r, 3)
            << field(s("XueLi%1").arg(i), t("学历"), E::Pick, S::Education, P::Education, r, 4, s("XUELI"));
    }

    const auto special = [&](const QString& c, const QString& cap, E e, int r, int col,
                             const char* pick = "") {
        out << field(c, cap, e, S::Student, P::Special, r, col, s(pick));
    };
    // Three positions on rows 0 to 2, each with its start and end date beside it.
    for (int i = 1; i <= 3; ++i) {
        special(s("POS%1").arg(i), t("职务%1").arg(i), E::Pick, i - 1, 0, "STUPOS");
        special(s("POS%1FromDate").arg(i), t("任职日期"), E::Date, i - 1, 1);
        special(s("POS%1EndDate").arg(i), t("卸任日期"), E::Date, i - 1, 2);
    }
    special(s("ComputerType"), t("电脑类型"), E::Pick, 3, 0, "COMPUTER");
    special(s("ComputerNO"), t("电脑编号"), E::Text, 3, 1);
    for (int y = 1; y <= 4; ++y)
        special(s("StudyFeeStateY%1").arg(y), t("第%1学年学费").arg(y), E::Text, 4, y - 1);
    for (int y = 1; y <= 4; ++y)
        for (int term = 1; term <= 2; ++term) {
            // k runs over the eight terms in order and fills four cells per row. For example, year
            // 3 term 2 gives k = 5, so HelpFeeY32 sits at row 6, column 1 and HelpStudyFee32 at
            // row 8, column 1.
            const int k = (y - 1) * 2 + term - 1; // 0..7
            special(s("HelpFeeY%1%2").arg(y).arg(term), t("助学金%1-%2").arg(y).arg(term), E::Number,
                    5 + k / 4, k % 4);
            special(s("HelpStudyFee%1%2").arg(y).arg(term), t("助学款%1-%2").arg(y).arg(term), E::Number,
                    7 + k / 4, k % 4);
        }
    special(s("JoinCPCDate"), t("入党日期"), E::Date, 9, 0);
    special(s("TurnSureCPCDate"), t("转正日期"), E::Date, 9, 1);
    special(s("CPCTrainDate_Dep"), t("系党校培训"), E::Date, 9, 2);
    special(s("CPCTrainScore_Dep"), t("系党校成绩"), E::Number, 9, 3);
    special(s("CPCTrainDate_Sch"), t("校党校培训"), E::Date, 10, 0);
    special(s("CPCTrainScore_Sch"), t("校党校成绩"), E::Number, 10, 1);
    special(s("JobDirection"), t("就业方向"), E::Pick, 10, 2, "JOBDIR");
    special(s("JobLinkAddress"), t("就业联系地址"), E::Text, 10, 3);

    // Totals and evaluation share the column names YearNT and MingCiNT on the same row. They
    // differ only by source, and editorName's edtSum_ and edtZHCP_ prefixes keep their editors
    // apart.
    for (int y = 1; y <= 4; ++y)
        for (int term = 1; term <= 2; ++term) {
            const int r = (y - 1) * 2 + term - 1;
            const QString nt = QString::number(y) + QString::number(term);
            out << field(s("Year") + nt, t("第%1学年第%2学期总成绩").arg(y).arg(term), E::Number, S::SumScore,
                         P::Totals, r, 0)
                << field(s("MingCi") + nt, t("名次"), E::Integer, S::SumScore, P::Totals, r, 1)
                << field(s("FailNum") + nt, t("不及格门数"), E::Integer, S::SumScore, P::Totals, r, 2)
                << field(s("Year") + nt, t("综合测评"), E::Number, S::ZongHeCP, P::Totals, r, 3)
                << field(s("MingCi") + nt, t("测评名次"), E::Integer, S::ZongHeCP, P::Totals, r, 4);
        }

    // tag is copied to fieldTag; firstRow is the row of the group's first field, and col is its
    // grid column.
    struct Group {
        const char* column;
        const char* caption;
        int count;
        CardEditor editor;
        int tag;
        int col;
        int firstRow;
    };
    // Column 0: the texts; column 1: the whole numbers, then the decimals; column 2: the dates,
    // each with its date-and-time edit beside it. Row 0 holds the groups' captions.
    const Group groups[] = {
        {"User_Varchar_%1", "自定义(字符)%1", 15, E::Text, 91, 0, 1},
        {"User_Int_%1", "自定义(整数)%1", 5, E::Integer, 92, 1, 1},
        {"User_Float_%1", "自定义(小数)%1", 10, E::Number, 93, 1, 7},
        {"User_Date_%1", "自定义(日期)%1", 10, E::DatePick, 94, 2, 1},
    };
    // The removal also catches SumScore and ZongHeCP fields by source, whatever page they were put
    // on.
    if (n.bureauBuild) {
        // The smaller card: no term totals nor evaluation, no user-defined fields.
        out.removeIf([](const CardField& f) {
            return f.page == CardPage::Totals || f.source == CardSource::SumScore ||
                   f.source == CardSource::ZongHeCP;
        });
        return out;
    }
    // Field i of a group lands on row firstRow + i - 1. For example, User_Float_3 goes to row 9 of
    // column 1, under the five whole numbers on rows 1 to 5.
    for (const Group& g : groups)
        for (int i = 1; i <= g.count; ++i) {
            CardField f = field(s(g.column).arg(i), t(g.caption).arg(i), g.editor, S::Student, P::UserFields,
                                g.firstRow + i - 1, g.col);
            f.fieldTag = g.tag;
            out << f;
            // Only the date group gets a second field.
            if (g.editor != E::DatePick) continue;
            // Beside each date its date-and-time edit: the same date with its time. It counts with
            // the whole numbers' group and has no caption of its own.
            CardField dt = field(s("User_Date_%1").arg(i), t("自定义(日期时间)%1").arg(i), E::DateTime,
                                 S::Student, P::UserFields, g.firstRow + i - 1, 3);
            // The explicit name is needed: from its column alone editorName would give
            // edt_User_Date_i, the same name as the date editor beside it.
            dt.fieldTag = 92;
            dt.name = s("edt_User_DateTime_%1").arg(i);
            dt.labelled = false;
            out << dt;
        }
    return out;
}

// Formats with two decimals, then strips trailing zeros and a bare point. For example, 3.50 gives
// "3.5" and 10.00 gives "10".
QString numberText(double v) {
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

// An explicit name wins. Otherwise user fields get edt_ plus the column, totals get a prefix by
// source, and every other field gets edt plus the column, e.g. edtStudentNO.
QString CardField::editorName() const {
    if (!name.isEmpty()) return name;
    if (page == CardPage::UserFields) return QStringLiteral("edt_") + column;
    switch (source) {
    case CardSource::SumScore:
        return QStringLiteral("edtSum_") + column;
    case CardSource::ZongHeCP:
        return QStringLiteral("edtZHCP_") + column;
    default:
        return QStringLiteral("edt") + column;
    }
}

QString CardField::labelName() const {
    if (page == CardPage::UserFields) return QStringLiteral("lb_") + column;
    // Swaps the editor name's first three letters for lb, so edtSum_Year11 becomes lbSum_Year11
    // and edtStudentNO becomes lbStudentNO.
    return QStringLiteral("lb") + editorName().mid(3);
}

const QVector<CardField>& cardFields(const StudentWindowNames& n) {
    // Each table is built once and never dropped. The shared_ptr keeps the vector at a fixed
    // address when the hash grows, so references already returned stay valid.
    static QHash<QString, std::shared_ptr<const QVector<CardField>>> cache;
    // The class column name is lowercased, so names differing only in case share one table; the
    // bureau build gets its own entry.
    const QString key = n.classNo.toLower() + (n.bureauBuild ? QStringLiteral("/bureau") : QString());
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, std::make_shared<const QVector<CardField>>(buildFields(n)));
    return **it;
}

const QVector<UserPageLabel>& userPageLabels() {
    // Group captions sit on row 0 above their columns. The decimals' caption is at row 6 of column
    // 1, just above the decimals that start at row 7.
    static const QVector<UserPageLabel> labels = {
        {QStringLiteral("lb_User_Group_Varchar"), QStringLiteral("字符型"), 0, 0},
        {QStringLiteral("lb_User_Group_Int"), QStringLiteral("整数型"), 0, 1},
        {QStringLiteral("lb_User_Group_Float"), QStringLiteral("小数型"), 6, 1},
        {QStringLiteral("lb_User_Group_Date"), QStringLiteral("日期型"), 0, 2},
        {QStringLiteral("lb_User_Group_DateTime"), QStringLiteral("日期和时间"), 0, 3},
        {QStringLiteral("lb_User_Note"),
         QStringLiteral("管理员可用[字段设计器...]改标签名称、隐藏字段，用鼠标移动和调整标签与输入框。"), 17,
         0},
    };
    return labels;
}

// Only T or F, in either case and after trimming, are translated; any other value comes back
// untrimmed.
QString cardSexText(const QVariant& sex) {
    const QString s = sex.toString().trimmed();
    if (s.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) return QStringLiteral("男");
    if (s.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return QStringLiteral("女");
    return sex.toString();
}

QString cardHuKouText(const QVariant& huKou) {
    const QString s = huKou.toString().trimmed();
    if (s.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) return QStringLiteral("城镇");
    if (s.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return QStringLiteral("农村");
    return huKou.toString();
}

// Null or invalid values show as empty text for every editor kind.
QString cardDisplayText(const CardField& f, const QVariant& value) {
    if (value.isNull() || !value.isValid()) return {};
    switch (f.editor) {
    case CardEditor::DateTime: {
        QDateTime dt = value.toDateTime();
        if (value.typeId() == QMetaType::QString)
            dt = QDateTime::fromString(value.toString().trimmed().left(19), Qt::ISODate);
        // Text that does not parse as a date and time is shown as it stands, trimmed.
        if (!dt.isValid()) return value.toString().trimmed();
        // A date at midnight shows without its time.
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case CardEditor::Date:
    case CardEditor::DatePick: {
        if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date().toString(Qt::ISODate);
        if (value.typeId() == QMetaType::QDate) return value.toDate().toString(Qt::ISODate);
        const QString s = value.toString().trimmed();
        // Text dates keep their first 10 characters, so "2021-09-01 00:00:00" shows as 2021-09-01.
        return s.left(10);
    }
    case CardEditor::Number: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // Text that is not a number is shown untrimmed.
        return ok ? numberText(v) : value.toString();
    }
    case CardEditor::Sex:
        return cardSexText(value);
    case CardEditor::Lodge: {
        const QString s = value.toString().trimmed();
        // Lodging is stored as "0" or "1"; any other value is shown trimmed.
        if (s == QLatin1String("0")) return QStringLiteral("走读");
        if (s == QLatin1String("1")) return QStringLiteral("住校");
        return s;
    }
    default:
        return value.toString().trimmed();
    }
}

// Reverses cardDisplayText for typed input. It returns false on text that does not parse and then
// leaves *value as it was. Blank input clears the value to null and counts as success.
bool cardValueOf(const CardField& f, const QString& typed, QVariant* value) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        *value = QVariant();
        return true;
    }
    switch (f.editor) {
    case CardEditor::DateTime: {
        // the date as any date editor takes it, then the time
        static const QRegularExpression typed(
            QStringLiteral("^(\\S+?)(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
        const QRegularExpressionMatch m = typed.match(text);
        if (!m.hasMatch()) return false;
        const std::optional<QDate> d = typedDate(m.captured(1), QDate());
        // Missing captures read as 0, so a date without a time becomes midnight. QTime rejects
        // values such as hour 25 or minute 60.
        const QTime tm(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (!d || !tm.isValid()) return false;
        *value = QDateTime(*d, tm);
        return true;
    }
    case CardEditor::Date:
    case CardEditor::DatePick: {
        const std::optional<QDate> d = typedDate(text, QDate());
        if (!d) return false;
        *value = QDateTime(*d, QTime(0, 0));
        return true;
    }
    case CardEditor::Number: {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok) return false;
        *value = v;
        return true;
    }
    case CardEditor::Integer: {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok) return false;
        *value = v;
        return true;
    }
    case CardEditor::Sex:
        *value = sexShorthand(text);
        return true;
    case CardEditor::Lodge:
        // Accepts either the word or the digit and stores the digit as text, the form
        // cardDisplayText reads back.
        if (text == QStringLiteral("走读") || text == QLatin1String("0")) {
            *value = QStringLiteral("0");
            return true;
        }
        if (text == QStringLiteral("住校") || text == QLatin1String("1")) {
            *value = QStringLiteral("1");
            return true;
        }
        return false;
    default:
        *value = text;
        return true;
    }
}

// Builds one fixed-width history row from date, item, reason and licence, passed to PadStr with
// widths 15, 24, 70 and 30. A null or invalid date leaves the first column blank.
QString historyLine(const QVariant& date, const QString& item, const QString& reason,
                    const QString& licence) {
    QString d;
    if (!date.isNull() && date.isValid()) {
        if (date.typeId() == QMetaType::QDateTime)
            d = date.toDateTime().date().toString(Qt::ISODate);
        else if (date.typeId() == QMetaType::QDate)
            d = date.toDate().toString(Qt::ISODate);
        else
            d = date.toString().left(10);
    }
    return PadStr(d, 15, 0) + PadStr(item, 24, 0) + PadStr(reason, 70, 0) + PadStr(licence, 30, 0);
}

// For example, a date of 2020-05-01 and level X give "●2020-05-01,X。"; text dates are cut to their
// first 10 characters.
QString awardEntry(const QVariant& orderDate, const QString& level) {
    QString d;
    if (orderDate.typeId() == QMetaType::QDateTime)
        d = orderDate.toDateTime().date().toString(Qt::ISODate);
    else if (orderDate.typeId() == QMetaType::QDate)
        d = orderDate.toDate().toString(Qt::ISODate);
    else
        d = orderDate.toString().left(10);
    return QStringLiteral("●") + d + QStringLiteral(",") + level + QStringLiteral("。");
}

// Without onePerLine each entry, including the last, is followed by two spaces. An empty list
// gives an empty string.
QString joinAwards(const QStringList& entries, bool onePerLine) {
    if (onePerLine) return entries.join(QLatin1Char('\n'));
    QString out;
    for (const QString& e : entries)
        out += e + QStringLiteral("  ");
    return out;
}

// Gives programDir/stdimages/depart/class/student.jpg from the trimmed parts. Any part that
// isSafeFileNamePart refuses makes the result empty.
QString photoImportPath(const QString& departNo, const QString& classNo, const QString& studentNo) {
    const QString d = departNo.trimmed(), c = classNo.trimmed(), s = studentNo.trimmed();
    if (!isSafeFileNamePart(d) || !isSafeFileNamePart(c) || !isSafeFileNamePart(s)) return {};
    return programDir() + QStringLiteral("/stdimages/") + d + QLatin1Char('/') + c + QLatin1Char('/') + s +
           QStringLiteral(".jpg");
}

// An empty result means the import may go ahead. Blank parts are checked before unsafe ones, so
// they get their own message.
QString photoImportRefusal(const QString& departNo, const QString& classNo, const QString& studentNo,
                           const QString& departCaption) {
    if (departNo.trimmed().isEmpty() || classNo.trimmed().isEmpty() || studentNo.trimmed().isEmpty())
        return QStringLiteral("[%1代码]、[班级代码]、[学号]都不可为空！").arg(departCaption);
    if (photoImportPath(departNo, classNo, studentNo).isEmpty())
        return QStringLiteral(
            "科系代码、班级代码或学号中含有路径分隔符、“..”或控制字符，不能用作相片文件名！");
    return {};
}

bool importPhoto(const QString& source, const QString& target, QString* error) {
    const QFileInfo from(source), to(target);
    // Copying a file onto itself would first delete it, so the same canonical file counts as done.
    if (from.exists() && to.exists() && from.canonicalFilePath() == to.canonicalFilePath()) return true;
    if (!QDir().mkpath(to.absolutePath())) {
        if (error) *error = QStringLiteral("不能建立相片文件夹：") + to.absolutePath();
        return false;
    }
    // QFile::copy does not overwrite an existing file, so the old photo is removed first.
    if (to.exists() && !QFile::remove(target)) {
        if (error) *error = QStringLiteral("不能替换原有相片：") + target;
        return false;
    }
    if (!QFile::copy(source, target)) {
        if (error) *error = QStringLiteral("文件复制失败！原因:") + QStringLiteral("不能复制 ") + source;
        return false;
    }
    return true;
}

// Decides whether a typed key is rejected in the household-type editor. Nothing is refused while
// the editor is empty. T, F in either case and Enter always pass. Other keys pass only if their
// code is not above '1', so '0', '1' and control keys such as backspace pass while 'X' is refused.
bool huKouKeyRefused(const QString& current, QChar key) {
    if (current.isEmpty()) return false;
    const char16_t k = key.unicode();
    if (k == u'T' || k == u't' || k == u'F' || k == u'f' || k == u'\n' || k == u'\r') return false;
    return k > u'1';
}

// autoNew and copyClass follow editing mode even in print-only mode. Delete depends only on the
// right, in both modes. New, edit and print need browsing plus the right; save and cancel are on
// only while editing.
CardButtons cardButtonRules(bool browsing, const TmyUserFlag& rights, bool printOnly) {
    CardButtons b;
    b.autoNew = b.copyClass = !browsing;
    if (printOnly) {
        b.btnPrint = true;
        return b;
    }
    b.btnNew = browsing && rights.CanNew != 0;
    b.btnEdit = browsing && rights.CanEdit != 0;
    b.btnDelete = rights.CanDelete != 0;
    b.btnSave = b.btnCancel = !browsing;
    b.btnPrint = browsing && rights.CanPrint != 0;
    return b;
}

QString saveFailureText(const QString& reason, const QString& step) {
    // Without a step the message stops after the reason.
    if (step.isEmpty()) return QStringLiteral("数据保存失败!原因:\n") + reason;
    return QStringLiteral("数据保存失败!原因:\n") + reason + QStringLiteral("\n出错时的操作数据为：") + step;
}

const QVector<CardDeleteStatement>& cardDeleteStatements() {
    // Each entry pairs a table with the message prefix shown when deleting from it fails; the
    // student's own row comes first.
    static const QVector<CardDeleteStatement> statements = {
        {QStringLiteral("bs_Student"), QStringLiteral("删除学生基本资料时出错!原因:")},
        {QStringLiteral("xj_XJCardYD"), QStringLiteral("删除学生学籍异动资料时出错!原因:")},
        {QStringLiteral("bs_StdFamily"), QStringLiteral("删除学生家庭成员资料时出错!原因:")},
        {QStringLiteral("xj_STDHistoryEdu"), QStringLiteral("删除学生教育经历时出错!原因:")},
        {QStringLiteral("xjCard_SumScore"), QStringLiteral("删除学习总成绩时出错!原因:")},
        {QStringLiteral("xjCard_ZongHeCP"), QStringLiteral("删除综合测评时出错!原因:")},
    };
    return statements;
}

// Uses a 10-pixel band along each side of a w by h widget. Plain edges are tested before corners,
// and the interior gives Move. For example, with w = h = 100, (4, 50) is Left, (95, 95) is
// BottomRight and (50, 50) is Move.
DesignZone designZone(int x, int y, int w, int h) {
    constexpr int b = 10;
    const bool left = x <= b, right = x >= w - b, midX = x > b && x < w - b;
    const bool top = y <= b, bottom = y >= h - b, midY = y > b && y < h - b;
    if (left && midY) return DesignZone::Left;
    if (right && midY) return DesignZone::Right;
    if (midX && top) return DesignZone::Top;
    if (left && top) return DesignZone::TopLeft;
    if (right && top) return DesignZone::TopRight;
    if (midX && bottom) return DesignZone::Bottom;
    if (left && bottom) return DesignZone::BottomLeft;
    if (right && bottom) return DesignZone::BottomRight;
    if (x > 5 && x < w - 5 && y > 5 && y < h - 5) return DesignZone::Move;
    return DesignZone::None;
}

// Each resize zone gets the arrow cursor that matches its drag direction; everything else gets the
// plain arrow.
Qt::CursorShape designCursor(DesignZone zone) {
    switch (zone) {
    case DesignZone::Left:
    case DesignZone::Right:
        return Qt::SizeHorCursor;
    case DesignZone::Top:
    case DesignZone::Bottom:
        return Qt::SizeVerCursor;
    case DesignZone::TopLeft:
    case DesignZone::BottomRight:
        return Qt::SizeFDiagCursor;
    case DesignZone::TopRight:
    case DesignZone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case DesignZone::Move:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace tavu::prandel
