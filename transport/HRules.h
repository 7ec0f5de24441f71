#pragma once
// The rule engine: the user's mail rules ("Rules.da1" in the mail root), the junk list and the white
// list (shared "JunkList.txt" and "WhiteList.txt"). It answers which server action applies to a
// header before download, which folder a downloaded message goes to and which rule files a sent
// message. Receive threads and the main window use the one instance HRules; one lock guards every
// rebuild, every list change and every pass.
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TIdMessage;

struct TRules
{
    QString Version = QStringLiteral("1.0");
    QString Text;        // condition lines; a first "!" turns the rule into "does not contain"
    quint8 Kind = 0;     // 0 To, 1 From, 2 Subject, 3 header block, 4 size, 5 own addresses
    quint8 Action = 5;   // 0 copy, 1 move, 2 deleted mails, 3 leave, 4 delete on server, 5 none, 6 junk delete
    QString FolderName;
    QString FolderFile;
    qint32 SizeKB = 0;
    bool Enabled = true;
    qint32 JunkEntryCount = -1; // entries of the junk list rule, -1 for rules from the file
    qint32 RecordNo = 0;        // record position in the file from 1; 0 for the junk list rule
    qint32 MatchedLine = -1;    // run-time only
};

extern const std::array<const char *, 8> RuleKindNames;
extern const std::array<const char *, 7> RuleActionNames;

// The contacts' e-mail addresses (first to third field) for the white list; unset while there is
// no address book.
using ContactAddressSource = std::function<QStringList()>;
void setContactAddressSource(ContactAddressSource source);

class THRules
{
public:
    enum Pass { ServerPass, LocalPass };
    enum : int { ActionJunk = 2, ActionNone = 5 };

    THRules();
    ~THRules();

    void LoadRules(bool all, bool withLists);
    int FindMatchingRule(Pass pass, qint64 size, const QString &header, const QString &subject, const QString &from,
                         const QString &to);
    // Action 3, 4, 6 or 5 (none), with log lines.
    int ApplyServerRules(const QString &accountName, const TIdMessage &header, qint64 size);
    // 2 junk, 5 not junk.
    int IsJunk(const TIdMessage &header);
    bool IsWhiteListed(const TIdMessage &header);
    int FindSentMessageRule(const TIdMessage &message);
    void AddSenderRule(const QString &address);
    void AddToJunkList(const QString &sender);
    void AddToWhiteList(const QString &address);
    QString GetRuleDescription(int index);
    // Record number and description of the rule with that index, for the rule lines of Filter.log.
    bool RuleLogInfo(int index, int *recordNo, QString *description);
    static QString DescribeRule(const TRules &rule);

    // The rule editors read and write the rule file only inside this, so that no receive run or other
    // editor writes in between.
    template <class F> auto Locked(F &&f)
    {
        std::lock_guard guard(m_lock);
        return f();
    }
    // The lists as their files hold them now (the junk list with counters the engine has not yet saved).
    QStringList CurrentJunkListLines();
    QStringList CurrentWhiteListLines();
    // A list dialog's changes, from the lines it opened with to the lines it closes with, merged into
    // the current list and written: entries it removed go, entries it added come, and whatever the
    // engine counted or added meanwhile stays.
    bool ApplyJunkListEdit(const QStringList &opened, const QStringList &edited);
    bool ApplyWhiteListEdit(const QStringList &opened, const QStringList &edited);
    // 0 when an entry used as a file-name mask matches the sender's "@domain" part, else -1.
    int MatchJunkMask(const QString &sender);
    // Writes the junk list with its hit counters when it changed.
    bool SaveJunkList();

    static bool MatchText(TRules &rule, const QString &value);
    static bool MatchSize(const TRules &rule, qint64 size);
    static bool MatchNotOwnAddress(const QString &to);
    // The lower-cased sender text from its "@" on, without its first ">"; empty without "@".
    static QString SenderDomainPart(const QString &sender);
    static QString HeaderBlock(const TIdMessage &header);

    // The 17 data fields of a rule record.
    static QStringList RuleFields(const TRules &rule);
    // False (with a log line) when the kind, action or size is damaged.
    static bool RuleFromFields(const QStringList &fields, TRules &rule);

    QString RulesPath;
    QString JunkListPath;
    QString WhiteListPath;
    std::vector<TRules> Rules;
    QStringList JunkList;
    QStringList WhiteList;
    bool JunkListChanged = false;
    bool HasServerRules = false;

private:
    void loadJunkList();
    void loadWhiteList();
    void addJunkRule();
    void countJunkHit(int entry);
    void countJunkHitByAddress(const QString &text);
    bool isWhiteListedLocked(const TIdMessage &header);
    bool askYes(const QString &text);

    std::recursive_mutex m_lock;
};

extern std::unique_ptr<THRules> HRules;
// Set at start and by every rule editor; while set, the rules are reloaded before each receive run and
// before a sent message is filed. Nothing in the program clears it (tests do, to keep rules they built).
// A reload first writes the junk list's hit counters back.
extern std::atomic<bool> RulesChanged;
