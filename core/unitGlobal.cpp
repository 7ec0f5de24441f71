/*
 * Holds the process-wide mail state (accounts, folder nodes, lists of temporary files, shutdown
 * flags) and the helpers around it: paths of data files, list texts for sizes and dates, status
 * messages, bit operations and a text hash. Most paths are built by prefixing GetMailRootFolder(),
 * so they follow the mail folder of the moment and are not cached. Status texts leave through
 * Services(), which keeps this code free of any window. InitGlobalState must run before the
 * temporary-file lists are used, and DoneGlobals ends their life.
 */
#include "core/unitGlobal.h"

#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <glib-object.h> // g_object_unref of the parsed message
#include <nettle/sha1.h>

#include <algorithm>
#include <atomic>

KontenTyp Konten;
QString MasterPassword;
bool KontenEncrypted = false;

const std::array<TNodesRec, 7> SpecialFolderTable = {{
    {0, 0, u"lokale Ordner"},
    {1, 1, u"Posteingang"},
    {2, 2, u"Postausgang"},
    {3, 3, u"gesendete Mails"},
    {4, 4, u"gelöschte Mails"},
    {5, 5, u"Entwurf"},
    {6, 6, u"Ablage"},
}};

TTreeNode *NodeLocalFolders = nullptr;
TTreeNode *NodeInbox = nullptr;
TTreeNode *NodeOutbox = nullptr;
TTreeNode *NodeSent = nullptr;
TTreeNode *NodeDeleted = nullptr;
TTreeNode *NodeDrafts = nullptr;
TTreeNode *NodeAblage = nullptr;
TTreeNode *NodeArchivedFolders = nullptr;
TTreeNode *NodeBackupFolders = nullptr;

TFolderTree *FolderTree = nullptr;
TMailList *MailList = nullptr;
QWidget *MainPager = nullptr;

const std::array<qint32, 6> PeriodDays = {-1, 0, 1, 3, 7, 28};
// Each prefix with its trailing space stands before the same one without it, so a search in order
// meets the longer match first.
const std::array<QStringView, 8> ReplyPrefixes = {u"re: ", u"re:", u"fw: ", u"fw:",
                                                  u"wg: ", u"wg:", u"aw: ", u"aw:"};
const std::array<const char *, 5> TransferEncodings = {"quoted-printable", "8bit", "7bit", "base64",
                                                       "binary"};
const std::array<const char *, 7> HtmlBlockTags = {"<p>", "<h1>", "<h2>", "<h3>", "<h4>", "<h5>", "<h6>"};

// Both lists are null until InitGlobalState and again after DoneGlobals, so code that may run
// outside that span has to test them first, as AddTempImageFile does.
QStringList *TempFileList = nullptr;
QStringList *TempImageFiles = nullptr;
std::atomic<bool> ShuttingDown{false};
std::atomic<bool> DeletingMails{false};

// ---------------------------------------------------------------------------------------------------

THeadersData::THeadersData() = default;

// Gives up the one reference this object holds on the parsed message.
THeadersData::~THeadersData()
{
    if (Message)
        g_object_unref(Message);
}

// Takes over the caller's reference without adding one, so the caller must not unref the message
// afterwards. Passing null just releases the old message.
void THeadersData::setMessage(GMimeMessage *message)
{
    // Setting the message that is already held must not unref it, or the stored pointer could be
    // left pointing to a freed object.
    if (Message && Message != message)
        g_object_unref(Message);
    Message = message;
}

// ---------------------------------------------------------------------------------------------------

TMailFlags FlagsFromWord(quint16 word)
{
    // Only the low nine bits are kept: 0x0201 becomes 0x001, so higher bits of a stored word never
    // enter the flag set.
    return TMailFlags(word & 0x1FF);
}

quint16 FlagsToWord(TMailFlags flags)
{
    return quint16(flags);
}

// The caller owns the new record. Changed is copied from Created instead of reading the clock
// again, so both times are exactly equal in a fresh folder.
TOrdnerData *NewOrdnerData()
{
    auto *data = new TOrdnerData;
    data->Created = QDateTime::currentDateTime();
    data->Changed = data->Created;
    return data;
}

TAttachData *NewAttachData()
{
    return new TAttachData;
}

// Works on the bare stored name, without the mail folder in front; GetFolderFilePath is the
// variant that adds it. A null record gives an empty name.
QString GetFolderFileName(const TOrdnerData *data)
{
    if (!data)
        return {};
    const QString encrypted = data->sFileName + QStringLiteral(".msc");
    // The .msc file wins whenever it exists. With neither file on disk the .ms1 name comes back,
    // so a result does not prove that the file exists.
    if (QFileInfo::exists(encrypted))
        return encrypted;
    return data->sFileName + QStringLiteral(".ms1");
}

QString GetFolderFilePath(const TOrdnerData *data)
{
    if (!data)
        return {};
    const QString root = GetMailRootFolder();
    const QString encrypted = root + data->sFileName + QStringLiteral(".msc");
    if (QFileInfo::exists(encrypted))
        return encrypted;
    return root + data->sFileName + QStringLiteral(".ms1");
}

QString GetFolderFileName(const TTreeNode *node)
{
    return GetFolderFileName(OrdnerDataOf(node));
}

QString GetFolderFilePath(const TTreeNode *node)
{
    return GetFolderFilePath(OrdnerDataOf(node));
}

QString GetKontenFileName()
{
    const QString base = GetMailRootFolder() + SafeUserFolderName(UserFolderName);
    const QString plain = base + QStringLiteral(".kt1");
    const QString enciphered = base + QStringLiteral(".ktc");
    if (!QFileInfo::exists(plain) && QFileInfo::exists(enciphered))
        return enciphered;
    return plain;
}

QString GetFolderTreeFile(bool oldFormat)
{
    return GetMailRootFolder() + (oldFormat ? QStringLiteral("folder4.lw") : QStringLiteral("Folder7.xml"));
}

QString GetAccountsFile()
{
    return GetMailRootFolder() + QStringLiteral("accounts.xml");
}

QString GetTextBlocksFile()
{
    return GetMailRootFolder() + QStringLiteral("TextBauStein.da1");
}

QString GetHistoryFile()
{
    return GetMailRootFolder() + QStringLiteral("History.lst");
}

QString GetCalendarHistoryFile()
{
    return GetMailRootFolder() + QStringLiteral("HistoryCal.txt");
}

// Builds a path inside a subfolder of the mail folder, or relative to the current directory while
// no mail folder is set. The folder is made only when create is true.
QString GetDataSubFile(const QString &subFolder, const QString &fileName, bool create)
{
    const QString root = GetMailRootFolder();
    QString folder = root.isEmpty() ? subFolder : root + subFolder;
    if (create && !folder.isEmpty())
        Platform::makePrivateFolder(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Only the last part of the given name is used, so "a/b/x.txt" ends up as "x.txt" directly in
    // the subfolder.
    return folder + QFileInfo(fileName).fileName();
}

// ---------------------------------------------------------------------------------------------------
// List texts

QString FormatSizeKb(qint64 bytes)
{
    // Whole kilobytes are cut, not rounded: 1023 gives "1023 b", 1024 and 2047 both give "1kb".
    if (bytes <= 0)
        return QStringLiteral("0");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" b");
    return QString::number(bytes / 1024) + QStringLiteral("kb");
}

// Reads back what FormatSizeKb wrote, to the precision of that text: 1536 was shown as "1kb" and
// returns as 1024. The plain "0" has no unit and falls through to 0, as does a text whose number
// cannot be read.
qint64 ParseSize(const QString &text)
{
    auto numberBefore = [&](qsizetype at) -> qint64 {
        bool ok = false;
        const qint64 value = text.left(at).trimmed().toLongLong(&ok);
        return ok ? value : 0;
    };
    qsizetype at = text.indexOf(QLatin1String("kb"));
    if (at >= 0)
        return numberBefore(at) * 1024;
    at = text.indexOf(QLatin1String(" b"));
    if (at >= 0)
        return numberBefore(at);
    return 0;
}

namespace {

// The program's own (German) format settings, independent of the system's.
const char16_t *const GermanShortDays[] = {u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa", u"So"};
const char16_t *const GermanLongDays[] = {u"Montag",  u"Dienstag", u"Mittwoch", u"Donnerstag",
                                          u"Freitag", u"Samstag",  u"Sonntag"};
const char16_t *const GermanMonths[] = {u"Januar", u"Februar",   u"März",    u"April",
                                        u"Mai",    u"Juni",      u"Juli",    u"August",
                                        u"September", u"Oktober", u"November", u"Dezember"};

// Pads to at least two digits, 7 becoming "07"; longer numbers are not cut.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString timeText(const QTime &t)
{
    return two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

QString dayMonth(const QDate &d)
{
    return two(d.day()) + QLatin1Char('.') + two(d.month());
}

QString shortDate(const QDate &d)
{
    return dayMonth(d) + QLatin1Char('.') + QString::number(d.year());
}

// The common steps of both list forms; empty when the date is older than a week.
QString recentDateText(const QDateTime &d, bool longDay, bool *handled)
{
    *handled = true;
    // An invalid date counts as handled with an empty text. That is why the separate flag exists:
    // emptiness alone could not tell this case from a date that the caller still has to format.
    if (!d.isValid())
        return {};
    const QDate day = d.date();
    const qint64 back = day.daysTo(QDate::currentDate());
    if (back == 0)
        return Translated("Heute") + QLatin1Char(' ') + timeText(d.time());
    if (back == 1)
        return Translated("Gest.") + QLatin1Char(' ') + timeText(d.time());
    // Counted in calendar days, not hours: seven days back still gets its weekday, as in "Mo
    // 03.03", while eight days back leaves handled false and the caller writes the full date.
    if (back <= 7) {
        // Qt numbers the days 1 (Monday) to 7, the arrays start at 0; the English branch adds the
        // 1 back for QLocale.
        const int dow = day.dayOfWeek() - 1;
        const QString name = LanguageIndex == 0
                                 ? QString::fromUtf16(longDay ? GermanLongDays[dow] : GermanShortDays[dow])
                                 : QLocale(QLocale::English, QLocale::UnitedKingdom)
                                       .dayName(dow + 1, longDay ? QLocale::LongFormat : QLocale::ShortFormat);
        return name + QLatin1Char(' ') + dayMonth(day);
    }
    *handled = false;
    return {};
}

} // namespace

QString FormatMailDate(const QDateTime &d)
{
    bool handled = false;
    QString text = recentDateText(d, false, &handled);
    return handled ? text : shortDate(d.date());
}

QString FormatMailDateLong(const QDateTime &d)
{
    bool handled = false;
    QString text = recentDateText(d, true, &handled);
    return handled ? text : FormatLongDate(d);
}

QString FormatLongDate(const QDateTime &d)
{
    const QDate day = d.date();
    if (!day.isValid())
        return {}; // a message without a readable date: no day or month to name
    // The German form reads like "Montag, 3. März 2025 14:05". The other branch takes its names
    // and time format from the application's default locale.
    if (LanguageIndex == 0) {
        return QString::fromUtf16(GermanLongDays[day.dayOfWeek() - 1]) + QStringLiteral(", ")
               + QString::number(day.day()) + QStringLiteral(". ")
               + QString::fromUtf16(GermanMonths[day.month() - 1]) + QLatin1Char(' ')
               + QString::number(day.year()) + QLatin1Char(' ') + timeText(d.time());
    }
    const QLocale locale = QLocale();
    return locale.dayName(day.dayOfWeek()) + QLatin1Char(' ') + QString::number(day.day())
           + QStringLiteral(" of ") + locale.monthName(day.month()) + QLatin1Char(' ')
           + QString::number(day.year()) + QLatin1Char(' ')
           + locale.toString(d.time(), QLocale::ShortFormat);
}

QString GetTitleText()
{
    const QString language = Translated("german");
    const QString marker = language.isEmpty() ? QString() : language.left(1).toUpper();
    // The two-argument arg() fills %1 and %2 in one pass, which leaves %3 for the number. That
    // number is the low seven bits of the version code.
    return QStringLiteral("Tolvar %1(R%2%3)")
        .arg(ProgramVersion, marker)
        .arg(GetWindowsVersionCode() & 0x7F);
}

// ---------------------------------------------------------------------------------------------------

qintptr ShowStatusText(int mode, const QString &text, bool wait)
{
    // An empty text, like an unknown mode, is not passed on and yields 1. The wait argument
    // matters only in mode 0; mode 1 always sends and returns the hook's result.
    if (text.isEmpty())
        return 1;
    if (mode == 0) {
        if (wait)
            return Services().mainStatusText(106, text, true);
        Services().mainStatusText(106, text, false);
        return 1;
    }
    if (mode == 1)
        return Services().mainStatusText(107, text, true);
    return 1;
}

// Each object draws its own run number from an atomic counter starting at 1, so several progress
// displays, even on different threads, can be told apart by the hook.
StatusProgress::StatusProgress() : m_run([] {
    static std::atomic<quint64> next{0};
    return ++next;
}())
{
}

StatusProgress::~StatusProgress()
{
    // The empty text marks the end of this run, and is sent only if something was shown before.
    if (m_shown)
        Services().statusProgress(m_run, QString());
}

void StatusProgress::show(const QString &text)
{
    // Empty texts are dropped here because an empty text is the end signal the destructor sends.
    if (text.isEmpty())
        return;
    m_shown = true;
    Services().statusProgress(m_run, text);
}

qintptr ShowStatusInfo(bool skip, const QString &text)
{
    if (text.isEmpty() || skip)
        return 1;
    return Services().mainStatusText(108, text, true);
}

QString ListedFilePath(const QString &line)
{
    // A path may hold an equals sign itself; only a line that is no path is read as "name=path".
    if (QDir::isAbsolutePath(line))
        return line;
    // The split is at the first equals sign, so "img=dir/a=b" gives "dir/a=b".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq >= 0 ? line.mid(eq + 1) : line;
}

void DeleteListedFiles(QStringList &list)
{
    for (const QString &line : std::as_const(list)) {
        const QString path = ListedFilePath(line);
        if (!path.isEmpty() && QFileInfo::exists(path))
            QFile::remove(path);
    }
    // The list is emptied even if a file could not be removed; such a file is not tried again from
    // this list.
    list.clear();
}

// May be called repeatedly, since the old lists are freed first. Dropping a list does not delete
// the files named in it; DeleteListedFiles has to run before that.
void InitGlobalState()
{
    ShuttingDown = false;
    delete TempFileList;
    delete TempImageFiles;
    TempFileList = new QStringList;
    TempImageFiles = new QStringList;
}

void DoneGlobals()
{
    // The pointers are reset so that a second call, or a later InitGlobalState, deletes null
    // instead of freed memory.
    delete TempFileList;
    TempFileList = nullptr;
    delete TempImageFiles;
    TempImageFiles = nullptr;
}

void AddTempImageFile(const QString &path)
{
    if (!TempImageFiles)
        return;
    // The binary search relies on the list being sorted, and inserting at the found place keeps it
    // so and free of duplicates. Code that appends to the list directly would break both.
    auto it = std::lower_bound(TempImageFiles->begin(), TempImageFiles->end(), path);
    if (it == TempImageFiles->end() || *it != path)
        TempImageFiles->insert(it, path);
}

bool IsBitSet(quint32 value, int bit)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, hence the
    // range test. A bit outside 0 to 31 reads as unset, and SetBit and ClearBit return the value
    // unchanged.
    return bit >= 0 && bit < 32 && (value >> bit) & 1u;
}

quint32 SetBit(quint32 value, int bit)
{
    return bit >= 0 && bit < 32 ? value | (1u << bit) : value;
}

quint32 ClearBit(quint32 value, int bit)
{
    return bit >= 0 && bit < 32 ? value & ~(1u << bit) : value;
}

// Returns "$" and 40 upper-case hex digits, the SHA-1 of the text's UTF-16 code units. Case and
// spaces count, as the text is not normalised.
QString GetHashId(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar ch : text) {
        // The low byte goes first whatever the machine's byte order, so "A" is hashed as 41 00 and
        // an identifier stays the same everywhere.
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, size_t(bytes.size()), reinterpret_cast<const uint8_t *>(bytes.constData()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&ctx, SHA1_DIGEST_SIZE, digest);
    return QLatin1Char('$')
           + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), SHA1_DIGEST_SIZE).toHex().toUpper());
}

bool IsWindows8OrGreater()
{
    const SystemVersion v = ReportedSystemVersion();
    // The minor number counts only for major 6: 6.1 is false, 6.2 and 10.0 are true.
    return v.family == SystemVersion::NT && (v.major > 6 || (v.major == 6 && v.minor >= 2));
}
