#include "shell/actions/EditorActions.h"

#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"

#include <QAction>

namespace {

QAction *ensureAction(TfmBrisel *w, const char *name, const QString &caption, bool enabled)
{
    QAction *a = w->findChild<QAction *>(QString::fromLatin1(name));
    if (!a) {
        a = new QAction(caption, w);
        a->setObjectName(QString::fromLatin1(name));
        // Those that need a selected message stay off until the openers see one.
        a->setEnabled(enabled);
    }
    return a;
}

} // namespace

void PlaceEditorActions(TfmBrisel *w)
{
    QAction *answerTemplate = ensureAction(w, "cAnswerTemplate", QStringLiteral("Antwort mit Vorlage"), false);
    QAction *templateNew = ensureAction(w, "cTemplateNewMail", QStringLiteral("Neue Mail mit Vorlage"), true);
    QAction *resend = ensureAction(w, "aReMail", QStringLiteral("Erneut versenden"), false);
    QAction *asAttachment = ensureAction(w, "aSendAsAttachment", QStringLiteral("Als Anhang versenden"), false);
    ensureAction(w, "aNewMailTo", QStringLiteral("Neue E-Mail an diese Adresse"), false);
    ensureAction(w, "aEditStoredMail", QStringLiteral("Bearbeiten"), true);
    // Inserting an action a bar already holds moves it: a second call leaves the page as it was.
    if (w->MenuPager)
        if (QAction *forward = w->findChild<QAction *>(QStringLiteral("cWeiterleiten")))
            w->MenuPager->insertAfter(QStringLiteral("PageStart"), forward, {asAttachment, answerTemplate, templateNew, resend});
}
