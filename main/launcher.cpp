/*
 * Maps each main-window menu item to a module library and an entry function, then loads and calls
 * that entry. buildTable fills one static table, moduleCommand finds a row by handler and tag, and
 * run turns the row into a LoadModule call. LoadModule first checks rights and edition. It then
 * resolves the library in the program folder, dlopens it once into m_handles, and calls the entry
 * through one of two signatures. Every refusal or failure is reported with ErrMsg and gives false.
 */
#include "main/launcher.h"

#include "common/edition.h"
#include "common/globals.h"
#include "common/msg.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"
#include "platform/settings/paths.h"
#include "schema/schema.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <exception>

namespace tavu {

namespace {

// Rows are added in menu order. The lambda derives the entry from the library name, so "Prandel"
// gets "Load_Prandel". Captions are UTF-8 and library and key names are Latin-1.
std::vector<ModuleCommand> buildTable() {
    std::vector<ModuleCommand> t;
    auto add = [&](MenuHandler h, int tag, const char* lib, const char* key, int code, const char* caption,
                   bool enabled = true) {
        const QString l = QString::fromLatin1(lib);
        t.push_back({h, tag, l, QStringLiteral("Load_") + l, QString::fromLatin1(key), code,
                     QString::fromUtf8(caption), enabled});
    };
    using H = MenuHandler;
    // Base data (school edition), bureau windows and the bureau exchange of the data menu.
    add(H::MenuFunc, 100, "Prandel", "fmbs_SchoolArea", 100, "校区资料...", false);
    add(H::MenuFunc, 101, "Prandel", "fmbs_Depart", 101, "科系/学部资料...");
    add(H::MenuFunc, 102, "Prandel", "fmbs_Major", 102, "专业资料...");
    add(H::MenuFunc, 103, "Prandel", "fmbs_Class", 103, "班级资料...");
    add(H::MenuFunc, 104, "Prandel", "fmbs_Teacher", 104, "教师基本资料...");
    add(H::MenuFunc, 105, "Prandel", "fmbs_Student", 105, "学生基本资料 ...");
    add(H::MenuFunc, 106, "Prandel", "fmbs_Course", 106, "课程名称资料...");
    add(H::MenuFunc, 107, "Prandel", "fmbs_ClassCourse", 107, "班级每学期排课...");
    add(H::MenuFunc, 108, "Prandel", "fmbs_ExamType", 108, "考试类型设置...");
    add(H::MenuFunc, 109, "Prandel", "fmbs_CalJiDian", 109, "绩点定义...");
    add(H::MenuFunc, 110, "Prandel", "fmbs_OtherCode", 110, "其它代码...");
    add(H::MenuFunc, 9901, "Zentaro", "fmbs_School", 9901, "下属学校信息...");
    add(H::MenuFunc, 9902, "Zentaro", "fmbs_Student", 9902, "下属学校学生信息...");
    // Tags 702 and 703 also appear under DataMenuFunc. moduleCommand matches handler and tag
    // together, so each handler still finds its own row.
    add(H::MenuFunc, 702, "Zentaro", "fmbs_ExportSchoolData", 702, "导出本校学籍信息到教委...");
    add(H::MenuFunc, 703, "Zentaro", "fmbs_GetSchoolData", 703, "导入下属学校上报之数据...");
    // Student status.
    add(H::XJMenuFunc, 200, "Vardosi", "fmxj_Award_Punish", 200, "学生奖惩...");
    add(H::XJMenuFunc, 201, "Vardosi", "fmxj_TurnSchIn", 201, "外校转入...");
    add(H::XJMenuFunc, 202, "Vardosi", "fmxj_TurnSchOut", 202, "本校转出...");
    add(H::XJMenuFunc, 203, "Vardosi", "fmxj_TurnClass", 203, "转系/班...");
    add(H::XJMenuFunc, 204, "Vardosi", "fmxj_BorrIn", 204, "&I  外校来本校...");
    add(H::XJMenuFunc, 205, "Vardosi", "fmxj_BorrOut", 205, "&O  本校到外校...");
    add(H::XJMenuFunc, 206, "Vardosi", "fmbs_Course", 206, "借读学生返校...", false);
    add(H::XJMenuFunc, 207, "Vardosi", "fmXj_FailGrade", 207, "留级...");
    add(H::XJMenuFunc, 208, "Vardosi", "fmXj_DropOut", 208, "退学/开除/流失/伤亡...");
    add(H::XJMenuFunc, 2081, "Vardosi", "fmXj_DropOutBak", 2081, "退学/开除/流失/伤亡学生复学...");
    add(H::XJMenuFunc, 209, "Vardosi", "fmXj_Suspend", 209, "休学...");
    add(H::XJMenuFunc, 210, "Vardosi", "fmxj_Resume", 210, "休学学生复学...");
    add(H::XJMenuFunc, 211, "Vardosi", "fmxj_Graduate", 211, "班级毕业...");
    // Scores.
    add(H::CJMenuFunc, 401, "Ovelti", "fmcj_PrtCjBoard", 401, "空白成绩表打印/导出...");
    add(H::CJMenuFunc, 402, "Ovelti", "fmcj_OneScore", 402, "单科成绩...");
    add(H::CJMenuFunc, 403, "Ovelti", "fmCJ_ZHScore", 403, "综合成绩...");
    add(H::CJMenuFunc, 404, "Ovelti", "fmCJ_BuKaoList", 404, "补考学生名单分析查询...");
    add(H::CJMenuFunc, 405, "Ovelti", "fmCJ_BuKaoScore", 405, "补考成绩...");
    add(H::CJMenuFunc, 406, "Ovelti", "fmCJ_CET_JSJ", 406, "CET-计算机成绩...");
    add(H::CJMenuFunc, 407, "Ovelti", "fmCJ_BiYeScore", 407, "毕业成绩...");
    add(H::CJMenuFunc, 408, "Ovelti", "fmCJ_MCCompare", 408, "考试名次进退比较...");
    add(H::CJMenuFunc, 409, "Ovelti", "fmCJ_SchoolSort", 409, "全校指定课程排名...");
    add(H::CJMenuFunc, 410, "Ovelti", "fmCJ_ScoreCHK_UnCHK", 410, "成绩审核/反审核");
    add(H::CJMenuFunc, 411, "Ovelti", "fmCJ_DeleteScore", 411, "删除指定考试...");
    // Dormitories.
    add(H::RoomMenuFunc, 300, "Hulvane", "fmrm_RoomParaSet", 300, "宿舍管理参数设置...");
    add(H::RoomMenuFunc, 301, "Hulvane", "fmRM_RoomBuild", 301, "宿舍楼宇...");
    add(H::RoomMenuFunc, 302, "Hulvane", "fmRm_RoomInfo", 302, "宿舍基本资料...");
    add(H::RoomMenuFunc, 303, "Hulvane", "fmrm_ClassBookBed", 303, "班级宿舍预留...");
    add(H::RoomMenuFunc, 304, "Hulvane", "fmrm_RoomMan", 304, "宿舍入住人员信息...");
    add(H::RoomMenuFunc, 305, "Hulvane", "fmrm_RoomManStyle2", 305, "宿舍入住人员信息(风格2).....");
    add(H::RoomMenuFunc, 306, "Hulvane", "fmRm_AdjustRoom", 306, "宿舍调整...");
    add(H::RoomMenuFunc, 307, "Hulvane", "fmRm_PrintBedCard", 307, "床位卡打印...");
    add(H::RoomMenuFunc, 308, "Hulvane", "fmRm_FreeBed", 308, "空闲床位统计...");
    // Tags 308 and 310 share the window key "fmRm_FreeBed", so they share rights, but each passes
    // its own code to the entry. Row 310 comes before 309, and that fixes its menu place.
    add(H::RoomMenuFunc, 310, "Hulvane", "fmRm_FreeBed", 310, "房间状态分组/统计/查询");
    add(H::RoomMenuFunc, 309, "Hulvane", "fmRm_GetbackRoom", 309, "宿舍床位收回...");
    // Fees.
    add(H::FeeMenuFunc, 501, "Tesmori", "fmFee_TicketStyle", 501, "票据类型定义...");
    add(H::FeeMenuFunc, 502, "Tesmori", "fmFee_TicketStore", 502, "票据库存及领用...");
    add(H::FeeMenuFunc, 503, "Tesmori", "fmFee_FeeRevertByStyle", 503, "费用归属类别...");
    add(H::FeeMenuFunc, 504, "Tesmori", "fmFee_FeeItem", 504, "收费项目...");
    add(H::FeeMenuFunc, 505, "Tesmori", "fmFee_TaskInfo", 505, "收费任务...");
    add(H::FeeMenuFunc, 506, "Tesmori", "fmFee_DueOrder", 506, "应收款...");
    add(H::FeeMenuFunc, 507, "Tesmori", "fmFee_FeeDesk", 507, "收费台...");
    add(H::FeeMenuFunc, 508, "Tesmori", "fmFee_ReduceFee", 508, "费用减免...");
    add(H::FeeMenuFunc, 509, "Tesmori", "fmFee_MoreRefundFee", 509, "费用退回...");
    add(H::FeeMenuFunc, 510, "Tesmori", "fmFee_SeekIncomeDetail", 510, "已交费用明细查询...");
    add(H::FeeMenuFunc, 511, "Tesmori", "fmFee_SeekReduceDetail", 511, "减免明细查询...");
    add(H::FeeMenuFunc, 512, "Tesmori", "fmFee_SeekRefundDetail", 512, "退费明细查询...");
    add(H::FeeMenuFunc, 513, "Tesmori", "fmFee_SeekArrearDetail", 513, "欠款明细查询...");
    // Data import and export.
    add(H::DataMenuFunc, 701, "Lumbrix", "fmbs_STDParaSet", 11, "学生基本信息导入...");
    add(H::DataMenuFunc, 702, "Lumbrix", "fmbs_STDParaSet", 22, "教师基本信息导入...");
    add(H::DataMenuFunc, 703, "Lumbrix", "fmbs_STDParaSet", 33, "宿舍基本信息导入...");
    add(H::DataMenuFunc, 704, "Lumbrix", "fmbs_STDParaSet", 44, "宿舍入住人信息导入...");
    add(H::DataMenuFunc, 705, "Lumbrix", "fm_ExportData", 55, "下属科系上报数据(导出)...");
    add(H::DataMenuFunc, 706, "Lumbrix", "fm_ImportData", 56, "接收下属科系数据(导入)...");
    // System management (805, the configuration folder, is the main window's own command).
    add(H::SysMenuFunc, 801, "Sidrane", "fmSy_UserFlagSet", 801, "系统用户与权限...");
    add(H::SysMenuFunc, 8012, "Sidrane", "fmSy_MyFlag", 8012, "查看当前用户权限...");
    add(H::SysMenuFunc, 802, "Sidrane", "fmSy_SysLog", 802, "系统日志...");
    add(H::SysMenuFunc, 803, "Sidrane", "fmSy_SystemSet", 803, "学校名称-系统参数设置...");
    add(H::SysMenuFunc, 804, "Sidrane", "fmSy_UserSet", 804, "用户个性化设置...");
    return t;
}

} // namespace

const std::vector<ModuleCommand>& moduleCommands() {
    // A function-local static: the table is built once, on the first call, and the reference stays
    // valid until the program ends.
    static const std::vector<ModuleCommand> table = buildTable();
    return table;
}

std::optional<ModuleCommand> moduleCommand(MenuHandler handler, int tag) {
    // A linear scan that returns a copy of the first match. A repeated handler-and-tag pair would
    // always give the earlier row.
    for (const ModuleCommand& c : moduleCommands()) {
        if (c.handler == handler && c.tag == tag) return c;
    }
    return std::nullopt;
}

QString editionCaption(int edition) {
    return edition == kSchoolEdition ? QStringLiteral("学校版") : QStringLiteral("教委版");
}

QString editionMismatch(int edition, db::Connection& conn) {
    // Only the Bureau naming counts as a bureau database; every other stored naming is treated as
    // school. A read error reaches the caller, which is why LoadModule and the login catch it.
    const bool bureauDb = schema::storedColumnNames(conn) == db::ColumnNames::Bureau;
    // Worked case: the school edition on a Bureau database gives true != true, which is false. The
    // code therefore goes on to the message. Had the two matched, the result would be empty.
    if ((edition == kSchoolEdition) != bureauDb) return {};
    const int other = edition == kSchoolEdition ? kBureauEdition : kSchoolEdition;
    // %1 appears twice and arg replaces both with the database's edition; %2 is the edition that
    // was asked for.
    return QStringLiteral("这是%1的数据库（班级、学期等数据按%1的方式存放），%2的窗口不能在它上面工作。")
        .arg(editionCaption(other), editionCaption(edition));
}

QString moduleFileName(const QString& library) {
    return QStringLiteral("lib") + library + QStringLiteral(".so");
}

ModuleLauncher::ModuleLauncher(HostScreen host, std::function<db::Connection*()> conn)
    : m_host(host), m_conn(std::move(conn)) {}

bool ModuleLauncher::isLoaded(const QString& libraryFile) const {
    // The key is built exactly as LoadModule stores it. A bare file name therefore matches only a
    // library that was loaded from the program folder.
    return m_handles.contains(programDir() + QLatin1Char('/') + libraryFile);
}

bool ModuleLauncher::run(const ModuleCommand& cmd) {
    return LoadModule(moduleFileName(cmd.library), cmd.entry, cmd.windowKey, cmd.code);
}

bool ModuleLauncher::LoadModule(const QString& libraryFile, const QString& entryName,
                                const QString& windowKey, int code) {
    // The provider is asked at each call because the connection changes at login. Without a
    // provider, conn is null: the edition check is skipped, and the entry receives null.
    db::Connection* conn = m_conn ? m_conn() : nullptr;

    // 1. Rights on the window, before anything is loaded.
    try {
        // gUserFlag is global and is overwritten on every launch. On a read error it is reset and
        // marked NoRight, so the rights of an earlier window do not remain.
        gUserFlag = myGetThisUserFlag(gUserID, windowKey, QString(), 1, conn);
    } catch (const db::DbError& e) {
        gUserFlag = TmyUserFlag{};
        gUserFlag.NoRight = 1;
        ErrMsg(QStringLiteral("读取用户权限出错！原因：") + QLatin1Char('\n') + e.text());
        return false;
    }
    if (gUserFlag.NoRight) {
        ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！系统拒绝调用此模块！"));
        return false;
    }

    // The installation's edition must fit the database, or the windows fail on columns it lacks.
    // The system management windows work on either.
    if (conn && libraryFile != moduleFileName(QStringLiteral("Sidrane"))) {
        const int edition = GetEditionType();
        QString why;
        try {
            why = editionMismatch(edition, *conn);
        } catch (const db::DbError&) {
            // a database that cannot be read is reported by the window, naming what it could not read
        }
        if (!why.isEmpty()) {
            ErrMsg(QStringLiteral("此模块不能在当前数据库上使用！原因：") + QLatin1Char('\n') + why +
                   QLatin1Char('\n') +
                   QStringLiteral("本机的软件风格是“%1”：请退出系统，重新登录时选择与数据库相符的版本。")
                       .arg(editionCaption(edition)));
            return false;
        }
    }

    // 2. The library file in the program folder. Only a plain file name is accepted.
    const QString path = programDir() + QLatin1Char('/') + libraryFile;
    // The name must pass isSafeFileNamePart and the path must be a regular file. A directory or a
    // missing file gives error #1, and nothing is loaded.
    if (!isSafeFileNamePart(libraryFile) || !QFileInfo(path).isFile()) {
        ErrMsg(QStringLiteral("加载 DLL 文件失败#1！DLL文件名是 ") + path + QLatin1Char('\n') +
               QStringLiteral("出错原因：DLL 文件不存在！"));
        return false;
    }

    // 3. Load it once; it stays loaded until the program ends.
    void* handle = m_handles.value(path, nullptr);
    if (!handle) {
        // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here with #2
        // and not in the middle of a call. RTLD_LOCAL keeps each library's symbols apart, so
        // same-named entries in different libraries do not collide.
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            // The dlerror text goes only to the log; the clerk sees the fixed message.
            qWarning("module library %s: %s", qPrintable(path), why ? why : "");
            ErrMsg(QStringLiteral("加载 DLL 文件失败#2！DLL文件名是 ") + path + QLatin1Char('\n') +
                   QStringLiteral("可能是此DLL文件不存在！"));
            return false;
        }
        m_handles.insert(path, handle);
    }

    // 4. The entry by its exact name.
    dlerror();
    // The name is matched exactly, including letter case. A null result is reported as error #3.
    void* sym = dlsym(handle, entryName.toLatin1().constData());
    if (!sym) {
        ErrMsg(QStringLiteral("加载DLL文件失败#3！因为其返回值为 Nil ！") + QLatin1Char('\n') +
               QStringLiteral("原因：") + QLatin1Char('\n') +
               QStringLiteral("可能是DLL文件损坏或函数不存在或程序调用时未区分大小写！") + QLatin1Char('\n') +
               QStringLiteral("调用时的函数名为：") + entryName);
        return false;
    }

    // 5. Call it; no exception gets past here.
    const QByteArray user = gUserID.toUtf8();
    const QByteArray key = windowKey.toUtf8();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    try {
        // Only the Prandel entry takes the extra trailing string, passed here as an empty C
        // string. Every other entry uses LoadModuleFn, so this test must agree with the entry
        // names in the table.
        if (entryName == QLatin1String("Load_Prandel")) {
            auto fn = reinterpret_cast<LoadPrandelFn>(sym);
            fn(app, &m_host, code, user.constData(), key.constData(), conn, "");
        } else {
            auto fn = reinterpret_cast<LoadModuleFn>(sym);
            fn(app, &m_host, code, user.constData(), key.constData(), conn);
        }
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("引用DLL中的函数或过程时出错#4！原因：") + QLatin1Char('\n') + e.text());
        return false;
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("引用DLL中的函数或过程时出错#4！原因：") + QLatin1Char('\n') +
               QString::fromLocal8Bit(e.what()));
        return false;
    } catch (...) {
        ErrMsg(QStringLiteral("引用DLL中的函数或过程时出错#4！原因：") + QLatin1Char('\n') +
               QStringLiteral("未知错误"));
        return false;
    }
    return true;
}

} // namespace tavu
