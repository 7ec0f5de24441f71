// The English interface: "Sprache → English" on a fresh user with the main window up turns every text of
// the window's pages English (ribbon pages, menus, list headers, the tree's special folders, the status
// bar, the contacts, calendar, notes and settings pages), and "Deutsch" brings the German texts back.
#include "ActionsFixture.h"

#include "calendar/notes/TfmMainNotes8.h"
#include "calendar/page/TfmMainCalendar.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "platform/WindowMessages.h"
#include "shell/frame/NavBar.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/ContactsPage.h"
#include "shell/pages/NotesPage.h"
#include "shell/settings/SettingsPage.h"
#include "shell/settings/TfmXESettingsOptions.h"
#include "support/Eventually.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

using namespace actions_test;

namespace {

// Words that are German and not English; a text with one of them, an umlaut or ß counts as German.
const QStringList kGermanWords = {
    "der", "das", "und", "nicht", "mit", "von", "für", "auf", "aus", "bei", "nach", "zum", "zur", "ist",
    "sind", "eine", "einen", "alle", "neue", "neuer", "neues", "neu", "oder", "als", "nachricht", "nachrichten",
    "ordner", "konto", "konten", "datei", "einstellungen", "speichern", "öffnen", "löschen", "bearbeiten",
    "anzeigen", "suchen", "ansicht", "hilfe", "kalender", "kontakte", "kontakt", "notizen", "notiz",
    "posteingang", "postausgang", "betreff", "gesendet", "gesendete", "termin", "aufgabe", "aufgaben", "heute",
    "gestern", "woche", "monat", "drucken", "antworten", "weiterleiten", "empfangen", "senden", "schließen",
    "abbrechen", "sprache", "menü", "spalte", "vorlage", "vorlagen", "markieren", "wiederherstellen",
    "archivieren", "sicherung", "lokale", "entwurf", "ablage", "verschieben", "kopieren", "einfügen",
    "ausschneiden", "schriftart", "farbe", "liste", "grösse", "größe", "konto", "gelesen", "ungelesen",
    "wichtig", "erledigt", "kennzeichnen", "erinnern", "etikett", "regeln", "extras", "benutzer",
    "passwort", "beenden", "wechseln", "übersicht", "zeigen", "schnellband", "vorschau", "einträge",
    "eintrag", "neuen", "aktualisieren", "sortieren", "gruppe", "gruppen", "adresse", "adressen", "personen",
    "jahr", "tag", "tage", "ganztägig", "beginn", "ende", "ort", "wiederholung", "kategorie", "kategorien",
    "bis", "zeit", "uhr", "datum", "absender", "empfänger", "anhang", "anhänge", "konteneinstellungen",
    "fenster", "seite", "seiten", "beantwortet", "weitergeleitet", "lokales", "reiner", "nachrichtenordner", "nachname", "vorname", "webseite", "protokoll", "verwalten", "erstellen", "diverser", "beliebige", "verzeichnis", "gitterlinien", "farbschema", "symbolleiste", "klein", "groß", "mittel", "normal_", "ausblenden",
};
// Names that stay as they are in every language.
const QStringList kKeep = {QStringLiteral("Deutsch"), QStringLiteral("Projekt")};

bool looksGerman(const QString &text)
{
    static const QRegularExpression umlaut(QStringLiteral("[äöüÄÖÜß]"));
    static const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]+"));
    if (kKeep.contains(text.trimmed()))
        return false;
    if (umlaut.match(text).hasMatch())
        return true;
    for (auto it = word.globalMatch(text); it.hasNext();)
        if (kGermanWords.contains(it.next().captured(0).toLower()))
            return true;
    return false;
}

QString plain(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return QString(text).remove(u'&');
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// What a window shows of its own (not of the user's data): captions, menus, tool tips, headers.
QStringList widgetTexts(QWidget *root, QWidget *skip = nullptr)
{
    QStringList out;
    auto add = [&out](const QString &where, const QString &text) {
        const QString t = plain(text).simplified();
        if (!t.isEmpty())
            out << where + QStringLiteral(": ") + t;
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        const QString name = QString::fromLatin1(widget->metaObject()->className()) + u'/' + widget->objectName();
        if (skip && (widget == skip || skip->isAncestorOf(widget)))
            continue;
        add(name + QStringLiteral(" tip"), widget->toolTip());
        if (widget->isWindow())
            add(name + QStringLiteral(" title"), widget->windowTitle());
        if (auto *label = qobject_cast<QLabel *>(widget))
            add(name, label->text());
        else if (auto *link = qobject_cast<QCommandLinkButton *>(widget))
            add(name, link->text() + u' ' + link->description());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            add(name, button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            add(name, group->title());
        else if (auto *menu = qobject_cast<QMenu *>(widget))
            add(name, menu->title());
        else if (auto *bar = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < bar->count(); ++i)
                add(name, bar->tabText(i));
        } else if (auto *combo = qobject_cast<QComboBox *>(widget); combo && !combo->isEditable()) {
            for (int i = 0; i < combo->count(); ++i)
                add(name, combo->itemText(i));
        } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                add(name + QStringLiteral(" item"), list->item(i)->text());
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
            auto *tree = qobject_cast<QTreeView *>(view);
            if (tree && !tree->isHeaderHidden())
                for (int i = 0; i < view->model()->columnCount(); ++i)
                    add(name + QStringLiteral(" header"), view->model()->headerData(i, Qt::Horizontal).toString());
        }
    }
    return out;
}

// The main window's own texts: its widgets but the preview (it shows the message itself), its actions,
// the tree's special folders and the navigation bar.
QStringList shownTexts(TfmBrisel *w)
{
    QStringList out = widgetTexts(w, w->PnlPreview);
    out.prepend(QStringLiteral("title: ") + w->windowTitle());
    auto add = [&out](const QString &where, const QString &text) {
        const QString t = plain(text).simplified();
        if (!t.isEmpty())
            out << where + QStringLiteral(": ") + t;
    };
    for (QAction *a : w->findChildren<QAction *>()) {
        if (a->isSeparator())
            continue;
        add(QStringLiteral("action/") + a->objectName(), a->text());
        if (a->toolTip() != QString(a->text()).remove(u'&'))
            add(QStringLiteral("action tip/") + a->objectName(), a->toolTip());
    }
    for (int i = 0; i < 7; ++i) {
        TTreeNode *node = nullptr;
        switch (i) {
        case 0: node = FolderTree->getFirstNode(); break;
        case 1: node = NodeInbox; break;
        case 2: node = NodeOutbox; break;
        case 3: node = NodeSent; break;
        case 4: node = NodeDeleted; break;
        case 5: node = NodeDrafts; break;
        case 6: node = NodeAblage; break;
        }
        if (node)
            add(QStringLiteral("tree"), node->text());
    }
    for (int i = 0; i < w->AdvNavBar1->panelCount(); ++i)
        add(QStringLiteral("navigation"), w->AdvNavBar1->panelCaption(i));
    return out;
}

// The window title names the program as the application does (the test program's name here).
QString title(const QString &folders)
{
    return QStringLiteral("title: %1 - %2").arg(QCoreApplication::applicationName(), folders);
}

QStringList germanOf(const QStringList &texts)
{
    QStringList german;
    for (const QString &t : texts)
        if (looksGerman(t.mid(t.indexOf(QLatin1String(": ")) + 2)))
            german << t;
    german.removeDuplicates();
    return german;
}

class EnglishWindow : public ActionsWindow
{
protected:
    // Every content page once, ending on the mail page; with a name, each page's picture is kept.
    void showAllPages(const QString &shots = QString())
    {
        for (int page : {1, 2, 3, 4, 0}) {
            w->findChild<QToolButton *>(QStringLiteral("NavPanel%1").arg(page))->click();
            EXPECT_EVENTUALLY_EQ(w->currentContentPage(), page);
            if (!shots.isEmpty() && QDir().mkpath(QStringLiteral("/tmp/tolvar_shots")))
                w->grab().save(QStringLiteral("/tmp/tolvar_shots/%1_page%2.png").arg(shots).arg(page));
        }
    }
    void language(const char *name)
    {
        action(name)->trigger();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(EnglishWindow, EveryPageSwitchesToEnglishAndBack)
{
    // A fresh user: the main settings file exists and says German.
    QFile ini(GetMainIniName());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Language]\r\nLanguage=0\r\n");
    ini.close();
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));

    InstallContactsPage(w.get());
    InstallCalendarPage(w.get());
    InstallNotesPage(w.get());
    InstallSettingsPage(w.get());
    showAllPages();
    w->StatusLabel1->setText(QStringLiteral("In Textdatei: 3 von 10"));
    const QStringList german = shownTexts(w.get());
    ASSERT_GT(germanOf(german).size(), 100) << "the check must see the German texts first";
    EXPECT_TRUE(german.contains(title(QStringLiteral("Posteingang - lokale Ordner"))));

    language("aLanguageEnglish");
    ASSERT_EQ(LanguageIndex, 1);
    showAllPages(QStringLiteral("english"));
    // A status text the program sends while English is in force.
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 106, QStringLiteral("In Textdatei: 3 von 10"));
    const QStringList english = shownTexts(w.get());
    EXPECT_EQ(germanOf(english), QStringList());
    {
        QFile dump(QStringLiteral("/tmp/tolvar_shots/english_walk.txt"));
        if (dump.open(QIODevice::WriteOnly))
            dump.write(germanOf(english).join(u'\n').toUtf8() + "\n--\n" + english.join(u'\n').toUtf8());
    }
    EXPECT_TRUE(english.contains(title(QStringLiteral("Inbox - Local Folders")))) << english.first().toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("tree: Inbox")));
    EXPECT_EQ(w->StatusLabel1->text(), QStringLiteral("To text file: 3 of 10"));
    QDir().mkpath(QStringLiteral("/tmp/tolvar_shots"));
    w->grab().save(QStringLiteral("/tmp/tolvar_shots/english_mainwindow.png"));

    // A message box of the program: its title, text and buttons.
    NkDlg::setTestHook({});
    QStringList box;
    onNextModal([&box](QWidget *modal) {
        box << modal->windowTitle();
        for (const char *name : {"lblInstruction", "btnYes", "btnNo"}) {
            if (auto *label = modal->findChild<QLabel *>(QString::fromLatin1(name)))
                box << label->text();
            else if (auto *button = modal->findChild<QPushButton *>(QString::fromLatin1(name)))
                box << button->text();
        }
        modal->grab().save(QStringLiteral("/tmp/tolvar_shots/english_question.png"));
        if (auto *no = modal->findChild<QPushButton *>(QStringLiteral("btnNo")))
            no->click();
    });
    EXPECT_EQ(NkDlg::Msg(QStringLiteral("Wollen Sie das Programm beenden?"), MsgDlgType::Confirmation, mbYesNo), mrNo);
    EXPECT_EQ(box, QStringList({"Confirmation", "Do you want to exit the program?", "&Yes", "&No"}));

    // The options dialog, page by page.
    QStringList options;
    QTimer::singleShot(0, [&options] {
        auto *dialog = qobject_cast<TfmXESettingsOptions *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        for (int i = 0; i < dialog->AdvPL->count(); ++i) {
            dialog->AdvPL->setCurrentRow(i);
            dialog->grab().save(QStringLiteral("/tmp/tolvar_shots/english_options%1.png").arg(i));
        }
        options = widgetTexts(dialog);
        dialog->BtnCancel->click();
    });
    ShowOptionsDialog(w.get());
    ASSERT_FALSE(options.isEmpty());
    EXPECT_EQ(germanOf(options), QStringList());

    language("aLanguageGerman");
    ASSERT_EQ(LanguageIndex, 0);
    showAllPages();
    QStringList back = shownTexts(w.get());
    back.removeAll(QStringLiteral("StatusLabel1/StatusLabel1: To text file: 3 of 10"));
    EXPECT_TRUE(back.contains(title(QStringLiteral("Posteingang - lokale Ordner"))));
    EXPECT_TRUE(back.contains(QStringLiteral("tree: Posteingang")));
    // Every German text is back where it was.
    QStringList missing;
    for (const QString &t : germanOf(german))
        if (!back.contains(t) && !t.startsWith(QLatin1String("QLabel/StatusLabel1")))
            missing << t;
    EXPECT_EQ(missing, QStringList());
}
