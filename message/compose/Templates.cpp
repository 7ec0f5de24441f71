/*
 * Turns plain-text templates with placeholders into text or HTML for the editor. FillTemplate
 * reads the template file, loads the placeholder list and the message's header values into a
 * TPatterns object, and lets ReplaceAll put the values in. The answer and receipt functions then
 * pass the result through TemplateTextToHtml, so values from a message are escaped together with
 * the template's own text. The remaining functions find, list and create the files in the template
 * folder of a language.
 */
#include "message/compose/Templates.h"

#include "core/GMimeInclude.h"
#include "core/TextHtml.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "message/compose/HtmlScan.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A template file as text: UTF-8 when it is valid UTF-8, else the 8-bit code page of older files.
QString readTemplateFile(const QString &path, bool *ok)
{
    // The whole file is tried as UTF-8 first, because 8-bit text with umlauts rarely happens to be
    // valid UTF-8. A byte FC, for instance, cannot occur in UTF-8, so a file with one is read
    // again from its bytes with the code page.
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return QString();
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? Platform::fromAnsi(bytes) : text;
}

QString headerValue(GMimeObject *object, const char *name)
{
    const char *raw = g_mime_object_get_header(object, name);
    // The raw string belongs to the GMime object, so it is copied before decoding; an absent
    // header gives an empty string.
    return raw ? DecodeHeaderValue(HeaderBytesToText(QByteArray(raw))).trimmed() : QString();
}

} // namespace

TPatterns::TPatterns(const QString &iniFile, const QByteArray &messageText) : Now(QDateTime::currentDateTime())
{
    if (QFileInfo::exists(iniFile)) {
        Platform::IniFile ini(iniFile);
        // DEFAULT is loaded before CUSTOM, and ReplaceAll prefers the earlier entry, so a custom
        // entry with the name of a built-in one does not replace it.
        for (const QString &section : {QStringLiteral("DEFAULT"), QStringLiteral("CUSTOM")}) {
            for (const QString &line : ini.readSectionValues(section)) {
                const qsizetype eq = line.indexOf(u'=');
                // Skips lines without "=" as well as those with nothing before it.
                if (eq <= 0)
                    continue;
                TPattern p;
                p.line = line;
                p.name = line.left(eq).trimmed();
                // Splitting at the first "=" keeps later ones in the text: "Sign=a=b" gives the
                // name "Sign" and the text "a=b".
                p.text = line.mid(eq + 1);
                if (p.text.isEmpty() || p.name.isEmpty())
                    continue;
                p.key = u'%' + p.name + u'%';
                p.section = section;
                Items.append(p);
            }
        }
    }
    // The header of the source message.
    const qsizetype end = messageText.indexOf("\r\n\r\n");
    // Keeps the line end of the last header line: for "A: b\r\n\r\nText" the position is 4 and the
    // first 6 bytes are taken. Without an empty line the whole text counts as header, which lets
    // GenerateReceiptText pass bare header lines.
    QByteArray header = end < 0 ? messageText : messageText.left(end + 2);
    // Leaving here keeps the header values empty and Date invalid, so their placeholders become
    // empty text; Now is already set.
    if (header.trimmed().isEmpty())
        return;
    EnsureGMimeReady();
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(header.constData(), size_t(header.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *msg = g_mime_parser_construct_message(parser, nullptr);
    if (msg) {
        GMimeObject *o = GMIME_OBJECT(msg);
        // Only the first sender is kept, split into name and address, while To and Cc stay whole
        // header lines.
        const MailAddressList from = ParseAddressList(headerValue(o, "From"));
        if (!from.isEmpty()) {
            FromName = from.first().name;
            FromAddress = from.first().address;
        }
        To = headerValue(o, "To");
        Cc = headerValue(o, "Cc");
        Subject = headerValue(o, "Subject");
        // The date belongs to the message and must be read before the message is released below.
        // Without one, Date stays invalid and GetValue returns empty text for TDate and TDay.
        if (GDateTime *d = g_mime_message_get_date(msg)) {
            Date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d)).toLocalTime();
        }
        g_object_unref(msg);
    }
    g_object_unref(parser);
    g_object_unref(stream);
}

QString GermanWeekday(const QDate &date)
{
    static const char *const names[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
    // Qt counts weekdays from 1 for Monday to 7 for Sunday, so the index is one less; an invalid
    // date must not reach the table.
    return date.isValid() ? QString::fromUtf8(names[date.dayOfWeek() - 1]) : QString();
}

QString TPatterns::GetValue(const TPattern &pattern) const
{
    // A custom entry stands for its own text. For the DEFAULT entries below, the text is just a
    // description and is never put into a message; the value is chosen by name, and an unknown
    // name gives empty text.
    if (pattern.section == QLatin1String("CUSTOM"))
        return pattern.text;
    const QString &n = pattern.name;
    const QLocale locale = QLocale();
    if (n == QLatin1String("TFrom"))
        return FromName.isEmpty() ? FromAddress : FromName + QStringLiteral(" <") + FromAddress + u'>';
    if (n == QLatin1String("TFromAddress"))
        return FromAddress;
    if (n == QLatin1String("TFromName"))
        return FromName;
    if (n == QLatin1String("TTo") || n == QLatin1String("TToAddress") || n == QLatin1String("TToName"))
        return To;
    if (n == QLatin1String("TCC"))
        return Cc;
    if (n == QLatin1String("TSubject"))
        return Subject;
    if (n == QLatin1String("TDate"))
        return Date.isValid() ? locale.toString(Date, QLocale::ShortFormat) : QString();
    if (n == QLatin1String("TNow"))
        return locale.toString(Now, QLocale::ShortFormat);
    if (n == QLatin1String("TDay"))
        return GermanWeekday(Date.date());
    if (n == QLatin1String("TQout"))
        return QStringLiteral("-- ");
    if (n == QLatin1String("TEOL"))
        return QStringLiteral("\r\n");
    return QString();
}

QString TPatterns::ReplaceAll(const QString &text) const
{
    // The keys in a table (the first in the list for a key that is there twice), and how many '%' and
    // characters a key has at most: at each '%' only the few texts up to the next '%' signs can be keys,
    // so the template is read once whatever the number of placeholders.
    QHash<QStringView, qsizetype> byKey;
    // The table's keys are views into the strings of Items, so Items must not change while this
    // method runs.
    byKey.reserve(Items.size());
    // With no usable key maxLength stays 0, the stretch searched below is empty, and each "%" is
    // copied as it stands.
    qsizetype maxMarks = 2, maxLength = 0;
    for (qsizetype n = 0; n < Items.size(); ++n) {
        const QString &key = Items.at(n).key;
        if (key.size() < 2 || !key.startsWith(u'%') || !key.endsWith(u'%'))
            continue;
        if (!byKey.contains(QStringView(key)))
            byKey.insert(QStringView(key), n);
        maxMarks = std::max(maxMarks, key.count(u'%'));
        maxLength = std::max(maxLength, key.size());
    }
    // Values are worked out at first use and kept for repeats. The optional tells a value that is
    // empty from one not yet asked for.
    std::vector<std::optional<QString>> values(size_t(Items.size()));
    const QStringView all(text);
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype pct = text.indexOf(u'%', i);
        if (pct < 0) {
            out += all.mid(i);
            break;
        }
        out += all.mid(i, pct - i);
        // The keys that start here: the texts from this '%' to each of the next ones; where several
        // are keys, the earlier in the list wins.
        qsizetype hit = -1, hitEnd = 0;
        // No key is longer than maxLength, so a "%" with no partner nearby does not cause a search
        // through the rest of the template.
        const QStringView reach = all.mid(pct, std::min(maxLength, text.size() - pct));
        qsizetype end = 0;
        // A name may itself hold "%", so there can be several candidates. With the keys "%A%" and
        // "%A%B%" and the text "%A%B%", the second sign ends the first key and the third ends the
        // other; the lower list index wins, not the longer key.
        for (qsizetype marks = 2; marks <= maxMarks; ++marks) {
            end = reach.indexOf(u'%', end + 1);
            if (end < 0)
                break;
            const auto found = byKey.constFind(reach.left(end + 1));
            if (found != byKey.constEnd() && (hit < 0 || *found < hit)) {
                hit = *found;
                hitEnd = pct + end + 1;
            }
        }
        if (hit >= 0) {
            std::optional<QString> &value = values[size_t(hit)];
            if (!value)
                value = GetValue(Items.at(hit));
            out += *value;
            // Going on behind the key keeps the inserted value out of the search.
            i = hitEnd;
        } else {
            // Only this one sign is copied, since the next "%" may open a real key: in
            // "100%%TDay%" the first sign stays and "%TDay%" is still replaced.
            out += u'%';
            i = pct + 1;
        }
    }
    return out;
}

QString GetTemplateDir(const QString &language)
{
    return GetDataFolder(QStringLiteral("templates/") + language, true);
}

QString GetTemplateIniFile(const QString &language)
{
    return GetTemplateDir(language) + QStringLiteral("NkTemplate.ini");
}

void EnsureTemplateIni(const QString &language)
{
    const QString path = GetTemplateIniFile(language);
    // An existing file is left as it is, even when some of the built-in entries are absent from
    // it.
    if (QFileInfo::exists(path))
        return;
    // The built-in placeholders with the descriptions the template editor shows; "CUSTOM" is the user's.
    static const char *const defaults[][2] = {
        {"TFrom", "Absender (Name und Adresse)"}, {"TFromAddress", "Adresse des Absenders"},
        {"TFromName", "Name des Absenders"},      {"TTo", "Empfänger"},
        {"TCC", "Kopie an"},                      {"TToAddress", "Adresse der Empfänger"},
        {"TToName", "Namen der Empfänger"},       {"TSubject", "Betreff"},
        {"TDate", "Datum der Nachricht"},         {"TNow", "Aktuelles Datum und Uhrzeit"},
        {"TDay", "Wochentag der Nachricht"},      {"TQout", "Zeichenfolge \"-- \""},
        {"TEOL", "Zeilenumbruch"}};
    Platform::IniFile ini(path);
    // The descriptions must not be empty, because the TPatterns constructor skips entries without
    // text and the placeholder would then stay unreplaced.
    for (const auto &d : defaults)
        ini.writeString(QStringLiteral("DEFAULT"), QString::fromUtf8(d[0]), QString::fromUtf8(d[1]));
    ini.updateFile();
}

QStringList ListTemplateNames(const QString &folder, bool withExtension)
{
    QStringList names;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        // The ending is compared with its case, so "X.TXT" is not listed. Empty files are left out
        // too, which makes TemplateExists return false for them.
        if (!fi.fileName().endsWith(QLatin1String(".txt")) || fi.size() <= 0)
            continue;
        // Just the last extension is cut off: "Angebot.2.txt" becomes "Angebot.2".
        names.append(withExtension ? fi.fileName() : fi.completeBaseName());
    }
    return names;
}

bool TemplateExists(const QString &name, const QString &language)
{
    const QStringList names = ListTemplateNames(GetTemplateDir(language), true);
    for (const QString &n : names)
        if (n.compare(name + QStringLiteral(".txt"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ReadTemplateText(const QString &path, bool *ok)
{
    return readTemplateFile(path, ok);
}

QString FillTemplate(const QString &iniFile, const QString &templateFile, const QByteArray &messageText, bool *missing)
{
    bool ok = false;
    const QString text = QFileInfo::exists(templateFile) ? readTemplateFile(templateFile, &ok) : QString();
    // A file that exists but cannot be opened is reported as missing too, because ok stays false
    // in both cases.
    if (missing)
        *missing = !ok;
    if (!ok)
        return QString();
    const TPatterns patterns(iniFile, messageText);
    return QStringLiteral("\r\n") + patterns.ReplaceAll(text);
}

QString TemplateTextToHtml(const QString &text)
{
    QString s = text;
    // The order matters: pairs are joined first so that CR LF does not count as two breaks, and
    // escaping comes before the tags are added, or "<BR>" itself would be escaped. "a\r\nb\rc"
    // becomes "a<BR>\r\nb<BR>\r\nc".
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    s = HtmlScan::Escape(s);
    s.replace(QLatin1String("\n"), QLatin1String("<BR>\r\n"));
    return s;
}

QString FillAnswerTemplate(const QByteArray &messageText)
{
    const QString file = GetTemplateDir() + QStringLiteral("Nachricht antworten.txt");
    bool missing = false;
    const QString text = FillTemplate(GetTemplateIniFile(), file, messageText, &missing);
    if (missing)
        Services().messageBox(QStringLiteral("Datei %1 fehlt").arg(QDir::toNativeSeparators(file)), MsgKind::Error, mbOK);
    // A filled template begins with CR LF even when the file is empty, so the text is empty here
    // only if the file could not be read.
    return text.isEmpty() ? QString() : TemplateTextToHtml(text);
}

QString GenerateReceiptText(const QByteArray &headerLines, const TKonto &account)
{
    const QString file = GetTemplateDir() + QStringLiteral("Standard Automatische Antwort.txt");
    if (QFileInfo::exists(file)) {
        const QString text = FillTemplate(GetTemplateIniFile(), file, headerLines);
        return TemplateTextToHtml(text);
    }
    // All three values go in with one call of arg, so a "%3" in the account's name is not taken
    // for the place of the date.
    return QStringLiteral("Dies ist eine Empfangsbestätigung für die E-Mail-Nachricht an\\n%1&lt;%2&gt;.\\nDiese "
                          "Empfangsbestätigung zeigt, dass die Nachricht auf dem Computer des Empfängers angezeigt wurde, "
                          "und zwar am %3.")
        .arg(HtmlScan::Escape(account.SignOn), HtmlScan::Escape(account.Address),
             QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}
