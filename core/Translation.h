#pragma once
// Resource texts and the interface language. Every text is German at its source; a message catalogue
// (Qt's translator, looked up by the German text) switches them to English. A resource text marks a
// line break with the two characters backslash and n, which ResText turns into CR LF before it is shown.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// The interface language in force for this run: 0 German (the built-in texts), 1 English.
extern qint32 LanguageIndex;

// The text with every backslash-n pair replaced by CR LF.
QString ResText(const QString &text);
// The lines of ResText(text).
QStringList TextToStringList(const QString &text);
// A resource text translated into the language in force (the German text when there is none).
QString Translated(const char *text);
QString Translated(const QString &text);
// A text about to be shown, in the language in force: the catalogue's text, else the text with its line
// breaks as backslash-n pairs or line by line, else a catalogue template with placeholders (%1, %s) that
// matches it, translated and filled with the same values. Unchanged while German is in force.
QString ShownText(const QString &text);
// True while the English catalogue is loaded.
bool EnglishInForce();

// A task dialog described by one resource text: title, instruction, content, icon number and the
// optional expanded text, the two captions of the details control and the footer.
struct TaskDialogText
{
    QString Title;
    QString Instruction;
    QString Content;
    int Icon = 0;              // 0 none, 1 warning, 2 question, 3 error, 4 information, 5 none, 6 shield
    QString ExpandedText;
    QString ExpandedCaption;   // details control while the details are shown
    QString CollapsedCaption;  // details control while the details are hidden
    QString Footer;
};
// Fills the dialog description from the text; false (and the dialog untouched) when the text is empty.
bool ShowTaskDialogFromText(const QString &text, TaskDialogText &dialog);

// A caption whose German word means more than one thing ("Einfügen": insert or paste) is looked up with
// a note naming its meaning; the catalogue's entry for that meaning carries the same note.
void SetTranslationNote(QObject *object, const char *note);
QString Translated(const char *text, const char *note);

// Translates the texts of a form and everything it owns into the language in force. Every form calls
// it first thing when it is created; while English is in force every window is also translated when it
// is shown. A text the code changed since the last translation counts as the new original.
void TranslateForm(QWidget *form);
// Reads [Language] "Language" of the main settings file (0 when the file is missing; -1 to -3 give 0),
// applies it and returns it.
qint32 LoadLanguage();
// Writes LanguageIndex when the main settings file exists, then applies it.
void SaveLanguage();
// 1 loads the English catalogue, 0 returns to the built-in German texts (Qt's own dialogs and the date
// formats follow); any other value does nothing.
void ApplyLanguage(qint32 index);
// Translates every open top-level form again from its original texts.
void RetranslateAllForms();
// Registers the objects and properties that translation never touches; once at start.
void RegisterTranslationIgnores();
// The object shows what a person typed or the program stored under that property ("itemText" for a
// list of names, "windowTitle" for a subject): translation leaves it as it is. Null property: all of it.
void KeepUntranslated(QObject *object, const char *property = nullptr, bool keep = true);
// Class (or base class) name and property; an empty property means the whole class.
void AddTranslationIgnore(const char *className, const char *property = nullptr);
bool IsTranslationIgnored(const QObject *object, const char *property);
// Where ApplyLanguage(1) looks for the catalogue "tolvar_en.qm" (default: the program folder's
// "translations" folder and the resources).
void SetCatalogueFolder(const QString &folder);
// Whether the bytes are a catalogue whose blocks, messages and context table lie whole inside it (Qt's
// reader trusts them and reads past the end of a damaged one); only such a catalogue is loaded.
bool CatalogueIsSound(const QByteArray &bytes);
