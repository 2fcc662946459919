/*
 * Builds the printed record card. loadCardPrintRecords reads the class's students, or just one,
 * together with their department and class names. It then reads the card tables, the status
 * history and the awards in batches of student numbers and merges them into each student's map.
 * Card columns are given table prefixes, and the history, award and user-field text and the photo
 * are added as fields of their own. Each builder draws one full-page detail band per record in
 * millimetres, using the cell, pair-row, table and text-block helpers. Tqr_StdXJCard chooses the
 * special-project layout and its extra tables by specialProject(), and the same choice governs
 * both loading and drawing.
 */
#include "modules/base/xjcard/xjcard_report.h"

#include "common/report/photo.h"
#include "modules/base/student/student_rules.h"
#include "modules/base/xjcard/userfield.h"
#include "modules/base/xjcard/xjcard_data.h"
#include "modules/base/xjcard/xjcard_rules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

namespace tavu::prandel {

using namespace tavu::report;

namespace {

// The column names of a read (as the database gives them).
QStringList columnNames(const db::Command& q) {
    const QSqlRecord rec = q.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

// The rows of a statement as maps (column names as the database gives them).
std::vector<QVariantMap> readRows(db::Command& q) {
    // Column names are read once, at the first row. An empty result returns an empty vector and
    // never reads them.
    std::vector<QVariantMap> rows;
    QStringList names;
    while (q.next()) {
        if (names.isEmpty()) names = columnNames(q);
        QVariantMap m;
        for (int i = 0; i < names.size(); ++i)
            m.insert(names[i], q.value(i));
        rows.push_back(std::move(m));
    }
    return rows;
}

// A student number as the card tables compare it (letter case ignored).
QString numberKey(const QVariant& number) {
    // Only the case is folded, not spaces, so "S01" and "s01" share a key.
    return number.toString().toLower();
}

// The rows of "<select> where StudentNO in (<the numbers>)<tail>", read for a few hundred students
// at a time; each row goes to take.
void readForStudents(db::Connection& conn, const QString& select, const QString& tail,
                     const QStringList& numbers, const std::function<void(db::Command&)>& take) {
    // Each statement binds at most 500 numbers. For example, 1200 numbers give three statements
    // with 500, 500 and 200 markers named :S0 upwards. The tail follows the in-list, so an "order
    // by" sorts within each batch only, and no numbers means no statement.
    constexpr int kPart = 500;
    for (int from = 0; from < numbers.size(); from += kPart) {
        const int count = std::min<int>(kPart, int(numbers.size()) - from);
        QStringList marks;
        for (int i = 0; i < count; ++i)
            marks << QStringLiteral(":S%1").arg(i);
        db::Command q(conn, select + QStringLiteral(" where StudentNO in (") +
                                marks.join(QStringLiteral(", ")) + QLatin1Char(')') + tail);
        for (int i = 0; i < count; ++i)
            q.bind(QStringLiteral("S%1").arg(i), numbers[from + i]);
        q.exec();
        while (q.next())
            take(q);
    }
}

// The one row of a card table of each student (by number key), its columns prefixed.
using CardRows = QHash<QString, QVector<std::pair<QString, QVariant>>>;
// Column names are built from the first row, with the prefix added, so "F_" and ParentName1 give
// F_ParentName1, as familyRows reads it. key is the index of the StudentNO column, matched without
// regard to case. It stays 0 if the table has no such column.
CardRows cardRows(db::Connection& conn, const QString& table, const QString& prefix,
                  const QStringList& numbers) {
    CardRows out;
    QStringList names;
    int key = 0;
    readForStudents(conn, QStringLiteral("select * from ") + table, {}, numbers, [&](db::Command& q) {
        if (names.isEmpty()) {
            for (const QString& c : columnNames(q)) {
                if (c.compare(QLatin1String("StudentNO"), Qt::CaseInsensitive) == 0) key = int(names.size());
                names << prefix + c;
            }
        }
        auto& row = out[numberKey(q.value(key))];
        if (!row.isEmpty()) return; // the first row of a student, as a look-up of his number gives it
        for (int i = 0; i < names.size(); ++i)
            row.append({names[i], q.value(i)});
    });
    return out;
}

// A value of a record, field names matched without regard to letter case.
QVariant valueOf(const QVariantMap& r, const QString& field) {
    // An exact match is tried first. Otherwise the first key in map order that matches without
    // regard to case wins, and a missing field gives a null value.
    const auto it = r.constFind(field);
    if (it != r.constEnd()) return *it;
    for (auto i = r.constBegin(); i != r.constEnd(); ++i)
        if (i.key().compare(field, Qt::CaseInsensitive) == 0) return i.value();
    return {};
}

// Dates and numbers go through the card's own display rules, so the printout shows them as the
// card does.
QString dateText(const QVariant& v) {
    CardField f;
    f.editor = CardEditor::Date;
    return cardDisplayText(f, v);
}

QString numText(const QVariant& v) {
    CardField f;
    f.editor = CardEditor::Number;
    return cardDisplayText(f, v);
}

// A null gives an empty string; any other value is trimmed.
QString plain(const QVariant& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

const FontSpec kLabelFont{kSansFamily, 9, true};
const FontSpec kValueFont{kSansFamily, 9, false};
const FontSpec kSmallFont{kSansFamily, 8, false};

// A framed cell with its text.
void cell(BandCanvas& c, double x, double y, double w, double h, const QString& text, bool label = false) {
    // The frame is always drawn. Labels are centred in the bold font, while values are
    // left-aligned, and both shrink to fit the cell.
    c.addRect({x, y, w, h});
    if (!text.isEmpty())
        c.addText({x + 1, y, w - 2, h}, text, label ? kLabelFont : kValueFont,
                  label ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter), TextFit::Shrink);
}

// A row of caption and value pairs sharing the width evenly (a caption takes 40 % of its pair).
void pairsRow(BandCanvas& c, double x, double y, double width, double h,
              const std::vector<std::pair<QString, QString>>& pairs) {
    // For example, width 150 with three pairs gives pw 50, so each pair has a 20 mm caption and a
    // 30 mm value, starting at x 0, 50 and 100.
    const double pw = width / double(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const double px = x + pw * double(i);
        cell(c, px, y, pw * 0.4, h, pairs[i].first, true);
        cell(c, px + pw * 0.4, y, pw * 0.6, h, pairs[i].second);
    }
}

// A table: a caption cell on the left over all rows, a header row and the rows.
double table(BandCanvas& c, double y, double h, const QString& caption, const QStringList& headers,
             const QVector<QStringList>& rows, double width) {
    // The caption cell spans the header and every row. For example, three rows at h 8 make a cell
    // 32 mm tall, and the function returns y + 32. A row with fewer entries leaves the missing
    // cells empty.
    const double capW = 14;
    const int n = int(rows.size()) + 1;
    cell(c, 0, y, capW, h * n, caption, true);
    const double cw = (width - capW) / double(headers.size());
    for (int i = 0; i < headers.size(); ++i)
        cell(c, capW + cw * i, y, cw, h, headers[i], true);
    for (int r = 0; r < rows.size(); ++r)
        for (int i = 0; i < headers.size(); ++i)
            cell(c, capW + cw * i, y + h * (r + 1), cw, h, rows[r].value(i));
    return y + h * n;
}

// A caption cell and a framed block of text.
double textBlock(BandCanvas& c, double y, double h, const QString& caption, const QString& text, double width,
                 const FontSpec& font = kSmallFont) {
    // The caption is 14 mm wide, matching the tables. The text is inset 1 mm left and 0.5 mm top
    // and bottom, and it wraps.
    cell(c, 0, y, 14, h, caption, true);
    c.addRect({14, y, width - 14, h});
    if (!text.isEmpty())
        c.addText({15, y + 0.5, width - 16, h - 1}, text, font, Qt::AlignLeft | Qt::AlignTop, TextFit::Wrap);
    return y + h;
}

void photoBox(BandCanvas& c, const QVariantMap& r, const CardPrintOptions& o) {
    // The frame always marks the photo's place. The picture is drawn only when photos are asked
    // for and Photo holds a non-null image, inset by 0.5 mm.
    const QRectF box(kCardPhotoLeftMm, kCardPhotoTopMm, kCardPhotoWidthMm, kCardPhotoHeightMm);
    c.addRect(box);
    if (!o.printPhoto) return;
    const QImage img = valueOf(r, QStringLiteral("Photo")).value<QImage>();
    if (!img.isNull()) c.addPicture(box.adjusted(0.5, 0.5, -0.5, -0.5), img);
}

QString text(const QVariantMap& r, const QString& f) {
    return plain(valueOf(r, f));
}

// There are always three rows, read from the F_ columns numbered 1 to 3, so empty members print as
// empty cells.
QVector<QStringList> familyRows(const QVariantMap& r) {
    QVector<QStringList> rows;
    for (int i = 1; i <= 3; ++i)
        rows << QStringList{
            text(r, QStringLiteral("F_ParentName%1").arg(i)), text(r, QStringLiteral("F_Relation%1").arg(i)),
            text(r, QStringLiteral("F_WorkAddress%1").arg(i)), text(r, QStringLiteral("F_TelNO%1").arg(i))};
    return rows;
}

QVector<QStringList> educationRows(const QVariantMap& r) {
    QVector<QStringList> rows;
    for (int i = 1; i <= 3; ++i)
        rows << QStringList{dateText(valueOf(r, QStringLiteral("E_StartDate%1").arg(i))),
                            dateText(valueOf(r, QStringLiteral("E_EndDate%1").arg(i))),
                            text(r, QStringLiteral("E_School%1").arg(i)),
                            text(r, QStringLiteral("E_Teacher%1").arg(i)),
                            text(r, QStringLiteral("E_XueLi%1").arg(i))};
    return rows;
}

// The student's main fields, beside the photo (five rows of 8 mm from y).
double studentBlock(BandCanvas& c, const QVariantMap& r, double y, double h) {
    // The block ends at the photo's left edge, so the photo sits beside it. With y 20 and h 8 the
    // five rows end at 60.
    const double w = kCardPhotoLeftMm;
    const auto t = [&](const char* f) { return text(r, QString::fromLatin1(f)); };
    pairsRow(c, 0, y, w, h,
             {{QStringLiteral("学号"), t("StudentNO")},
              {QStringLiteral("姓名"), t("StudentName")},
              {QStringLiteral("曾用名"), t("OldName")}});
    pairsRow(c, 0, y + h, w, h,
             {{QStringLiteral("性别"), cardSexText(valueOf(r, QStringLiteral("Sex")))},
              {QStringLiteral("出生日期"), dateText(valueOf(r, QStringLiteral("BirthDay")))},
              {QStringLiteral("民族"), t("Nation")}});
    pairsRow(c, 0, y + 2 * h, w, h,
             {{QStringLiteral("政治面貌"), t("League")},
              {QStringLiteral("健康状况"), t("BodyStatus")},
              {QStringLiteral("籍贯"), t("JiGuan")}});
    pairsRow(c, 0, y + 3 * h, w, h,
             {{QStringLiteral("入学成绩"), numText(valueOf(r, QStringLiteral("InSumScore")))},
              {QStringLiteral("原毕业学校"), t("FromSchool")},
              {QStringLiteral("爱好特长"), t("AiHao")}});
    pairsRow(c, 0, y + 4 * h, w, h,
             {{QStringLiteral("户口类型"), cardHuKouText(valueOf(r, QStringLiteral("HuKou")))},
              {QStringLiteral("邮政编码"), t("ZipCode")},
              {QStringLiteral("身份证号"), t("BodyID")}});
    return y + 5 * h;
}

// The 18-point title fills the top 10 mm, and the department and class line sits at 12 mm.
// classCol names the field that holds the class number.
void heading(BandCanvas& c, const QVariantMap& r, const QString& title, const QString& classCol) {
    c.addText({0, 0, c.width(), 10}, title, FontSpec{kSansFamily, 18, true}, Qt::AlignCenter);
    c.addText({0, 12, 150, 6},
              QStringLiteral("科系：") + text(r, QStringLiteral("DepartNO")) + QLatin1Char(' ') +
                  text(r, QStringLiteral("DepartName_CN")) + QStringLiteral("    班级：") +
                  text(r, classCol) + QLatin1Char(' ') + text(r, QStringLiteral("ClassName_CN")),
              kValueFont);
}

// The detail band is as tall as the printable area, so each record takes one page. Nothing is
// printed when there are no records.
BandReport cardReport(const QString& title) {
    BandReport rep;
    rep.page = PageSetup::a4();
    rep.title = title;
    rep.printIfEmpty = false;
    rep.detail.heightMm = rep.page.printableRectMm().height();
    return rep;
}

std::vector<QVariantMap> withSchool(const std::vector<QVariantMap>& records) {
    return records;
}

} // namespace

std::vector<QVariantMap> loadCardPrintRecords(db::Connection& conn, const StudentWindowNames& n,
                                              const QString& classNo, const QString& studentNo,
                                              bool specialProject, const CardPrintOptions& options) {
    QString sql =
        QStringLiteral(" select a.*, b.DepartName as DepartName_CN, c.ClassName as ClassName_CN from ") +
        n.studentTable + QStringLiteral(" a left join ") + n.departTable +
        QStringLiteral(" b on a.DepartNO = b.DepartNO left join ") + n.classTable +
        QStringLiteral(" c on a.") + n.classNo + QStringLiteral(" = c.") + n.classNo +
        QStringLiteral(" where 1=1 and a.") + n.classNo + QStringLiteral("=:ClassNO");
    if (!studentNo.trimmed().isEmpty()) sql += QStringLiteral(" and a.StudentNO=:StudentNO");
    sql += QStringLiteral(" order by a.") + n.classNo + QStringLiteral(", a.SN_NO, a.StudentNO");
    db::Command q(conn, sql);
    q.bind(QStringLiteral("ClassNO"), classNo.trimmed());
    if (!studentNo.trimmed().isEmpty()) q.bind(QStringLiteral("StudentNO"), studentNo.trimmed());
    q.exec();
    std::vector<QVariantMap> rows = readRows(q);
    // What each student's page shows besides his own row, read for all of them at once.
    QStringList numbers;
    {
        QSet<QString> seen;
        for (const QVariantMap& r : rows) {
            const QString no = plain(valueOf(r, QStringLiteral("StudentNO")));
            if (!seen.contains(no)) {
                seen.insert(no);
                numbers << no;
            }
        }
    }
    // The special project adds the term totals (S_) and evaluations (Z_) that its term table
    // reads.
    QVector<CardRows> cards;
    const auto card = [&](const char* table, const char* prefix) {
        cards.append(cardRows(conn, QString::fromLatin1(table), QString::fromLatin1(prefix), numbers));
    };
    card("bs_StdFamily", "F_");
    card("xj_STDHistoryEdu", "E_");
    if (specialProject) {
        card("xjCard_SumScore", "S_");
        card("xjCard_ZongHeCP", "Z_");
    }
    // The status history by date, and the awards ('T') and punishments ('F') by order date.
    QHash<QString, QStringList> history, awards, punishments;
    // Only the standard card draws the history, so it is read only for that card.
    if (!specialProject)
        readForStudents(
            conn, QStringLiteral("select StudentNO, TheDate, ItemName, TheReason, Lisence from xj_Unusal"),
            QStringLiteral(" order by TheDate"), numbers, [&](db::Command& h) {
                history[numberKey(h.value(0))] << historyLine(h.value(1), h.value(2).toString(),
                                                              h.value(3).toString(), h.value(4).toString());
            });
    readForStudents(
        conn, QStringLiteral("select StudentNO, Award_Punish_ID, OrderDate, TheLevel from xj_Award_Punish"),
        QStringLiteral(" order by OrderDate"), numbers, [&](db::Command& a) {
            // Kinds other than 't' or 'f', in any case, are ignored.
            const QString kind = a.value(1).toString().toLower();
            if (kind != QLatin1String("t") && kind != QLatin1String("f")) return;
            (kind == QLatin1String("t") ? awards : punishments)[numberKey(a.value(0))]
                << awardEntry(a.value(2), a.value(3).toString());
        });
    // The captions and shown fields of the user-defined page, as the card shows them.
    const QVector<UserFieldRow> userLayout =
        n.bureauBuild ? QVector<UserFieldRow>() : readUserFieldLayout(conn);
    // In the bureau build no user-defined layout is read and no UserFieldText is added, so the
    // standard card draws no 自定义 block.
    for (QVariantMap& r : rows) {
        const QString no = plain(valueOf(r, QStringLiteral("StudentNO")));
        const QString key = numberKey(no);
        // The class number is copied under a fixed name, so the heading reads it whatever the
        // class column is called.
        r.insert(QStringLiteral("CardClassNO"), valueOf(r, n.classNo));
        for (const CardRows& found : cards) {
            const auto it = found.constFind(key);
            if (it == found.constEnd()) continue;
            // Card columns are inserted after the student's own columns and replace any existing
            // field with the same prefixed name.
            for (const auto& [column, value] : *it)
                r.insert(column, value);
        }
        if (!n.bureauBuild) r.insert(QStringLiteral("UserFieldText"), userFieldPrintText(r, userLayout));
        // A student with no history gets one blank history line, as readHistoryLines gives.
        if (!specialProject) {
            const QStringList lines = history.value(key);
            r.insert(
                QStringLiteral("HistoryText"),
                (lines.isEmpty() ? QStringList{historyLine({}, {}, {}, {})} : lines).join(QLatin1Char('\n')));
        }
        r.insert(QStringLiteral("AwardText"), joinAwards(awards.value(key), options.onePerLine));
        r.insert(QStringLiteral("PunishText"), joinAwards(punishments.value(key), options.onePerLine));
        if (options.printPhoto)
            r.insert(QStringLiteral("Photo"),
                     QVariant::fromValue(report::loadStudentPhoto(
                         plain(valueOf(r, QStringLiteral("DepartNO"))), plain(valueOf(r, n.classNo)), no)));
    }
    return rows;
}

Document buildStdCardDocument(const std::vector<QVariantMap>& records, const CardPrintOptions& o) {
    BandReport rep = cardReport(QStringLiteral("学籍卡打印"));
    const std::vector<QVariantMap> rows = withSchool(records);
    // The band keeps a reference to rows, which stays valid because build runs before this
    // function returns.
    rep.detail.draw = [&rows, o](BandCanvas& c, const BandContext& ctx) {
        const QVariantMap& r = rows[size_t(ctx.row)];
        const double w = c.width();
        heading(c, r, QStringLiteral("学生学籍表"), QStringLiteral("CardClassNO"));
        photoBox(c, r, o);
        // The heading ends by 18 mm and the student block fills 20 to 60. The address row fills 60
        // to 68, and y += 12 leaves 4 mm before the family table.
        double y = studentBlock(c, r, 20, 8);
        pairsRow(c, 0, y, kCardPhotoLeftMm, 8,
                 {{QStringLiteral("家庭地址"), text(r, QStringLiteral("Address"))}});
        y += 12;
        y = table(c, y, 8, QStringLiteral("家庭成员"),
                  {QStringLiteral("姓名"), QStringLiteral("关系"), QStringLiteral("工作单位"),
                   QStringLiteral("电话")},
                  familyRows(r), w) +
            4;
        y = table(c, y, 8, QStringLiteral("教育经历"),
                  {QStringLiteral("起始日期"), QStringLiteral("终止日期"), QStringLiteral("学校"),
                   QStringLiteral("证明人"), QStringLiteral("学历")},
                  educationRows(r), w) +
            4;
        // A history that is blank once trimmed prints nothing. Otherwise the untrimmed text is
        // printed, so its lines keep their layout.
        y = textBlock(c, y, 40, QStringLiteral("学籍异动"),
                      text(r, QStringLiteral("HistoryText")).isEmpty()
                          ? QString()
                          : valueOf(r, QStringLiteral("HistoryText")).toString(),
                      w, FontSpec{kSansFamily, 7, false}) +
            2;
        y = textBlock(c, y, 28, QStringLiteral("奖励"), valueOf(r, QStringLiteral("AwardText")).toString(),
                      w) +
            2;
        y = textBlock(c, y, 28, QStringLiteral("处分"), valueOf(r, QStringLiteral("PunishText")).toString(),
                      w) +
            2;
        // Present only outside the bureau build, as set by the loader.
        if (r.contains(QStringLiteral("UserFieldText")))
            y = textBlock(c, y, 16, QStringLiteral("自定义"),
                          r.value(QStringLiteral("UserFieldText")).toString(), w) +
                2;
        c.addText({0, y, w, 8}, o.schoolName, kValueFont, Qt::AlignRight | Qt::AlignVCenter);
    };
    MapRecordSource src(rows);
    return rep.build(src);
}

Document buildCaseCardDocument(const std::vector<QVariantMap>& records, const CardPrintOptions& o) {
    BandReport rep = cardReport(QStringLiteral("学籍卡打印(专项)"));
    const std::vector<QVariantMap> rows = withSchool(records);
    // The special-project card packs more rows, so its rows are 6.5 mm tall rather than 8.
    rep.detail.draw = [&rows, o](BandCanvas& c, const BandContext& ctx) {
        const QVariantMap& r = rows[size_t(ctx.row)];
        const double w = c.width();
        const auto t = [&](const QString& f) { return text(r, f); };
        const auto d = [&](const QString& f) { return dateText(valueOf(r, f)); };
        const auto num = [&](const QString& f) { return numText(valueOf(r, f)); };
        heading(c, r, QStringLiteral("学生学籍表"), QStringLiteral("CardClassNO"));
        photoBox(c, r, o);
        const double h = 6.5;
        double y = studentBlock(c, r, 20, 8);
        pairsRow(c, 0, y, kCardPhotoLeftMm, h,
                 {{QStringLiteral("家庭地址"), t(QStringLiteral("Address"))},
                  {QStringLiteral("电子邮件"), t(QStringLiteral("EMail"))}});
        y += h;
        pairsRow(c, 0, y, w, h,
                 {{QStringLiteral("宿舍号"), t(QStringLiteral("RoomNO"))},
                  {QStringLiteral("床位号"), t(QStringLiteral("BedNO"))},
                  {QStringLiteral("宿舍电话"), t(QStringLiteral("RoomTelNO"))},
                  {QStringLiteral("个人电话"), t(QStringLiteral("PersonalTelNO"))}});
        y += h;
        for (int i = 1; i <= 2; ++i) {
            pairsRow(c, 0, y, w, h,
                     {{QStringLiteral("职务%1").arg(i), t(QStringLiteral("POS%1").arg(i))},
                      {QStringLiteral("任职日期"), d(QStringLiteral("POS%1FromDate").arg(i))},
                      {QStringLiteral("卸任日期"), d(QStringLiteral("POS%1EndDate").arg(i))}});
            y += h;
        }
        pairsRow(c, 0, y, w, h,
                 {{QStringLiteral("贫困等级"), t(QStringLiteral("PinKunLevel"))},
                  {QStringLiteral("家庭收入"), num(QStringLiteral("AverageIncome"))},
                  {QStringLiteral("就业方向"), t(QStringLiteral("JobDirection"))}});
        y += h;
        {
            std::vector<std::pair<QString, QString>> fees;
            for (int yr = 1; yr <= 4; ++yr)
                fees.push_back(
                    {QStringLiteral("第%1学年学费").arg(yr), t(QStringLiteral("StudyFeeStateY%1").arg(yr))});
            pairsRow(c, 0, y, w, h, fees);
            y += h;
        }
        // There are two rows of eight pairs, one per year and term. For example, year 2 term 1
        // reads HelpFeeY21 captioned 助学金2-1, and HelpStudyFee21 captioned 助学款2-1.
        for (const char* kind : {"HelpFeeY", "HelpStudyFee"}) {
            std::vector<std::pair<QString, QString>> cells;
            for (int yr = 1; yr <= 4; ++yr)
                for (int term = 1; term <= 2; ++term)
                    cells.push_back(
                        {(QLatin1String(kind) == QLatin1String("HelpFeeY") ? QStringLiteral("助学金%1-%2")
                                                                           : QStringLiteral("助学款%1-%2"))
                             .arg(yr)
                             .arg(term),
                         num(QString::fromLatin1(kind) + QString::number(yr) + QString::number(term))});
            pairsRow(c, 0, y, w, h, cells);
            y += h;
        }
        pairsRow(c, 0, y, w, h,
                 {{QStringLiteral("入党日期"), d(QStringLiteral("JoinCPCDate"))},
                  {QStringLiteral("转正日期"), d(QStringLiteral("TurnSureCPCDate"))},
                  {QStringLiteral("系党校"), d(QStringLiteral("CPCTrainDate_Dep")) + QLatin1Char(' ') +
                                                 num(QStringLiteral("CPCTrainScore_Dep"))},
                  {QStringLiteral("校党校"), d(QStringLiteral("CPCTrainDate_Sch")) + QLatin1Char(' ') +
                                                 num(QStringLiteral("CPCTrainScore_Sch"))}});
        y += h;
        pairsRow(c, 0, y, w, h, {{QStringLiteral("就业联系地址"), t(QStringLiteral("JobLinkAddress"))}});
        y += h + 2;
        y = table(c, y, h, QStringLiteral("家庭成员"),
                  {QStringLiteral("姓名"), QStringLiteral("关系"), QStringLiteral("工作单位"),
                   QStringLiteral("电话")},
                  familyRows(r), w) +
            2;
        y = table(c, y, h, QStringLiteral("教育经历"),
                  {QStringLiteral("起始日期"), QStringLiteral("终止日期"), QStringLiteral("学校"),
                   QStringLiteral("证明人"), QStringLiteral("学历")},
                  educationRows(r), w) +
            2;
        // There are eight term rows. Year 1 term 2 reads S_Year12 from the totals table and
        // Z_Year12 from the evaluation table, both loaded only for the special project. With a
        // header at 5.5 mm the table is 49.5 mm tall.
        QVector<QStringList> terms;
        for (int yr = 1; yr <= 4; ++yr)
            for (int term = 1; term <= 2; ++term) {
                const QString nt = QString::number(yr) + QString::number(term);
                terms << QStringList{QStringLiteral("第%1学年第%2学期").arg(yr).arg(term),
                                     num(QStringLiteral("S_Year") + nt),
                                     t(QStringLiteral("S_MingCi") + nt),
                                     t(QStringLiteral("S_FailNum") + nt),
                                     num(QStringLiteral("Z_Year") + nt),
                                     t(QStringLiteral("Z_MingCi") + nt)};
            }
        y = table(c, y, 5.5, QStringLiteral("学习成绩"),
                  {QStringLiteral("学期"), QStringLiteral("总成绩"), QStringLiteral("名次"),
                   QStringLiteral("不及格门数"), QStringLiteral("综合测评"), QStringLiteral("测评名次")},
                  terms, w) +
            2;
        y = textBlock(c, y, 16, QStringLiteral("奖励"), valueOf(r, QStringLiteral("AwardText")).toString(),
                      w) +
            1;
        y = textBlock(c, y, 16, QStringLiteral("处分"), valueOf(r, QStringLiteral("PunishText")).toString(),
                      w) +
            1;
        c.addText({0, y, w, 6}, o.schoolName, kValueFont, Qt::AlignRight | Qt::AlignVCenter);
    };
    MapRecordSource src(rows);
    return rep.build(src);
}

Tqr_StdXJCard::Tqr_StdXJCard(db::Connection& conn, const StudentWindowNames& names)
    : m_conn(conn), m_names(names) {}

// specialProject() governs both what is loaded and which layout draws it. The two must agree,
// because the special layout reads the S_ and Z_ columns.
Document Tqr_StdXJCard::build(const QString& classNo, const QString& studentNo) const {
    const std::vector<QVariantMap> records =
        loadCardPrintRecords(m_conn, m_names, classNo, studentNo, specialProject(), options);
    return specialProject() ? buildCaseCardDocument(records, options)
                            : buildStdCardDocument(records, options);
}

Document Tqr_StdXJCard::currentStudent(const QString& classNo, const QString& studentNo) const {
    // Without a student number an empty document is built without reading the database.
    if (studentNo.trimmed().isEmpty())
        return specialProject() ? buildCaseCardDocument({}, options) : buildStdCardDocument({}, options);
    return build(classNo, studentNo);
}

// An empty student number leaves out the student filter, so every student of the class is printed.
Document Tqr_StdXJCard::wholeClass(const QString& classNo) const {
    return build(classNo, {});
}

} // namespace tavu::prandel
