#pragma once
// vCard 2.1 cards (".vcf"): the card model TmsVCard with its five parts, the line parser and the reader
// and writer. Files arrive as mail attachments, so the reader takes any bytes: no fixed buffers, a size
// cap, and malformed lines never fail.
//
// The writer escapes ";" inside values as "\;", writes a value with a line break as quoted-printable
// (one line, no soft breaks) and non-ASCII text as UTF-8 with CHARSET=UTF-8. The reader unescapes
// "\;", joins quoted-printable soft line breaks, decodes by the CHARSET parameter (else the system
// code page) and does not add an empty note line for the note's final line break.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

struct TAddrItem;

enum TmsAddressType : quint8 { msaDomestic, msaInternational, msaPostal, msaParcel, msaHome, msaWork };
using TmsAddressAttributes = quint8; // bit n = member n
enum TmsPhoneType : quint8 {
    mstPreferred, mstWork, mstHome, mstVoice, mstFax, mstMessaging, mstCellular, mstPager, mstBBS, mstModem, mstCar,
    mstISDN, mstVideo
};
using TmsPhoneAttributes = quint16;
enum class TmsEmailType : quint8 {
    mseDefault, mseAOL, mseAppleLink, mseATTMail, mseCompuserve, mseeWorld, mseInternet, mseIBM, mseMCI,
    msePowerShare, mseProdigy, mseTelex, mseX400
};

constexpr quint16 attr(int member) { return quint16(1u << member); }

struct TmsNameRec {
    QString FamilyName, GivenName, AdditionalNames, Prefix, Suffix;
};
struct TmsIdentification {
    TmsNameRec Name;
    QString FormattedName;
};
struct TmsAddressRec {
    TmsAddressAttributes Attributes = 0;
    QString POAddress, ExtendedAddress, Street, Locality, Region, PostalCode, Country;
    bool hasText() const;
};
struct TmsDeliveryInfo {
    TmsAddressRec Address1, Address2;
};
struct TmsPhoneRec {
    TmsPhoneAttributes Attributes = 0;
    QString Number;
};
struct TmsEmailRec {
    TmsEmailType EmailType = TmsEmailType::mseDefault;
    QString Address;
};
struct TmsTelecomInfo {
    std::array<TmsPhoneRec, 6> Phone; // Phone1 to Phone6
    TmsEmailRec Email1, Email2;
};
struct TmsCompanyRec {
    QString Name, AUnit;
};
struct TmsBusinessInfo {
    QString Title, Role;
    TmsCompanyRec Company;
};
struct TmsExplanatoryInfo {
    QStringList Comment; // the note, one entry a line
    QString URL1, URL2;
};

// Splits one property out of a line list (the lines it consumes are removed).
class TmsPropertyParser
{
public:
    explicit TmsPropertyParser(QStringList &lines) : m_lines(lines) {}
    // False when no line of that property is left; name and value parts are empty then.
    bool Parse(const QString &name);
    QStringList NameParts;  // the property name, then its parameters
    QStringList ValueParts; // the value split at unescaped ";" (unescaped)
    QString RawValue;       // the value as it stands, after joining continuation lines

private:
    QStringList &m_lines;
};

class TmsVCard
{
public:
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    TmsIdentification Identification;
    TmsDeliveryInfo DeliveryInfo;
    TmsTelecomInfo TelecomInfo;
    TmsBusinessInfo BusinessInfo;
    TmsExplanatoryInfo ExplanatoryInfo;

    void Clear() { *this = TmsVCard(); }
    // False with the reason when the file cannot be read or is larger than the cap.
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // The first card of the bytes (bytes without a "BEGIN:VCARD" line read as one card).
    void LoadFromBytes(const QByteArray &bytes);
    // Every card of a file that holds several, each read on its own: a person's data never mixes
    // with the next card's.
    static QList<TmsVCard> ReadCards(const QByteArray &bytes);
    static bool LoadCardsFromFile(const QString &fileName, QList<TmsVCard> &cards, QString *error = nullptr);
    bool SaveToFile(const QString &fileName, QString *error = nullptr) const;
    QByteArray SaveToBytes() const;
    QStringList WriteLines() const;

private:
    void readLines(QStringList lines);
};

// The type name of an enumeration member as the format writes it.
QString AddressTypeName(int member);
QString PhoneTypeName(int member);
QString EmailTypeName(TmsEmailType type);

// The card's phones in the book's six slots (home voice, home fax, home mobile, work voice, work fax,
// work mobile). A phone whose types are exactly a slot's takes it (a later one replaces an earlier one);
// any other phone ("CELL" alone, "PREF" added, no type at all) then fills the first free slot its types
// point to: work when it says WORK, else home; fax for FAX, mobile for CELL or PAGER, else voice.
std::array<QString, 6> CardPhoneSlots(const TmsTelecomInfo &telecom);
// The card's addresses as the home and the work block: HOME and WORK choose; an address with neither
// fills the home block, or the work block when home is taken.
struct TmsAddressBlocks {
    const TmsAddressRec *home = nullptr, *work = nullptr;
};
TmsAddressBlocks CardAddressBlocks(const TmsDeliveryInfo &delivery);

// The card a contact gives (the inverse of the copy into the book), and the copy: one contact of the
// given group from the card (the fields that "In Adressbuch kopieren" sets).
TmsVCard CardFromContact(const TAddrItem &item);
TAddrItem ContactFromCard(const TmsVCard &card, const QString &group);
// Appends the card's contact to the group "vCard" unless that group holds its address already (which
// warns); true when a contact was added.
bool CopyCardToAddressBook(const TmsVCard &card);
