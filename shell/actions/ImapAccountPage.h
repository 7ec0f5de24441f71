#pragma once
// The main window's side of the IMAP account page: the page made at start in the mail panel, the
// mailbox-list results passed on to it, and the page shown in place of the message list.
class TMessageHub;
class TfmBrisel;
class TTreeNode;

void InstallImapAccountPage(TMessageHub &hub, TfmBrisel *window);
// The page in place of the list and preview (an account root selected), or the list back.
void ShowImapAccountPage(TfmBrisel *window, bool show);
