#include "CoreTestEnv.h"

#include "core/SystemTools.h"
#include "core/Translation.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>
#include <QVBoxLayout>

TEST(Translation, ResTextTurnsBackslashNIntoLineBreaks)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"ohne Umbruch", "ohne Umbruch"},
                 {"a\\nb", "a\r\nb"},
                 {"a\\n\\nb", "a\r\n\r\nb"},
                 {"\\n", "\r\n"},
                 {"C:\\neu", "C:\r\neu"}, // every pair, also inside a path
                 {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(ResText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    EXPECT_EQ(TextToStringList(QStringLiteral("eins\\nzwei\\n\\nvier")),
              (QStringList{QStringLiteral("eins"), QStringLiteral("zwei"), QString(), QStringLiteral("vier")}));
    EXPECT_TRUE(TextToStringList(QString()).isEmpty());
}

TEST(Translation, TaskDialogFromText)
{
    TaskDialogText dialog;
    EXPECT_TRUE(ShowTaskDialogFromText(
        QStringLiteral("Empfangs- und Versandprotokoll\\nSoll das Protokoll aktiviert werden?\\nFür das markierte "
                       "Konto wird zukünftig der Empfang und Versand protokolliert\\n4"),
        dialog));
    EXPECT_EQ(dialog.Title, QStringLiteral("Empfangs- und Versandprotokoll"));
    EXPECT_EQ(dialog.Instruction, QStringLiteral("Soll das Protokoll aktiviert werden?"));
    EXPECT_EQ(dialog.Icon, 4);
    EXPECT_TRUE(dialog.ExpandedText.isEmpty());
    EXPECT_TRUE(dialog.Footer.isEmpty());

    // An empty text leaves the dialog as it was.
    EXPECT_FALSE(ShowTaskDialogFromText(QString(), dialog));
    EXPECT_EQ(dialog.Icon, 4);

    EXPECT_TRUE(ShowTaskDialogFromText(
        QStringLiteral("T\\nI\\nC\\nx\\nDetails\\nVerstecken\\nAnzeigen\\nFußzeile"), dialog));
    EXPECT_EQ(dialog.Icon, 0);
    EXPECT_EQ(dialog.ExpandedText, QStringLiteral("Details"));
    EXPECT_EQ(dialog.ExpandedCaption, QStringLiteral("Verstecken"));
    EXPECT_EQ(dialog.CollapsedCaption, QStringLiteral("Anzeigen"));
    EXPECT_EQ(dialog.Footer, QStringLiteral("Fußzeile"));
}

namespace {

class MapTranslator : public QTranslator
{
public:
    QMap<QString, QString> texts;
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return texts.value(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return texts.isEmpty(); }
};

} // namespace

TEST(Translation, FormsSwitchLanguageAndBack)
{
    RegisterTranslationIgnores();
    QWidget form;
    form.setWindowTitle(QStringLiteral("Einstellungen"));
    auto *layout = new QVBoxLayout(&form);
    auto *label = new QLabel(QStringLiteral("Datei"), &form);
    auto *button = new QPushButton(QStringLiteral("Abbrechen"), &form);
    button->setToolTip(QStringLiteral("Schließt das Fenster"));
    auto *edit = new QLineEdit(QStringLiteral("Abbrechen"), &form); // what the user typed
    auto *tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, QStringLiteral("Allgemein"));
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("Keine"), QStringLiteral("Wichtig")});
    auto *action = new QAction(QStringLiteral("Öffnen"), &form);
    for (QWidget *w : std::initializer_list<QWidget *>{label, button, edit, tabs, combo})
        layout->addWidget(w);

    MapTranslator english;
    english.texts = {{QStringLiteral("Einstellungen"), QStringLiteral("Settings")},
                     {QStringLiteral("Datei"), QStringLiteral("File")},
                     {QStringLiteral("Abbrechen"), QStringLiteral("Cancel")},
                     {QStringLiteral("Schließt das Fenster"), QStringLiteral("Closes the window")},
                     {QStringLiteral("Allgemein"), QStringLiteral("General")},
                     {QStringLiteral("Wichtig"), QStringLiteral("Important")},
                     {QStringLiteral("Öffnen"), QStringLiteral("Open")}};

    TranslateForm(&form); // German in force: nothing changes
    EXPECT_EQ(label->text(), QStringLiteral("Datei"));

    QCoreApplication::installTranslator(&english);
    RetranslateAllForms();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(label->text(), QStringLiteral("File"));
    EXPECT_EQ(button->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Closes the window"));
    EXPECT_EQ(edit->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Keine"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Important"));
    EXPECT_EQ(action->text(), QStringLiteral("Open"));

    // Back to German: the original texts come back, not the English ones translated again.
    QCoreApplication::removeTranslator(&english);
    RetranslateAllForms();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(button->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Wichtig"));
    EXPECT_EQ(action->text(), QStringLiteral("Öffnen"));
}

TEST(Translation, EnglishCatalogueFromTheMainSettings)
{
    CoreTestEnv env;
    SetCatalogueFolder(QStringLiteral(TOLVAR_TEST_DATA));
    {
        Platform::IniFile ini(GetMainIniName());
        ini.writeInteger(QStringLiteral("Language"), QStringLiteral("Language"), 2);
    }
    EXPECT_EQ(LoadLanguage(), 2); // an unknown index changes no catalogue
    EXPECT_EQ(Translated("Heute"), QStringLiteral("Heute"));
    EXPECT_EQ(GetTitleText().mid(GetTitleText().indexOf(u'(')), QStringLiteral("(RG%1)").arg(GetWindowsVersionCode()));

    LanguageIndex = 1;
    SaveLanguage();
    EXPECT_EQ(Translated("Heute"), QStringLiteral("Today"));
    EXPECT_EQ(FormatMailDate(QDateTime(QDate::currentDate(), QTime(9, 30))), QStringLiteral("Today 09:30"));
    EXPECT_EQ(GetTitleText().mid(GetTitleText().indexOf(u'(')), QStringLiteral("(RE%1)").arg(GetWindowsVersionCode()));
    {
        Platform::IniFile ini(GetMainIniName());
        EXPECT_EQ(ini.readInteger(QStringLiteral("Language"), QStringLiteral("Language")), 1);
    }

    QWidget form;
    form.setWindowTitle(QStringLiteral("Einstellungen"));
    TranslateForm(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Settings"));

    // Choosing German while English runs brings the German texts back at once.
    LanguageIndex = 0;
    SaveLanguage();
    EXPECT_EQ(Translated("Heute"), QStringLiteral("Heute"));
    RetranslateAllForms();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Einstellungen"));
}

// Qt's own dialogs and every formatted date speak the interface language, whatever the system locale is
// (the tests run with LANG=C.UTF-8).
TEST(Translation, QtDialogsAndDatesFollowTheInterfaceLanguage)
{
    CoreTestEnv env;
    const QDate day(2026, 12, 15);
    const QString format = QStringLiteral("dddd, d. MMMM yyyy");
    ApplyLanguage(0);
    EXPECT_EQ(QLocale().toString(day, format), QStringLiteral("Dienstag, 15. Dezember 2026"));
    // Words of Qt's German catalogue, not of ours.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "All Files (*)"), QStringLiteral("Alle Dateien (*)"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

    ApplyLanguage(1);
    EXPECT_EQ(QLocale().toString(day, format), QStringLiteral("Tuesday, 15. December 2026"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "All Files (*)"), QStringLiteral("All Files (*)"));
    ApplyLanguage(0);
    QLocale::setDefault(QLocale::c());
}

// A text filled in or broken into lines before it reaches the screen is still found in the catalogue:
// the template is translated and filled with the same values (in the order the English text wants).
// A text the code set after a translation is the new original of the next one.
TEST(Translation, ShownTextsAndTextsSetLater)
{
    CoreTestEnv env;
    RegisterTranslationIgnores();
    SetCatalogueFolder(QStringLiteral(TOLVAR_TEST_DATA));
    ApplyLanguage(1);
    const struct {
        const char *german;
        const char *english;
    } cases[] = {
        {"Kann Datei /tmp/a%2.txt nicht öffnen", "Cannot open file /tmp/a%2.txt"}, // a value with a placeholder
        {"Seite 3 von 7", "7 pages, this is 3"},
        {"Zeile eins\r\nZeile zwei", "Line one\r\nLine two"}, // its backslash-n pair already a line break
        {"Heute\nGest.", "Today\nYest."}, // put together line by line
        {"&Abbrechen", "Cancel"},
        {"Heute :", "Today :"},
        {"&Datei", "&File"},
        {"Kann Datei nicht öffnen", "Kann Datei nicht öffnen"}, // not the template's text around its value
        {"Unbekannt", "Unbekannt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownText(QString::fromUtf8(c.german)), QString::fromUtf8(c.english)) << c.german;

    QWidget form;
    auto *label = new QLabel(QStringLiteral("Heute"), &form);
    TranslateForm(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Today"));
    label->setText(QStringLiteral("Abbrechen")); // the program changes it while English is in force
    RetranslateAllForms();
    EXPECT_EQ(label->text(), QStringLiteral("Cancel"));
    ApplyLanguage(0);
    RetranslateAllForms();
    EXPECT_EQ(label->text(), QStringLiteral("Abbrechen"));
    // And back: the last German text is the original, not the first one.
    ApplyLanguage(1);
    RetranslateAllForms();
    EXPECT_EQ(label->text(), QStringLiteral("Cancel"));
    ApplyLanguage(0);
    QLocale::setDefault(QLocale::c());
}
