#pragma once

// The rules of the student record card, kept apart from its widgets: the one table of the card's
// fields, the display words, the history and award texts, the photo paths, the household key filter,
// the button rules and the texts of the save's steps and of the delete's statements.

#include "platform/records.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tavu::prandel {

struct StudentWindowNames;

// Where a field's value lives.
enum class CardSource { Student, Family, Education, SumScore, ZongHeCP };

// The editor a field gets.
enum class CardEditor {
    Text,     // one-line text
    Memo,     // several lines
    Date,     // a date typed as yyyy-MM-dd (empty: none)
    DatePick, // a date input: typed by keyboard or chosen from its calendar (empty: none)
    DateTime, // a date and time typed as yyyy-MM-dd hh:mm:ss, the time may be left out (empty: none)
    Number,   // a decimal number
    Integer,  // a whole number
    Pick,     // a text chosen from a code list or typed
    Sex,      // "男" / "女"
    HuKou,    // T / F, shown as 城镇 / 农村
    Lodge,    // 0 走读 / 1 住校
    Depart,   // a department the user may see
    Class,    // a class of the chosen department
};

// The part of the card a field is placed in.
enum class CardPage {
    Header,     // personal data above the pages
    Family,     // 标准选项: family members 1 to 3
    Education,  // 标准选项: education 1 to 3
    Special,    // the special-project page: positions, fees, party, job
    Totals,     // the special-project page: term totals and evaluation of years 1 to 4
    UserFields, // 用户自定义字段
};

// One field of the card: its column, its caption, its editor, its place (page, row, column of the
// page's grid, columns spanned) and, for pickers, the code list it offers ("" none; "NATION" the
// nation table).
struct CardField {
    QString column;
    QString caption;
    CardEditor editor = CardEditor::Text;
    CardSource source = CardSource::Student;
    CardPage page = CardPage::Header;
    int row = 0;
    int col = 0;
    int span = 1;
    QString pickList;
    int fieldTag = 0;     // user-defined fields: 91 text, 92 integer, 93 decimal, 94 date
    QString name;         // the control's name where it is not made from the column
    bool labelled = true; // the field has a caption label of its own

    // The input's object name ("edtStudentName", "edt_User_Varchar_1").
    QString editorName() const;
    // The caption label's object name ("lbStudentName", "lb_User_Varchar_1").
    QString labelName() const;
};

// Every field of the card, in the order the card places them. The class column follows the edition;
// the education bureau's smaller card has no term totals, evaluation nor user-defined fields.
const QVector<CardField>& cardFields(const StudentWindowNames& n);

// The captions of the user-defined page that belong to no field (their group is 0): object name and text.
struct UserPageLabel {
    QString name;
    QString caption;
    int row = 0;
    int col = 0;
};
const QVector<UserPageLabel>& userPageLabels();

// The owner code of the card's user-defined layout.
inline const QString kUserFieldOwner = QStringLiteral("fmbs_Student");

// --- display
// "男" for T/t, "女" for F/f, anything else as stored.
QString cardSexText(const QVariant& sex);
// "城镇" for T, "农村" for F (either case), anything else as stored.
QString cardHuKouText(const QVariant& huKou);
// The text a field shows for a stored value (dates as yyyy-MM-dd, numbers without trailing zeros,
// sex, household and boarding words).
QString cardDisplayText(const CardField& f, const QVariant& value);
// The stored value of a text typed into a field; false when it is not a value of the field's kind
// (an unreadable date or number). An empty text is NULL.
bool cardValueOf(const CardField& f, const QString& text, QVariant* value);

// One line of the status history: date, kind, reason and licence padded on the right to 15, 24, 70
// and 30 characters.
QString historyLine(const QVariant& date, const QString& item, const QString& reason, const QString& licence);

// One entry of the awards or punishments: "●" + date + "," + level + "。".
QString awardEntry(const QVariant& orderDate, const QString& level);
// The entries as one text: each on a line of its own, or following each other with two blanks after
// each entry.
QString joinAwards(const QStringList& entries, bool onePerLine);

// --- photo
// "<program folder>/stdimages/<DepartNO>/<ClassNO>/<StudentNO>.jpg", where imports go; empty when a
// code is empty or not fit for a file name.
QString photoImportPath(const QString& departNo, const QString& classNo, const QString& studentNo);
// The message that refuses an import; "" when the codes allow it. departCaption names the department
// ("科系", or "系/学部" in the education bureau's build).
QString photoImportRefusal(const QString& departNo, const QString& classNo, const QString& studentNo,
                           const QString& departCaption = QStringLiteral("科系"));
// Copies a picture to the student's photo file (folders made as needed; nothing is copied when the
// file is that very file). False with the reason on failure.
bool importPhoto(const QString& source, const QString& target, QString* error);

// --- household field
// True when a key typed into the household field is refused: the field already holds text and the
// key is none of T, F (either case), line feed or carriage return and sorts after "1".
bool huKouKeyRefused(const QString& current, QChar key);
inline const QString kHuKouKeyMessage =
    QStringLiteral("输入错误!此字段只接受空或字母 T 和 F。其中：\nT=城镇     F=农村 ");

// --- buttons
struct CardButtons {
    bool autoNew = false, copyClass = false; // "保存后自动新增", "自动复制学部班级"
    bool btnNew = false, btnEdit = false, btnDelete = false, btnSave = false, btnCancel = false;
    bool btnPrint = false;
};
// The button rules of the card on its own rights record; a card opened for one student only prints.
CardButtons cardButtonRules(bool browsing, const TmyUserFlag& rights, bool printOnly);

// --- save and delete texts
inline const QString kCardRequired =
    QStringLiteral("以下所有字段不能为空，请重新输入！\n[科系代码]、[班级代码]、[学号]、[姓名]、[性别]。");
// The same in the education bureau's build.
inline const QString kBureauCardRequired =
    QStringLiteral("以下所有字段不能为空，请重新输入！\n[系/学部代码]、[班级代码]、[学号]、[姓名]、[性别]。");
inline const QString kCardSaved = QStringLiteral("数据已成功保存！");
inline const QString kStepMain = QStringLiteral("提交主表数据。");
inline const QString kStepFamily = QStringLiteral("提交[家庭成员]数据。");
inline const QString kStepEducation = QStringLiteral("提交[教育经历]数据。");
inline const QString kStepSumScore = QStringLiteral("提交[学习总成绩]数据。");
inline const QString kStepZongHeCP = QStringLiteral("提交[综合测评成绩]数据。");
inline const QString kStepOther = QStringLiteral("未知。");
// "数据保存失败!原因:", the reason, "出错时的操作数据为：" and the step; without a step (the education
// bureau's smaller card) "数据保存失败!原因:" and the reason.
QString saveFailureText(const QString& reason, const QString& step);

struct CardDeleteStatement {
    QString table;
    QString failure;
};
// The six tables the card's delete empties of the student, in order, with their messages.
const QVector<CardDeleteStatement>& cardDeleteStatements();
inline const QString kCardDeleteAsk = QStringLiteral("确认删除吗？");
inline const QString kCardDeleted = QStringLiteral("数据已成功删除!");

// --- user-defined fields
inline const QString kAdminOnly = QStringLiteral("用户自定义字段只有管理员[用户名为 Admin 的用户]才能操作！");

// What a press of the left button does on a control of the user-defined page in design mode, by the
// mouse position in the control (W × H, a border of 10 pixels).
enum class DesignZone {
    None = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    TopLeft = 4,
    TopRight = 5,
    Bottom = 6,
    BottomLeft = 7,
    BottomRight = 8,
    Move = 9,
};
DesignZone designZone(int x, int y, int width, int height);
// The cursor shape of a zone.
Qt::CursorShape designCursor(DesignZone zone);

} // namespace tavu::prandel
