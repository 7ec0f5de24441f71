/*
 * Fills the shared record States from an open option file and builds the Content-Type texts from
 * DefaultCharset. LoadStates does the main work: label names and colours first, then one read for
 * each row of the option tables, then start values that are not stored and folders worked out at
 * run time. It only reads the file. FixFirstBackupDate is the one function here that writes, and
 * it relies on values LoadStates has put into States, so it has to run afterwards.
 */
#include "core/UnitStates.h"

#include "core/Translation.h"
#include "core/UnitMainIni.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QDate>

TStates States;
QString DefaultCharset = QStringLiteral("utf-8");

// States copies this array although it is defined above it. That works because qRgb is constexpr:
// the array is constant-initialized before any constructor runs, and must stay so.
const std::array<QRgb, 7> MarkColors = {qRgb(0, 0, 0),       qRgb(0, 0, 102),    qRgb(128, 0, 0),
                                        qRgb(153, 0, 153),   qRgb(102, 102, 153), qRgb(0, 153, 0),
                                        qRgb(0, 102, 153)};

const std::array<const char *, 3> ParagraphSpacings = {"0.0em", "0.5em", "1.0em"};

// Code does not identify a row, since both Cyrillic charsets carry 204 and several rows carry 0.
// The text in brackets is for display and can differ from the MIME name, as in "US-ASC-II" beside
// "US-ASCII".
const std::array<TCharSetRec, 14> CharSetTable = {{
    {0, u"Westeuropa (ISO-8859-1)", "ISO-8859-1"},
    {0, u"Mitteleuropa (ISO-8859-2)", "ISO-8859-2"},
    {0, u"Latein 9 (ISO-8859-15)", "ISO-8859-15"},
    {204, u"Kyrillisch (WINDOWS-1251)", "WINDOWS-1251"},
    {0, u"Westeuropa (WINDOWS-1252)", "WINDOWS-1252"},
    {161, u"Griechen (WINDOWS-1253)", "WINDOWS-1253"},
    {222, u"Thailand (WINDOWS-874)", "WINDOWS-874"},
    {162, u"Türkei (WINDOWS-1254)", "WINDOWS-1254"},
    {186, u"Balten (WINDOWS-1257)", "WINDOWS-1257"},
    {163, u"Vietnam (WINDOWS-1258)", "WINDOWS-1258"},
    {0, u"Unicode (UTF-8)", "UTF-8"},
    {0, u"UniCode (UTF-7)", "UTF-7"},
    {0, u"US-ASC (US-ASC-II)", "US-ASCII"},
    {204, u"Kyrillisch (KOI8-R)", "KOI8-R"},
}};

namespace {

// The separator is a backslash followed by the letter n, not a line break, and LoadMarkNames
// splits at these two characters.
const char *const kMarkNames = "Keine\\nWichtig\\nGeschäftlich\\nPrivat\\nSpäter\\nzu erledigen\\nerledigt";

void read(const Platform::IniFile &ini, const QString &section, const char *key, bool &field, bool def)
{
    field = ini.readBool(section, QString::fromUtf8(key), def);
}

void read(const Platform::IniFile &ini, const QString &section, const char *key, qint32 &field, qint32 def)
{
    field = ini.readInteger(section, QString::fromUtf8(key), def);
}

void read(const Platform::IniFile &ini, const QString &section, const char *key, double &field, double def)
{
    field = ini.readFloat(section, QString::fromUtf8(key), def);
}

void read(const Platform::IniFile &ini, const QString &section, const char *key, QString &field,
          const char *def)
{
    field = ini.readString(section, QString::fromUtf8(key), QString::fromUtf8(def));
}

// Whole days since 30 Dec 1899, the date form of the option file.
double dayNumber(const QDate &date)
{
    // 30 Dec 1899 itself gives 0 and 1 Jan 1900 gives 2; earlier dates are negative.
    return double(QDate(1899, 12, 30).daysTo(date));
}

QString statesWithSlash(QString folder)
{
    // An empty folder stays empty, since a lone "/" would name the root of the file system.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

void LoadMarkNames()
{
    const QStringList builtIn = QString::fromUtf8(kMarkNames).split(QStringLiteral("\\n"));
    const QStringList lines = Translated(kMarkNames).split(QStringLiteral("\\n"));
    // A translation with fewer than seven names is filled up by position from the built-in list,
    // and surplus names are ignored.
    for (int i = 0; i < 7; ++i)
        States.MarkNames[size_t(i)] = i < lines.size() ? lines.at(i) : builtIn.at(i);
}

void LoadMarkColors(Platform::IniFile &ini)
{
    for (size_t i = 0; i < MarkColors.size(); ++i) {
        const QRgb builtIn = MarkColors[i];
        // The file keeps red in the lowest byte, while QRgb keeps blue there, so the channels are
        // swapped both ways. Label 1, qRgb(0, 0, 102), becomes 102 << 16 = 6684672 and is turned
        // back below.
        const int fallback = qRed(builtIn) | (qGreen(builtIn) << 8) | (qBlue(builtIn) << 16);
        const int value = ini.readInteger(QStringLiteral("HighLightColor"), QString::number(i), fallback);
        States.MarkColor[i] = qRgb(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
    }
}

void FixFirstBackupDate(Platform::IniFile &ini)
{
    // Reading "today + interval" on every start without storing it would push the date ahead for ever,
    // and the automatic backup would never become due.
    const QString section = QStringLiteral("Backup"), key = QStringLiteral("BackUp Next Date");
    if (ini.valueExists(section, key))
        return;
    // An interval of zero or less counts as 28 days, so day 45000 gives 45028.
    const qint64 next = qint64(dayNumber(QDate::currentDate())) + (States.BackupAfterDays > 0 ? States.BackupAfterDays : 28);
    ini.writeInteger(section, key, next);
    States.BackUpNextDate = double(next);
}

void LoadStates(Platform::IniFile &ini)
{
    LoadMarkNames();
    LoadMarkColors(ini);

    // Every key with its default, in the order of the tables.
    const QString user = CurrentUser;
// The type of the field picks the read overload, so the type column is not used here.
#define TOLVAR_READ(type, field, key, def) read(ini, user, key, States.field, def);
#define TOLVAR_SECTION_READ(section, type, field, key, def) \
    read(ini, QStringLiteral(section), key, States.field, def);
    TOLVAR_USER_OPTIONS(TOLVAR_READ)
    TOLVAR_SECTION_OPTIONS(TOLVAR_SECTION_READ)
#undef TOLVAR_READ
#undef TOLVAR_SECTION_READ

    // Blocking web bugs has its own key; files written before it carry only the notice's key, which
    // then stood for both (and blocked unless turned off, as it still does for a new user).
    if (!ini.valueExists(user, QStringLiteral("WebBugBlock")))
        States.WebBugBlock = ini.readBool(user, QStringLiteral("WebBugInfo"), true);

    // This date is only held in memory; FixFirstBackupDate replaces it when the key is missing.
    const double defaultNext = dayNumber(QDate::currentDate()) + 28;
    States.BackUpNextDate = ini.readInteger(QStringLiteral("Backup"), QStringLiteral("BackUp Next Date"),
                                            qint32(defaultNext));

    States.MessageCharset = QStringLiteral("utf-8");
    DefaultCharset = States.MessageCharset;
    States.Awake = true;
    States.AccountWizardQuestion = true;
    States.TextEncodingIndex = 1;
    States.HtmlEncodingIndex = 0;
    States.ShowAllMessages = true;

    // Computed defaults.
    if (States.SoundFile.isEmpty())
        States.SoundFile = GetProgramFolder() + QStringLiteral("sound/erinner.wav");
    const QString documents = statesWithSlash(Platform::documentsFolder());
    // The test is for a missing key, so a path stored as empty stays empty, unlike SoundFile
    // above.
    if (!ini.valueExists(user, QStringLiteral("Path Insert Text")))
        States.PathInsertText = documents;
    if (!ini.valueExists(user, QStringLiteral("Path Insert Cal")))
        States.PathInsertCal = documents;
    if (!ini.valueExists(user, QStringLiteral("Path Save Attach")))
        States.PathSaveAttach = documents;
    // A backup lies outside the mail folder it saves (in it, it would go down with it).
    if (!ini.valueExists(QStringLiteral("Backup"), QStringLiteral("BackUp Dir")))
        States.BackUpDir = (documents.isEmpty() ? GetMailRootFolder() : documents) + QStringLiteral("Tolvar Backup");
}

QString ContentTypeTextPlain()
{
    return QStringLiteral("text/plain; charset=\"%1\"").arg(DefaultCharset);
}

QString ContentTypeTextHtml()
{
    return QStringLiteral("text/html; charset=\"%1\"").arg(DefaultCharset);
}
