/*
 * Lists the user's text blocks and lets them be added, changed and removed. The rows hold only the
 * name and a list form of the text, so filling and editing both read the store afresh. New and
 * edit fill the one EditDialog, run it and on OK hand over to save, which writes its fields and
 * refills the list. Blocks are found by name alone, so the name taken from the row before the
 * dialog opens ties an edit to its stored block.
 */
#include "message/write/EditorDialogs.h"
#include "message/write/TfmXESettingsFreeText.h"

#include "core/OnlineHelp.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/TextBlocks.h"
#include "message/write/SettingsDialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmXESettingsFreeText::TfmXESettingsFreeText(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmXESettingsFreeText"));
    setWindowTitle(QStringLiteral("Textbausteine"));
    // Made once and reused: its fields keep the last entry until aNewExecute clears them or
    // aEditExecute sets them. As a child of this window it is deleted with it.
    EditDialog = new TfmXEDialogFreeTextAdd(this);
    auto *layout = new QVBoxLayout(this);
    QToolBar *bar = SettingsPageHead(this, layout, QStringLiteral("Textblöcke"), QStringLiteral("Textbausteine hinzufügen, verwalten, oder löschen"), "tbFreeText");
    auto add = [this, bar](const char *name, const QString &caption, void (TfmXESettingsFreeText::*run)()) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    add("aNew", QStringLiteral("Neu"), &TfmXESettingsFreeText::aNewExecute);
    QAction *edit = add("aEdit", QStringLiteral("Bearbeiten"), &TfmXESettingsFreeText::aEditExecute);
    QAction *remove = add("aDelete", QStringLiteral("Löschen"), &TfmXESettingsFreeText::aDeleteExecute);
    QAction *help = bar->addAction(QStringLiteral("Hilfe"));
    help->setObjectName(QStringLiteral("aHelp"));
    connect(help, &QAction::triggered, this, [] { ShowHelpTopic(HelpContext); });
    lvFreeText = new QTreeWidget(this);
    lvFreeText->setObjectName(QStringLiteral("lvFreeText"));
    lvFreeText->setRootIsDecorated(false);
    lvFreeText->setHeaderLabels({QStringLiteral("Bezeichnung"), QStringLiteral("Text")});
    lvFreeText->setColumnWidth(0, 180);
    layout->addWidget(lvFreeText, 1);
    SettingsPageCloseRow(this, layout);
    connect(lvFreeText, &QTreeWidget::itemDoubleClicked, this, &TfmXESettingsFreeText::aEditExecute);
    // Both actions work on the current row, so they are off without one. The direct call below
    // sets the first state, as the new list has sent no signal yet.
    auto enable = [this, edit, remove] {
        for (QAction *a : {edit, remove})
            a->setEnabled(lvFreeText->currentItem() != nullptr);
    };
    connect(lvFreeText, &QTreeWidget::currentItemChanged, this, enable);
    enable();
    // Called with false before the connection is made, so column changes during this call do not
    // run the one with true.
    BindListViewColumns(lvFreeText, objectName(), false);
    connect(lvFreeText->header(), &QHeaderView::sectionResized, this, [this] { BindListViewColumns(lvFreeText, objectName(), true); });
    StyleForm(this);
    resize(560, 420);
}

// The constructor leaves the list empty. Filling on each show also brings in blocks changed
// elsewhere meanwhile.
void TfmXESettingsFreeText::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FillList();
}

void TfmXESettingsFreeText::FillList()
{
    // Copied before clear, which deletes the items. After a rename the old name is not found and
    // no row is selected here.
    const QString current = lvFreeText->currentItem() ? lvFreeText->currentItem()->text(0) : QString();
    lvFreeText->clear();
    for (const TTextBlock &b : TTextBlocks().Load()) {
        auto *item = new QTreeWidgetItem(lvFreeText, {b.name, TTextBlocks::ListText(b.text)});
        if (b.name == current)
            lvFreeText->setCurrentItem(item);
    }
}

void TfmXESettingsFreeText::save(const QString &oldName)
{
    // The first pass saves with overwrite off. If the name is taken, a yes switches it on and the
    // loop saves the same fields again; a no ends without saving.
    for (bool overwrite = false;;) {
        const QString name = EditDialog->eBezeichnung->text();
        const QString text = EditDialog->reFreeText->toPlainText();
        switch (TTextBlocks().Save(oldName, name, text, overwrite)) {
        case TTextBlocks::SaveResult::Saved:
            FillList();
            return;
        case TTextBlocks::SaveResult::NameExists:
            if (NkDlg::Msg(TTextBlocks::OverwriteQuestion(name), MsgDlgType::Confirmation, mbYesNo) != mrYes)
                return;
            overwrite = true;
            continue;
        case TTextBlocks::SaveResult::NotRepresentable:
            NkDlg::Msg(TTextBlocks::RefusalText(TTextBlocks::Unrepresentable(name + text)), MsgDlgType::Warning, mbOK);
            return;
        case TTextBlocks::SaveResult::EmptyName:
        case TTextBlocks::SaveResult::EmptyText:
            return; // the dialog refused these already
        case TTextBlocks::SaveResult::Failed:
            NkDlg::Msg(QStringLiteral("Der Textbaustein konnte nicht gespeichert werden."), MsgDlgType::Error, mbOK);
            return;
        }
    }
}

void TfmXESettingsFreeText::aNewExecute()
{
    EditDialog->eBezeichnung->clear();
    EditDialog->reFreeText->clear();
    EditDialog->eBezeichnung->setFocus();
    if (EditDialog->exec() == QDialog::Accepted)
        save(QString());
}

void TfmXESettingsFreeText::aEditExecute()
{
    const QTreeWidgetItem *item = lvFreeText->currentItem();
    if (!item)
        return;
    const QString name = item->text(0);
    // The whole text comes from the store, not from the row. If the block is gone by now, the loop
    // ends without opening the dialog.
    for (const TTextBlock &b : TTextBlocks().Load()) {
        if (b.name != name)
            continue;
        EditDialog->eBezeichnung->setText(b.name);
        EditDialog->reFreeText->setPlainText(b.text);
        // The old name goes along because the name field may have been changed in the dialog.
        if (EditDialog->exec() == QDialog::Accepted)
            save(name);
        return;
    }
}

void TfmXESettingsFreeText::aDeleteExecute()
{
    const QTreeWidgetItem *item = lvFreeText->currentItem();
    if (!item)
        return;
    if (NkDlg::Msg(QStringLiteral("Sollen die markierten Anhänge entfernt werden?"), MsgDlgType::Confirmation, mbYesNo) != mrYes)
        return;
    // The item is read before FillList, which deletes it.
    TTextBlocks().Delete(item->text(0));
    FillList();
}
