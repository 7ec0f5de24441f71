/*
 * Runs a modal folder picker on a private copy of the folder tree and turns the answer into a node
 * of the main tree. Init loads the tree file into m_tree and settles texts, images and the
 * preselection there; fillView then mirrors it into the widget and notes in m_nodes which row
 * stands for which node. PickFolder runs the dialog and looks the choice up in FolderTree by file
 * name, because the picker's own nodes go with the dialog. SelectFolder builds on it and adds the
 * inbox fallback and the warning for encrypted folders.
 */
#include "store/TfmXEDialogFolderSelect.h"

#include "core/FolderNodes.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "store/FolderTreeFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace {
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
} // namespace

TfmXEDialogFolderSelect::TfmXEDialogFolderSelect(QWidget *owner, bool withAccounts) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogFolderSelect"));
    setWindowTitle(QStringLiteral("Ordner auswählen"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    lInfo = new QLabel(QStringLiteral("Wählen Sie den Ordner für die Operation"), this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    layout->addWidget(lInfo);
    ChooseOrdner = new QTreeWidget(this);
    ChooseOrdner->setObjectName(QStringLiteral("ChooseOrdner"));
    ChooseOrdner->setHeaderHidden(true);
    ChooseOrdner->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ChooseOrdner->setSelectionBehavior(QAbstractItemView::SelectRows);
    ChooseOrdner->setMouseTracking(true); // hot tracking
    layout->addWidget(ChooseOrdner);
    const auto [ok, cancel] = AddOkCancelRow(this, layout);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through the Ok button, so both ways of choosing end in the same accept.
    connect(ChooseOrdner, &QTreeWidget::itemDoubleClicked, this, [ok] { ok->click(); });

    // Runs while ChooseOrdner is still empty, so it meets no folder names; Init passes the
    // program's own ones through ShownText itself.
    TranslateForm(this);
    // Its fonts before its first size: a size that changes during the show races the placing of the
    // window, and a window manager can keep the smaller one.
    StyleForm(this);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogFolderSelect"));
    Init(withAccounts);
}

void TfmXEDialogFolderSelect::showEvent(QShowEvent *event)
{
    StyleForm(this);
    QDialog::showEvent(event);
}

void TfmXEDialogFolderSelect::Init(bool withAccounts)
{
    LoadTreeFromXml(&m_tree, GetFolderTreeFile(false), false);
    // The positions are taken before anything is deleted: 0 to 6 are treated as the program's own
    // folders, the later ones as the rest.
    std::vector<TTreeNode *> nodes;
    for (TTreeNode *node = m_tree.getFirstNode(); node; node = node->getNext())
        nodes.push_back(node);
    for (size_t i = 0; i < nodes.size(); ++i) {
        TTreeNode *node = nodes[i];
        if (i < 7) {
            // The tree file names the program's own folders in German; a count behind the name stays.
            static const QRegularExpression count(QStringLiteral("\\(\\d+\\)$"));
            const QString text = node->text();
            const QRegularExpressionMatch m = count.match(text);
            // "Papierkorb(3)" matches at 10, so "Papierkorb" is translated and "(3)" is put back
            // behind it; without a count the whole text is translated and mid() adds nothing.
            const qsizetype at = m.hasMatch() ? m.capturedStart() : text.size();
            node->setText(ShownText(text.left(at)) + text.mid(at));
            node->setImageIndex(qint32(i));
            node->setSelectedIndex(qint32(i));
            if (i == 6)
                for (TTreeNode *n = node; n && n->isBelow(node); n = n->getNext())
                    n->setExpanded(true);
        } else {
            const bool encrypted = OrdnerDataOf(node) && OrdnerDataOf(node)->bEnCrypted;
            node->setImageIndex(encrypted ? 8 : 15);
            node->setSelectedIndex(encrypted ? 8 : 9);
        }
    }
    // The seventh node is the preselection; a shorter tree starts without one.
    TTreeNode *selected = nodes.size() > 6 ? nodes[6] : nullptr;
    if (!withAccounts) {
        // Walks backwards because a node's descendants follow it in the list: they are dealt with
        // before the node itself goes, and no deleted entry is read later. With 9 nodes, i takes
        // 8, 7 and 6.
        for (size_t i = nodes.size(); i-- > 6;) {
            const TOrdnerData *data = OrdnerDataOf(nodes[i]);
            if (data && data->bImap) {
                // Dropped before its branch is deleted, otherwise setSelected below would be
                // handed a node that no longer exists.
                if (selected && selected->isBelow(nodes[i]))
                    selected = nullptr;
                nodes[i]->deleteNode();
            }
        }
    }
    // Has to come before fillView, which takes the current row from m_tree.selected().
    m_tree.setSelected(selected);
    fillView();
}

void TfmXEDialogFolderSelect::fillView()
{
    ChooseOrdner->clear();
    m_nodes.clear();
    // A std::function, because the body calls itself by name for the children; a null parent makes
    // a top-level row.
    std::function<void(TTreeNode *, QTreeWidgetItem *)> add = [&](TTreeNode *node, QTreeWidgetItem *parent) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ChooseOrdner);
        item->setText(0, node->text());
        item->setData(0, kImageRole, node->imageIndex());
        item->setData(0, kSelectedImageRole, node->selectedIndex());
        m_nodes.insert(item, node);
        for (int i = 0; i < node->count(); ++i)
            add(node->item(i), item);
        item->setExpanded(node->expanded());
        if (node == m_tree.selected())
            ChooseOrdner->setCurrentItem(item);
    };
    for (int i = 0; i < m_tree.topCount(); ++i)
        add(m_tree.topItem(i), nullptr);
}

TTreeNode *TfmXEDialogFolderSelect::chosenNode() const
{
    QTreeWidgetItem *item = ChooseOrdner->currentItem();
    // Qt keeps the current row and the selection apart, so a row that is merely current does not
    // count as chosen.
    return item && item->isSelected() ? m_nodes.value(item) : nullptr;
}

TTreeNode *SelectFolder(const QString &info)
{
    return SelectFolder(info, nullptr);
}

TFolderPick PickFolder(const QString &info, bool withAccounts)
{
    TFolderPick pick;
    TfmXEDialogFolderSelect picker(nullptr, withAccounts);
    picker.lInfo->setText(info);
    if (picker.exec() != QDialog::Accepted)
        return pick;
    // Accepting without a selected row, or on a node without data, gives the same answer as
    // cancelling: no node and missing false.
    const TTreeNode *chosen = picker.chosenNode();
    if (!chosen || !OrdnerDataOf(chosen))
        return pick;
    pick.node = FindNodeByFileName(FolderTree, OrdnerDataOf(chosen)->sFileName, true);
    pick.missing = !pick.node;
    return pick;
}

TTreeNode *SelectFolder(const QString &info, bool *missing, bool withAccounts)
{
    if (missing)
        *missing = false;
    const TFolderPick pick = PickFolder(info, withAccounts);
    TTreeNode *node = pick.node;
    // A caller that passes missing gets null and decides for itself; one that does not gets the
    // inbox below, which then goes through the encryption check like a chosen folder.
    if (pick.missing && missing) {
        *missing = true;
        return nullptr;
    }
    if (pick.missing)
        node = NodeInbox;
    if (node && OrdnerDataOf(node) && OrdnerDataOf(node)->bEnCrypted) {
        Services().messageBox(QStringLiteral("Verschlüsselte Ordner können für diese Operation nicht genutzt werden."),
                              MsgKind::Warning, mbOK);
        return NodeInbox;
    }
    return node;
}
