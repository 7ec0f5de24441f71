/*
 * Keeps the links between editor windows and the message assembly in process-wide variables: a
 * store handler, a template picker and a count of running sends. A request passes through
 * StoreEditorDocument, which answers Failed for an unreadable document or an absent handler and
 * otherwise returns the handler's own result. A source reference pairs the folder's raw pointer
 * with a weak reference to its data, so an editor that outlives the folder reads null.
 */
#include "message/write/EditorStoreHook.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"

namespace {

TEditorStoreHandler &storeHandler()
{
    // Built on first use, so installing a handler does not depend on the order of static
    // initialisation.
    static TEditorStoreHandler handler;
    return handler;
}

int g_sends = 0;

} // namespace

void TEditorSourceRef::setFolder(TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    m_folder = data ? node : nullptr;
    // A node without data leaves an empty weak pointer, which counts as expired.
    m_folderLife = data ? std::weak_ptr<const char>(data->Life) : std::weak_ptr<const char>();
}

TTreeNode *TEditorSourceRef::folder() const
{
    // A node is freed with its data: the data's life tells both.
    return m_folderLife.expired() ? nullptr : m_folder;
}

void SetEditorStoreHandler(TEditorStoreHandler handler)
{
    storeHandler() = std::move(handler);
}

bool HasEditorStoreHandler()
{
    return static_cast<bool>(storeHandler());
}

TEditorStoreResult StoreEditorDocument(TEditorStoreRequest &request)
{
    if (!request.document.valid) {
        request.error = QStringLiteral("Der Inhalt der Nachricht konnte nicht gelesen werden.");
        return TEditorStoreResult::Failed;
    }
    if (!storeHandler()) {
        request.error = QStringLiteral("Speichern und Senden sind in diesem Programm nicht verfügbar.");
        return TEditorStoreResult::Failed;
    }
    // Copy: a handler that replaces itself meanwhile does not pull the ground from under this call.
    const TEditorStoreHandler handler = storeHandler();
    return handler(request);
}

int EditorSendsRunning()
{
    return g_sends;
}

void EditorSendStarted()
{
    ++g_sends;
}

void EditorSendEnded()
{
    // An end without a start leaves the count at 0.
    if (g_sends > 0)
        --g_sends;
}

namespace {
TEditorTemplatePicker &templatePicker()
{
    static TEditorTemplatePicker picker;
    return picker;
}
} // namespace

void SetEditorTemplatePicker(TEditorTemplatePicker picker)
{
    templatePicker() = std::move(picker);
}

TEditorTemplatePicker EditorTemplatePicker()
{
    return templatePicker();
}
