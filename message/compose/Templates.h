#pragma once
// Templates: plain-text files with "%name%" placeholders, filled from a received message's header
// ("DEFAULT" entries of NkTemplate.ini) or with the user's own fixed texts ("CUSTOM"). Filling is one
// pass over the template: a value is never searched again, so a value holding "%TEOL%" stays as it is.
// Texts that go into the editor's HTML are escaped first.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TKonto;

struct TPattern
{
    QString line;    // the ini line as read
    QString name;
    QString text;    // description (DEFAULT) or value (CUSTOM)
    QString key;     // "%" + name + "%"
    QString section; // "DEFAULT" or "CUSTOM"
};

class TPatterns
{
public:
    // Loads both sections of the ini file (a missing file gives no placeholders) and reads the header
    // of the message text (not decoded beyond its encoded words). The placeholders read the same for every
    // template, answers included: TTo and its two kin give the message's recipient list, TFrom… its sender.
    TPatterns(const QString &iniFile, const QByteArray &messageText);

    QString GetValue(const TPattern &pattern) const;
    // Every placeholder replaced by its value, in one pass from the start (case-sensitive keys; where
    // two keys start at one place, the earlier in the list wins).
    QString ReplaceAll(const QString &text) const;

    QList<TPattern> Items;
    // The header values of the message.
    QString FromName, FromAddress, To, Cc, Subject;
    QDateTime Date;
    QDateTime Now; // current time, fixed at creation (tests set it)
};

// "<data folder>/templates/<language>/", created when missing.
QString GetTemplateDir(const QString &language = QStringLiteral("german"));
QString GetTemplateIniFile(const QString &language = QStringLiteral("german"));
// Writes NkTemplate.ini with the built-in placeholders when the template folder has none yet.
void EnsureTemplateIni(const QString &language = QStringLiteral("german"));
// Template names of the folder: files ending exactly in ".txt" with a size above 0, sorted.
QStringList ListTemplateNames(const QString &folder, bool withExtension);
bool TemplateExists(const QString &name, const QString &language = QStringLiteral("german"));
// German weekday name ("Sonntag" …) of a date.
QString GermanWeekday(const QDate &date);

// A template file's text (UTF-8, else the 8-bit code page of older files); ok false when unreadable.
QString ReadTemplateText(const QString &path, bool *ok);

// CRLF + the filled template; empty with *missing set when the template file does not exist (the
// caller shows "Datei %s fehlt").
QString FillTemplate(const QString &iniFile, const QString &templateFile, const QByteArray &messageText,
                     bool *missing = nullptr);
// A filled template as HTML for the editor: escaped, every line break "<BR>" + CRLF.
QString TemplateTextToHtml(const QString &text);
// The answer template ("Nachricht antworten.txt") filled from the answered message and as HTML; empty
// when it is missing, after "Datei %s fehlt".
QString FillAnswerTemplate(const QByteArray &messageText);
// The read-receipt body as HTML: the template "Standard Automatische Antwort.txt" filled from the
// header lines, else the built-in German text (its values escaped; its "\n" marks stay for the caller).
QString GenerateReceiptText(const QByteArray &headerLines, const TKonto &account);
