/*
 * Reads the list of blacklist services, converts an account's spam settings between the ini
 * section and a plain struct, and renders a service as HTML. Reading replaces out-of-range numbers
 * by defaults, so the dialog starts with usable values. Writing replaces the whole section and
 * encodes "no caching" as a negative hour count, which reading understands. The service names
 * returned for a preset are section names of the services file, and that is what ties the two
 * together.
 */
#include "transport/rules/SpamSettingsFile.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// Shipped when the program folder holds no "spam_default.ini".
const char kBuiltInServices[] = R"([Spamhaus SBL]
dnsbl=sbl.spamhaus.org
Url=https://www.spamhaus.org/sbl/
Desc=Spamhaus Block List: Quellen von Spam, die von Spamhaus geprüft wurden.\nNur für nichtkommerzielle Nutzung frei.
[Spamhaus SBL+XBL]
dnsbl=sbl-xbl.spamhaus.org
Url=https://www.spamhaus.org/xbl/
Desc=Spamhaus Block List und Exploits Block List (gekaperte Rechner, offene Proxys).
[SpamCop]
dnsbl=bl.spamcop.net
Url=https://www.spamcop.net/bl.shtml
Desc=SpamCop Blocking List: aus Benutzermeldungen gebildet, Einträge verfallen nach kurzer Zeit.
[CBL]
dnsbl=cbl.abuseat.org
Url=https://www.abuseat.org/
Desc=Composite Blocking List: Rechner, die nachweislich Spam versenden.
[Spamhaus ZEN]
dnsbl=zen.spamhaus.org
Url=https://www.spamhaus.org/zen/
Desc=Alle Listen von Spamhaus in einer Abfrage.
)";

} // namespace

QList<TSpamService> LoadSpamServices(const QString &iniPath)
{
    QString path = iniPath.isEmpty() ? Platform::programFolder() + QStringLiteral("/spam_default.ini") : iniPath;
    // Declared before ini, so the temporary file outlives the reader and is removed when the
    // function returns. The fallback also applies when a path was passed in but does not exist. If
    // the temporary file cannot be opened, the list stays empty.
    QTemporaryFile builtIn;
    if (!QFile::exists(path)) {
        if (!builtIn.open())
            return {};
        builtIn.write(Platform::toAnsi(QString::fromUtf8(kBuiltInServices))); // the ini is 8-bit
        builtIn.close();
        path = builtIn.fileName();
    }
    // A file of the installation: only a regular one of a sensible size (a FIFO would block the dialog).
    Platform::IniFile ini(path, 1024 * 1024);
    QList<TSpamService> services;
    for (const QString &section : ini.readSections()) {
        TSpamService s;
        s.Name = section;
        s.Zone = ini.readString(section, QStringLiteral("dnsbl")).trimmed();
        s.Url = ini.readString(section, QStringLiteral("Url")).trimmed();
        s.Desc = ini.readString(section, QStringLiteral("Desc"));
        // An ini value is a single line, so breaks are written as backslash and n. The raw string
        // above keeps those two characters too, so both sources need this step.
        s.Desc.replace(QLatin1String("\\n"), QLatin1String("\n"));
        services.append(s);
    }
    return services;
}

// The names must equal section names exactly, or the preset leaves that service unchecked. Preset
// 2 falls to the empty list, since applyPreset checks every row for it by itself.
QStringList SpamPresetNames(int preset)
{
    switch (preset) {
    case 0: return {QStringLiteral("Spamhaus SBL"), QStringLiteral("SpamCop")};
    case 1: return {QStringLiteral("Spamhaus SBL+XBL"), QStringLiteral("SpamCop"), QStringLiteral("CBL")};
    default: return {};
    }
}

TSpamDialogValues ReadSpamDialogValues(const Platform::IniFile *ini, const QString &accountName)
{
    TSpamDialogValues v;
    const QString section = QStringLiteral("SPAM ") + accountName;
    if (ini && ini->sectionExists(section)) {
        v.HasSection = true;
        v.Identifier = ini->readString(section, QStringLiteral("Identifier"), v.Identifier);
        // Blank parts are dropped: "a, ,b" gives the zones "a" and "b".
        for (const QString &zone : ini->readString(section, QStringLiteral("DNSBLACKLIST")).split(QLatin1Char(',')))
            if (!zone.trimmed().isEmpty())
                v.Zones.append(zone.trimmed());
        const int hours = ini->readInteger(section, QStringLiteral("Cache Hour"), v.CacheHours);
        // -1 switches caching off and leaves CacheHours at 24. A value such as 0 or 100 is
        // ignored, so caching stays on with 24 hours.
        if (hours < 0)
            v.Cache = false;
        else if (hours >= 1 && hours <= 99)
            v.CacheHours = hours;
        const int timeOut = ini->readInteger(section, QStringLiteral("TimeOut"), v.TimeOut);
        if (timeOut >= 1 && timeOut <= 60)
            v.TimeOut = timeOut;
    } else {
        v.CacheHours = 8; // the field's own value for an account never set (it takes one digit)
    }
    if (ini)
        v.Check = ini->readBool(section, QStringLiteral("Check"), false);
    return v;
}

void WriteSpamDialogValues(Platform::IniFile *ini, const QString &accountName, const TSpamDialogValues &values)
{
    if (!ini)
        return;
    const QString section = QStringLiteral("SPAM ") + accountName;
    // Erasing first is what drops an old zone list when no zone is checked now. The keys written
    // below still create the section, so the next read finds it and the dialog does not fall back
    // to the "Standard" preset.
    ini->eraseSection(section);
    if (!values.Zones.isEmpty())
        ini->writeString(section, QStringLiteral("DNSBLACKLIST"), values.Zones.join(QLatin1Char(',')));
    ini->writeBool(section, QStringLiteral("Check"), values.Check);
    ini->writeString(section, QStringLiteral("Identifier"), values.Identifier);
    ini->writeInteger(section, QStringLiteral("Cache Hour"), values.Cache ? values.CacheHours : -1);
    ini->writeInteger(section, QStringLiteral("TimeOut"), values.TimeOut);
    ini->updateFile();
}

QString SpamInfoHtml(const TSpamService &service)
{
    QString html;
    // Only a valid http or https address with a host becomes a link; other text is shown escaped.
    // Both arguments go into one arg call, so a "%20" in the address is not taken for a
    // placeholder.
    const QUrl url(service.Url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        html += QStringLiteral("<a href=\"%1\">%2</a><br>")
                    .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), service.Url.toHtmlEscaped());
    else if (!service.Url.isEmpty())
        html += service.Url.toHtmlEscaped() + QStringLiteral("<br>");
    // Escaping must come before the line breaks are replaced, or the inserted tags would be
    // escaped as well.
    html += service.Desc.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}
