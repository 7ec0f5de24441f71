/*
 * Filters mail by its header and size: the rules of Rules.da1, preceded by one rule built from the
 * junk list, are tried in order and the first match decides. LoadRules fills Rules and WhiteList;
 * FindMatchingRule returns an index into Rules, which ApplyServerRules turns into an action for
 * the server, while IsJunk tests the junk list directly. Hits on junk entries are counted in
 * memory and merged into JunkList.txt by loadJunkList, which therefore both reads and writes.
 * Methods on the shared lists hold m_lock and call each other while holding it, so it has to be
 * recursive. An index is valid only until the next LoadRules.
 */
#include "transport/HRules.h"

#include "core/AddressBookService.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/unitdynRecords.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"
#include "platform/WindowMessages.h"
#include "store/IdMessage.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

// The position is the number stored in a rule's Kind, and the cases in FindMatchingRule use the
// same numbers, so entries must not be reordered. DescribeRule checks the length before it
// indexes.
const std::array<const char *, 8> RuleKindNames{"An", "Von", "Betreff", "Header", "Größe", "Eigen", "", "Junkliste von"};
const std::array<const char *, 7> RuleActionNames{
    "kopieren", "verschieben", "In Ordner \"gel. Mails\"", "Auf Server belassen", "Auf Server löschen", "",
    "Junkliste auf Server löschen"};

std::unique_ptr<THRules> HRules;
// Raised after a list file has been rewritten, because the rules in memory still come from the
// loading before it.
std::atomic<bool> RulesChanged{true};

namespace {

// Data fields of a record in Rules.da1. RuleFields fills the first eight and pads to this number;
// LoadRules reads the same number back.
constexpr int kDataFields = 17;

// Guards contactSource alone. It is separate from m_lock so that LoadRules can fetch the source
// before it takes the rules' lock.
std::mutex sourceLock;
ContactAddressSource contactSource;

// A missing or unreadable file gives an empty list, the same as an empty file. The piece behind
// the final line break is dropped: "a\r\nb\r\n" splits into "a", "b" and "", and gives two lines.
// Blank lines further up stay.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = Platform::fromAnsi(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Each line gets its own line break, the last one too, which is why readLines drops one empty
// piece at the end.
bool writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += Platform::toAnsi(line) + "\r\n";
    return Platform::saveFileAtomically(path, bytes);
}

// Unlike readLines, an empty text stays one empty line. MatchText needs that line, since an empty
// line is the way a rule asks for an empty field.
QStringList textLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The part before "=", or the whole line.
QString junkEntry(const QString &line)
{
    // The key of a junk list line without its counter: "@ads=3 ..." gives "@ads". The merges
    // compare by this key, so a changed counter does not make a new entry.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// "*" any run, "?" one character; the whole text must match.
bool matchesMask(const QString &text, const QString &mask)
{
    // Going back to the latest "*" is enough; earlier ones need no second try. With the text
    // "@a.b.de" and the mask "@*.de", ".de" first fails at ".b", the star then swallows "a.b", and
    // the rest fits.
    qsizetype t = 0, m = 0, starMask = -1, starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && (mask.at(m) == QLatin1Char('?') || mask.at(m) == text.at(t))) {
            ++t;
            ++m;
        } else if (m < mask.size() && mask.at(m) == QLatin1Char('*')) {
            starMask = m++;
            starText = t;
        } else if (starMask >= 0) {
            // Mismatch after a star: the star takes one character more, and the mask resumes right
            // behind it.
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over stand for an empty run, so "@ads*" also matches "@ads".
    while (m < mask.size() && mask.at(m) == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

// The stamp behind a junk entry's counter, in the user's own date format. Nothing here parses it
// again: countJunkHit replaces it whole.
QString nowText()
{
    return UserFormatSettings.locale.toString(QDateTime::currentDateTime(), UserFormatSettings.shortDateFormat
                                                                              + QLatin1Char(' ')
                                                                              + UserFormatSettings.longTimeFormat);
}

// The constant text is translated with its "%s" still in place, as the filled-in text could not be
// looked up.
QString message(const char *text, const QString &argument = QString())
{
    QString translated = Translated(text);
    translated.replace(QLatin1String("%s"), argument);
    return ResText(translated);
}

// The address of a From text such as "Name <a@b>".
QString fromAddress(const QString &from)
{
    // The last "<" counts, so one inside the display name does no harm. Without a closing ">" the
    // rest of the text is the address.
    const qsizetype open = from.lastIndexOf(QLatin1Char('<'));
    if (open >= 0) {
        const qsizetype close = from.indexOf(QLatin1Char('>'), open);
        return from.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
    }
    return from.trimmed();
}

// The actions carried out while the mail is still on the server: leave it there (3), delete it
// (4), delete it by the junk list (6). The server pass and HasServerRules both depend on this set.
bool isServerAction(int action)
{
    return action == 3 || action == 4 || action == 6;
}

} // namespace

// A LoadRules that has already copied the earlier source finishes with that one.
void setContactAddressSource(ContactAddressSource source)
{
    std::lock_guard guard(sourceLock);
    contactSource = std::move(source);
}

THRules::THRules()
{
    RulesPath = GetMailFilePath(QStringLiteral("Rules.da1"));
    const QString older = GetMailFilePath(QStringLiteral("Filter.da2"));
    // The question comes only while Rules.da1 is missing. The older file is copied, not moved, so
    // after a "no" it is asked again the next time an object is made.
    if (!QFile::exists(RulesPath) && QFile::exists(older)
        && askYes(message("Es existieren Filterregeln aus einer früheren Version.\\nSollen diese Filterregeln übernommen "
                          "werden?")))
        QFile::copy(older, RulesPath);
    JunkListPath = GetSharedFileName(QStringLiteral("JunkList.txt"), false);
    WhiteListPath = GetSharedFileName(QStringLiteral("WhiteList.txt"), false);
    // The callback holds this object's pointer; the destructor has to take it back under the same
    // key.
    setLogRuleSource(this, [this](int index, int *recordNo, QString *description) {
        return RuleLogInfo(index, recordNo, description);
    });
}

THRules::~THRules()
{
    // Taken back before anything else, so that the log does not ask an object that is being
    // destroyed.
    clearLogRuleSource(this);
    // The hit counters of this run.
    std::lock_guard guard(m_lock);
    // With JunkListChanged set, loading also merges the counters into the file and writes it.
    if (JunkListChanged)
        loadJunkList();
}

// Any answer other than mrYes counts as a no.
bool THRules::askYes(const QString &text)
{
    return Services().messageBox(text, MsgKind::Confirmation, mbYes | mbNo) == mrYes;
}

QStringList THRules::RuleFields(const TRules &rule)
{
    // The order is the file format: RuleFromFields reads the same positions. Defaults are stored
    // as empty text, so no size limit and an enabled rule both leave their field blank.
    QStringList fields{rule.Version.isEmpty() ? QStringLiteral("1.0") : rule.Version,
                       rule.Text,
                       QString::number(rule.Kind),
                       QString::number(rule.Action),
                       rule.FolderName,
                       rule.FolderFile,
                       rule.SizeKB > 0 ? QString::number(rule.SizeKB) : QString(),
                       rule.Enabled ? QString() : QStringLiteral("false")};
    while (fields.size() < kDataFields)
        fields.append(QString());
    return fields;
}

bool THRules::RuleFromFields(const QStringList &fields, TRules &rule)
{
    // All numbers are checked before the first assignment, so a refused record leaves the rule
    // untouched. A missing kind or action is empty text, which toInt refuses; an empty size means
    // no limit. The range check protects the casts to quint8, where 256 would turn into 0.
    bool kindOk = false, actionOk = false, sizeOk = true;
    const int kind = fields.value(2).trimmed().toInt(&kindOk);
    const int action = fields.value(3).trimmed().toInt(&actionOk);
    const QString size = fields.value(6).trimmed();
    const int sizeKB = size.isEmpty() ? 0 : size.toInt(&sizeOk);
    if (!kindOk || !actionOk || !sizeOk || kind < 0 || kind > 255 || action < 0 || action > 255)
        return false;
    rule.Version = fields.value(0);
    rule.Text = fields.value(1);
    rule.Kind = quint8(kind);
    rule.Action = quint8(action);
    rule.FolderName = fields.value(4);
    rule.FolderFile = fields.value(5);
    rule.SizeKB = sizeKB;
    // Disabled only by the word "false"; a short record without this field is an enabled rule.
    rule.Enabled = fields.value(7).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    return true;
}

// Rebuilds Rules from scratch. Matching does not look at Enabled, so with all set the disabled
// rules take part in it too; pass false for a list that is to filter mail. Without withLists there
// is no junk rule and WhiteList stays as it was.
void THRules::LoadRules(bool all, bool withLists)
{
    // The address book's addresses are read before the rules' lock: the book answers on the main
    // thread, which may itself be waiting for that lock.
    QStringList bookAddresses;
    const bool withBook = States.Filter && withLists && States.WhiteListWithBook;
    if (withBook) {
        ContactAddressSource source;
        {
            // Held just for the copy; the source itself runs with neither lock held.
            std::lock_guard sourceGuard(sourceLock);
            source = contactSource;
        }
        if (source) {
            bookAddresses = source();
        } else {
            Platform::callOnMainThread([&]() -> Platform::MessageResult {
                if (AddressBookService *book = GetAddressBookService())
                    for (const TBookEntry &entry : book->entries())
                        if (!entry.isList)
                            bookAddresses << entry.emails;
                return 0;
            });
        }
    }
    std::lock_guard guard(m_lock);
    // Emptied before the switch is tested, so turning the filter off leaves no rule that could
    // still match.
    Rules.clear();
    HasServerRules = false;
    if (!States.Filter)
        return;
    if (withLists) {
        loadWhiteList();
        if (withBook) {
            {
                for (const QString &address : std::as_const(bookAddresses))
                    if (!address.trimmed().isEmpty())
                        WhiteList.append(address.trimmed());
                // std::unique removes neighbours only, so the book's addresses have to be sorted
                // in among the file's first, with a comparison that ignores case just as the test
                // for equality does.
                std::sort(WhiteList.begin(), WhiteList.end(),
                          [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
                WhiteList.erase(std::unique(WhiteList.begin(), WhiteList.end(),
                                            [](const QString &a, const QString &b) {
                                                return a.compare(b, Qt::CaseInsensitive) == 0;
                                            }),
                                WhiteList.end());
            }
        }
        // Needs the list files' part to have run first only for its order: the junk rule is put at
        // the front before the rules of the file are appended.
        if (States.FilterJunkList)
            addJunkRule();
    }
    if (QFile::exists(RulesPath)) {
        TdyRecords records(RulesPath);
        records.LoadFromFile();
        for (int r = 0; r < records.Records.size(); ++r) {
            QStringList fields;
            // Data fields start at index 2 of a record, so the rule's text, field 1 in RuleFields,
            // is record field 3. AddSenderRule relies on the same offset.
            for (int f = 0; f < kDataFields; ++f)
                fields.append(records.fieldText(r, f + 2));
            TRules rule;
            if (!RuleFromFields(fields, rule)) {
                // A damaged rule must not stop the receive run.
                WriteLog(LogGeneral, QStringLiteral("Rules.da1"),
                         QStringLiteral("Regel %1 ist beschädigt und wird übergangen.").arg(r + 1));
                continue;
            }
            if (!all && !rule.Enabled)
                continue;
            // Counts the file's records, skipped ones included: if record 2 is disabled, the next
            // rule still has number 3. 0 is kept for the junk rule.
            rule.RecordNo = r + 1;
            rule.JunkEntryCount = -1;
            Rules.push_back(rule);
        }
    }
    // Computed last, so that the junk rule counts as well when it deletes on the server.
    HasServerRules = std::any_of(Rules.begin(), Rules.end(), [](const TRules &r) { return isServerAction(r.Action); });
}

// Reads the file and, if hits were counted since, carries them over. With "@ads=4 ..." in memory
// and "@ads=3 ..." plus "@new=0 ..." in the file, the result is "@ads=4 ..." and "@new=0 ...".
// JunkListChanged is still set afterwards only if the writing failed.
void THRules::loadJunkList()
{
    QStringList lines = readLines(JunkListPath);
    if (JunkListChanged) {
        // Hits counted since the last reading are kept: the file's entries take the counters held here
        // (entries added or removed in the file meanwhile stay as the file has them).
        QHash<QString, QString> counted;
        // Keys in lower case, so an entry keeps its counter even if its spelling in the file
        // changed case.
        for (const QString &line : std::as_const(JunkList))
            counted.insert(junkEntry(line).toLower(), line);
        bool differs = false;
        for (QString &line : lines) {
            const auto hit = counted.constFind(junkEntry(line).toLower());
            if (hit != counted.cend() && *hit != line) {
                line = *hit;
                differs = true;
            }
        }
        // Written only if a counter really differs; otherwise the file already holds everything.
        if (differs && !writeLines(JunkListPath, lines)) {
            // Kept here and written at the next reading.
            WriteLog(LogGeneral, QStringLiteral("JunkList.txt"),
                     QStringLiteral("Kann Datei %1 nicht speichern.").arg(JunkListPath));
            JunkList = lines;
            return;
        }
    }
    JunkList = lines;
    JunkListChanged = false;
}

// Replaces the whole list by the file's entries, so addresses added from the address book are gone
// until the next LoadRules.
void THRules::loadWhiteList()
{
    WhiteList.clear();
    for (const QString &line : readLines(WhiteListPath))
        WhiteList.append(line);
    std::sort(WhiteList.begin(), WhiteList.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    WhiteList.erase(std::unique(WhiteList.begin(), WhiteList.end(),
                                [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                    WhiteList.end());
}

// Turns the junk list into one sender rule, one entry a line, without counters. The text is a
// snapshot: entries added later need a new LoadRules.
void THRules::addJunkRule()
{
    loadJunkList();
    QStringList entries;
    for (const QString &line : std::as_const(JunkList))
        entries.append(junkEntry(line));
    TRules rule;
    rule.Text = entries.join(QLatin1String("\r\n"));
    rule.Kind = 1;
    // The action also picks the pass: 4 is found by the server pass, 2 by the other one.
    rule.Action = States.FilterJunkListDelete ? 4 : 2;
    rule.SizeKB = 0;
    rule.Enabled = true;
    // Marks the junk rule; FindMatchingRule and ApplyServerRules recognise it by this number.
    rule.RecordNo = 0;
    rule.JunkEntryCount = int(JunkList.size());
    // At the front, so the junk list is tried before any rule of the file.
    Rules.insert(Rules.begin(), rule);
}

namespace {

// The line the last match of this thread hit: receive threads match the same rules at once, and a
// rule's MatchedLine is only the last word of any of them.
struct LastMatch
{
    // Compared, never dereferenced: the rule may be gone after a reload.
    const TRules *rule = nullptr;
    // Tells whether the place in Rules still holds the same rule, as another one can come to lie
    // at the same address.
    QString text;
    int line = -1;
};
thread_local LastMatch t_lastMatch;

} // namespace

// Lines are alternatives: the first that fits decides and is remembered for the log. Case is
// ignored by comparing both sides in upper case.
bool THRules::MatchText(TRules &rule, const QString &value)
{
    rule.MatchedLine = -1;
    const QStringList lines = textLines(rule.Text);
    const QString upper = value.toUpper();
    // Decided once for the whole rule by its first character. Every line then loses its first
    // character, so each needs its own "!".
    const bool negated = rule.Text.startsWith(QLatin1Char('!'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        bool match;
        // One missing word is enough: "!news" and "!shop" match "News of today" through the second
        // line. A lone "!" does not match.
        if (negated)
            match = line.size() > 1 && !upper.contains(line.mid(1).toUpper());
        else if (line.isEmpty())
            match = value.isEmpty(); // an empty line is no part of every text
        else
            match = upper.contains(line.toUpper());
        if (match) {
            rule.MatchedLine = i;
            t_lastMatch = {&rule, rule.Text, i};
            return true;
        }
    }
    return false;
}

bool THRules::MatchSize(const TRules &rule, qint64 size)
{
    // Strictly greater: with SizeKB 100, 102400 bytes do not match and 102401 do. The factor is
    // widened first, as a large limit times 1024 would overflow an int. 0 means no limit.
    return rule.SizeKB > 0 && size > qint64(rule.SizeKB) * 1024;
}

bool THRules::MatchNotOwnAddress(const QString &to)
{
    // With no accounts there is nothing to compare with, and without this line each mail would
    // count as not addressed to the user.
    if (Konten.empty())
        return false;
    const QString upper = to.toUpper();
    for (const TKonto &konto : Konten) {
        // Searched as a part, since the field can hold several recipients. An empty account
        // address would be part of every text and is left out there; it equals only an empty
        // field.
        if ((!konto.Address.isEmpty() && upper.contains(konto.Address.toUpper()))
            || to.compare(konto.Address, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

QString THRules::SenderDomainPart(const QString &sender)
{
    const QString lower = sender.toLower();
    const qsizetype at = lower.indexOf(QLatin1Char('@'));
    if (at < 0)
        return {};
    QString part = lower.mid(at);
    const qsizetype close = part.indexOf(QLatin1Char('>'));
    if (close >= 0)
        part.remove(close, 1);
    return part;
}

QString THRules::HeaderBlock(const TIdMessage &header)
{
    // Builds the one text that header rules search and that the filter log receives.
    QStringList lines;
    for (const auto &h : header.Headers)
        lines.append(h.first + QStringLiteral(": ") + h.second);
    return lines.join(QLatin1String("\r\n"));
}

// Returns 0 for a hit and -1 for none; it is not an index. Each entry must cover the sender's
// whole domain part, so "@ads" alone does not match "@ads.example", while "@ads*" does.
int THRules::MatchJunkMask(const QString &sender)
{
    std::lock_guard guard(m_lock);
    const QString part = SenderDomainPart(sender);
    for (const QString &line : std::as_const(JunkList))
        if (matchesMask(part, junkEntry(line).toLower()))
            return 0;
    return -1;
}

// The result is an index into Rules, or -1. Callers that use it afterwards should hold m_lock
// around both steps, as ApplyServerRules does.
int THRules::FindMatchingRule(Pass pass, qint64 size, const QString &header, const QString &subject,
                              const QString &from, const QString &to)
{
    // Rule texts are what a person reads: compared with the decoded fields, not their encoded words.
    const QString subjectText = DecodeHeaderValue(subject);
    const QString fromText = DecodeHeaderValue(from);
    const QString toText = DecodeHeaderValue(to);
    std::lock_guard guard(m_lock);
    for (int i = 0; i < int(Rules.size()); ++i) {
        TRules &rule = Rules[size_t(i)];
        // Each pass sees its own actions: 3, 4 and 6 on the server, 0 to 2 otherwise. A rule of
        // the other pass is skipped and does not stop the search.
        const bool considered = pass == ServerPass ? isServerAction(rule.Action) : rule.Action <= 2;
        if (!considered)
            continue;
        bool match = false;
        switch (rule.Kind) {
        case 0:
            match = MatchText(rule, toText);
            break;
        case 1:
            // A single "*" anywhere in the junk list switches the whole list to masks, and entries
            // without one must then equal the domain part. Without any star, each entry is
            // searched as a part of the full sender text.
            if (rule.RecordNo == 0 && rule.Text.contains(QLatin1Char('*')))
                match = MatchJunkMask(from) == 0;
            else
                match = MatchText(rule, fromText);
            break;
        case 2:
            match = MatchText(rule, subjectText);
            break;
        case 3:
            match = MatchText(rule, header);
            break;
        case 4:
            // The size must fit first. Then a "*" in the text accepts any sender, as does a mail
            // without one; otherwise a line must occur in the sender. SizeKB 500 with "*" takes
            // every mail above 512000 bytes.
            match = MatchSize(rule, size)
                && (rule.Text.contains(QLatin1Char('*')) || from.isEmpty() || MatchText(rule, fromText));
            break;
        case 5:
            match = MatchNotOwnAddress(to);
            break;
        default:
            break;
        }
        if (match)
            return i;
    }
    return -1;
}

int THRules::ApplyServerRules(const QString &accountName, const TIdMessage &header, qint64 size)
{
    // Held to the end, because a reload between the search and the use of i would make the index
    // point to another rule.
    std::lock_guard guard(m_lock);
    const QString block = HeaderBlock(header);
    const int i = FindMatchingRule(ServerPass, size, block, header.Subject(), header.From(), header.Recipients());
    int action = i >= 0 ? int(Rules[size_t(i)].Action) : int(ActionNone);
    // The white list only prevents deletion; "leave on server" stays in force. Later rules are not
    // tried after that.
    if ((action == 4 || action == 6) && isWhiteListedLocked(header))
        action = ActionNone;
    if (isServerAction(action)) {
        const TRules &rule = Rules[size_t(i)];
        WriteLog(LogFilter, accountName, QString(), i);
        WriteLog(LogFilter, QStringLiteral("HEADER:") + QStringLiteral("\r\n") + block, QString());
        WriteLog(LogGeneral, accountName,
                 QStringLiteral("Regel ") + QString::number(rule.RecordNo) + QStringLiteral(": ") + GetRuleDescription(i));
        // Number 0 is the junk rule, whose entries carry hit counters; rules of the file have
        // none.
        if (action == 4 && rule.RecordNo == 0)
            countJunkHitByAddress(header.From());
    }
    return action;
}

bool THRules::IsWhiteListed(const TIdMessage &header)
{
    std::lock_guard guard(m_lock);
    return isWhiteListedLocked(header);
}

// The caller holds m_lock. Entries are searched as parts of the address, so "@firm.example" spares
// every sender there. Empty entries are passed over, as they would be part of every address.
bool THRules::isWhiteListedLocked(const TIdMessage &header)
{
    const QString address = fromAddress(header.From());
    if (address.isEmpty())
        return false;
    const QString upper = address.toUpper();
    for (const QString &entry : std::as_const(WhiteList)) {
        if (entry.compare(address, Qt::CaseInsensitive) == 0 || (!entry.isEmpty() && upper.contains(entry.toUpper()))) {
            WriteLog(LogGeneral, QStringLiteral("Whitelist:"), header.From());
            return true;
        }
    }
    return false;
}

// Works on JunkList itself rather than on the junk rule, and the white list goes first. A hit
// raises the counter of the entry at which the loop stopped.
int THRules::IsJunk(const TIdMessage &header)
{
    std::lock_guard guard(m_lock);
    if (isWhiteListedLocked(header))
        return ActionNone;
    const QString from = header.From().toLower();
    for (int i = 0; i < JunkList.size(); ++i) {
        const QString entry = junkEntry(JunkList.at(i));
        // A plain entry is searched in the whole From text, display name included; an entry with
        // "*" goes through the mask test on the domain part.
        const bool junk = entry.contains(QLatin1Char('*')) ? MatchJunkMask(header.From()) == 0
                                                           : !entry.isEmpty() && from.contains(entry.toLower());
        if (junk) {
            countJunkHit(i);
            return ActionJunk;
        }
    }
    return ActionNone;
}

// "@ads=4 ..." becomes "@ads=5 " and the current time. An entry without a counter starts from 0,
// since toInt gives 0 for empty text. The change stays in memory until loadJunkList writes it.
void THRules::countJunkHit(int index)
{
    const QString line = JunkList.at(index);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString value = eq < 0 ? QString() : line.mid(eq + 1);
    const int hits = value.section(QLatin1Char(' '), 0, 0).toInt();
    JunkList[index] = junkEntry(line) + QLatin1Char('=') + QString::number(hits + 1) + QLatin1Char(' ') + nowText();
    JunkListChanged = true;
}

// Stops at the first fitting entry, so one mail raises one counter.
void THRules::countJunkHitByAddress(const QString &text)
{
    const QString part = SenderDomainPart(text);
    for (int i = 0; i < JunkList.size(); ++i) {
        const QString entry = junkEntry(JunkList.at(i)).toLower();
        if (entry == part || (!entry.isEmpty() && part.contains(entry))) {
            countJunkHit(i);
            return;
        }
    }
}

bool THRules::SaveJunkList()
{
    std::lock_guard guard(m_lock);
    if (!JunkListChanged)
        return true;
    // Does the saving as part of its merge; the flag left behind tells whether the file could be
    // written.
    loadJunkList();
    return !JunkListChanged;
}

// Tries rules of either pass, whatever their action. Size and own-address rules have no case here
// and match nothing.
int THRules::FindSentMessageRule(const TIdMessage &message)
{
    std::lock_guard guard(m_lock);
    const QString block = HeaderBlock(message);
    for (int i = 0; i < int(Rules.size()); ++i) {
        TRules &rule = Rules[size_t(i)];
        bool match = false;
        switch (rule.Kind) {
        case 0: match = MatchText(rule, DecodeHeaderValue(message.Recipients())); break;
        case 1: match = MatchText(rule, DecodeHeaderValue(message.From())); break;
        case 2: match = MatchText(rule, DecodeHeaderValue(message.Subject())); break;
        case 3: match = MatchText(rule, block); break;
        default: break;
        }
        if (match)
            return i;
    }
    return -1;
}

void THRules::AddSenderRule(const QString &address)
{
    if (address.isEmpty())
        return;
    std::lock_guard guard(m_lock);
    // Read afresh from the file rather than taken from Rules, which may lack disabled rules;
    // saving those would lose them.
    TdyRecords records(RulesPath);
    records.LoadFromFile();
    for (int r = 0; r < records.Records.size(); ++r) {
        // Field 3 is the rule's text. Any rule with exactly this text counts as a duplicate,
        // whatever its kind, and disabled ones too.
        if (records.fieldText(r, 3).compare(address, Qt::CaseInsensitive) == 0) {
            Services().messageBox(message("Für die Adresse %s ist schon eine Regel vorhanden", address),
                                  MsgKind::Information, mbOK);
            return;
        }
    }
    TRules rule;
    rule.Text = address;
    rule.Kind = 1;
    rule.Action = 2;
    rule.FolderName = QStringLiteral("gelöschte Mails");
    rule.FolderFile = QStringLiteral("gelöschte Mails");
    records.NewRecord();
    for (const QString &field : RuleFields(rule))
        records.AddField(field);
    records.PostRecord();
    if (!records.SaveToFile()) {
        Services().messageBox(message("Kann Datei %s nicht speichern.", RulesPath), MsgKind::Error, mbOK);
        return;
    }
    // The new rule is in the file only; reloading brings it into Rules with its record number.
    LoadRules(false, true);
    ShowStatusText(0, message("Absender %s blockiert: seine Mails kommen in \"gelöschte Mails\".", address), false);
}

void THRules::AddToJunkList(const QString &sender)
{
    std::lock_guard guard(m_lock);
    const QString entry = SenderDomainPart(sender);
    if (entry.isEmpty()) {
        Services().messageBox(message("Kann Domainnamen nicht auflösen"), MsgKind::Information, mbOK);
        return;
    }
    // Brings in entries added to the file meanwhile and the hits counted here, so that writing the
    // list below loses neither.
    loadJunkList();
    for (const QString &line : std::as_const(JunkList)) {
        if (junkEntry(line).compare(entry, Qt::CaseInsensitive) == 0) {
            Services().messageBox(message("Eintrag \"%s\" ist in der Liste schon vorhanden.", entry),
                                  MsgKind::Information, mbOK);
            return;
        }
    }
    if (!askYes(message("Soll der Eintrag: \"%s\" zur Liste hinzugefügt werden?", entry)))
        return;
    JunkList.append(entry + QStringLiteral("=0 ") + nowText());
    if (!writeLines(JunkListPath, JunkList)) {
        Services().messageBox(message("Kann Datei %s nicht speichern.", JunkListPath), MsgKind::Error, mbOK);
        return;
    }
    // The list just written contains the merged counters as well, so nothing is left to save.
    JunkListChanged = false;
    RulesChanged = true; // the junk rule of the next run holds the new entry
    ShowStatusText(0, message("Eintrag \"%s\" zur Junkliste hinzugefügt.", entry), false);
}

void THRules::AddToWhiteList(const QString &address)
{
    if (address.isEmpty())
        return;
    std::lock_guard guard(m_lock);
    // Also removes the address book's addresses from WhiteList, which would otherwise be written
    // into the file below.
    loadWhiteList();
    for (const QString &entry : std::as_const(WhiteList)) {
        if (entry.compare(address, Qt::CaseInsensitive) == 0) {
            Services().messageBox(message("Eintrag \"%s\" ist in der Liste schon vorhanden.", address),
                                  MsgKind::Information, mbOK);
            return;
        }
    }
    if (!askYes(message("Soll der Eintrag: \"%s\" zur Liste hinzugefügt werden?", address)))
        return;
    WhiteList.append(address);
    std::sort(WhiteList.begin(), WhiteList.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    if (!writeLines(WhiteListPath, WhiteList)) {
        Services().messageBox(message("Kann Datei %s nicht speichern.", WhiteListPath), MsgKind::Error, mbOK);
        return;
    }
    RulesChanged = true; // with the address book's addresses again at the next run
    ShowStatusText(0, message("Eintrag \"%s\" zur Whiteliste hinzugefügt.", address), false);
}

QString THRules::GetRuleDescription(int index)
{
    std::lock_guard guard(m_lock);
    // An index can outlive the list it came from; it then gives an empty text.
    if (index < 0 || index >= int(Rules.size()))
        return {};
    return DescribeRule(Rules[size_t(index)]);
}

bool THRules::RuleLogInfo(int index, int *recordNo, QString *description)
{
    std::lock_guard guard(m_lock);
    if (index < 0 || index >= int(Rules.size()))
        return false;
    // Works on a copy, so this thread's line can be put in without touching the rule other threads
    // use.
    TRules rule = Rules[size_t(index)];
    // Address and text must both agree, or the line could belong to a rule from before a reload.
    if (t_lastMatch.rule == &Rules[size_t(index)] && t_lastMatch.text == rule.Text)
        rule.MatchedLine = t_lastMatch.line;
    *recordNo = rule.RecordNo;
    *description = DescribeRule(rule);
    return true;
}

QString THRules::DescribeRule(const TRules &rule)
{
    const QStringList lines = textLines(rule.Text);
    // Shows the line that matched; without one, or if the number no longer fits the text, the
    // first line followed by dots.
    const QString content = rule.MatchedLine >= 0 && rule.MatchedLine < lines.size()
        ? lines.at(rule.MatchedLine)
        : lines.value(0) + QStringLiteral(" ...");
    const QString kind = QString::fromUtf8(rule.Kind < RuleKindNames.size() ? RuleKindNames[rule.Kind] : "");
    const QString action = QString::fromUtf8(rule.Action < RuleActionNames.size() ? RuleActionNames[rule.Action] : "");
    // The arguments are given in one call, so a "%1" inside the rule's own text is not replaced by
    // the next one.
    if (!rule.FolderName.isEmpty())
        return QStringLiteral("TEXT IN:%1 INHALT:%2 AKTION:%3 ORDNER:%4").arg(kind, content, action, rule.FolderName);
    return QStringLiteral("TEXT IN:%1 INHALT:%2 AKTION:%3").arg(kind, content, action);
}

namespace {

// Three-way merge of a list dialog's edit by entry (case ignored).
QStringList mergeListEdit(const QStringList &opened, const QStringList &edited, const QStringList &current,
                          const std::function<QString(const QString &)> &key)
{
    // Opened "@a=1", "@b=2", edited "@a=1", current "@a=5", "@b=2", "@c=0": the result is "@a=5"
    // and "@c=0". The counter survives, the deletion of "@b" holds, and the entry added meanwhile
    // is kept.
    QSet<QString> openedKeys, editedKeys;
    for (const QString &line : opened)
        openedKeys.insert(key(line).toLower());
    QHash<QString, QString> currentByKey;
    for (const QString &line : current)
        currentByKey.insert(key(line).toLower(), line);
    QStringList result;
    for (const QString &line : edited) {
        const QString k = key(line).toLower();
        // Of entries that differ only in case or counter, the first one edited is kept.
        if (editedKeys.contains(k))
            continue;
        editedKeys.insert(k);
        // Unchanged by the dialog: the engine's line, with the hits it counted meanwhile.
        result.append(openedKeys.contains(k) && opened.contains(line) && currentByKey.contains(k) ? currentByKey.value(k)
                                                                                                  : line);
    }
    for (const QString &line : current) {
        const QString k = key(line).toLower();
        // An entry known when the dialog opened but missing from the edit was deleted there and
        // must not come back.
        if (!openedKeys.contains(k) && !editedKeys.contains(k)) {
            result.append(line);
            editedKeys.insert(k);
        }
    }
    return result;
}

} // namespace

QStringList THRules::CurrentJunkListLines()
{
    std::lock_guard guard(m_lock);
    // Counted hits not yet written make the copy in memory the newer one; otherwise the file is
    // read, as it may have changed. The caller hands these lines back as opened in
    // ApplyJunkListEdit.
    return JunkListChanged ? JunkList : readLines(JunkListPath);
}

QStringList THRules::CurrentWhiteListLines()
{
    std::lock_guard guard(m_lock);
    return readLines(WhiteListPath);
}

bool THRules::ApplyJunkListEdit(const QStringList &opened, const QStringList &edited)
{
    std::lock_guard guard(m_lock);
    const QStringList current = JunkListChanged ? JunkList : readLines(JunkListPath);
    const QStringList merged = mergeListEdit(opened, edited, current, junkEntry);
    // Memory is changed only after the file was written, so a failure keeps the old list and its
    // counters.
    if (!writeLines(JunkListPath, merged))
        return false;
    JunkList = merged;
    JunkListChanged = false;
    RulesChanged = true;
    return true;
}

bool THRules::ApplyWhiteListEdit(const QStringList &opened, const QStringList &edited)
{
    std::lock_guard guard(m_lock);
    // Merged against the file, not WhiteList, which may also hold the address book's addresses. A
    // line has no counter here, so the whole line is its key.
    const QStringList merged =
        mergeListEdit(opened, edited, readLines(WhiteListPath), [](const QString &line) { return line; });
    if (!writeLines(WhiteListPath, merged))
        return false;
    // WhiteList in memory is left as it is; the next LoadRules builds it from the new file.
    RulesChanged = true;
    return true;
}
