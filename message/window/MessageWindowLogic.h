#pragma once
// What the message window and the main window's sender actions decide without widgets: the reference a
// shown message keeps to its stored record, the header texts (every text from the mail escaped, link
// targets the window's own tokens), the address actions' addresses and the subject of a subject search.
#include "core/TextHtml.h"

#include <QIcon>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

class TTreeNode;

// A stored message as a page keeps it: the folder by its file name, the record position and the
// folder's generation when the message was loaded. A message file has no folder (position -1).
struct TMessageRef
{
    QString folderFile;
    qint32 position = -1;
    quint64 generation = 0;
    QString account;

    bool isStored() const { return !folderFile.isEmpty() && position >= 0; }
};

// The reference of a message of that folder node at that position (generation taken now).
TMessageRef MakeMessageRef(TTreeNode *node, qint32 position, const QString &account);
// The folder node the reference names while the record is still where it was taken: the node is in the
// tree, its generation is unchanged and the record at the position is there and not deleted. Null
// otherwise (the folder was compacted, restored, removed or the message deleted).
TTreeNode *ResolveMessageRef(const TMessageRef &ref);

// Header texts. Names and addresses are escaped; links carry "#from0", "#to3", "#cc1" or the recipients
// marker, never a text of the mail.
QString HeaderLinkList(const MailAddressList &list, const QString &kind);
QString HeaderFromText(const MailAddressList &from);
// "     Datum: " or "     Gesendet: " followed by the long date.
QString HeaderDateLabel(bool accountFolder, bool selectedIsSentLike);
QString HeaderRecipientsLine(const MailAddressList &to, const QString &dateText, const QString &anchor);
QString HeaderCopyLine(const MailAddressList &cc);
// The address a header link token names ("#to2" → the third recipient); empty for an unknown token.
MailAddress AddressOfHeaderLink(const QString &link, const MailAddressList &from, const MailAddressList &to,
                                const MailAddressList &cc);

// The recipients menu: at most 26 entries, "name <address>" each; the mail link of an entry is
// "mailto:" + the caption with every "&" removed.
QStringList ReceiversMenuCaptions(const MailAddressList &to);
QString ReceiverMailto(const QString &caption);

// Address actions on an address text (one address or a list, display names as the mail has them).
// The bare addresses of the text; a display name that looks like an address never counts.
QStringList ActionAddresses(const QString &text);
// The "@domain" of each real address for the junk list (lower case); empty entries dropped.
QStringList JunkDomains(const QString &text);

// Removes every occurrence of the prefix (compared without case) from the subject, as long as the
// lower-cased subject contains it.
QString RemoveSubjectPrefix(const QString &prefix, const QString &subject);
// The subject of "Mit diesem Betreff": each prefix of the list removed in turn, then trimmed.
QString SubjectSearchText(const QString &subject);

// A text as a page: every character escaped, lines joined by <BR>.
QString PlainTextPage(const QString &text);

class QWidget;
class TTreeNode;
namespace Platform {
class WebView;
}

// What an answer editor is opened with: the page's raw message, its reference and the active page.
struct TMessageWindowAnswer
{
    int kind = 1; // 1 answer, 2 answer to all, 3 forward
    QByteArray rawLines;
    TMessageRef ref;
    TTreeNode *node = nullptr; // resolved just now; null for a message file
    int activePage = 0;        // 0 text, 1 HTML
    Platform::WebView *view = nullptr;
};

struct TMessageWindowServices
{
    // True when an account exists (may ask the user to make one).
    std::function<bool()> checkAccountsExist;
    std::function<void(const TMessageWindowAnswer &)> openAnswer;
    std::function<void(const QString &name, const QString &address)> addContact;
    // The rule wizard for a new rule with that filter text.
    std::function<void(const QString &address)> addRule;
    // The folder tree's selected node is the outbox, the sent or the drafts folder.
    std::function<bool()> selectedIsSentLike;
    // The message for a page whose stored message is gone (tests replace it).
    std::function<void(QWidget *parent, const QString &text)> refuse;
    // The cloud storage: the chosen service's name, "In Cloud speichern" with (written file, shown name)
    // pairs, and the settings dialog. Unset: the cloud entries stay disabled.
    std::function<QString(int cloudId)> cloudName;
    std::function<void(QWidget *parent, const QList<QPair<QString, QString>> &files)> cloudSave;
    std::function<void(QWidget *parent)> cloudSettings;
    // The tool-bar picture of that number (the header's format and S/MIME buttons show 250 or 9, and 55).
    std::function<QIcon(int image)> toolbarPicture;
};
// Installed by the main window; the message windows (and the main window's sender actions) use them.
void SetMessageWindowServices(TMessageWindowServices services);
TMessageWindowServices &MessageWindowServices();
