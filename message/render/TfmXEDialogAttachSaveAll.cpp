/*
 * Copies attachments of a list view to places the user picks. The dialog mirrors the view's
 * captions row for row, so a row number chosen here is used directly on the view, which writes the
 * attachment's file when needed. One selected row goes through a save dialog, any other number
 * through a folder choice and SaveAttachmentsToFolder. setAttachmentList has to come first, as
 * okClicked does nothing without a list.
 */
#include "message/render/TfmXEDialogAttachSaveAll.h"

#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/render/MessageAttachments.h"
#include "message/render/TfmXEDialogVirus.h"
#include "platform/Folders.h"
#include "store/MessageParts.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Only targets whose copy succeeded are returned, so the result can be shorter than rows; a row
// without an item is skipped.
QStringList SaveAttachmentsToFolder(TAttachmentListView *list, const QList<int> &rows, const QString &folder)
{
    QStringList written;
    if (!list)
        return written;
    const QString dir = QDir(folder).absolutePath() + u'/';
    for (int row : rows) {
        const QListWidgetItem *item = list->item(row);
        if (!item)
            continue;
        const QString stored = list->storedFile(item);
        QString target = dir + SafeAttachmentFileName(item->text());
        // Checked again after the name was cleaned: a target outside the folder is reported and
        // skipped, and the remaining rows still run.
        if (!Platform::isInsideFolder(target, dir)) {
            NkDlg::Msg(ResText(QStringLiteral("Kann Datei %s nicht kopieren.")).replace(QStringLiteral("%s"), target),
                       MsgDlgType::Error, mbOK);
            continue;
        }
        // A file already there keeps its content: the copy gets the next free "(n)" name.
        target = UniqueFileName(target);
        // Each copy is made before the next name is sought, so two attachments with the same
        // caption in one run do not share a target.
        if (CopyAttachmentFile(stored, target))
            written.append(target);
    }
    return written;
}

TfmXEDialogAttachSaveAll::TfmXEDialogAttachSaveAll(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogAttachSaveAll"));
    setWindowTitle(QStringLiteral("Anhang speichern"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // The dialog closes after okClicked in every case, also when the user cancelled the file or
    // folder choice.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        okClicked();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);
    resize(360, 280);
}

// The view is not owned and must outlive its use here. Null empties the list box and leaves OK
// without effect.
void TfmXEDialogAttachSaveAll::setAttachmentList(TAttachmentListView *list)
{
    m_list = list;
    ListBox1->clear();
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        // Items are added in the view's order and must not be sorted, or okClicked would save a
        // different attachment than the one marked.
        auto *item = new QListWidgetItem(list->item(i)->text(), ListBox1);
        item->setSelected(true);
    }
}

void TfmXEDialogAttachSaveAll::okClicked()
{
    if (!m_list)
        return;
    QList<int> selected;
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->isSelected())
            selected.append(i);
    }
    if (selected.size() == 1) {
        const int row = selected.constFirst();
        TMySaveDialog dialog(this);
        dialog.setDirectory(SaveStartFolder());
        dialog.selectFile(SafeAttachmentFileName(ListBox1->item(row)->text()));
        // A single file may be given an existing name, so the save dialog is set to ask first; the
        // folder branch picks a free name instead.
        dialog.setOverwritePrompt(true);
        if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
            return;
        const QString target = dialog.fileName();
        // The folder is remembered only when the copy worked.
        if (CopyAttachmentFile(m_list->storedFile(m_list->item(row)), target))
            RememberSaveFolder(QFileInfo(target).absolutePath());
        return;
    }
    // The stored path is the starting value, and the folder dialog puts the user's choice into the
    // same variable.
    QString folder = States.PathSaveAttach;
    if (!SelectFolderDialog(folder, true) || folder.isEmpty())
        return;
    // No selection means all: with three attachments the rows become 0, 1 and 2.
    if (selected.isEmpty()) {
        for (int i = 0; i < ListBox1->count(); ++i)
            selected.append(i);
    }
    SaveAttachmentsToFolder(m_list, selected, folder);
    RememberSaveFolder(folder);
}
