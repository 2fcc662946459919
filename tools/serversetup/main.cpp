// TavuServerSetup: the server installation in one command. Creates the databases of a school on a
// PostgreSQL server when they are missing, brings older ones up to date, and points the program
// folder's "DBConFig.Ini" at them. It never asks for or accepts a password: PostgreSQL finds it by
// its own means (PGPASSFILE, ~/.pgpass, peer or trust rules).
#include "platform/db/dberror.h"
#include "platform/locale/qtchinese.h"
#include "platform/settings/paths.h"
#include "schema/setup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
// The tool's own messages. Whatever the libraries print on the error output (the database client's
// notices such as "WARNING: terminating connection", Qt's warnings) is English and not meant for
// the user: it goes nowhere, and the tool says everything itself, in Chinese.
FILE* userErrorOutput() {
    static FILE* const out = [] {
        const int saved = ::dup(STDERR_FILENO);
        FILE* f = saved >= 0 ? ::fdopen(saved, "w") : nullptr;
        if (!f) return stderr;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere >= 0) {
            ::dup2(nowhere, STDERR_FILENO);
            ::close(nowhere);
        }
        return f;
    }();
    return out;
}
QTextStream& err() {
    static QTextStream s(userErrorOutput());
    return s;
}

constexpr const char* kUsage =
    "用法：TavuServerSetup [--host 服务器] [--port 端口] [--user 用户] [--program-dir 程序目录]\n"
    "\n"
    "在 PostgreSQL 服务器上建立本系统网络版的数据库（已有的只升级数据结构，不改动数据），\n"
    "并在程序目录的“DBConFig.Ini”中写入 IsSQLServer=1 和 [SQLServer] 的各项。\n"
    "\n"
    "  --host         服务器名或地址（默认取“DBConFig.Ini”中的 Host，否则 localhost）\n"
    "  --port         端口（默认取“DBConFig.Ini”中的 Port，否则 5432）\n"
    "  --user         登录服务器的用户，须有建立数据库的权限（默认取“DBConFig.Ini”中的 User，\n"
    "                 否则为当前操作系统用户）\n"
    "  --program-dir  程序目录（默认为环境变量 TAVU_PROGRAM_DIR，否则为本程序所在目录）\n"
    "\n"
    "数据库名取自“DBConFig.Ini”的 [SQLServer] NormalDB、SchoolTestDB、TAVUTestDB、SystemDB，\n"
    "未设置时为 XueJi、XJ_SchTest、XJ_TAVUTest、TavuSystem。\n"
    "口令不由本命令接收：请用 PostgreSQL 自身的方式提供（环境变量 PGPASSFILE 所指的文件、\n"
    "~/.pgpass，或服务器的 peer、trust 规则）。\n";

} // namespace

int main(int argc, char** argv) {
    userErrorOutput();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication app(argc, argv);
    tavu::installQtChinese(app);
    QCoreApplication::setApplicationName(QStringLiteral("TavuServerSetup"));

    QCommandLineParser parser;
    const QCommandLineOption host(QStringLiteral("host"), QString(), QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("user"));
    const QCommandLineOption folder(QStringLiteral("program-dir"), QString(), QStringLiteral("dir"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    parser.addOptions({host, port, user, folder, help});
    for (const QString& a : app.arguments().mid(1)) {
        const QString name = a.section(QLatin1Char('='), 0, 0).toLower();
        if (name == QLatin1String("--password") || name == QLatin1String("-w") ||
            name == QLatin1String("--pwd")) {
            err() << QStringLiteral("本命令不接收口令。请用 PostgreSQL 自身的方式提供：环境变量 PGPASSFILE "
                                    "所指的文件、~/.pgpass，或服务器的 peer、trust 规则。\n");
            return 2;
        }
    }
    if (!parser.parse(app.arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        err() << (unknown.isEmpty()
                      ? QStringLiteral("参数有误：选项缺少取值。\n\n")
                      : QStringLiteral("无法识别的选项：%1\n\n").arg(unknown.join(QStringLiteral("、"))))
              << QString::fromUtf8(kUsage);
        return 2;
    }
    if (parser.isSet(help)) {
        out() << QString::fromUtf8(kUsage);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err() << QStringLiteral("无法识别的参数：%1\n\n")
                     .arg(parser.positionalArguments().join(QLatin1Char(' ')))
              << QString::fromUtf8(kUsage);
        return 2;
    }

    tavu::schema::ServerSetup setup;
    setup.host = parser.value(host);
    setup.user = parser.value(user);
    if (parser.isSet(port)) {
        bool ok = false;
        setup.port = parser.value(port).trimmed().toInt(&ok);
        if (!ok || setup.port < 1 || setup.port > 65535) {
            err() << QStringLiteral("端口号“%1”无效：应在 1 到 65535 之间。\n").arg(parser.value(port));
            return 2;
        }
    }
    if (parser.isSet(folder)) {
        const QString dir = QFileInfo(parser.value(folder)).absoluteFilePath();
        if (!QDir().mkpath(dir)) {
            err() << QStringLiteral("无法建立程序目录“%1”。\n").arg(dir);
            return 1;
        }
        // Everything that reads the program folder (the administrator's initial password among it)
        // reads this one.
        qputenv("TAVU_PROGRAM_DIR", QFile::encodeName(dir));
    }
    const QString programDir = tavu::programDir();

    out() << QStringLiteral("程序目录：%1\n").arg(programDir);
    out().flush();
    try {
        const QStringList report =
            tavu::schema::setupServerInstallation(programDir, setup, [](const QString& step) {
                out() << step << '\n';
                out().flush();
            });
        out() << QStringLiteral("\n服务器安装已完成：\n");
        for (const QString& line : report)
            out() << QStringLiteral("  ") << line << '\n';
        out() << QStringLiteral(
            "\n现在可以启动程序（scripts/run.sh），以用户 admin 登录。新建的数据库中 admin 的初始口令"
            "取自 SysConFig/SystemSet.ini 的 [Security] AdminInitPassword，未设置时为空。\n");
        return 0;
    } catch (const tavu::db::DbError& e) {
        out().flush();
        err() << e.text() << '\n';
        return 1;
    } catch (const std::exception& e) {
        out().flush();
        err() << QStringLiteral("服务器安装未能完成：%1\n").arg(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
