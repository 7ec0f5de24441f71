#pragma once
// Files dropped from the desktop on the main window (TfmBrisel::DropFiles).
#include <QByteArray>

class TTreeNode;

// Starts the append of one message (CR LF lines) to an IMAP mailbox node; an account's root stands for
// its first mailbox. False when nothing was started (no mailbox, no connection).
bool AppendDroppedToImap(TTreeNode *node, const QByteArray &text);
