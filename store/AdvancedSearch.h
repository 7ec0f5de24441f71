#pragma once
// The advanced search: looks through the indexes of local folders for messages that match any one of
// several criteria and collects copies of their index entries in a result folder below the search
// root of the main folder tree. Texts compare with the decoded header values the list shows. Main
// thread only; window messages are processed during a search so that it can be stopped.
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

class TTreeNode;
class TOrdnerData;
class TMailIndex;
struct TMIdx;
class TIdMessage;

// The search root ("_Advanced_Search_7"); none until the first search that found something.
extern TTreeNode *SearchRootNode;

struct TSearchCriteria
{
    QString From, To, Subject, Body, Header;
    // 0 none, 2 marked, 3 attachment, 4 marked and attachment, 5 unread, 6 a label chosen.
    quint8 StatusCriterion = 0;
    bool DateFromOn = false;
    bool DateToOn = false;
    QDateTime DateFrom;
    QDateTime DateTo;
    int Label = 0;      // entry of the label list: 0 none, 1 to 6 that label, LabelAll any
    static constexpr int LabelAll = 7;

    // The status criterion of the check boxes and the label choice (the last that applies wins).
    static quint8 statusOf(bool unread, bool marked, bool attachment, int label);
    bool needsMessage() const { return !Header.isEmpty() || !Body.isEmpty(); }
};

// Whether an entry (and, for header and body criteria, its loaded message) matches.
bool SearchEntryMatches(const TSearchCriteria &criteria, const TMIdx &entry, const TIdMessage *msg);

class TAdvancedSearch
{
public:
    TSearchCriteria Criteria;
    std::atomic<bool> StopRequested{false};
    int SearchCount = 0;
    TTreeNode *ResultNode = nullptr;
    QString Caption = QStringLiteral("Erweiterte Suche");
    // Run between entries so that window messages (and "Anhalten") get through.
    std::function<void()> ProcessEvents;

    // Searches the scope: the given folder when there is one, else every folder of the main tree in
    // tree order; not-saved folders (search results) are skipped. Selects the result folder when
    // something was found. The number of hits.
    int StartFind(TTreeNode *scope = nullptr);
    // Searches one folder; the number of hits added to the result folder.
    int CheckMail(TTreeNode *folder);

private:
    TTreeNode *makeResultNode();
};

// Deletes the index files of the search root, its result folders and every top-level node after it;
// their loaded indexes are not written again.
void DeleteSearchResultFiles();
