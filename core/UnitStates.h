/*
 * Declares the option record and the two tables that define it. Each table row names a type, a
 * field, a key and a default, and the tables are expanded twice: TStates turns the rows into
 * fields, and LoadStates turns the same rows into reads from the option file. A new option
 * therefore needs just one row, and its default cannot differ between the two. The functions below
 * work on the global States, with CurrentUser choosing the section for the first table; the
 * content type functions depend on DefaultCharset alone.
 */
#pragma once
// The option record of the current user (all general options, read from Options9.ini in the mail
// root), the charset table of the editor, the colours of the message marks and the default message
// charset. Single options are changed by their users, who set the field and write the one key through
// OptionsIni; nothing writes the record as a whole. Written on the main thread only.
#include <QColor>
#include <QString>
#include <array>

namespace Platform {
// The forward declaration is enough because IniFile appears here only as a reference; code that
// calls its methods includes platform/IniFile.h.
class IniFile;
}

// Options of the current user's section: type, field, key, default.
#define TOLVAR_USER_OPTIONS(X)                                                   \
    X(Bool, ShowHeader, "ShowHeader", true)                                      \
    X(Int, ShowInfoBottomRightDisplayTime, "ShowInfoBottomRightDisplayTime", 20) \
    X(Bool, ShowInfoBottomRight, "ShowInfoBottomRight", true)                    \
    X(Bool, QuickBandNormal9, "QuickBandNormal9", true)                          \
    X(Bool, NoArchiveOptions9, "NoArchiveOptions9", false)                       \
    X(Bool, LoadQuickBand9, "LoadQuickBand9", false)                             \
    X(Int, SortContactsCardList, "SortContactsCardList", 0)                      \
    X(Str, LastEntryDate, "LastEntryDate", "")                                   \
    X(Int, NavBarIndex, "NavBarIndex", 4)                                        \
    X(Int, ContactsSortIndex, "ContactsSortIndex", 0)                            \
    X(Bool, ThumbNails, "ThumbNails", true)                                      \
    X(Bool, ShowOfficeHint, "ShowOfficeHint", false)                             \
    X(Bool, ShowFolderIcons, "ShowFolderIcons", false)                           \
    X(Bool, AutoShowImage, "AutoShowImage", true)                                \
    X(Bool, AutoReceiveIfNotActive, "AutoReceiveIfNotActive", true)              \
    X(Str, CloudLocalFolder, "CloudLocalFolder", "")                             \
    X(Str, CloudServerFolder, "CloudServerFolder", "Tolvar")                     \
    X(Int, CloudID, "CloudID", -1)                                               \
    X(Bool, CloudShowLog, "CloudShowLog", false)                                 \
    X(Bool, CloudIsInstalled, "CloudIsInstalled", false)                         \
    X(Bool, ShowMainSendReceipt, "ShowMainSendReceipt", false)                   \
    X(Bool, Automatic, "Automatic", false)                                       \
    X(Bool, ListViewHighLight, "ListViewHighLight", true)                        \
    X(Int, AnswerSeparation, "AnswerSeparation", 0)                              \
    X(Bool, ShowTrayIcon, "ShowTrayIcon", true)                                  \
    X(Int, MainReceiptPosition, "MainReceiptPosition", 2)                        \
    X(Int, Zoom, "Zoom", 100)                                                    \
    X(Bool, DoLastNode, "DoLastNode", true)                                      \
    X(Str, LastNode, "LastNode", "")                                             \
    X(Bool, SetParentBold, "SetParentBold", true)                                \
    X(Bool, Compress_kb_active, "Compress_kb_active", false)                     \
    X(Int, Compress_kb, "Compress_kb", 500)                                      \
    X(Bool, TemplateAnswer, "Template answer", false)                            \
    X(Str, DestSyncFolder, "Dest SyncFolder", "")                                \
    X(Int, MaxMenuItems, "Max Menu Items", 25)                                   \
    X(Str, AttachDir, "Attach Dir", "")                                          \
    X(Int, EMMarginTop, "EMMarginTop", 0)                                        \
    X(Int, SleepCounter, "Sleep Counter", 20)                                    \
    X(Float, PrintScale, "Print Scale", 1.0)                                     \
    X(Bool, ActivateInterval, "Activate Interval", true)                         \
    X(Int, Interval, "Interval", 5)                                              \
    X(Bool, StartReceipt, "Start Receipt", false)                                \
    X(Str, SoundFile, "SoundFile", "")                                           \
    X(Int, SoundPlay, "SoundPlay", 1)                                            \
    X(Bool, TestOnline, "Test Online", false)                                    \
    X(Bool, DFUDisconnect, "DFU Disconnect", false)                              \
    X(Bool, SendCopy, "Send Copy", true)                                         \
    X(Bool, AskDelete, "Ask Delete", true)                                       \
    X(Bool, AskEmpty, "Ask Empty", true)                                         \
    X(Bool, AskClose, "AskClose", true)                                          \
    X(Bool, ReceiverSave, "Receiver Save", false)                                \
    X(Bool, HeaderEdit, "Header Edit", true)                                     \
    X(Bool, EmptyDeleteNode, "Empty Delete Node", false)                         \
    X(Bool, MinimizeToTray, "MinimizeToTray", false)                             \
    X(Bool, Protokoll, "Protokoll", true)                                        \
    X(Bool, ActivateLineLength, "Activate Line Length", true)                    \
    X(Int, LineLength, "Line Length", 78)                                        \
    X(Bool, HistoryTo, "History To", true)                                       \
    X(Bool, HistoryIgnoreCase, "History Ignore Case", true)                      \
    X(Bool, HistoryAutoFind, "History AutoFind", true)                           \
    X(Int, HistoryDelay, "History Delay", 500)                                   \
    X(Int, HistoryMaxCount, "History Max Count", 20)                             \
    X(Bool, FirstShowPlain, "First Show Plain", false)                           \
    X(Int, SendformatIndex, "Sendformat Index", 1)                               \
    X(Bool, ReceiptRecipient, "Receipt Recipient", false)                        \
    X(Bool, Subject, "Subject", true)                                            \
    X(Bool, ActivateFirstMail, "ActivateFirstMail", false)                       \
    X(Bool, Filter, "Filter", true)                                              \
    X(Bool, FilterProtocol, "Filter Protocol", true)                             \
    X(Bool, FilterJunkList, "Filter JunkList", false)                            \
    X(Bool, FilterJunkListDelete, "Filter JunkList Delete", false)               \
    X(Bool, AvailReplyTo, "Avail ReplyTo", true)                                 \
    X(Bool, SignMailRead, "Sign Mail Read", true)                                \
    X(Int, SignMailReadTicks, "Sign Mail Read Ticks", 4)                         \
    X(Bool, GlobalAddressBook, "Global Address Book", false)                     \
    X(Bool, CheckUpdate, "Check Update", true)                                   \
    X(Bool, WebBugBlock, "WebBugBlock", true)                                    \
    X(Bool, WebBugInfo, "WebBugInfo", true)                                      \
    X(Bool, DeleteAfterDays, "Delete After Days", false)                         \
    X(Int, DeleteDays, "Delete Days", 7)                                         \
    X(Bool, HTMLImage, "HTML Image", true)                                       \
    X(Bool, ShowQuoted, "Show Quoted", true)                                     \
    X(Int, TimeOut, "TimeOut", 30)                                               \
    X(Str, ContactGroup, "Contact Group", "")                                    \
    X(Str, PathInsertText, "Path Insert Text", "")                               \
    X(Str, PathInsertCal, "Path Insert Cal", "")                                 \
    X(Str, PathSaveAttach, "Path Save Attach", "")                               \
    X(Int, SortAddrColumn, "Sort Addr Column", 0)                                \
    X(Bool, SortAddrDirection, "Sort Addr Direction", true)                      \
    X(Int, SortAddrColumnContact, "Sort Addr Column Contact", 0)                 \
    X(Bool, SortAddrDirectionConnect, "Sort Addr Direction Connect", true)       \
    X(Int, SortAddrColumnTo, "Sort Addr Column To", 0)                           \
    X(Bool, SortAddrDirectionTo, "Sort Addr Direction To", true)                 \
    X(Bool, ShowBCC, "Show BCC", false)                                          \
    X(Bool, ShowOnlyMailname, "Show Only Mailname", true)                        \
    X(Bool, PreviewWindow, "PreviewWindow", true)                                \
    X(Bool, PreViewFolder, "PreViewFolder", true)                                \
    X(Bool, DetailView, "DetailView", true)                                      \
    X(Bool, WhiteListWithBook, "WhiteList With Book", false)                     \
    X(Bool, IgnoreNotOpenAtttach, "Ignore Not Open Atttach", false)              \
    X(Bool, Latching, "Latching", false)                                         \
    X(Int, LatchingMinutes, "Latching Minutes", 10)                              \
    X(Bool, WordWrap, "Word Wrap", true)                                         \
    X(Bool, StripSign, "Strip Sign", false)                                      \
    X(Bool, ReceiptRecipientIgnore, "Receipt Recipient Ignore", true)            \
    X(Bool, HeaderAdvanced, "Header Advanced", false)                            \
    X(Bool, StartupFile, "Startup File", false)

// Options of fixed sections: section, type, field, key, default.
#define TOLVAR_SECTION_OPTIONS(X)                                                \
    X("Font", Str, FontNameNew, "FontNameNew", "Calibri")                        \
    X("Font", Int, FontSizeNew, "FontSizeNew", 2)                                \
    X("Font", Int, FontColorNew, "FontColorNew", -1)                             \
    X("AppStyle", Int, AppStyleIndex, "AppStyleIndex", 0)                        \
    X("Page", Int, OptionsIndex, "OptionsIndex", 0)                              \
    X("HighLight", Int, StyleIndex, "StyleIndex", 0)                             \
    X("IMAP", Bool, ImapRename, "Rename", true)                                  \
    X("IMAP", Str, ImapInbox, "INBOX", "Posteingang")                            \
    X("IMAP", Str, ImapSent, "SENT", "gesendete Mails")                          \
    X("IMAP", Str, ImapDraft, "DRAFT", "Entwurf")                                \
    X("IMAP", Str, ImapTrash, "TRASH", "gelöschte Mails")                        \
    X("Vista Style", Int, DefaultFontSize, "DefaultFontSize", 2)                 \
    X("Style 2003", Bool, Grouped, "Grouped", true)                              \
    X("Style 2003", Int, GroupedSizeMultiplier, "Grouped Size Multiplier", 5)    \
    X("Style 2003", Bool, QuotReplace, "Quot Replace", true)                     \
    X("Style 2003", Bool, ContactWindow, "Contact Window", true)                 \
    X("Style 2003", Bool, ContactWindowName, "Contact Window Name", true)        \
    X("Style 2003", Bool, ContactWindowAddress, "Contact Window Address", true)  \
    X("Size", Int, MinDiskSize, "Min DiskSize", 100000000)                       \
    X("Size", Int, MaxFolderSize, "Max FolderSize", 200000000)                   \
    X("Foldernames", Str, FoldernameArchiv, "Foldername Archiv", "Ablage")       \
    X("Backup", Int, BackupAfterDays, "Backup After Days", 28)                   \
    X("Backup", Bool, BackupAsk, "Backup Ask", true)                             \
    X("Backup", Str, BackUpDir, "BackUp Dir", "")                                \
    X("Backup", Str, ArchiveDir, "Archive Dir", "")                              \
    X("Backup", Bool, BackUpThreeTimes, "BackUp Three Times", false)

namespace StatesDetail {
using Bool = bool;
using Int = qint32;
using Str = QString;
using Float = double;
} // namespace StatesDetail

// The built-in colours of the labels 0 to 6.
extern const std::array<QRgb, 7> MarkColors;

// Before the first LoadStates the table fields already hold their defaults, but MarkNames and
// MessageCharset are empty and BackUpNextDate is 0. Rows of both tables end up in this one struct,
// so a field name must be unique across both, while a key only has to be unique within its
// section. A new value type needs an alias in StatesDetail and a matching read overload in
// UnitStates.cpp.
struct TStates
{
// The row for Zoom becomes "StatesDetail::Int Zoom{100};". The braces refuse narrowing, so a
// default of 1.5 in an Int row does not compile. The key is left out here and matters only when
// reading.
#define TOLVAR_FIELD(type, field, key, def) StatesDetail::type field{def};
// Section and key are dropped here, so the field name has to tell similar keys apart: "Rename" in
// section "IMAP" becomes ImapRename.
#define TOLVAR_SECTION_FIELD(section, type, field, key, def) StatesDetail::type field{def};
    // Rows may be reordered without harm to existing files, because values are found by section
    // and key. Changing a key text is different: the value stored under the old key is no longer
    // read and the default takes its place.
    TOLVAR_USER_OPTIONS(TOLVAR_FIELD)
    TOLVAR_SECTION_OPTIONS(TOLVAR_SECTION_FIELD)
#undef TOLVAR_FIELD
#undef TOLVAR_SECTION_FIELD

    // [Backup] "BackUp Next Date": whole days since 30 Dec 1899 (read as an integer).
    double BackUpNextDate = 0;

    // Not stored; LoadStates sets their start values on every load.
    std::array<QString, 7> MarkNames;
    // The copy is made once, inside LoadStates. Changing this field later does not reach
    // DefaultCharset, which is what the content type functions read.
    QString MessageCharset;        // "utf-8"; copied into DefaultCharset
    // LoadStates sets this to true, so loading the options again also ends a suspended state.
    bool Awake = true;             // not suspended: transports and the online test may run
    bool AccountWizardQuestion = true; // offer the account wizard when no account exists
    // This index and the next are positions, so they have to change along with the order of
    // TransferEncodings.
    qint32 TextEncodingIndex = 1;  // into TransferEncodings: "8bit" for plain text bodies
    qint32 HtmlEncodingIndex = 0;  // "quoted-printable" for HTML bodies
    // A restriction to unread messages lasts no longer than the next LoadStates, which sets this
    // back to true.
    bool ShowAllMessages = true;   // the list shows all messages, not only unread ones

    // Set at run time by other parts, never stored.
    std::array<QRgb, 7> MarkColor = MarkColors; // the label colours of [HighLightColor] (LoadMarkColors)
    // LoadStates does not touch this field, so unlike the start values above it keeps its value
    // when the options are loaded again.
    qint32 ColorScheme = 0;          // colour scheme of the styling (0 to 5)
};

// One record serves the whole process. It does not follow CurrentUser by itself: after a change of
// user it keeps the former user's options until LoadStates runs again. Its strings need
// construction at run time, so static objects in other source files must not count on it being
// ready in their constructors.
extern TStates States;
// Charset of new messages (the editor's charset menu and the main window change it).
extern QString DefaultCharset;
// Paragraph spacings indexed by "EMMarginTop".
extern const std::array<const char *, 3> ParagraphSpacings;

// A row owns no text. Both text members point at string literals, which live as long as the
// program, so rows can be copied freely; a row built from a temporary QString would be left with a
// dangling view.
struct TCharSetRec
{
    // Not unique within the table, so a row cannot be found again by this value alone.
    qint32 Code;          // Windows font charset code
    QStringView DisplayName;
    // Spelled in capitals in the table, whereas LoadStates sets DefaultCharset to "utf-8". A
    // search for the current charset has to ignore case to find the "UTF-8" row.
    const char *MimeName;
};
// The size is written here and at the definition, and both must change together. Too many rows
// fail to compile, but too few do compile and leave rows at the end with a null MimeName.
extern const std::array<TCharSetRec, 14> CharSetTable;

// Fills States from the option file (callers pass OptionsIni); nothing is written back.
// A first start stores its first backup date (today + "Backup After Days") once; later starts read it.
void FixFirstBackupDate(Platform::IniFile &ini);
// CurrentUser must be set before the call, because its value names the section that is read. Each
// call overwrites every table field, so a change made in States but not yet written to the file is
// lost. FixFirstBackupDate belongs after it, since it uses the loaded "Backup After Days" and
// leaves the loaded date alone when the key exists.
void LoadStates(Platform::IniFile &ini);
// Takes the names from the current translation and not from the option file. It can be called by
// itself to renew the names after a change of language, without disturbing other options.
void LoadMarkNames();
// The label colours the user chose ([HighLightColor], keys "0" to "6", 0xBBGGRR), else the built-in ones.
void LoadMarkColors(Platform::IniFile &ini);
// The text is put together on each call, so it follows a change of DefaultCharset at once:
// "KOI8-R" gives text/plain; charset="KOI8-R", with the quotes included.
QString ContentTypeTextPlain();
// Uses the same DefaultCharset as the plain text form, so both parts of a message name the same
// charset as long as it does not change between the two calls.
QString ContentTypeTextHtml();
