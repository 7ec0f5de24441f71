/*
 * Connects the rule settings page to the main window: it fills the page's two static callbacks,
 * one showing a text file and one printing HTML, enables the action "aShowRules", and answers the
 * show-page message 156 by running the page modally.
 */
#include "shell/actions/RulesActions.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/MessageNumbers.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/app/MessageHub.h"
#include "transport/rules/RuleDialogs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

using namespace Platform;

namespace {

// "Protokoll": the filter log as plain text.
void showTextFile(QWidget *owner, const QString &path)
{
    // Not modal: show returns at once, so the dialog lives on the heap and deletes itself on
    // closing. The text is read once and does not follow later changes to the file.
    auto *viewer = new QDialog(owner);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(path);
    auto *layout = new QVBoxLayout(viewer);
    auto *text = new QPlainTextEdit(viewer);
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile file(path);
    text->setPlainText(file.open(QIODevice::ReadOnly) ? fromAnsi(file.readAll())
                                                      : QStringLiteral("Die Datei \"%1\" ist leer oder fehlt.").arg(path));
    layout->addWidget(text);
    viewer->resize(700, 480);
    viewer->show();
}

// "Drucken": the list as an HTML page handed to the system's viewer, which prints it.
void printHtml(const QString &html)
{
    const QString path = createTempFile(QStringLiteral("rules"), QStringLiteral(".html"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly))
        return;
    // The charset named here has to match toUtf8 below, or umlauts in the rules come out garbled.
    file.write(QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Filterregeln</title></head><body>")
               + html.toUtf8() + QByteArrayLiteral("</body></html>"));
    // Closing writes out the buffered bytes before another program opens the file.
    file.close();
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

void InstallRulesActions(TMessageHub &hub, TfmBrisel *w)
{
    // The callback is static and keeps the raw window pointer, so it must not be called once the
    // window is gone. A null owner falls back to the window.
    TfmXESettingsRules::ShowTextFile = [w](QWidget *owner, const QString &path) { showTextFile(owner ? owner : w, path); };
    TfmXESettingsRules::PrintHtml = printHtml;
    // The rule settings stand on their own, with or without the settings hub.
    if (QAction *show = w->findChild<QAction *>(QStringLiteral("aShowRules")))
        show->setEnabled(true);
    hub.replace(WM_SHOWPAGE, 156, [w](const Message &) -> MessageResult {
        TfmXESettingsRules page(w);
        page.exec();
        return 0;
    });
}
