/*
 * Finds folders by walking the tree in pre-order and makes new ones, each with a caption, its
 * TOrdnerData and a store file base. The searches share one walker and differ in what they
 * compare: the caption, which may carry an unread count, or the name and file base kept in the
 * data. A new folder's base is tested against the files in the mail root and the bases in the
 * tree, since a folder may have a node before it has a file. CreateFolderNode works through the
 * tree's selection, because AddFolderNode takes the selected node as parent.
 */
#include "core/FolderNodes.h"

#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/PrivateFiles.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QScrollBar>


namespace {

// Pre-order walk, so when several nodes match, the one highest in the tree wins. A null tree finds
// nothing.
TTreeNode *firstNode(TFolderTree *tree, const std::function<bool(TTreeNode *)> &match)
{
    if (!tree)
        return nullptr;
    for (TTreeNode *node = tree->getFirstNode(); node; node = node->getNext()) {
        if (match(node))
            return node;
    }
    return nullptr;
}

// Empty for a node without data as well as for one without a name, so callers that compare names
// test OrdnerDataOf too.
QString orgText(const TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    return data ? data->sOrgText : QString();
}

// The node, its siblings and its children, tested with match.
bool familyHas(const TTreeNode *node, bool includeSelf, const std::function<bool(const TTreeNode *)> &match)
{
    if (!node)
        return false;
    if (includeSelf && match(node))
        return true;
    for (const TTreeNode *s = node->getPrevSibling(); s; s = s->getPrevSibling()) {
        if (match(s))
            return true;
    }
    for (const TTreeNode *s = node->getNextSibling(); s; s = s->getNextSibling()) {
        if (match(s))
            return true;
    }
    // Only direct children are tested; a match deeper down does not count.
    for (int i = 0; i < node->count(); ++i) {
        if (match(node->item(i)))
            return true;
    }
    return false;
}

} // namespace

QString NewStoreFileBase(const QString &name)
{
    // While there is no FolderTree the search finds nothing, and only the files on disk decide.
    return NewStoreFileBase(name, [](const QString &base) { return FindNodeByFileName(FolderTree, base, false) != nullptr; });
}

QString NewStoreFileBase(const QString &name, const std::function<bool(const QString &)> &treeHasBase)
{
    QString base = MakeValidFileName(name);
    // Control characters (a NUL first of all) cannot be in a file name the system accepts.
    base.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    // A name of dots alone would mean a directory or a bare extension: ".." becomes "Ordner__",
    // and an empty name becomes "Ordner".
    if (base.isEmpty() || base.count(QLatin1Char('.')) == base.size())
        base = QStringLiteral("Ordner") + base.replace(QLatin1Char('.'), QLatin1Char('_'));
    // A file name holds at most 255 bytes: room is kept for the longest extension and a "(n)".
    constexpr qsizetype kMaxBaseBytes = 255 - 4 - 12;
    // The limit is 239 encoded bytes, not characters, so an umlaut may take two of them. Cutting
    // one UTF-16 unit can split a surrogate pair; the half left behind is cut as well, as it
    // cannot be encoded.
    while (QFile::encodeName(base).size() > kMaxBaseBytes) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    // Unique among the files of the mail folder and the folders of the tree that have no file yet.
    const QString first = GetMailRootFolder() + base + QStringLiteral(".ms1");
    for (int n = 0;; ++n) {
        const QString path = n == 0 ? first : NumberedFileName(first, n);
        // exists() follows links and is false for a link whose target is gone, hence the separate
        // isSymLink(): such a name is taken too. The tree is asked for the numbered base, not the
        // original one, so each candidate is tested in full.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink() && !treeHasBase(info.completeBaseName()))
            return info.completeBaseName();
    }
}

TTreeNode *FindNodeByText(TFolderTree *tree, const QString &text, bool makeVisible)
{
    // Compares the whole caption, ignoring case: "Testpost" does not find a node shown as
    // "Testpost(3)". FindNodeByFolderName compares the name without the count.
    const QString wanted = text.toUpper();
    TTreeNode *node = firstNode(tree, [&](TTreeNode *n) { return n->text().toUpper() == wanted; });
    if (node && makeVisible)
        node->makeVisible();
    return node;
}

TTreeNode *FindNodeByFileName(TFolderTree *tree, const QString &baseName, bool expand)
{
    TTreeNode *node = firstNode(tree, [&](TTreeNode *n) {
        const TOrdnerData *data = OrdnerDataOf(n);
        return data && data->sFileName == baseName;
    });
    if (node && expand) {
        // Opens the ancestors only; unlike makeVisible it does not ask the view to scroll.
        for (TTreeNode *p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
    }
    return node;
}

TTreeNode *FindNodeByFolderName(TFolderTree *tree, const QString &name)
{
    return firstNode(tree, [&](TTreeNode *n) { return OrdnerDataOf(n) && orgText(n) == name; });
}

TTreeNode *FindRootNode(TFolderTree *tree, const QString &name)
{
    if (!tree)
        return nullptr;
    // The walk begins at NodeLocalFolders if that node belongs to this tree, so top-level nodes
    // before it are not considered.
    TTreeNode *start = NodeLocalFolders && NodeLocalFolders->tree() == tree ? NodeLocalFolders : tree->getFirstNode();
    for (TTreeNode *node = start; node; node = node->getNext()) {
        if (node->level() == 0 && OrdnerDataOf(node) && orgText(node).compare(name, Qt::CaseInsensitive) == 0)
            return node;
    }
    return nullptr;
}

TTreeNode *FindKontoFolderNode(TFolderTree *tree, const QString &name, int level)
{
    if (level == -1)
        return nullptr;
    // Only folders marked bImap count, so a local folder of the same name is passed over. Names
    // must match in case.
    return firstNode(tree, [&](TTreeNode *n) {
        const TOrdnerData *data = OrdnerDataOf(n);
        return data && data->bImap && data->sOrgText == name;
    });
}

bool IsSelectedNode(const TTreeNode *node)
{
    return node && FolderTree && FolderTree->selected() == node;
}

bool IsChildNodeOf(const TTreeNode *node, const TTreeNode *other)
{
    // The first argument is the ancestor: true when other lies below node, and also when both are
    // the same node.
    return node && other && other->isBelow(node);
}

bool NodeInTree(const TTreeNode *node)
{
    if (!node || !FolderTree)
        return false;
    // The pointer is only compared, never followed, so it may belong to a node that has been freed
    // since.
    for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
        if (n == node)
            return true;
    return false;
}

QString FolderDisplayName(const TTreeNode *node)
{
    if (!node)
        return {};
    const TOrdnerData *data = OrdnerDataOf(node);
    if (data && !data->sOrgText.isEmpty())
        return data->sOrgText;
    QString name = node->text();
    // Without a stored name the count is cut from the caption: "Testpost(3)" gives "Testpost".
    // Only digits in brackets at the very end are removed.
    static const QRegularExpression count(QStringLiteral("\\(\\d+\\)$"));
    return name.remove(count);
}

QString ShownFolderName(const QString &name, const QString &fileBase, const QString &mailbox)
{
    if (mailbox.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0 && name == QLatin1String("Posteingang"))
        return ShownText(name);
    // File base and name must both equal the table's caption. A special folder that was renamed
    // keeps its base but no longer its name, and so is shown as the user named it.
    for (const TNodesRec &special : SpecialFolderTable)
        if (fileBase == special.Caption && name == special.Caption)
            return ShownText(name);
    return name;
}

bool SiblingHasText(const TTreeNode *node, const QString &text, bool includeSelf)
{
    return familyHas(node, includeSelf, [&](const TTreeNode *n) {
        return n->text().compare(text, Qt::CaseInsensitive) == 0;
    });
}

bool SiblingHasFolderName(const TTreeNode *node, const QString &name, bool includeSelf)
{
    return familyHas(node, includeSelf, [&](const TTreeNode *n) {
        return OrdnerDataOf(n) && orgText(n).compare(name, Qt::CaseInsensitive) == 0;
    });
}

void SetNodeBold(TFolderTree *, TTreeNode *node, bool bold)
{
    if (node)
        node->setBold(bold);
}

int CompareNodeCaptions(const TTreeNode *a, const TTreeNode *b, int swap)
{
    // Exchanging the two operands reverses the sort order, while equal captions still give 0.
    if (swap != 0)
        std::swap(a, b);
    const int c = QString::localeAwareCompare(a->text().toLower(), b->text().toLower());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void MoveNodeTree(TFolderTree *, TTreeNode *node, TTreeNode *newParent)
{
    if (!node || !newParent)
        return;
    node->moveTo(newParent); // the same data objects go along
}

TTreeNode *AddFolderNode(TFolderTree *tree, const QString &name)
{
    if (!tree || !tree->selected())
        return nullptr;
    TTreeNode *selected = tree->selected();
    // The caption of a folder with unread messages carries their count: its own name counts too.
    if (SiblingHasText(selected, name, true) || SiblingHasFolderName(selected, name, true)) {
        Services().messageBox(ResText(Translated("Ein Ordner mit diesem Namen existiert schon.")),
                              MsgDlgType::Warning, mbOK);
        return nullptr;
    }
    // The selected node becomes the parent, though the test above covers its siblings as well as
    // its children.
    return AddUserFolderNodeFirst(selected, name);
}

TTreeNode *AddUserFolderNodeFirst(TTreeNode *parent, const QString &name, const QString &fileBase)
{
    // The node is in the tree, and nodeInserted has been sent, before it has data; slots must cope
    // with that. setData sends no signal, so the image setters after it are what tells the view to
    // look again.
    TTreeNode *node = parent->addChildFirst(name);
    TOrdnerData *data = NewOrdnerData();
    data->sFileName = fileBase.isEmpty() ? NewStoreFileBase(name) : fileBase;
    data->sOrgText = name;
    node->setData(data);
    node->setImageIndex(15);
    node->setSelectedIndex(9);
    node->makeVisible();
    return node;
}

TTreeNode *AddAccountFolderNode(TFolderTree *tree, TTreeNode *parent, const QString &caption,
                                const QString &fileBase)
{
    if (!tree)
        return nullptr;
    TTreeNode *node = parent ? parent->addChild(caption) : tree->addTop(caption);
    TOrdnerData *data = NewOrdnerData();
    data->bImap = true;
    data->sFileName = NewStoreFileBase(fileBase);
    data->sOrgText = caption;
    node->setData(data);
    // A top-level node gets image 18, one below a parent 12, the same whether selected or not.
    const int image = parent ? 12 : 18;
    node->setImageIndex(image);
    node->setSelectedIndex(image);
    node->makeVisible();
    return node;
}

TTreeNode *FindOrAddChildNode(TFolderTree *tree, TTreeNode *node, const QString &name, bool topLevel,
                              const QString &fileBase)
{
    // Starts at node itself and goes on to the siblings after it. A null node matches nothing and
    // leads to a new top-level folder, whatever topLevel says.
    for (TTreeNode *n = node; n; n = n->getNextSibling()) {
        if (OrdnerDataOf(n) && orgText(n) == name)
            return n;
    }
    return AddAccountFolderNode(tree, topLevel ? nullptr : node, name, fileBase);
}

// Truncates: an existing file at this path loses its content, so the path must be a new one, as
// NewStoreFileBase provides.
bool CreateEmptyFolderFile(const QString &path)
{
    QFile file(path);
    return Platform::openPrivateFile(file, QIODevice::WriteOnly | QIODevice::Truncate);
}

TTreeNode *CreateFolderNode(TFolderTree *tree, const QString &name, bool select)
{
    if (!tree)
        return nullptr;
    // "Ablage" is selected only as the new folder's parent: unless the new folder is to be selected, the
    // folder selected before stays (it is the one the list shows).
    TTreeNode *before = tree->selected();
    tree->setSelected(NodeAblage);
    // Nothing is selected when NodeAblage is null; the earlier selection is put back before giving
    // up.
    if (!tree->selected()) {
        tree->setSelected(before);
        return nullptr;
    }
    TTreeNode *node = AddFolderNode(tree, name);
    if (node)
        CreateEmptyFolderFile(GetFolderFilePath(node));
    // Also runs when AddFolderNode refused the name, so that "Ablage" does not stay selected.
    // Listeners to selectionChanged see the step to "Ablage" and the one back.
    tree->setSelected(node && select ? node : before);
    return node;
}

void AutoScrollTreeView(QAbstractItemView *view, int, int y)
{
    if (!view)
        return;
    // The edge zones are half a text line high. With a font height of 16 and a viewport of 200, y
    // below 8 scrolls up and y above 192 scrolls down, or above 176 when there is something to
    // scroll.
    const int half = QFontMetrics(view->font()).height() / 2;
    QScrollBar *bar = view->verticalScrollBar();
    int bottom = view->viewport()->height() - half;
    if (bar && bar->maximum() > bar->minimum())
        bottom -= 16;
    if (y < half) {
        if (bar)
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        view->viewport()->update();
    } else if (y > bottom) {
        if (bar)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        view->viewport()->update();
    }
}
