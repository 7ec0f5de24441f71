/*
 * Puts the notes page into the main window under one page number and turns a message into a note.
 * The creator given to the window docks the page's own pager and left panel; NewNoteFromMessage
 * switches to that page first, then adds the note through the global fmMainNotes8.
 */
#include "shell/pages/NotesPage.h"

#include "calendar/notes/TfmMainNotes8.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/pages/PageDocking.h"

#include <QAction>
#include <QApplication>

namespace {
constexpr int NotesPageNumber = 3;
}

void InstallNotesPage(TfmBrisel *window)
{
    window->setPageCreator(NotesPageNumber, [window](const TContentContainers &) -> QWidget * {
        TfmMainNotes8 *page = ShowNotes();
        QList<TPagerPage> pages;
        for (const auto &p : page->ribbonPages())
            pages << TPagerPage{p.name, p.caption, p.actions};
        DockPagePager(window, page, QStringLiteral("Notes"), pages, page->PMMainMenu, NotesPageNumber)
            ->setHelpAction(page->findChild<QAction *>(QStringLiteral("aHelp")));
        DockNavPanel(window, page->PanelLeft, NotesPageNumber);
        return page;
    });
}

void NewNoteFromMessage(TfmBrisel *window, const QString &subject, const QString &html, const QString &plain)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window->SetContentPage(NotesPageNumber);
    QApplication::restoreOverrideCursor();
    // Null when the switch above produced no notes page; no note is added then.
    if (fmMainNotes8)
        fmMainNotes8->AddNote(subject, html, plain);
}
