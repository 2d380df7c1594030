#include "MainSettings.h"

#include "common/IDialogs.h"
#include "common/MonitorIni.h"
#include "common/iKript.h"
#include "platform/win/IniFile.h"
#include "platform/win/WinPath.h"

#include <vector>

namespace {

const QString kPlSql = QStringLiteral("PL/SQL");
const QString kMonitor = QStringLiteral("MONITOR");
const QString kAlias = QStringLiteral("ALIAS");

QString programFolderWithSeparator()
{
    QString folder = win::programFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// A whole-number key: missing or empty gives the default; other text gives the default
// and a text for the user.
struct WrongNumber {
    QString key;
    QString text;
    int defaultValue;
};

int readWholeNumber(const win::IniFile &ini, const QString &key, int defaultValue,
                    std::vector<WrongNumber> &problems)
{
    const QString text = ini.readString(kPlSql, key);
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        return value;
    problems.push_back({key, text, defaultValue});
    return defaultValue;
}

QString problemText(const WrongNumber &problem, const QString &language)
{
    if (language == u"SLO")
        return QStringLiteral("MONITOR.INI: vrednost \"%2\" ključa %1 ni celo število; uporabljena je vrednost %3.")
            .arg(problem.key, problem.text, QString::number(problem.defaultValue));
    return QStringLiteral("MONITOR.INI: the value \"%2\" of %1 is not a whole number; %3 is used instead.")
        .arg(problem.key, problem.text, QString::number(problem.defaultValue));
}

} // namespace

QStringList readMonitorIni(MainSettings &s, const win::IniFile &ini, QSize screen, int mainFormWidth)
{
    std::vector<WrongNumber> problems;
    auto str = [&ini](const QString &key, const QString &def = QString()) {
        return ini.readString(kPlSql, key, def);
    };
    s.CurrentEditInitDir = str(QStringLiteral("CURR_DIR"));
    s.TmpCurrentEditInitDir = s.CurrentEditInitDir;
    s.currentDateFormat = str(QStringLiteral("CURR_DATE_FORMAT"), QStringLiteral("DD.MM.YYYY"));
    s.CurrentPartFile = str(QStringLiteral("CURR_PART_FILE"));
    s.CurrentPartInitDir = str(QStringLiteral("CURR_PART_DIR"));
    s.CurrentMDQInitDir = str(QStringLiteral("CURR_MDQ_DIR"));
    s.CurrentMDQLast = str(QStringLiteral("CURR_MDQ_LAST"));
    s.CurrentCheckInitDir = str(QStringLiteral("CURR_CHECK_DIR"));
    s.CurrentActiveProject = str(QStringLiteral("CURR_PROJECT"));
    s.CurrentActiveType = str(QStringLiteral("CURR_TYPE"));
    s.currentScript = str(QStringLiteral("CURR_SCRIPT"));
    s.currentScriptDir = str(QStringLiteral("CURR_SCRIPT_DIR"));
    s.currentRefreshDir = str(QStringLiteral("CURR_REFRESH_DIR"));
    s.CurrStructureSelected = str(QStringLiteral("CURR_STRU_SELECTED"), QStringLiteral("D"));
    s.CurrentUserIpl = str(QStringLiteral("CURR_USERIPL"));
    s.connUser = str(QStringLiteral("CURR_USER")).toUpper();
    s.connServer = str(QStringLiteral("CURR_SERVER"));
    s.currVerOwner = str(QStringLiteral("VER_OWNER"), s.connUser);
    s.currLastVer = str(QStringLiteral("VER_LAST"));
    s.currVerFile = str(QStringLiteral("VER_FILE"));
    s.currVerType = str(QStringLiteral("VER_TYPE"), QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER"));
    s.currForceOCI = str(QStringLiteral("CURR_FORCE_OCI"), QStringLiteral("No"));
    s.currLargeRBName = str(QStringLiteral("CURR_LARGERB"), QStringLiteral("LARGERB")).toUpper();
    s.currDescriptor = str(QStringLiteral("CURR_DESCRIPTOR"), QStringLiteral(","));
    s.currMacroFile = str(QStringLiteral("CURR_MACRO_FILE"), QStringLiteral("TAVR_SQL.MCR"));
    s.currEditPLFont = str(QStringLiteral("CURR_EDITPL_FONT"), QStringLiteral("Ms Sans Serif"));
    s.currMinimizedMain = str(QStringLiteral("CURR_MINIMIZED"), QStringLiteral("N"));
    // The language decides the texts of the problems, so it is looked at before them.
    const QString language = str(QStringLiteral("CURR_LANGUAGE"), QStringLiteral("ANG"));
    s.currMinTop = readWholeNumber(ini, QStringLiteral("CURR_MIN_TOP"), 0, problems);
    s.currMinLeft = readWholeNumber(ini, QStringLiteral("CURR_MIN_LEFT"), 0, problems);
    s.currCommentsFile = str(QStringLiteral("CURR_COMMENT_DIR"));
    if (s.currCommentsFile.isEmpty())
        s.currCommentsFile = programFolderWithSeparator();
    s.currShowLogType = str(QStringLiteral("CURR_SHOWLOGTYPE"), QStringLiteral("LONG"));
    s.currOwner = str(QStringLiteral("CURR_OWNER"));
    s.currOwnerFile = s.currOwner;
    s.currLoader = str(QStringLiteral("CURR_LOADER"), QStringLiteral("IMP80"));
    s.currLanguage = language;
    s.currEditWidth = readWholeNumber(ini, QStringLiteral("CURR_EDIT_WIDTH"), 0, problems);
    s.currEditHeight = readWholeNumber(ini, QStringLiteral("CURR_EDIT_HEIGHT"), 0, problems);
    s.currUnicode = str(QStringLiteral("CURR_UNICODE"), QStringLiteral("N")) != u"N";
    s.currCharset = str(QStringLiteral("CURR_CHARSET"), QStringLiteral("EASTEUROPE_CHARSET"));
    s.currCubeCompany = str(QStringLiteral("CURR_CUBECOMPANY"));
    s.currShrani = ini.readString(kMonitor, QStringLiteral("CURR_SHRANI"), QStringLiteral("N"));
    s.currTAVRELODir = ini.readString(kAlias, QStringLiteral("CURR_TAVRELO_DIR"), programFolderWithSeparator());

    // The compact main form stays on the screen.
    if (s.currMinTop == 0 || s.currMinTop > screen.height() - 110)
        s.currMinTop = screen.height() - 110;
    if (s.currMinLeft == 0 || s.currMinLeft > screen.width() - mainFormWidth - 35)
        s.currMinLeft = screen.width() - mainFormWidth - 35;

    if (s.currShrani == u"ECM1") {
        s.connPassword = TKript::vzemiGeslo(s.connServer, s.connUser);
        s.connPasswordUtil = TKript::vzemiGeslo(s.connServer, QStringLiteral("TAVR_UTIL"));
    }

    QStringList texts;
    for (const WrongNumber &problem : problems)
        texts.append(problemText(problem, language));
    return texts;
}

void loadMonitorIni(MainSettings &settings, QSize screen, int mainFormWidth)
{
    const win::IniFile ini(monitorini::workbenchPath());
    const QStringList problems = readMonitorIni(settings, ini, screen, mainFormWidth);
    SetMessageDialogLanguage(settings.currLanguage);
    for (const QString &problem : problems)
        ShowMessageDialog(problem, mtWarning, mbOK);
}

namespace {

// Puts every key of the three sections into the file.
void putMonitorIni(const MainSettings &s, win::IniFile &ini, const QString &minTop, const QString &minLeft,
                   const QString &language)
{
    auto put = [&ini](const QString &key, const QString &value) { ini.writeString(kPlSql, key, value); };
    put(QStringLiteral("CURR_DIR"), s.TmpCurrentEditInitDir);
    put(QStringLiteral("CURR_PART_DIR"), s.CurrentPartInitDir);
    put(QStringLiteral("CURR_MDQ_DIR"), s.CurrentMDQInitDir);
    put(QStringLiteral("CURR_MDQ_LAST"), s.CurrentMDQLast);
    put(QStringLiteral("CURR_PART_FILE"), s.CurrentPartFile);
    put(QStringLiteral("CURR_CHECK_DIR"), s.CurrentCheckInitDir);
    put(QStringLiteral("CURR_PROJECT"), s.CurrentActiveProject);
    put(QStringLiteral("CURR_TYPE"), s.CurrentActiveType);
    put(QStringLiteral("CURR_SCRIPT"), s.currentScript);
    put(QStringLiteral("CURR_SCRIPT_DIR"), s.currentScriptDir);
    put(QStringLiteral("CURR_REFRESH_DIR"), s.currentRefreshDir);
    put(QStringLiteral("VER_OWNER"), s.currVerOwner);
    put(QStringLiteral("VER_LAST"), s.currLastVer);
    put(QStringLiteral("VER_FILE"), s.currVerFile);
    put(QStringLiteral("VER_TYPE"), s.currVerType);
    put(QStringLiteral("CURR_MACRO_FILE"), s.currMacroFile);
    put(QStringLiteral("CURR_EDITPL_FONT"), s.currEditPLFont);
    put(QStringLiteral("CURR_FORCE_OCI"), s.currForceOCI);
    put(QStringLiteral("CURR_DATE_FORMAT"), s.currentDateFormat);
    put(QStringLiteral("CURR_USERIPL"), s.CurrentUserIpl);
    put(QStringLiteral("CURR_USER"), s.connUser);
    put(QStringLiteral("CURR_SERVER"), s.connServer);
    put(QStringLiteral("CURR_MIN_TOP"), minTop);
    put(QStringLiteral("CURR_MIN_LEFT"), minLeft);
    put(QStringLiteral("CURR_LANGUAGE"), language);
    put(QStringLiteral("CURR_COMMENT_DIR"), s.currCommentsFile);
    put(QStringLiteral("CURR_LARGERB"), s.currLargeRBName);
    put(QStringLiteral("CURR_SHOWLOGTYPE"), s.currShowLogType);
    put(QStringLiteral("CURR_DESCRIPTOR"), s.currDescriptor);
    put(QStringLiteral("CURR_STRU_SELECTED"), s.CurrStructureSelected);
    put(QStringLiteral("CURR_LOADER"), s.currLoader);
    put(QStringLiteral("CURR_OWNER"), s.currOwner);
    ini.writeString(kAlias, QStringLiteral("CURR_TAVRELO_DIR"), s.currTAVRELODir);
    put(QStringLiteral("CURR_CUBECOMPANY"), s.currCubeCompany);
    put(QStringLiteral("CURR_EDIT_WIDTH"), QString::number(s.currEditWidth));
    put(QStringLiteral("CURR_EDIT_HEIGHT"), QString::number(s.currEditHeight));
    put(QStringLiteral("CURR_PASSWORD"), QStringLiteral("xxxxx"));
    put(QStringLiteral("CURR_PASSWORDUTIL"), QStringLiteral("xxxxx"));
    put(QStringLiteral("CURR_MINIMIZED"), s.currMinimizedMain);
    ini.writeString(kMonitor, QStringLiteral("CURR_SHRANI"), s.currShrani);
    put(QStringLiteral("CURR_CHARSET"), s.currCharset);
    put(QStringLiteral("CURR_UNICODE"), s.currUnicode ? QStringLiteral("Y") : QStringLiteral("N"));
}

} // namespace

void writeMonitorIni(const MainSettings &s, win::IniFile &ini, const QString &minTop, const QString &minLeft,
                     const QString &language)
{
    ini.writeAll([&] { putMonitorIni(s, ini, minTop, minLeft, language); });
}
