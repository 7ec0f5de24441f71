/*
 * Walks a widget tree, collects the texts it shows as "where: text" lines and picks out those that
 * look German. widgetTexts gathers the lines and cleans each text through plain; germanOf cuts the
 * "where" part off again and asks looksGerman about the rest. The two functions therefore depend
 * on the same ": " separator.
 */
#pragma once
// What a window shows of its own (captions, menus, tool tips, headers, list entries) and a check for German
// in it: umlauts, ß and a list of common German words that are not English. For the tests of the English
// interface.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTextDocument>
#include <QTreeView>

namespace german_text {

// Words that are German and not English; a text with one of them, an umlaut or ß counts as German.
inline const QStringList kGermanWords = {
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
inline const QStringList kKeep = {QStringLiteral("Deutsch"), QStringLiteral("Projekt")};

inline bool looksGerman(const QString &text)
{
    static const QRegularExpression umlaut(QStringLiteral("[äöüÄÖÜß]"));
    static const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]+"));
    // Exempts a text only when the whole of it is a kept name: "Projekt öffnen" goes on to the
    // checks below and counts as German because of the ö.
    if (kKeep.contains(text.trimmed()))
        return false;
    if (umlaut.match(text).hasMatch())
        return true;
    // Compares whole words in lower case, so "Folder" does not count although it ends in "der",
    // while "Neue Mail" does through "neue".
    for (auto it = word.globalMatch(text); it.hasNext();)
        if (kGermanWords.contains(it.next().captured(0).toLower()))
            return true;
    return false;
}

inline QString plain(const QString &text)
{
    // Mnemonic marks go first, since "Da&tei" would otherwise be split into "Da" and "tei" and
    // match nothing. Rich text is rendered to plain text instead, which keeps tag names and
    // attributes out of the word check.
    if (!Qt::mightBeRichText(text))
        return QString(text).remove(u'&');
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// What a window shows of its own (not of the user's data): captions, menus, tool tips, headers.
inline QStringList widgetTexts(QWidget *root, QWidget *skip = nullptr)
{
    QStringList out;
    auto add = [&out](const QString &where, const QString &text) {
        // Joins line breaks and runs of spaces, so each text gives one line; texts that are empty
        // after that are dropped.
        const QString t = plain(text).simplified();
        if (!t.isEmpty())
            out << where + QStringLiteral(": ") + t;
    };
    // findChildren searches all levels but leaves out the root itself, hence the prepend.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        const QString name = QString::fromLatin1(widget->metaObject()->className()) + u'/' + widget->objectName();
        // isAncestorOf looks only within one window, so a menu or dialog that is a child of skip
        // is still read.
        if (skip && (widget == skip || skip->isAncestorOf(widget)))
            continue;
        add(name + QStringLiteral(" tip"), widget->toolTip());
        if (widget->isWindow())
            add(name + QStringLiteral(" title"), widget->windowTitle());
        // The order of the casts matters: a QCommandLinkButton is also a QAbstractButton and would
        // lose its description if that came first. In the same way QListWidget has to come before
        // QAbstractItemView, or its items would not be read.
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
            // Editable combo boxes are passed over by the condition above, so their entries are
            // not collected.
            for (int i = 0; i < combo->count(); ++i)
                add(name, combo->itemText(i));
        } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                add(name + QStringLiteral(" item"), list->item(i)->text());
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
            // For other item views the cells are left out, as they hold data; only the column
            // titles of a tree with a visible header are taken.
            auto *tree = qobject_cast<QTreeView *>(view);
            if (tree && !tree->isHeaderHidden())
                for (int i = 0; i < view->model()->columnCount(); ++i)
                    add(name + QStringLiteral(" header"), view->model()->headerData(i, Qt::Horizontal).toString());
        }
    }
    return out;
}

// The entries of the texts ("where: text") that look German, each once.
inline QStringList germanOf(const QStringList &texts)
{
    QStringList german;
    // Checks what follows the first ": ", so class and object names don't count as German. In
    // "QLabel/name: Posteingang" the separator is at 11 and the text starts at 13. An object name
    // containing ": " would move the cut forward.
    for (const QString &t : texts)
        if (looksGerman(t.mid(t.indexOf(QLatin1String(": ")) + 2)))
            german << t;
    // Compares whole lines, so the same text under two different widget names stays listed twice.
    german.removeDuplicates();
    return german;
}

} // namespace german_text
