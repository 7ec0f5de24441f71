#include "shell/settings/SettingsPage.h"

#include "core/FileTools.h"
#include "core/OnlineHelp.h"
#include "core/Translation.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/AccountActions.h"
#include "shell/app/MessageHub.h"
#include "shell/settings/SupportInfo.h"
#include "shell/settings/TfmXEDialogInfo.h"
#include "shell/settings/TfmXEMainSettings.h"
#include "message/write/EditorStoreHook.h"
#include "message/write/TfmXEDialogTemplateSelect.h"
#include "message/write/TfmXESettingsFreeText.h"
#include "message/write/TfmXESettingsTemplates.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/rules/RuleDialogs.h"

#include <QAction>
#include <QLayout>
#include <QTabWidget>

using namespace Platform;

void InstallSettingsPage(TfmBrisel *w)
{
    w->setPageCreator(4, [w](const TContentContainers &c) -> QWidget * {
        // The hub's ribbon goes above the main window's body, in place of the mail ribbon.
        return ShowSettingsHub(true, c.clientPanel, c.navPanel, w->centralWidget());
    });
    for (const char *name : {"aShowSettings", "aShowAccounts", "aShowUsers", "aShowRules", "aShowLogs", "aShowTextBlocks",
                             "aShowSignature", "aShowTemplates"})
        if (QAction *a = w->findChild<QAction *>(QString::fromLatin1(name)))
            a->setEnabled(true);
    // The account list and the rule window are windows of their own; the hub opens them too, the
    // signatures at their page.
    SetAccountSettingsOpener([](int page) {
        TAccountActions::ShowAccountList();
        if (fmXESettingsAccount7 && fmXESettingsAccount7->pcPages)
            fmXESettingsAccount7->pcPages->setCurrentIndex(page);
        return true;
    });
    SetSettingsDialogOpener(THubArea::TextBlocks, [](QWidget *parent) {
        TfmXESettingsFreeText page(parent);
        page.exec();
    });
    SetSettingsDialogOpener(THubArea::Templates, [](QWidget *parent) {
        TfmXESettingsTemplates page(parent);
        page.exec();
    });
    SetEditorTemplatePicker(&SelectAndGenerateTemplate);
    SetSettingsDialogOpener(THubArea::Rules, [](QWidget *parent) {
        TfmXESettingsRules page(parent);
        page.exec();
    });

    TMessageHub *hub = w->hub();
    if (!hub)
        return;
    // 153 to 158: the hub (shown unless LParam says otherwise), then one of its areas. 152 (accounts) and
    // 156 (rules) open their own windows, installed by their parts.
    const std::pair<quintptr, THubArea> areas[] = {
        {153, THubArea::Users}, {154, THubArea::TextBlocks}, {155, THubArea::Signatures},
        {157, THubArea::Templates}, {158, THubArea::Protocols}};
    for (const auto &[code, area] : areas)
        hub->on(WM_SHOWPAGE, code, [w, area = area](const Message &m) {
            if (m.value() == 0)
                sendMessage(w->handle(), WM_MAINCOMMAND, 664, 4);
            TfmXEMainSettings *page = ShowSettingsHub(false, nullptr, nullptr, nullptr);
            if (page && page->areaAction(area)->isEnabled())
                page->runArea(area);
            return 0;
        });
    hub->on(WM_SHOWPAGE, 159, [](const Message &) {
        if (TfmXEMainSettings *page = ShowSettingsHub(false, nullptr, nullptr, nullptr))
            page->runArea(THubArea::Options);
        return 0;
    });
    // "Info über..." of an editor.
    hub->on(WM_MAINCOMMAND, 139, [w](const Message &) {
        TfmXEDialogInfo dialog(w);
        dialog.setSendButtonVisible(true);
        dialog.exec();
        return 0;
    });
    hub->on(WM_MAINCOMMAND, 650, [w](const Message &m) {
        if (m.value() == 652) {
            TfmXEDialogInfo dialog(w);
            dialog.setSendButtonVisible(true);
            dialog.exec();
        } else if (m.value() == 653) {
            OpenWebAddress(MakerHomepage() + QStringLiteral("/faq"), w);
        }
        return 0;
    });
    // 524 (the language switch) is the store windows' menu's, which also renames the special folders.
}
