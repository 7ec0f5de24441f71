/*
 * Lets the user tick folders of a source mail folder and turns the ticks into a list of .ms1 file
 * paths. The tick lives in the node's stateIndex in m_tree; the check boxes only mirror it through
 * showState, and m_items and m_nodes map between the two sides. Clicks arrive by itemChanged, the
 * space key by eventFilter, and both end in ToggleNodeCheck. m_filling marks changes the code
 * makes to the boxes itself, so that they are not taken for clicks. Init sets the starting ticks
 * and removes account folders before fillView builds the rows.
 */
#include "store/TfmXEDialogFolderSelectSync.h"

#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "store/FolderTreeFile.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {
constexpr int kUnticked = 1;
constexpr int kTicked = 2;

// The tree file of the source folder, whatever the case of its name.
QString treeFileIn(const QString &folder)
{
    const QDir dir(folder);
    // On a case-sensitive file system several names can match, and the first one listed wins.
    // Without a match the lower-case path is returned although no such file was found.
    for (const QString &name : dir.entryList(QDir::Files))
        if (name.compare(QStringLiteral("folder7.xml"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return dir.filePath(QStringLiteral("folder7.xml"));
}
} // namespace

TfmXEDialogFolderSelectSync::TfmXEDialogFolderSelectSync(QWidget *owner, int mode, const QString &sourceFolder)
    : QDialog(owner), m_source(sourceFolder)
{
    // File paths are built by plain concatenation, so "/mail" has to become "/mail/" to give
    // "/mail/name.ms1". An empty source stays empty, as a lone slash would point at the root
    // folder.
    if (!m_source.isEmpty() && !m_source.endsWith(QLatin1Char('/')))
        m_source += QLatin1Char('/');
    setObjectName(QStringLiteral("TfmXEDialogFolderSelectSync"));
    setWindowTitle(QStringLiteral("Ordner auswählen"));
    auto *layout = new QVBoxLayout(this);
    lInfo = new QLabel(QStringLiteral("Wählen Sie den Ordner für die Operation"), this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    layout->addWidget(lInfo);
    ChooseOrdner = new QTreeWidget(this);
    ChooseOrdner->setObjectName(QStringLiteral("ChooseOrdner"));
    ChooseOrdner->setHeaderHidden(true);
    // Needed for eventFilter to see the space key before the tree widget handles it.
    ChooseOrdner->installEventFilter(this);
    layout->addWidget(ChooseOrdner);
    auto *buttons = new QHBoxLayout;
    btnAll = new QPushButton(QStringLiteral("Alle"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnNone = new QPushButton(QStringLiteral("Keine"), this);
    btnNone->setObjectName(QStringLiteral("btnNone"));
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnAll, btnNone, btnOk, btnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnAll, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(btnNone, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click on the tick box toggles the node.
    connect(ChooseOrdner, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling)
            return;
        TTreeNode *node = m_nodes.value(item);
        const bool ticked = item->checkState(0) == Qt::Checked;
        // itemChanged fires for other changes of an item as well, so the node is toggled only when
        // box and state really differ.
        if (node && (node->stateIndex() == kTicked) != ticked)
            ToggleNodeCheck(node);
    });
    TranslateForm(this);
    StyleForm(this);
    Init(mode);
}

void TfmXEDialogFolderSelectSync::Init(int mode)
{
    LoadTreeFromXml(&m_tree, treeFileIn(m_source), true);
    std::vector<TTreeNode *> nodes;
    for (TTreeNode *node = m_tree.getFirstNode(); node; node = node->getNext())
        nodes.push_back(node);
    // Starts at 1, so the first node gets no tick here. Encrypted folders and those with an .msc
    // file beside them are passed over too and keep the state they were loaded with.
    for (size_t i = 1; i < nodes.size(); ++i) {
        const TOrdnerData *data = nodes[i]->data();
        if (data && !data->bEnCrypted && !QFile::exists(m_source + data->sFileName + QStringLiteral(".msc"))) {
            nodes[i]->setStateIndex(kTicked);
            nodes[i]->setImageIndex(kTicked);
        }
    }
    if (nodes.size() > 6)
        nodes[6]->setExpanded(true);
    if (mode == 0) {
        // Account folders cannot be synchronised: their messages live on the server.
        for (size_t i = nodes.size(); i-- > 6;) {
            const TOrdnerData *data = nodes[i]->data();
            // Only the top of an account branch is deleted, and its subfolders go with it. Going
            // backwards, a subfolder is looked at while its parent still exists, so parent() can
            // be read.
            if (data && data->bImap && !(nodes[i]->parent() && nodes[i]->parent()->data()
                                         && nodes[i]->parent()->data()->bImap))
                nodes[i]->deleteNode();
        }
    }
    fillView();
    // Collected anew, because nodes may hold deleted entries and the positions may have shifted.
    // The preselection is the seventh node of what remains.
    std::vector<TTreeNode *> left;
    for (TTreeNode *node = m_tree.getFirstNode(); node; node = node->getNext())
        left.push_back(node);
    if (left.size() > 6)
        ChooseOrdner->setCurrentItem(m_items.value(left[6]));
}

void TfmXEDialogFolderSelectSync::fillView()
{
    m_filling = true;
    ChooseOrdner->clear();
    m_items.clear();
    m_nodes.clear();
    for (TTreeNode *node = m_tree.getFirstNode(); node; node = node->getNext()) {
        // The walk reaches a parent before its children, so the parent's row is already in
        // m_items; a node without a parent becomes a top-level row.
        QTreeWidgetItem *parent = node->parent() ? m_items.value(node->parent()) : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ChooseOrdner);
        item->setText(0, node->text());
        m_items.insert(node, item);
        m_nodes.insert(item, node);
        showState(node);
        item->setExpanded(node->expanded());
    }
    m_filling = false;
}

void TfmXEDialogFolderSelectSync::showState(TTreeNode *node)
{
    QTreeWidgetItem *item = m_items.value(node);
    if (!item)
        return;
    // The old value is restored instead of false, because fillView calls this with the flag set
    // and needs it to stay set for the remaining rows.
    const bool old = m_filling;
    m_filling = true;
    if (node->stateIndex() == kTicked)
        item->setCheckState(0, Qt::Checked);
    else if (node->stateIndex() == kUnticked)
        item->setCheckState(0, Qt::Unchecked);
    else
        item->setData(0, Qt::CheckStateRole, QVariant());
    m_filling = old;
}

void TfmXEDialogFolderSelectSync::ToggleNodeCheck(TTreeNode *node)
{
    // A node in neither state is left alone, so the space key cannot give it a tick.
    if (node->stateIndex() == kUnticked || node->stateIndex() == kTicked) {
        const int state = node->stateIndex() == kUnticked ? kTicked : kUnticked;
        node->setStateIndex(state);
        node->setImageIndex(state);
    }
    showState(node);
}

void TfmXEDialogFolderSelectSync::setAll(bool ticked)
{
    for (TTreeNode *node = m_tree.getFirstNode(); node; node = node->getNext()) {
        // The state is set without looking at the old one, so a node that had no box gains one
        // when showState runs.
        node->setStateIndex(ticked ? kTicked : kUnticked);
        node->setImageIndex(node->stateIndex());
        showState(node);
    }
}

QStringList TfmXEDialogFolderSelectSync::SyncCheckedFolderFiles() const
{
    QStringList files;
    // Starting at the second node leaves the top node out even after setAll has ticked it. The
    // paths come in tree order.
    TTreeNode *first = m_tree.getFirstNode();
    for (TTreeNode *node = first ? first->getNext() : nullptr; node; node = node->getNext())
        if (node->stateIndex() == kTicked && node->data())
            files << m_source + node->data()->sFileName + QStringLiteral(".ms1");
    return files;
}

bool TfmXEDialogFolderSelectSync::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ChooseOrdner && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        if (TTreeNode *node = m_nodes.value(ChooseOrdner->currentItem()))
            ToggleNodeCheck(node);
        // Swallowed even when no row is current; passed on, the key would reach the tree widget's
        // own handling, which could toggle the box a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
