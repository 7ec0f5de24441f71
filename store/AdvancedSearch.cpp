/*
 * Tests the index entries of folders against the criteria and gathers copies of the hits in a
 * result folder of the tree. StartFind picks the folders and CheckMail runs SearchEntryMatches
 * over a copy of each index; the first hit makes the result node, so a search that finds nothing
 * adds no node. SearchRootNode is shared by the searches and is the parent of their result nodes;
 * it is reset when its tree is cleared, freed or replaced. Search nodes carry NotSaved, by which
 * StartFind skips them and DeleteSearchResultFiles picks them out.
 */
#include "store/AdvancedSearch.h"

#include "core/FolderTree.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/IdMessage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"

#include <QFile>
#include <QLocale>

#include <vector>

TTreeNode *SearchRootNode = nullptr;

namespace {

constexpr int kSearchImage = 18;
constexpr int kEventsEvery = 64;
const QString kSearchFile = QStringLiteral("_Advanced_Search_7_");

// Both sides are lowered by the rules of the default locale. An empty criterion would match any
// text, so callers must leave it out first.
bool contains(const QString &value, const QString &criterion)
{
    const QLocale locale;
    return locale.toLower(value).contains(locale.toLower(criterion));
}

// Each header becomes a "name: value" line, so a criterion can match the header's name as well as
// its value.
QString headerText(const TIdMessage &msg)
{
    QString text;
    for (const auto &[name, value] : msg.Headers)
        text += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    return text;
}

// isText() is what makes the cast to TIdText valid; parts of other kinds add nothing to the text.
QString bodyText(const TIdMessage &msg)
{
    QString text;
    for (const auto &part : msg.MessageParts)
        if (part->isText())
            text += static_cast<const TIdText &>(*part).bodyText() + QStringLiteral("\r\n");
    return text;
}

void registerTempFiles(const QString &fileBase)
{
    if (!TempFileList)
        return;
    TempFileList->append(GetMailFilePath(fileBase + QStringLiteral(".idx")));
    TempFileList->append(GetMailFilePath(fileBase + QStringLiteral(".ms1")));
}

// A null parent makes a top-level node in FolderTree. The old index file must go before anything
// asks for this node's index, or its entries would join the new hits.
TTreeNode *newSearchNode(TTreeNode *parent, const QString &text, const QString &fileBase, const QString &shown)
{
    TTreeNode *node = parent ? parent->addChild(text) : FolderTree->addTop(text);
    TOrdnerData *data = NewOrdnerData();
    data->sFileName = fileBase;
    data->sOrgText = shown;
    data->NotSaved = true;
    node->setData(data);
    node->setImageIndex(kSearchImage);
    node->setSelectedIndex(kSearchImage);
    // A run that ended without cleaning up left its result under the same name: its hits are not ours.
    QFile::remove(GetMailFilePath(fileBase + QStringLiteral(".idx")));
    registerTempFiles(fileBase);
    return node;
}

// The root lives in one tree: whatever removes it, clears that tree or frees it forgets the root, so
// that a tree rebuilt by a restore or a change of user never meets a node of the one before.
void watchSearchRootTree(TFolderTree *tree)
{
    // Kept across calls so that the handlers on the previous tree are cut before the new tree is
    // watched; at most one set is alive.
    static std::vector<QMetaObject::Connection> watching;
    for (const QMetaObject::Connection &c : watching)
        QObject::disconnect(c);
    watching = {
        QObject::connect(tree, &TFolderTree::nodeAboutToBeRemoved, tree,
                         [](TTreeNode *node) {
                             if (SearchRootNode && SearchRootNode->isBelow(node))
                                 SearchRootNode = nullptr;
                         }),
        QObject::connect(tree, &TFolderTree::aboutToBeCleared, tree, [] { SearchRootNode = nullptr; }),
        QObject::connect(tree, &QObject::destroyed, [] { SearchRootNode = nullptr; }),
    };
}

// Must run before SearchRootNode is tested or used: a root left in another tree would otherwise
// take the new results.
void forgetSearchRootOfOtherTree()
{
    if (SearchRootNode && SearchRootNode->tree() != FolderTree)
        SearchRootNode = nullptr;
}

} // namespace

// Later tests overwrite earlier ones. With unread, marked and attachment all set the value goes 5,
// 2, 3 and ends at 4; a label above 0 replaces it with 6.
quint8 TSearchCriteria::statusOf(bool unread, bool marked, bool attachment, int label)
{
    quint8 status = 0;
    if (unread)
        status = 5;
    if (marked)
        status = 2;
    if (attachment)
        status = 3;
    if (marked && attachment)
        status = 4;
    if (label > 0)
        status = 6;
    return status;
}

// The criteria are joined by "or": each block runs only while nothing has matched, so the cheap
// tests on the index come before the message's header and body. Without any criterion the result
// is false. A null msg leaves out the header and body tests, and the others still count.
bool SearchEntryMatches(const TSearchCriteria &c, const TMIdx &e, const TIdMessage *msg)
{
    bool matched = false;
    // The value comes as a function so that decoding a header or joining body parts is done only
    // for a criterion that is filled in and still needed.
    auto test = [&](const QString &criterion, auto value) {
        if (!matched && !criterion.isEmpty())
            matched = contains(value(), criterion);
    };
    test(c.From, [&] { return HeaderBytesToText(e.text(TMIdx::From)); });
    test(c.To, [&] { return HeaderBytesToText(e.text(TMIdx::To)); });
    test(c.Subject, [&] { return HeaderBytesToText(e.text(TMIdx::Subject)); });
    if (msg) {
        test(c.Header, [&] { return headerText(*msg); });
        test(c.Body, [&] { return bodyText(*msg); });
    }
    if (!matched) {
        // The value 6 falls to the default because a chosen label is tested further down through
        // c.Label.
        switch (c.StatusCriterion) {
        case 2: matched = (e.Status & 0x10) != 0; break;
        case 3: matched = (e.Status & 0x08) != 0; break;
        case 4: matched = (e.Status & 0x18) == 0x18; break;
        case 5: matched = e.Status == 0 || e.Status == 8 || e.Status == 16; break;
        default: break;
        }
    }
    if (!matched && (c.DateFromOn || c.DateToOn)) {
        const double date = e.Date;
        // The end is the midnight after the chosen day, so that the whole day counts: 5 March at
        // 14:00 is cut to 5 March 00:00, and adding 1 gives 6 March 00:00.
        const double toEnd = c.DateToOn ? DateTimeToDays(QDateTime(c.DateTo.date(), QTime(0, 0))) + 1 : 0;
        if (c.DateFromOn && c.DateToOn)
            matched = DateTimeToDays(QDateTime(c.DateFrom.date(), QTime(0, 0))) <= date && date <= toEnd;
        else if (c.DateFromOn)
            matched = date >= DateTimeToDays(c.DateFrom);
        else
            matched = date <= toEnd;
    }
    if (!matched && c.Label > 0) {
        if (c.Label == TSearchCriteria::LabelAll)
            matched = e.Mark > 0;
        else
            matched = e.Mark == c.Label;
    }
    return matched;
}

TTreeNode *TAdvancedSearch::makeResultNode()
{
    if (MailList)
        MailList->model().clear();
    forgetSearchRootOfOtherTree();
    if (!SearchRootNode) {
        // The root takes the current number and the result the next one: from SearchCount 0 the
        // files are _Advanced_Search_7_0 for the root and _Advanced_Search_7_1 for the first
        // result.
        SearchRootNode = newSearchNode(nullptr, QStringLiteral("_Advanced_Search_7"), kSearchFile + QString::number(SearchCount),
                                       Caption);
        watchSearchRootTree(FolderTree);
    }
    ++SearchCount;
    const QDateTime now = QDateTime::currentDateTime();
    return newSearchNode(SearchRootNode, QLocale().toString(now.time(), QLocale::LongFormat),
                         kSearchFile + QString::number(SearchCount), QLocale().toString(now, QLocale::ShortFormat));
}

// Returns 0 for a folder without data or index. Hits found before a stop remain in the result
// folder and are counted.
int TAdvancedSearch::CheckMail(TTreeNode *folder)
{
    TOrdnerData *data = OrdnerDataOf(folder);
    TMailIndex *index = data ? MailIndexOf(data) : nullptr;
    if (!index)
        return 0;
    // Copies: window messages run during the search and may change the index meanwhile.
    std::vector<TMIdx> entries = index->withEntries([](const auto &all) {
        std::vector<TMIdx> copy;
        copy.reserve(all.size());
        for (const auto &e : all) {
            copy.push_back(*e);
            // The loaded index's texts lie in its file image, which a rebuild would free.
            for (QByteArray &t : copy.back().Texts)
                t = QByteArray(t.constData(), t.size());
        }
        return copy;
    });
    const QByteArray source = Platform::toAnsi(data->sFileName);
    const bool needsMessage = Criteria.needsMessage();
    TIdMessage msg;
    int hits = 0;
    // Goes from the last entry to the first. StopRequested is read before each entry, but it can
    // be set from this thread only while ProcessEvents runs, which is when i is a multiple of 64:
    // with 130 entries at 128, 64 and 0.
    for (qsizetype i = qsizetype(entries.size()) - 1; i >= 0 && !StopRequested; --i) {
        if (ProcessEvents && i % kEventsEvery == 0)
            ProcessEvents();
        TMIdx &e = entries[size_t(i)];
        if (e.Deleted)
            continue;
        // The message is read from disk only for a header or body criterion. If it has no position
        // or cannot be loaded, the entry is still tested by its index values.
        const bool loaded = needsMessage && e.Position >= 0 && LoadMessageFromRecord(data, e.Position, msg);
        if (!SearchEntryMatches(Criteria, e, loaded ? &msg : nullptr))
            continue;
        if (!ResultNode)
            ResultNode = makeResultNode();
        // The source folder is named in the copy only.
        e.Texts[TMIdx::Spare] = source;
        MailIndexOf(ResultNode->data())->AddEntryCopy(e);
        ++hits;
    }
    return hits;
}

int TAdvancedSearch::StartFind(TTreeNode *scope)
{
    StopRequested = false;
    int hits = 0;
    if (scope) {
        if (!OrdnerDataOf(scope) || !OrdnerDataOf(scope)->NotSaved)
            hits += CheckMail(scope);
    } else if (FolderTree) {
        // Result nodes made during this walk may be reached by it as well; their NotSaved flag
        // keeps the search from reading its own hits.
        for (TTreeNode *node = FolderTree->getFirstNode(); node && !StopRequested; node = node->getNext()) {
            TOrdnerData *data = OrdnerDataOf(node);
            if (data && !data->NotSaved)
                hits += CheckMail(node);
        }
    }
    // ResultNode is not reset by a run, so while it stays set a further run on this object adds to
    // the same folder.
    if (ResultNode && OrdnerDataOf(ResultNode)->MailIndex) {
        OrdnerDataOf(ResultNode)->MailIndex->Flush();
        FolderTree->setSelected(ResultNode);
    }
    return hits;
}

// Removes files only; the nodes stay in the tree. getNext also leads past the root's children to
// later nodes, so the NotSaved test is what protects the files of ordinary folders.
void DeleteSearchResultFiles()
{
    forgetSearchRootOfOtherTree();
    if (!SearchRootNode || !FolderTree)
        return;
    // The result folders are the root's children: each of their files goes, not only the root's.
    for (TTreeNode *node = SearchRootNode; node; node = node->getNext())
        if (TOrdnerData *data = OrdnerDataOf(node); data && data->NotSaved) {
            if (data->MailIndex)
                data->MailIndex->ForgetChanges(); // freeing it later must not write the file again
            QFile::remove(GetMailFilePath(data->sFileName + QStringLiteral(".idx")));
            // A result has no folder file; one made by a command that reached it must not come back as a
            // lost folder at the next start.
            QFile::remove(GetMailFilePath(data->sFileName + QStringLiteral(".ms1")));
        }
}
