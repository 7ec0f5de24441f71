/*
 * Builds the preview pane into the main window and connects it to its partners: an adapter passes
 * the IMAP side's calls on to it, the list's selection chooses the mail it shows, and a folder
 * change clears it. The pane is the context object of the connections, so Qt drops them when it is
 * destroyed.
 */
#include "shell/frame/web/PreviewInstall.h"

#include "shell/actions/ImapCoordination.h"
#include "shell/actions/web/CloudUpload.h"
#include "shell/frame/PaneHosts.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/preview/web/InterimHandOver.h"
#include "shell/preview/web/PreviewPane.h"
#include "store/MailList.h"

#include <QLayout>
#include <QPointer>

#include <memory>

namespace {
// The preview as the IMAP side sees it; it outlives no pane it speaks for.
class TPreviewImapSide : public TImapPreview
{
public:
    explicit TPreviewImapSide(TPreviewPane *pane) : m_pane(pane) {}
    bool ShowResourcePage(const QString &german, const QString &english, bool clearHeader) override
    {
        // Once the pane is gone this reports false, and the other calls do nothing or return null.
        return m_pane && m_pane->ShowResourcePage(german, english, clearHeader);
    }
    void HideHeaderAndAttachments() override { if (m_pane) m_pane->HideHeaderAndAttachments(); }
    void BlankPreview() override { if (m_pane) m_pane->BlankPreview(); }
    void ForgetShownMail() override { if (m_pane) m_pane->ForgetShownMail(); }
    void ShowOfflinePage() override { if (m_pane) m_pane->ShowOfflinePage(); }
    THeadersData *ShownItem() const override { return m_pane ? m_pane->currentItem() : nullptr; }
    void ClearPreview() override { if (m_pane) m_pane->ClearPreview(); }

private:
    // QPointer turns null when the pane is destroyed, which is what the checks in each method rely
    // on.
    QPointer<TPreviewPane> m_pane;
};
// Owns the adapter, as SetImapPreview is handed only a raw pointer; installing again replaces it.
std::unique_ptr<TPreviewImapSide> g_imapSide;
} // namespace

TPreviewPane *InstallPreviewPane(TfmBrisel *window)
{
    auto *pane = new TPreviewPane(PreviewHostOf(window));
    g_imapSide = std::make_unique<TPreviewImapSide>(pane);
    SetImapPreview(g_imapSide.get());
    if (QLayout *layout = window->PnlPreview->layout())
        layout->addWidget(pane);
    window->Preview = pane;
    InstallCloudUpload(window, pane);
    // The list's selection drives the preview; a folder change or an empty selection clears it.
    if (TMailListPane *list = window->listPane()) {
        QObject::connect(list, &TMailListPane::selectedMailChanged, pane, [pane, list](TTreeNode *folder, int row, qint32) {
            // A negative row means no selection; it gives a null item and so clears the pane.
            THeadersData *item = row >= 0 ? list->list().item(row) : nullptr;
            if (item)
                pane->ShowSelectedMail(folder, item);
            else
                pane->ClearPreview();
        });
        // The pane comes one event-loop turn after the window: a message selected before is shown now.
        const int row = list->currentRow();
        if (THeadersData *item = row >= 0 ? list->list().item(row) : nullptr)
            pane->ShowSelectedMail(list->list().folder(), item);
    }
    if (TFolderTreePane *tree = window->treePane())
        QObject::connect(tree, &TFolderTreePane::folderChanged, pane, [pane](TTreeNode *) { pane->ClearPreview(); });
    return pane;
}

// Looks up the window's interim view and calls the overload that takes the view; a null window is
// passed on as a null view.
bool HandOverInterimPreview(TfmBrisel *window, TPreviewPane *pane)
{
    return HandOverInterimPreview(window ? InterimPreviewOf(window) : nullptr, pane);
}
