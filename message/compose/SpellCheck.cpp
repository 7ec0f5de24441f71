/*
 * Checks words with Hunspell and keeps the options, the dictionary list and the user's own words
 * that go with it. TSpellChecker::Apply must run first: it turns the chosen list index into a
 * dictionary name, finds its files, loads them and adds the words of "custom.dic". Check, Suggest
 * and AddToUserDictionary then work on that one handle and recode words into the dictionary's
 * encoding on the way. Without a handle Check accepts every word, so a missing dictionary marks
 * nothing as wrong.
 */
#include "message/compose/SpellCheck.h"

#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell/hunspell.h>

#include <atomic>

namespace {

const QString kSection = QStringLiteral("HUNSPELL");
// Shared by all checkers of the process, hence atomic.
std::atomic<bool> g_missingTold{false};

QString defaultDictDir()
{
    return QDir(GetProgramFolder()).filePath(QStringLiteral("Dict"));
}

QString defaultCustDictDir()
{
    return GetDataFolder(QStringLiteral("Dict"), false);
}

} // namespace

// A missing key falls back to the same value that a fresh TSpellOptions holds; only the two
// folders are worked out at run time.
TSpellOptions LoadSpellOptions(Platform::IniFile &ini)
{
    TSpellOptions o;
    o.dictDir = ini.readString(kSection, QStringLiteral("DictDir"), defaultDictDir());
    o.custDictDir = ini.readString(kSection, QStringLiteral("CustDictDir"), defaultCustDictDir());
    o.selectedIndex = ini.readInteger(kSection, QStringLiteral("SelectedIndex"), -1);
    o.ignoreAllCaps = ini.readBool(kSection, QStringLiteral("HunSpellIgnoreAllCaps"), true);
    o.ignoreWordsWithNumbers = ini.readBool(kSection, QStringLiteral("HunSpellIgnoreWordsWithNumbers"), true);
    o.customDic = ini.readBool(kSection, QStringLiteral("HunSpellCustomDic"), true);
    return o;
}

// The key names must match those in LoadSpellOptions, or a saved choice is silently read as its
// default.
void SaveSpellOptions(Platform::IniFile &ini, const TSpellOptions &o)
{
    ini.writeString(kSection, QStringLiteral("DictDir"), o.dictDir);
    ini.writeString(kSection, QStringLiteral("CustDictDir"), o.custDictDir);
    ini.writeInteger(kSection, QStringLiteral("SelectedIndex"), o.selectedIndex);
    ini.writeBool(kSection, QStringLiteral("HunSpellIgnoreAllCaps"), o.ignoreAllCaps);
    ini.writeBool(kSection, QStringLiteral("HunSpellIgnoreWordsWithNumbers"), o.ignoreWordsWithNumbers);
    ini.writeBool(kSection, QStringLiteral("HunSpellCustomDic"), o.customDic);
}

// The order is part of the stored settings, since SelectedIndex is a position in this list. An
// entry put in the middle would shift every later choice, and EffectiveDictionaryIndex relies on
// positions 0 and 4.
const QList<QPair<QString, QString>> &SpellDictionaryList()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const QList<QPair<QString, QString>> list = [] {
        const char *const entries[][2] = {
            {"Deutsch ( neue Rechtschreibprüfung )", "de_de_frami"}, {"Deutsch ( alte Rechtschreibprüfung )", "de_de"},
            {"Deutsch ( Österreichische Version )", "de_AT"},      {"Deutsch ( Schweizer Version )", "de_CH"},
            {"Englisch(US)", "en_US"},                             {"Englisch(GB)", "en_GB"},
            {"Niederländisch", "nl"},                              {"Französisch", "fr_FR"},
            {"Italienisch", "it_IT"},                              {"Spanisch", "es"},
            {"Portugiesisch", "pt"},                               {"Griechisch", "el_GR"},
            {"Dänisches", "da-dk"},                                {"Finnisch", "fi_FI"},
            {"Norwegisch", "nb_NO"},                               {"Schwedisch", "sv"},
            {"Slowakisch", "sk_SK"},                               {"Slowenisch", "sl_SI"},
            {"Ungarisch", "hu_HU"},                                {"Rumänisch", "ro_RO"},
            {"Polnisch", "pl_PL"},                                 {"Russisch", "ru_RU"},
            {"Luxemburgisch", "Luxembourgish"},
        };
        QList<QPair<QString, QString>> l;
        for (const auto &e : entries)
            l.append({QString::fromUtf8(e[0]), QString::fromUtf8(e[1])});
        return l;
    }();
    return list;
}

// Valid positions are 0 to 22. With "english" a value of -1 gives 4, the entry "en_US"; with
// another language, or a stale 30, it gives 0, "de_de_frami". The result can therefore index the
// list unchecked.
int EffectiveDictionaryIndex(int selectedIndex, const QString &language)
{
    if (selectedIndex >= 0 && selectedIndex < SpellDictionaryList().size())
        return selectedIndex;
    return language.compare(QLatin1String("english"), Qt::CaseInsensitive) == 0 ? 4 : 0;
}

QString DebianDictionaryName(const QString &name)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("de_de_frami"), QStringLiteral("de_DE")}, {QStringLiteral("de_de"), QStringLiteral("de_DE")},
        {QStringLiteral("nl"), QStringLiteral("nl_NL")},          {QStringLiteral("es"), QStringLiteral("es_ES")},
        {QStringLiteral("pt"), QStringLiteral("pt_PT")},          {QStringLiteral("da-dk"), QStringLiteral("da_DK")},
        {QStringLiteral("sv"), QStringLiteral("sv_SE")},          {QStringLiteral("luxembourgish"), QStringLiteral("lb_LU")},
    };
    // The keys are in lower case, so "Luxembourgish" finds "lb_LU". A name without an entry, such
    // as "de_AT", comes back unchanged.
    return map.value(name.toLower(), name);
}

namespace {
// The spelling library reads a dictionary to its end: only a regular file of a sensible size (a FIFO or a
// link to a device would block the editor or never end).
bool usableDictionaryFile(const QString &path)
{
    // QFileInfo looks through links, so a link to a regular file is accepted while one to a device
    // is not.
    const QFileInfo info(path);
    return info.isFile() && info.size() <= 64 * 1024 * 1024;
}
} // namespace

QString FindDictionary(const QString &dictDir, const QString &name)
{
    QStringList folders;
    if (!dictDir.isEmpty())
        folders << dictDir;
    folders << QStringLiteral("/usr/share/hunspell") << QStringLiteral("/usr/share/myspell/dicts")
            << QStringLiteral("/usr/share/myspell");
    for (const QString &folder : std::as_const(folders)) {
        // Each folder is tried with both names before the next folder, so a configured folder wins
        // under either spelling. For "de_de" this looks for "de_de.aff" and then "de_DE.aff". The
        // path returned has no extension, and both files must be there.
        for (const QString &n : {name, DebianDictionaryName(name)}) {
            const QString base = QDir(folder).filePath(n);
            if (usableDictionaryFile(base + QStringLiteral(".aff")) && usableDictionaryFile(base + QStringLiteral(".dic")))
                return base;
        }
    }
    return QString();
}

struct TSpellChecker::Impl
{
    // Null means that no dictionary is loaded; the methods test it before they call Hunspell.
    Hunhandle *handle = nullptr;
    QByteArray encoding;
    QString path, userDictionary;
    TSpellOptions options;

    // Hunspell compares bytes, so a word must arrive in the dictionary's own encoding. An encoding
    // Qt does not know falls back to UTF-8.
    QByteArray encode(const QString &word) const
    {
        if (encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0)
            return word.toUtf8();
        QStringEncoder enc(encoding.constData());
        if (!enc.isValid())
            return word.toUtf8();
        return enc.encode(word);
    }
    // The way back for suggestions; without a decoder the bytes are read as Latin-1.
    QString decode(const char *text) const
    {
        if (encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(text);
        QStringDecoder dec(encoding.constData());
        return dec.isValid() ? dec.decode(QByteArray(text)) : QString::fromLatin1(text);
    }
    // Resetting the handle keeps a second call, from the destructor after Apply, from freeing it
    // twice.
    void close()
    {
        if (handle)
            Hunspell_destroy(handle);
        handle = nullptr;
    }
};

TSpellChecker::TSpellChecker() : d(std::make_unique<Impl>()) {}

// Impl has no destructor that frees the handle, so this must happen before the pointer goes.
TSpellChecker::~TSpellChecker()
{
    d->close();
}

void TSpellChecker::ResetMissingNotice()
{
    g_missingTold = false;
}

bool TSpellChecker::Apply(const TSpellOptions &options)
{
    // The old dictionary goes first, so when Apply fails nothing of the previous choice is still
    // used for checking.
    d->close();
    d->options = options;
    const QString name = SpellDictionaryList().at(EffectiveDictionaryIndex(options.selectedIndex)).second;
    d->path = FindDictionary(options.dictDir, name);
    if (d->path.isEmpty()) {
        // exchange sets the flag and returns its old value in one step, so only the first caller
        // shows the message.
        if (!g_missingTold.exchange(true))
            Services().messageBox(QStringLiteral("Für die Rechtschreibprüfung ist kein Wörterbuch \"%1\" installiert. "
                                                 "Die Rechtschreibung wird nicht geprüft.")
                                      .arg(DebianDictionaryName(name)),
                                  MsgKind::Warning, mbOK);
        return false;
    }
    // The encoded names are temporaries that live until the end of this statement, long enough for
    // Hunspell to open both files.
    d->handle = Hunspell_create(QFile::encodeName(d->path + QStringLiteral(".aff")).constData(),
                                QFile::encodeName(d->path + QStringLiteral(".dic")).constData());
    if (!d->handle)
        return false;
    d->encoding = QByteArray(Hunspell_get_dic_encoding(d->handle)).trimmed();
    // Set even when customDic is off: that option governs reading the words here, while
    // AddToUserDictionary can still write to the file.
    d->userDictionary = options.custDictDir.isEmpty() ? QString() : QDir(options.custDictDir).filePath(QStringLiteral("custom.dic"));
    if (options.customDic && !d->userDictionary.isEmpty()) {
        QFile f(d->userDictionary);
        if (f.open(QIODevice::ReadOnly)) {
            // The file is UTF-8 with one word per line, whatever the dictionary uses. Splitting on
            // runs of CR and LF copes with both kinds of line end and with empty lines.
            const QStringList words = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
            for (const QString &w : words)
                Hunspell_add(d->handle, d->encode(w.trimmed()).constData());
        }
    }
    return true;
}

bool TSpellChecker::Available() const
{
    return d->handle != nullptr;
}

QString TSpellChecker::DictionaryPath() const
{
    return d->path;
}

QString TSpellChecker::UserDictionaryFile() const
{
    return d->userDictionary;
}

bool TSpellChecker::Check(const QString &word) const
{
    if (!d->handle || word.isEmpty())
        return true;
    bool hasLetter = false, hasLower = false, hasDigit = false;
    for (const QChar c : word) {
        if (c.isDigit())
            hasDigit = true;
        if (c.isLetter()) {
            hasLetter = true;
            if (c.isLower())
                hasLower = true;
        }
    }
    // Numbers and signs such as "2024" or "--" are no words to spell.
    if (!hasLetter)
        return true;
    if (d->options.ignoreWordsWithNumbers && hasDigit)
        return true;
    // "NATO" has letters but none in lower case and is skipped. A script without case has no
    // lower-case letters either, so its words are skipped too.
    if (d->options.ignoreAllCaps && !hasLower)
        return true;
    return Hunspell_spell(d->handle, d->encode(word).constData()) != 0;
}

QStringList TSpellChecker::Suggest(const QString &word) const
{
    QStringList out;
    if (!d->handle)
        return out;
    char **list = nullptr;
    // Hunspell allocates the list and its strings, so each is decoded into a QString before the
    // list is handed back to it.
    const int n = Hunspell_suggest(d->handle, &list, d->encode(word).constData());
    for (int i = 0; i < n; ++i)
        out.append(d->decode(list[i]));
    if (list)
        Hunspell_free_list(d->handle, &list, n);
    return out;
}

bool TSpellChecker::AddToUserDictionary(const QString &wordIn)
{
    const QString word = wordIn.trimmed();
    // A line break inside the word would turn it into two entries when the file is read again.
    if (word.isEmpty() || word.contains(u'\n') || word.contains(u'\r'))
        return false;
    // Comes before the file is touched: if writing fails, the word still counts as right until the
    // dictionary is reloaded, though the result is false.
    if (d->handle)
        Hunspell_add(d->handle, d->encode(word).constData());
    // Without a file the word lives only in the loaded dictionary, so success depends on having
    // one.
    if (d->userDictionary.isEmpty())
        return d->handle != nullptr;
    Platform::makePrivateFolder(QFileInfo(d->userDictionary).absolutePath());
    QFile f(d->userDictionary);
    if (!Platform::openPrivateFile(f, QIODevice::Append))
        return false;
    // Always UTF-8, as Apply expects, and one line for each word.
    return f.write(word.toUtf8() + '\n') > 0;
}
