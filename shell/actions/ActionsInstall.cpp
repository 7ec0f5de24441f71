#include "shell/actions/ActionsInstall.h"

#include "shell/frame/TfmBrisel.h"
#include "shell/actions/AttachDelete.h"
#include "shell/actions/DecryptedCopy.h"
#include "shell/actions/TextExport.h"
#include "shell/actions/FolderActions.h"
#include "shell/actions/History.h"
#include "shell/actions/ListPopup.h"
#include "shell/actions/MessageActions.h"
#include "shell/actions/QuickSearch.h"
#include "shell/actions/SenderActions.h"
#include "shell/actions/ViewCommands.h"
#include "shell/actions/StoreWindows.h"

void InstallMailActions(TfmBrisel *window)
{
    // Before the folder actions, which put "In Textdatei" into their menus.
    new TTextExport(window);
    auto *folders = new TFolderActions(window);
    new TStoreWindows(window);
    new TDecryptedCopy(window);
    new TAttachDelete(window);
    // The sender commands before the message actions, which keep their enabled state, and the list's popup.
    CreateSenderActions(window);
    auto *messages = new TMessageActions(window);
    InstallListPopup(window, messages, folders);
    new THistory(window);
    InstallQuickSearch(window);
    InstallViewCommands(window);
}
