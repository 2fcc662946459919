/*
 * Sets the data wipe's special password from the command line. The phrase is read from the
 * standard input, hidden and asked twice on a terminal, and only its hash from hashPassword is
 * stored under [Security] DataClearPassword. setWipePassword does the storing and returns a
 * refusal text, empty on success; the command prints that text and exits with 1.
 */
#include "main/wipepassword.h"

#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace tavu {

namespace {

const QString kFile = QStringLiteral("SysConFig/SystemSet.ini");

// One line from the standard input; on a terminal the typed characters are not shown.
QString readPhrase(const char* prompt, bool terminal) {
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // Echo is turned off, and TCSAFLUSH also drops any input typed before the prompt.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (terminal) {
        // The saved settings come back after reading, and a newline is printed because the Enter
        // that ended the hidden line was not echoed.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

} // namespace

QString setWipePassword(const QString& programDir, const QString& phrase) {
    if (phrase.isEmpty()) return QStringLiteral("特殊密码不能为空，未作修改。");
    const QString folder = findFileNoCase(programDir, QStringLiteral("SysConFig"));
    if (!QDir().mkpath(folder)) return QStringLiteral("无法建立文件夹“%1”，未作修改。").arg(folder);
    const QString path = findFileNoCase(programDir, kFile);
    // A missing file is first made with an empty [Security] section, so the ini file written below
    // exists.
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("[Security]\n") < 0)
            return QStringLiteral("无法建立配置文件“%1”：%2").arg(path, f.errorString());
    }
    IniFile ini(path);
    ini.write(QStringLiteral("Security"), QStringLiteral("DataClearPassword"), hashPassword(phrase));
    if (!ini.exists() || !ini.save()) return QStringLiteral("写入配置文件“%1”失败，未作修改。").arg(path);
    return {};
}

int runSetWipePasswordCommand(const QString& programDir) {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    const QString phrase = readPhrase("请输入新的数据清空特殊密码：", terminal);
    // Only a terminal is asked twice: the && keeps piped input to its first line alone.
    if (terminal && readPhrase("请再输入一次：", terminal) != phrase) {
        std::fputs(qPrintable(QStringLiteral("两次输入的特殊密码不一致，未作修改。\n")), stderr);
        return 1;
    }
    const QString error = setWipePassword(programDir, phrase);
    if (!error.isEmpty()) {
        std::fputs(qPrintable(error + QLatin1Char('\n')), stderr);
        return 1;
    }
    std::fputs(qPrintable(QStringLiteral("数据清空的特殊密码已更改（以加密形式保存在“%1”）。\n")
                              .arg(findFileNoCase(programDir, kFile))),
               stdout);
    return 0;
}

} // namespace tavu
