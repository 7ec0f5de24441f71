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
#include <QTemporaryDir>
#include <QTranslator>
#include <QtEndian>

#include <functional>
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
    // The list's weekday form of the last week names the day in the interface language too.
    const QDate back = QDate::currentDate().addDays(-3);
    const char *const shortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const char *const longDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const QString dayMonth = QStringLiteral("%1.%2").arg(back.day(), 2, 10, QLatin1Char('0')).arg(back.month(), 2, 10, QLatin1Char('0'));
    EXPECT_EQ(FormatMailDate(QDateTime(back, QTime(9, 30))),
              QString::fromLatin1(shortDays[back.dayOfWeek() - 1]) + QLatin1Char(' ') + dayMonth);
    EXPECT_EQ(FormatMailDateLong(QDateTime(back, QTime(9, 30))),
              QString::fromLatin1(longDays[back.dayOfWeek() - 1]) + QLatin1Char(' ') + dayMonth);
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

namespace {

// The blocks of a catalogue as the file format lays them out: a tag byte and a big-endian length after
// the 16 bytes of the magic number. Tag and start of each block's data.
QList<QPair<uchar, qsizetype>> catalogueBlocks(const QByteArray &qm)
{
    QList<QPair<uchar, qsizetype>> blocks;
    for (qsizetype at = 16; at + 5 <= qm.size();) {
        const quint32 length = qFromBigEndian<quint32>(qm.constData() + at + 1);
        blocks.append({uchar(qm[at]), at + 5});
        at += 5 + qsizetype(length);
    }
    return blocks;
}

qsizetype blockOf(const QByteArray &qm, uchar tag)
{
    for (const auto &block : catalogueBlocks(qm))
        if (block.first == tag)
            return block.second;
    return -1;
}

void put32(QByteArray &qm, qsizetype at, quint32 value)
{
    qToBigEndian(value, qm.data() + at);
}

} // namespace

// A damaged English catalogue in the installation is refused before Qt reads it: the texts stay German
// and the program lives on; the sound catalogue still switches to English.
TEST(Translation, DamagedCatalogueIsRefused)
{
    CoreTestEnv env;
    QFile source(QStringLiteral(TOLVAR_TEST_DATA "/tolvar_en.qm"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray sound = source.readAll();
    const qsizetype hashes = blockOf(sound, 0x42), messages = blockOf(sound, 0x69);
    ASSERT_GT(hashes, 0);
    ASSERT_GT(messages, 0);
    const quint32 hashesLength = qFromBigEndian<quint32>(sound.constData() + hashes - 4);
    const quint32 messagesLength = qFromBigEndian<quint32>(sound.constData() + messages - 4);

    const struct
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
    } cases[] = {
        {"every hash points past the messages",
         [&](QByteArray &qm) {
             for (quint32 entry = 0; entry < hashesLength; entry += 8)
                 put32(qm, hashes + entry + 4, 0x7ffffff0);
         }},
        {"every translation is longer than the file",
         [&](QByteArray &qm) {
             // Each message: tag 3 (translation), 6 (source), 7 (context), 8 (comment) with a length, 1 its end.
             for (qsizetype at = messages; at < messages + qsizetype(messagesLength);) {
                 const uchar tag = uchar(qm[at++]);
                 if (tag == 1)
                     continue;
                 const quint32 length = qFromBigEndian<quint32>(qm.constData() + at);
                 if (tag == 3)
                     put32(qm, at, 0x7ffffff0);
                 at += 4 + qsizetype(length);
             }
         }},
        {"a context table of no slots", [](QByteArray &qm) { qm.append("\x2f\x00\x00\x00\x02\x00\x00", 7); }},
        {"the message block is longer than the file",
         [&](QByteArray &qm) { put32(qm, messages - 4, messagesLength + 1000); }},
        {"cut in the middle", [](QByteArray &qm) { qm.truncate(qm.size() / 2); }},
        {"another magic number", [](QByteArray &qm) { qm[3] = 'x'; }},
    };
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("tolvar_en.qm"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray qm = sound;
        c.damage(qm);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(qm);
        out.close();
        SetCatalogueFolder(folder.path());
        ApplyLanguage(1);
        EXPECT_EQ(QCoreApplication::translate("Tolvar", "Heute"), QStringLiteral("Heute"));
        EXPECT_EQ(Translated("Heute"), QStringLiteral("Heute"));
        ApplyLanguage(0);
    }
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(sound);
    out.close();
    ApplyLanguage(1);
    EXPECT_EQ(Translated("Heute"), QStringLiteral("Today"));
    ApplyLanguage(0);
    SetCatalogueFolder({});
}
