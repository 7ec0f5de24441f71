#pragma once
// Spelling with Hunspell: the options of the section "HUNSPELL" of the option file, the list of
// dictionaries the settings offer mapped onto the names Debian installs (/usr/share/hunspell), and the
// checker the editor asks word by word. When no dictionary is installed the user is told once, instead
// of every word passing silently.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {
class IniFile;
}

struct TSpellOptions
{
    QString dictDir;     // folder of the .aff/.dic files
    QString custDictDir; // folder of "custom.dic"
    int selectedIndex = -1;
    bool ignoreAllCaps = true;
    bool ignoreWordsWithNumbers = true;
    bool customDic = true;
};
TSpellOptions LoadSpellOptions(Platform::IniFile &ini);
void SaveSpellOptions(Platform::IniFile &ini, const TSpellOptions &options);

// The 23 entries "display name" = "dictionary name" of the settings, in order.
const QList<QPair<QString, QString>> &SpellDictionaryList();
// The list index in effect: selectedIndex, or the language default when it is -1 or outside the list.
int EffectiveDictionaryIndex(int selectedIndex, const QString &language = QStringLiteral("german"));
// The file name Debian gives a dictionary of the list ("de_de_frami" -> "de_DE").
QString DebianDictionaryName(const QString &name);
// Where the .aff/.dic files of the name are: the configured folder first, then the system folders.
// Empty when none has them.
QString FindDictionary(const QString &dictDir, const QString &name);

class TSpellChecker
{
public:
    TSpellChecker();
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker &) = delete;
    TSpellChecker &operator=(const TSpellChecker &) = delete;

    // ApplySpellOptions: loads the dictionary of the options (and the user dictionary when on). False
    // when no dictionary is installed for it; the user is told once per program run.
    bool Apply(const TSpellOptions &options);
    bool Available() const;
    QString DictionaryPath() const;

    // True when the word is spelt right or is one the options skip (capitals, digits); also true
    // when no dictionary is loaded.
    bool Check(const QString &word) const;
    QStringList Suggest(const QString &word) const;
    // Adds the word to "custom.dic" and to the loaded dictionary.
    bool AddToUserDictionary(const QString &word);
    QString UserDictionaryFile() const;

    // Tests: forget that the missing dictionary was already reported.
    static void ResetMissingNotice();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
