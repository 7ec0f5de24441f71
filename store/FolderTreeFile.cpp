/*
 * Turns the folder tree into a stored file and back. Saving builds the XML in memory by walking
 * the nodes recursively, counts the nodes accounted for, and hands the text to the file writer
 * only when that count equals the tree's total. Loading runs the other way: strict attribute
 * readers throw on a bad value, the loader for one file turns that into a failed result and an
 * emptied tree, and its caller then tries the numbered copies. The binary reader is separate: it
 * rebuilds the nesting from a depth number in each record and adds to the tree as it stands.
 */
#include "store/FolderTreeFile.h"

#include "core/FileTools.h"
#include "core/Protocol.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "core/FolderTree.h"
#include <QtEndian>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The two spellings written here are among those boolAttr accepts when the file is read back.
const char *boolText(bool v) { return v ? "true" : "false"; }

int countNodes(const TTreeNode *item)
{
    // Starts at 1 for the item itself, so a leaf gives 1 and a node with two leaves gives 3.
    int n = 1;
    for (int i = 0; i < item->count(); ++i)
        n += countNodes(item->item(i));
    return n;
}

// Writes the node and its children; counts every node it accounts for.
void writeNode(pugi::xml_node parent, const TTreeNode *item, int level, int &visited)
{
    // Returning without counting leaves visited short of the tree's total, which is how this void
    // function makes SaveTreeToXml give up. Top-level nodes have level 0, so level 256 is still
    // written and 257 is not.
    const TOrdnerData *data = OrdnerDataOf(item);
    if (!data || level > MaxFolderTreeDepth)
        return; // not visited: the tree is not written
    ++visited;
    if (data->NotSaved || data->ArchivedFolder) {
        // The node itself was counted just above, hence the -1: with three descendants countNodes
        // gives 4, 3 are added here, and all four are accounted for.
        visited += countNodes(item) - 1; // left out on purpose, with its children
        return;
    }
    pugi::xml_node e = parent.append_child("item");
    // pugixml copies the value, so the temporary byte array need only last for this statement.
    e.append_attribute("sText") = item->text().toUtf8().constData();
    e.append_attribute("sr3") = "sr3";
    e.append_attribute("sr2") = "sr2";
    e.append_attribute("sr1") = "sr1";
    e.append_attribute("iILevel") = level;
    e.append_attribute("iImIndex") = item->imageIndex();
    e.append_attribute("iStIndex") = item->stateIndex();
    e.append_attribute("iSeIndex") = item->selectedIndex();
    e.append_attribute("sOrgText") = data->sOrgText.toUtf8().constData();
    e.append_attribute("sFileName") = data->sFileName.toUtf8().constData();
    e.append_attribute("bEnCrypted") = boolText(data->bEnCrypted);
    e.append_attribute("iRead") = data->iRead;
    e.append_attribute("iCount") = data->iCount;
    e.append_attribute("bImap") = boolText(data->bImap);
    // The open state is taken from the node, not from data->bExpanded; readNode sets both from
    // this one attribute.
    e.append_attribute("bExpanded") = boolText(item->expanded());
    e.append_attribute("iISort") = data->iISort;
    e.append_attribute("iIPeriod") = data->iIPeriod;
    for (int i = 0; i < item->count(); ++i)
        writeNode(e, item->item(i), level + 1, visited);
}

// A file name from the tree file stays a plain name inside the mail folder.
QString safeFileName(const QString &name)
{
    // Backslashes become slashes first, so one cut handles both separators: "..\mail\a.ms1" gives
    // "a.ms1". A name that ends in a separator gives an empty string.
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    s = s.section(QLatin1Char('/'), -1);
    if (s == QLatin1String(".") || s == QLatin1String(".."))
        return QString();
    return s;
}

// Unwinds the recursion of readNode from any depth. LoadTreeXmlFile catches it and puts its text
// into the error message.
struct TreeError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Strict on purpose of fallback: a missing, empty, non-decimal or out-of-range number throws, so a
// damaged file fails as a whole and a copy can be tried, where a silent 0 would load wrong values.
int intAttr(const pugi::xml_node &e, const char *name)
{
    const pugi::xml_attribute a = e.attribute(name);
    bool ok = false;
    // For a missing attribute ok keeps its false, so that case throws too.
    const int v = a ? QString::fromUtf8(a.value()).trimmed().toInt(&ok) : 0;
    if (!ok)
        throw TreeError(std::string("attribute ") + name);
    return v;
}

// A missing attribute reads as an empty string, matches neither list and throws.
bool boolAttr(const pugi::xml_node &e, const char *name)
{
    const QString v = QString::fromUtf8(e.attribute(name).value()).trimmed();
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1")
        || v == QLatin1String("-1"))
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || v == QLatin1String("0"))
        return false;
    throw TreeError(std::string("attribute ") + name);
}

// Unlike the number and Boolean readers this one never reports a missing attribute; it gives an
// empty string.
QString textAttr(const pugi::xml_node &e, const char *name)
{
    return QString::fromUtf8(e.attribute(name).value());
}

// With keepCaptions, a saved "Post" for a folder named "Eingang" is shown as "Post" in bold.
// Without it the saved caption is dropped. The comparison is case-sensitive, so a change of case
// alone also gives bold.
void applyCaption(TTreeNode *node, const QString &saved, const QString &orgText, bool keepCaptions)
{
    if (keepCaptions) {
        node->setText(saved);
        if (saved != orgText)
            node->setBold(true);
    } else {
        node->setText(orgText);
    }
}

void readNode(const pugi::xml_node &e, TFolderTree *tree, TTreeNode *parent, bool keepCaptions, int depth = 0)
{
    // The same limit as in writeNode, so a tree that could be written is not refused here for its
    // depth. The depth comes from the nesting of the elements, not from "iILevel".
    if (depth > MaxFolderTreeDepth)
        throw TreeError("tree nested too deep");
    // Attached first, so a failure below leaves no stray item.
    TTreeNode *node = parent ? parent->addChild(QString()) : tree->addTop(QString());
    node->setImageIndex(intAttr(e, "iImIndex"));
    node->setStateIndex(intAttr(e, "iStIndex"));
    node->setSelectedIndex(intAttr(e, "iSeIndex"));
    // The data is given to its node before the other attributes are read, because a bad one throws
    // and the caller then clears the tree with what hangs on it.
    TOrdnerData *data = NewOrdnerData();
    node->setData(data);
    data->sOrgText = textAttr(e, "sOrgText");
    data->sFileName = safeFileName(textAttr(e, "sFileName"));
    data->bEnCrypted = boolAttr(e, "bEnCrypted");
    data->iRead = intAttr(e, "iRead");
    data->iCount = intAttr(e, "iCount");
    data->bImap = boolAttr(e, "bImap");
    data->bExpanded = boolAttr(e, "bExpanded");
    data->iISort = intAttr(e, "iISort");
    data->iIPeriod = intAttr(e, "iIPeriod");
    applyCaption(node, textAttr(e, "sText"), data->sOrgText, keepCaptions);
    for (pugi::xml_node child = e.child("item"); child; child = child.next_sibling("item"))
        readNode(child, tree, node, keepCaptions, depth + 1);
    if (data->bExpanded)
        node->setExpanded(true);
}

} // namespace

bool SaveTreeToXml(TFolderTree *tree, const QString &path)
{
    if (!tree)
        return false;
    const QString file = path.isEmpty() ? GetFolderTreeFile(false) : path;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Tree2Xml");
    root.append_attribute("App") = "Tolvar";
    int visited = 0;
    for (int i = 0; i < tree->topCount(); ++i) {
        const TTreeNode *item = tree->topItem(i);
        const TOrdnerData *data = OrdnerDataOf(item);
        // KeptOut is tested only here, for top-level nodes; writeNode tests the other two flags at
        // each level. A top-level node without data fails this test, goes to writeNode uncounted
        // and so stops the save.
        if (data && (data->KeptOut || data->ArchivedFolder || data->NotSaved)) {
            // Search results, backup and archive views: not part of the stored tree. They must not
            // keep the rest of the tree from being saved.
            visited += countNodes(item);
            continue;
        }
        writeNode(root, item, 0, visited);
    }
    // With 40 nodes, 5 of them under a search result, 35 are written and 5 only counted, and the
    // save goes on. One node without data leaves its whole subtree uncounted, and the save ends
    // here before the file is touched.
    if (visited != tree->totalCount())
        return false; // never a partial tree: the old file stays

    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    QString error;
    if (SaveFileKeepingCopies(file, QByteArray(text.data(), qsizetype(text.size())), 2, &error))
        return true;
    // The old list and its copies stay; the folders made since are in it only at the next save.
    const QString message = QStringLiteral("Die Ordnerliste %1 konnte nicht gespeichert werden: %2")
                                .arg(QDir::toNativeSeparators(file), error);
    ShowStatusText(0, message, false);
    WriteLog(LogGeneral, QStringLiteral("ERROR"), message);
    return false;
}

TreeLoadResult LoadTreeXmlFile(TFolderTree *tree, const QString &path, bool keepCaptions, QString *error)
{
    // Tested before the tree is cleared: a missing file leaves the tree as it was.
    if (!QFileInfo::exists(path))
        return TreeLoadResult::Missing;
    tree->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1 cannot be read").arg(path);
        return TreeLoadResult::Failed;
    }
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    pugi::xml_node root = doc.child("Tree2Xml");
    // An empty file fails to parse and ends here as well, while a root without any "item" loads as
    // an empty tree.
    if (!parsed || !root) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(parsed ? "no tree" : parsed.description()));
        return TreeLoadResult::Failed;
    }
    try {
        for (pugi::xml_node e = root.child("item"); e; e = e.next_sibling("item"))
            readNode(e, tree, nullptr, keepCaptions);
    } catch (const TreeError &e) {
        // Removes the nodes read before the bad one, so that a failed attempt never leaves half a
        // tree.
        tree->clear();
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()));
        return TreeLoadResult::Failed;
    }
    return TreeLoadResult::Loaded;
}

TreeLoadResult LoadTreeFromXml(TFolderTree *tree, const QString &path, bool keepCaptions, QString *error)
{
    // The copies are tried only after Failed. A missing main file returns Missing at once, even if
    // copies exist. When a copy loads, error still holds the text of an earlier failed attempt, so
    // go by the result and not by the text.
    TreeLoadResult result = LoadTreeXmlFile(tree, path, keepCaptions, error);
    if (result != TreeLoadResult::Failed)
        return result;
    // The copies from the newest to the oldest; a missing one is passed over.
    for (int n = 1; n <= 3; ++n) {
        const TreeLoadResult copy = LoadTreeXmlFile(tree, NumberedFileName(path, n), keepCaptions, error);
        if (copy == TreeLoadResult::Loaded)
            return copy;
    }
    tree->clear();
    return TreeLoadResult::Failed;
}

namespace {

// The longest record accepted, and the length to which shorter ones are padded. The fixed offsets
// used below end at byte 417, so they can be read without further length checks.
constexpr int kMaxNodeRecord = 520;

// Not inlined: where GCC sees a byte array's data pointer it may take it for the shared empty array and
// warn about reads past it in sanitizer builds.
[[gnu::noinline]] qint32 le32(const char *p)
{
    // Copied bytewise because a field in the byte buffer need not be aligned for its type.
    qint32 v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

[[gnu::noinline]] double leDouble(const char *p)
{
    double v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

QString shortString(const QByteArray &rec, int offset, int maxLength)
{
    // The first byte is the length, the text follows. For offset 32 and maximum 50 the text lies
    // in bytes 33 to 82, and a length byte of 200 is cut to 50 so that it does not run into the
    // field at 83. The unsigned cast keeps lengths above 127 from turning negative.
    const int len = qMin(int(quint8(rec[offset])), maxLength);
    return Platform::fromAnsi(rec.mid(offset + 1, len));
}

} // namespace

TreeLoadResult LoadTreeFromStreamFile(const QString &path, TFolderTree *tree, TTreeNode *startNode,
                                      bool keepCaptions, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return TreeLoadResult::Missing;
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return TreeLoadResult::Failed;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 cannot be read").arg(path));
    const QByteArray bytes = file.readAll();
    qsizetype at = 0;
    auto readInt = [&](qint32 *v) {
        // Nothing is consumed when fewer than four bytes remain.
        if (at + 4 > bytes.size())
            return false;
        *v = le32(bytes.constData() + at);
        at += 4;
        return true;
    };
    qint32 count = 0;
    if (!readInt(&count) || count < 0)
        return fail(QStringLiteral("%1: damaged").arg(path));

    // The previous node and its ancestors read so far, with their depths.
    std::vector<std::pair<TTreeNode *, int>> chain;
    for (qint32 i = 0; i < count; ++i) {
        qint32 size = 0;
        // The size is checked before any byte is taken, so a wrong one cannot read past the end of
        // the file. A size of 0 passes and gives a record of zeros.
        if (!readInt(&size) || size < 0 || size > kMaxNodeRecord || at + size > bytes.size())
            return fail(QStringLiteral("%1: damaged node record %2").arg(path).arg(i));
        QByteArray rec = bytes.mid(at, size);
        at += size;
        rec.append(QByteArray(kMaxNodeRecord - rec.size(), '\0')); // short records read as zeros
        const int depth = le32(rec.constData());

        // The first record goes below startNode whatever its depth; that depth becomes the base
        // for the records after it.
        TTreeNode *parent = startNode;
        if (!chain.empty()) {
            const int previousDepth = chain.back().second;
            // Records come parent first, so the depth may grow by one step at most; a larger jump
            // would have no parent to attach to.
            if (depth > previousDepth + 1 || depth > MaxFolderTreeDepth)
                return fail(QStringLiteral("Falscher TreeView-Level (%1)").arg(depth));
            if (depth == previousDepth + 1) {
                parent = chain.back().first;
            } else {
                // For depths 0, 1, 2, 1 the last record removes the entries of depth 2 and 1,
                // which leaves the node of depth 0 as its parent.
                while (!chain.empty() && chain.back().second >= depth)
                    chain.pop_back(); // climb to the sibling's parent
                parent = chain.empty() ? startNode : chain.back().first;
            }
        }
        TTreeNode *node = parent ? parent->addChild(QString()) : tree->addTop(QString());
        chain.emplace_back(node, depth);
        node->setImageIndex(le32(rec.constData() + 8));
        node->setSelectedIndex(le32(rec.constData() + 12));
        node->setStateIndex(le32(rec.constData() + 16));
        const bool expanded = rec[25] != 0;
        TOrdnerData *data = NewOrdnerData();
        node->setData(data);
        const QString caption = shortString(rec, 32, 50);
        data->sOrgText = shortString(rec, 83, 50);
        data->sFileName = safeFileName(shortString(rec, 134, 255));
        const double days = leDouble(rec.constData() + 392);
        // Days count from 30 Dec 1899, with the time as fraction: 1.5 is noon on 31 Dec 1899.
        // Zero, negative, too large and NaN values fail the test and leave Changed as it was.
        if (days > 0 && days < 2958466.0) // up to the year 9999
            data->Changed = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(days * 86400000.0));
        data->iRead = le32(rec.constData() + 408);
        data->iCount = le32(rec.constData() + 412);
        data->bEnCrypted = rec[416] != 0;
        data->bImap = rec[417] != 0;
        data->bExpanded = expanded;
        data->FolderPassword.clear();
        data->SpareShort.clear();
        applyCaption(node, caption, data->sOrgText, keepCaptions);
        node->setExpanded(expanded);
    }
    return TreeLoadResult::Loaded;
}
