#pragma once
// The blacklist services of "spam_default.ini" (program folder; built-in list when it is missing)
// and the values of the account's "SPAM " section as the spam settings dialog edits them. No widgets.
#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {
class IniFile;
}

struct TSpamService
{
    QString Name; // the section name
    QString Zone; // dnsbl
    QString Url;
    QString Desc; // "\n" already turned into line breaks
};

QList<TSpamService> LoadSpamServices(const QString &iniPath = QString());
// Section names each preset checks ("Sehr aggressiv": every service).
QStringList SpamPresetNames(int preset);

// The dialog's one table of defaults.
struct TSpamDialogValues
{
    bool Check = false;
    QString Identifier = QStringLiteral("[SPAM]");
    QStringList Zones;
    bool Cache = true;
    int CacheHours = 24; // 1-99
    int TimeOut = 20;    // 1-60 seconds
    bool HasSection = false;
};

TSpamDialogValues ReadSpamDialogValues(const Platform::IniFile *ini, const QString &accountName);
// Erases the section and writes it anew.
void WriteSpamDialogValues(Platform::IniFile *ini, const QString &accountName, const TSpamDialogValues &values);
// Plain text with links made only of http and https addresses, as HTML for the information box.
QString SpamInfoHtml(const TSpamService &service);
