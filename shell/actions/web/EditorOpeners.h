#pragma once
// Every way the main window opens a mail editor: "Neue Mail", answers, forwards (inline and as
// attachment), templates, "Erneut versenden", editing a stored message, read receipts, mail links from
// the preview and the command line, hand-over files and files dropped on the window.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TfmBrisel;
class TfmMainWrite7;
class THeadersData;
class TTreeNode;

// Installs the actions and message codes; the read-receipt question follows the preview once it exists.
void InstallEditorOpeners(TfmBrisel *window);
void ConnectEditorOpenersToPreview(TfmBrisel *window);

// The read-receipt question (0 none, 1 now, 2 outbox, 3 never again, -1 cancelled); tests replace it.
void SetReadReceiptQuestion(std::function<int(const QString &sender)> question);

// The editor opened last by any opener (null when it was closed).
TfmMainWrite7 *LastOpenedEditor();

// The openers by name, for the window's actions and codes.
TfmMainWrite7 *OpenNewMail(TfmBrisel *window, const QString &address);
// kind: 1 answer, 2 answer to all, 3 forward, 4 answer with a template.
TfmMainWrite7 *OpenAnswer(TfmBrisel *window, int kind);
TfmMainWrite7 *OpenForwardAsAttachment(TfmBrisel *window);
TfmMainWrite7 *OpenResend(TfmBrisel *window);
TfmMainWrite7 *EditStoredMail(TfmBrisel *window, bool stored);
// kind 0 mail link, 1 file to attach, 2 message file, 3 HTML body, 4 body from a text file.
TfmMainWrite7 *OpenEditorWithText(TfmBrisel *window, int kind, const QString &text);
TfmMainWrite7 *OpenEditorWithFiles(TfmBrisel *window, const QStringList &files);
// The read receipt of the selected message: 1 send now, 2 into the outbox.
TfmMainWrite7 *SendReceiptFor(TfmBrisel *window, TTreeNode *node, THeadersData *item, int choice);
