#include "store/TfmXEDialogArchiveFolderSelect.h"

#include "core/FolderNodes.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "store/FolderTreeFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>
#include <vector>

namespace {
constexpr int kFolderSelectImageRole = Qt::UserRole + 1;
constexpr int kFirstOwnFolder = 6; // the nodes before it are the top node and the special folders

std::vector<TTreeNode *> allNodes(const TFolderTree &tree)
{
    std::vector<TTreeNode *> nodes;
    for (TTreeNode *node = tree.getFirstNode(); node; node = node->getNext())
        nodes.push_back(node);
    return nodes;
}
} // namespace

TfmXEDialogArchiveFolderSelect::TfmXEDialogArchiveFolderSelect(QWidget *owner, int mode, const QString &path)
    : QDialog(owner)
{
    m_path = path;
    if (!m_path.isEmpty() && !m_path.endsWith(QLatin1Char('/')) && !m_path.endsWith(QLatin1Char('\\')))
        m_path += QLatin1Char('/');
    setObjectName(QStringLiteral("TfmXEDialogArchiveFolderSelect"));
    setWindowTitle(QStringLiteral("Ordner auswählen"));
    auto *layout = new QVBoxLayout(this);
    lInfo = new QLabel(QStringLiteral("Wählen Sie den Ordner für die Operation"), this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    layout->addWidget(lInfo);
    ChooseOrdner = new QTreeWidget(this);
    ChooseOrdner->setObjectName(QStringLiteral("ChooseOrdner"));
    ChooseOrdner->setHeaderHidden(true);
    ChooseOrdner->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(ChooseOrdner);
    auto *row = new QHBoxLayout;
    btnAll = new QPushButton(QStringLiteral("Alle"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnNone = new QPushButton(QStringLiteral("Keine"), this);
    btnNone->setObjectName(QStringLiteral("btnNone"));
    row->addWidget(btnAll);
    row->addWidget(btnNone);
    row->addStretch();
    layout->addLayout(row);
    const auto [ok, cancel] = AddOkCancelRow(this, layout);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAll, &QPushButton::clicked, this, [this] { setAllStates(Checked); });
    connect(btnNone, &QPushButton::clicked, this, [this] { setAllStates(Unchecked); });
    // A click on the check box or the space key: the view changed the check state, the node follows.
    connect(ChooseOrdner, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (m_filling)
            return;
        TTreeNode *node = nodeOf(item);
        if (!node)
            return;
        const int wanted = item->checkState(0) == Qt::Checked ? Checked : Unchecked;
        if (node->stateIndex() != wanted)
            toggleNode(node);
    });

    TranslateForm(this);
    // Its fonts before its first size: a size that changes during the show races the placing of the
    // window, and a window manager can keep the smaller one.
    StyleForm(this);
    Init(mode);
}

void TfmXEDialogArchiveFolderSelect::showEvent(QShowEvent *event)
{
    StyleForm(this);
    QDialog::showEvent(event);
}

void TfmXEDialogArchiveFolderSelect::Init(int mode)
{
    LoadTreeFromXml(&m_tree, GetFolderTreeFile(false), false);
    std::vector<TTreeNode *> nodes = allNodes(m_tree);
    for (size_t i = 1; i < nodes.size(); ++i) {
        const TOrdnerData *data = OrdnerDataOf(nodes[i]);
        const bool encrypted = data && data->bEnCrypted;
        nodes[i]->setStateIndex(encrypted ? Unchecked : Checked);
        if (i == kFirstOwnFolder && !encrypted)
            nodes[i]->setExpanded(true);
    }
    TTreeNode *selected = nodes.size() > size_t(kFirstOwnFolder) ? nodes[kFirstOwnFolder] : nullptr;
    if (mode == 0) {
        for (size_t i = nodes.size(); i-- > size_t(kFirstOwnFolder);) {
            const TOrdnerData *data = OrdnerDataOf(nodes[i]);
            if (data && data->bImap) {
                if (selected && selected->isBelow(nodes[i]))
                    selected = nullptr;
                nodes[i]->deleteNode();
            }
        }
    }
    m_tree.setSelected(selected);
    fillView();
}

void TfmXEDialogArchiveFolderSelect::fillView()
{
    m_filling = true;
    ChooseOrdner->clear();
    m_nodes.clear();
    m_items.clear();
    std::function<void(TTreeNode *, QTreeWidgetItem *)> add = [&](TTreeNode *node, QTreeWidgetItem *parent) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ChooseOrdner);
        item->setText(0, node->text());
        m_nodes.insert(item, node);
        m_items.insert(node, item);
        showState(node);
        for (int i = 0; i < node->count(); ++i)
            add(node->item(i), item);
        item->setExpanded(node->expanded());
        if (node == m_tree.selected())
            ChooseOrdner->setCurrentItem(item);
    };
    for (int i = 0; i < m_tree.topCount(); ++i)
        add(m_tree.topItem(i), nullptr);
    m_filling = false;
}

void TfmXEDialogArchiveFolderSelect::showState(TTreeNode *node)
{
    QTreeWidgetItem *item = itemOf(node);
    if (!item)
        return;
    const bool wasFilling = std::exchange(m_filling, true);
    const int state = node->stateIndex();
    if (state == Checked || state == Unchecked) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, state == Checked ? Qt::Checked : Qt::Unchecked);
    }
    item->setData(0, kFolderSelectImageRole, node->imageIndex());
    m_filling = wasFilling;
}

void TfmXEDialogArchiveFolderSelect::toggleNode(TTreeNode *node)
{
    if (!node)
        return;
    const int state = node->stateIndex();
    if (state != Checked && state != Unchecked) {
        showState(node);
        return;
    }
    const int next = state == Checked ? Unchecked : Checked;
    node->setStateIndex(next);
    node->setImageIndex(next);
    showState(node);
}

void TfmXEDialogArchiveFolderSelect::setAllStates(int state)
{
    std::vector<TTreeNode *> nodes = allNodes(m_tree);
    for (size_t i = 1; i < nodes.size(); ++i) {
        nodes[i]->setStateIndex(state);
        showState(nodes[i]);
    }
}

bool TfmXEDialogArchiveFolderSelect::MarkMainTree(TFolderTree *mainTree) const
{
    if (!mainTree)
        return true;
    std::vector<TTreeNode *> nodes = allNodes(m_tree);
    for (size_t i = 1; i < nodes.size(); ++i) {
        const TOrdnerData *data = OrdnerDataOf(nodes[i]);
        if (nodes[i]->stateIndex() != Checked || !data || data->sFileName.isEmpty())
            continue;
        if (TOrdnerData *target = OrdnerDataOf(FindNodeByFileName(mainTree, data->sFileName, false)))
            target->Selected = true;
    }
    return true;
}
