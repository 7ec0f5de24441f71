/*
 * Reads vCard text into TmsVCard records, writes a record back as version 2.1 lines, and converts
 * between a card and an address book entry. Incoming bytes become text lines, the lines are
 * divided into cards, and readLines then asks a TmsPropertyParser for one property after another.
 * The parser takes each property it finds out of its line list, so asking again for the same name
 * gives the next occurrence. Writing runs the other way, from escaped values through propertyLine
 * to CR LF lines in UTF-8. Both contact conversions share the two six-entry phone tables, whose
 * common index links a set of phone types to a field of the book.
 */
#include "contacts/VCard.h"

#include "core/TextHtml.h"
#include "contacts/AddrDataBase.h"
#include "platform/CodePage.h"

#include <algorithm>

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// The position of a name is the member number that the reading and writing loops pass to attr(),
// so these tables must keep the order of the enumerations and the loop bounds (6, 13, 13) must
// match their lengths.
const char *const AddressTypeNames[] = {"DOM", "INTL", "POSTAL", "PARCEL", "HOME", "WORK"};
const char *const PhoneTypeNames[] = {"PREF", "WORK", "HOME", "VOICE", "FAX", "MSG", "CELL",
                                      "PAGER", "BBS", "MODEM", "CAR", "ISDN", "VIDEO"};
// Entry 0 is the empty name; the reader starts at 1 so that an empty parameter never counts as a
// type.
const char *const EmailTypeNames[] = {"",          "AOL",     "APPLELINK", "ATTMAIL",    "CIS",
                                      "EWORLD",    "INTERNET", "IBMMAIL",  "MCIMAIL",    "POWERSHARE",
                                      "PRODIGY",   "TLX",     "X400"};

// The six phone sets that the dialog and the book know, in the order of the book's fields.
const TmsPhoneAttributes PhoneSets[6] = {
    TmsPhoneAttributes(attr(mstHome) | attr(mstVoice)), TmsPhoneAttributes(attr(mstHome) | attr(mstFax)),
    TmsPhoneAttributes(attr(mstHome) | attr(mstCellular)), TmsPhoneAttributes(attr(mstWork) | attr(mstVoice)),
    TmsPhoneAttributes(attr(mstWork) | attr(mstFax)), TmsPhoneAttributes(attr(mstWork) | attr(mstCellular)),
};
// Pointers to members in the same order as PhoneSets: index i must mean the same phone in both, or
// numbers move to another field when a card is copied.
QString TAddrItem::*const PhoneFields[6] = {&TAddrItem::HOMEVOICE, &TAddrItem::HOMEFAX, &TAddrItem::HOMECELL,
                                            &TAddrItem::WORKVOICE, &TAddrItem::WORKFAX, &TAddrItem::WORKCELL};

// An empty string counts as ASCII, so an empty value gets no CHARSET parameter. Code 127 already
// counts as non-ASCII.
bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 126)
            return false;
    return true;
}

// "\", ";" and "," are escaped with a backslash, as readers of later versions expect them.
QString escapeValue(const QString &v)
{
    // Each special character gains one backslash, so "a;b" becomes "a\;b"; splitUnescaped takes
    // exactly these three escapes back.
    QString out;
    for (QChar c : v) {
        if (c == u'\\' || c == u';' || c == u',')
            out += u'\\';
        out += c;
    }
    return out;
}

// One property line: the name with its parameters, then the value; a value with a line break goes
// quoted-printable, non-ASCII text as UTF-8 with its charset named.
QString propertyLine(const QString &nameAndParams, const QString &value, bool forceQp = false)
{
    QString params = nameAndParams;
    const bool ascii = isAscii(value);
    if (!ascii)
        params += QStringLiteral(";CHARSET=UTF-8");
    // A raw line break inside a value would end the property for the reader, which takes the next
    // line as a new one. Encoding the whole value avoids that, and forceQp asks for it even when
    // there is no break.
    if (forceQp || value.contains(u'\r') || value.contains(u'\n')) {
        params += QStringLiteral(";ENCODING=QUOTED-PRINTABLE");
        return params + u':' + QString::fromLatin1(QuotedPrintableBytes(value.toUtf8()));
    }
    return params + u':' + value;
}

// The result -1 marks a character that is no hex digit; decodeQuotedPrintable then keeps the "="
// as ordinary text.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Tries the named charset first, then UTF-8, then the ANSI code page. An unknown charset name or a
// decoding error falls through to the next step, so a wrongly labelled value still gives text.
QString decodeBytes(const QByteArray &bytes, const QString &charset)
{
    if (!charset.isEmpty()) {
        QStringDecoder dec(charset.toLatin1().constData());
        if (dec.isValid()) {
            const QString s = dec.decode(bytes);
            if (!dec.hasError())
                return s;
        }
    }
    // Stateless makes a sequence that is cut off at the end count as an error instead of being
    // held back for a further call, so such bytes reach the ANSI fallback.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    return utf8.hasError() ? Platform::fromAnsi(bytes) : s;
}

// Collects all bytes before decoding any, because one character may span several escapes: "=C3=BC"
// gives the bytes C3 and BC, which only together are the UTF-8 form of "ü".
QString decodeQuotedPrintable(const QString &text, const QString &charset)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'=' && i + 2 < text.size()) {
            // Both digits must be valid. Otherwise the "=" is copied as it stands and the
            // following characters are read normally.
            const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        if (text[i] == u'=' && i + 1 == text.size())
            continue; // a soft break at the end
        // An unencoded character rejoins the byte sequence as UTF-8, so that the whole value can
        // be decoded in one go.
        bytes += QString(text[i]).toUtf8();
    }
    return decodeBytes(bytes, charset);
}

// Splits at bare semicolons and removes the backslash from "\;", "\," and "\\": "a\;b;c" gives
// "a;b" and "c". Any other backslash stays, as does one at the very end. The result has at least
// one entry, since an empty value gives one empty string.
QStringList splitUnescaped(const QString &value)
{
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()
            && (value[i + 1] == u';' || value[i + 1] == u',' || value[i + 1] == u'\\')) {
            cur += value[i + 1];
            ++i;
        } else if (value[i] == u';') {
            out.append(cur);
            cur.clear();
        } else {
            cur += value[i];
        }
    }
    out.append(cur);
    return out;
}

// The parameters as type names: "TYPE=a,b" is read as a and b too.
QStringList typeTokens(const QStringList &nameParts)
{
    QStringList out;
    // Entry 0 is the property name itself, so the parameters start at 1.
    for (qsizetype i = 1; i < nameParts.size(); ++i) {
        QString p = nameParts[i].trimmed();
        if (p.startsWith(QLatin1String("TYPE="), Qt::CaseInsensitive))
            p = p.mid(5);
        for (const QString &t : p.split(u','))
            out.append(t.trimmed());
    }
    return out;
}

// An absent parameter gives an empty string, which decodeBytes takes as "no charset named". For
// the key CHARSET, "CHARSET=UTF-8" is cut after 7 + 1 characters and leaves "UTF-8".
QString paramValue(const QStringList &nameParts, const QString &key)
{
    for (qsizetype i = 1; i < nameParts.size(); ++i)
        if (nameParts[i].startsWith(key + u'=', Qt::CaseInsensitive))
            return nameParts[i].mid(key.size() + 1).trimmed();
    return {};
}

// Accepts the encoding with its key and also as a bare word, since version 2.1 cards may leave the
// key out.
bool isQuotedPrintable(const QStringList &nameParts)
{
    for (qsizetype i = 1; i < nameParts.size(); ++i) {
        const QString p = nameParts[i].trimmed();
        if (p.compare(QLatin1String("ENCODING=QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0
            || p.compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The value entries of a parsed property, decoded.
QStringList decodedValues(const TmsPropertyParser &p)
{
    // The value was split before this decoding, so an encoded semicolon ("=3B") becomes text
    // inside its entry and starts no new one.
    QStringList values = p.ValueParts;
    const QString charset = paramValue(p.NameParts, QStringLiteral("CHARSET"));
    if (isQuotedPrintable(p.NameParts)) {
        for (QString &v : values)
            v = decodeQuotedPrintable(v, charset);
    }
    return values;
}

// Cards may leave out trailing components; a missing one reads as empty. n must not be negative.
QString entry(const QStringList &values, int n)
{
    return n < values.size() ? values[n] : QString();
}

// A byte order mark decides the encoding and is cut off, so that it can't hide the first property
// name. Without one the whole file goes through decodeBytes: a single sequence that is invalid in
// UTF-8 makes all of it read as ANSI.
QStringList toLines(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = dec.decode(bytes.mid(2));
    } else {
        text = decodeBytes(bytes, QString());
    }
    // CR LF has to stand first in the pattern; otherwise each such pair would count as two breaks
    // and give an extra empty line.
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

} // namespace

// The type attributes don't count as text. CardFromContact sets them on both addresses even when
// the contact has none, and this test keeps such an address from being written.
bool TmsAddressRec::hasText() const
{
    return !(POAddress.isEmpty() && ExtendedAddress.isEmpty() && Street.isEmpty() && Locality.isEmpty()
             && Region.isEmpty() && PostalCode.isEmpty() && Country.isEmpty());
}

// The three name functions index their tables unchecked: the member must lie in 0 to 5 for
// addresses, 0 to 12 for phones and 0 to 12 for e-mail types.
QString AddressTypeName(int member)
{
    return QLatin1String(AddressTypeNames[member]);
}
QString PhoneTypeName(int member)
{
    return QLatin1String(PhoneTypeNames[member]);
}
QString EmailTypeName(TmsEmailType type)
{
    return QLatin1String(EmailTypeNames[int(type)]);
}

// Finds the first line with this property, joins its continuation lines and removes them all from
// the list. On false the three result fields are empty and the list is unchanged, so callers can
// loop until nothing more is found.
bool TmsPropertyParser::Parse(const QString &name)
{
    NameParts.clear();
    ValueParts.clear();
    RawValue.clear();
    const QString wanted = name.toUpper();
    const qsizetype n = wanted.size();
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        // The character after the name must be ":" or ";", so a search for "N" passes over "NOTE:"
        // and "NICKNAME:". The size test comes first because line[n] must exist.
        if (line.size() > n && line.left(n).toUpper() == wanted && (line[n] == u':' || line[n] == u';')) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    QString text = m_lines[found].trimmed();
    const qsizetype colon0 = text.indexOf(u':');
    // This has to be known before lines are joined: only in a quoted-printable value does a final
    // "=" mean a soft break. A base64 value may end in "=" as padding and must not swallow the
    // next property.
    const bool qp = colon0 >= 0 && isQuotedPrintable(text.left(colon0).split(u';'));
    qsizetype next = found + 1;
    while (next < m_lines.size()) {
        const QString &line = m_lines[next];
        if (qp && text.endsWith(u'=')) { // a quoted-printable soft line break
            text.chop(1);
            // The piece is added without a space, since a soft break isn't part of the text.
            // Blanks at its start are content and stay; those at its end go, so that the loop sees
            // a further "=" there.
            QString piece = line;
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            text += piece;
        } else if (line.startsWith(u' ') || line.startsWith(u'\t')) {
            // Ordinary folding: the piece is joined with a single space. A line of blanks adds
            // nothing but is still consumed.
            const QString piece = line.trimmed();
            if (!piece.isEmpty())
                text += u' ' + piece;
        } else {
            break;
        }
        ++next;
    }
    // Removing the property together with its continuation lines is what moves a repeated ADR,
    // TEL, EMAIL or URL on to its next occurrence.
    m_lines.remove(found, next - found);
    const qsizetype colon = text.indexOf(u':');
    // A property without a colon is used up and reported as found, but with empty lists; entry()
    // then yields empty strings.
    if (colon < 0)
        return true;
    NameParts = text.left(colon).split(u';');
    RawValue = text.mid(colon + 1);
    ValueParts = splitUnescaped(RawValue);
    return true;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// On failure bytes stays untouched, and the reason goes to error unless that is null. A file of
// exactly MaxFileSize bytes is still accepted.
bool readCardFile(const QString &fileName, QByteArray &bytes, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (f.size() > TmsVCard::MaxFileSize) {
        if (error)
            *error = QStringLiteral("Die Datei ist zu groß.");
        return false;
    }
    // The read has its own limit too, as the file may grow after the size test.
    bytes = f.read(TmsVCard::MaxFileSize);
    return true;
}

bool isCardLine(const QString &line, QLatin1String what)
{
    return line.trimmed().compare(what, Qt::CaseInsensitive) == 0;
}

// The lines of each card; a nested card (an AGENT's) stays inside its outer card.
QList<QStringList> splitCards(const QStringList &lines)
{
    QList<QStringList> cards;
    int depth = 0;
    for (const QString &line : lines) {
        // Only the outermost BEGIN and END are dropped. With a nested card, depth goes 1, 2, 1, 0,
        // and the inner BEGIN and END lines are stored like any other line. Lines outside a card
        // are skipped, and a card whose END is missing keeps the lines read so far.
        if (isCardLine(line, QLatin1String("BEGIN:VCARD"))) {
            if (depth++ == 0) {
                cards.append(QStringList());
                continue;
            }
        } else if (depth > 0 && isCardLine(line, QLatin1String("END:VCARD"))) {
            if (--depth == 0)
                continue;
        }
        if (depth > 0)
            cards.last().append(line);
    }
    // Text without a BEGIN line is treated as one card, so the result is never empty.
    if (cards.isEmpty())
        cards.append(lines);
    return cards;
}

} // namespace

// When reading fails the card keeps its old content; otherwise it is replaced by the first card of
// the file.
bool TmsVCard::LoadFromFile(const QString &fileName, QString *error)
{
    QByteArray bytes;
    if (!readCardFile(fileName, bytes, error))
        return false;
    LoadFromBytes(bytes);
    return true;
}

// The list is replaced only after the file was read. It then holds at least one card, though that
// card may be empty if the file had no usable properties.
bool TmsVCard::LoadCardsFromFile(const QString &fileName, QList<TmsVCard> &cards, QString *error)
{
    QByteArray bytes;
    if (!readCardFile(fileName, bytes, error))
        return false;
    cards = ReadCards(bytes);
    return true;
}

QList<TmsVCard> TmsVCard::ReadCards(const QByteArray &bytes)
{
    QList<TmsVCard> out;
    // The limit is applied here again because callers can pass bytes that didn't come through
    // readCardFile.
    for (const QStringList &lines : splitCards(toLines(bytes.left(MaxFileSize)))) {
        TmsVCard card;
        card.readLines(lines);
        out.append(card);
    }
    return out;
}

void TmsVCard::LoadFromBytes(const QByteArray &bytes)
{
    readLines(splitCards(toLines(bytes.left(MaxFileSize))).value(0));
}

// Takes its own copy of the lines, since parsing uses them up. Clear comes first so that a
// property missing from the new card leaves no value of the old one.
void TmsVCard::readLines(QStringList lines)
{
    Clear();
    TmsPropertyParser p(lines);

    if (p.Parse(QStringLiteral("N"))) {
        // The components count by position, so "N:A;B" sets the family and given names and leaves
        // the other three empty.
        const QStringList v = decodedValues(p);
        TmsNameRec &n = Identification.Name;
        n.FamilyName = entry(v, 0);
        n.GivenName = entry(v, 1);
        n.AdditionalNames = entry(v, 2);
        n.Prefix = entry(v, 3);
        n.Suffix = entry(v, 4);
    }
    if (p.Parse(QStringLiteral("FN")))
        Identification.FormattedName = entry(decodedValues(p), 0);
    // The addresses are filled in file order, and the first failing Parse ends the loop. A third
    // ADR is left unread.
    for (TmsAddressRec *a : {&DeliveryInfo.Address1, &DeliveryInfo.Address2}) {
        if (!p.Parse(QStringLiteral("ADR")))
            break;
        const QStringList v = decodedValues(p);
        a->POAddress = entry(v, 0);
        a->ExtendedAddress = entry(v, 1);
        a->Street = entry(v, 2);
        a->Locality = entry(v, 3);
        a->Region = entry(v, 4);
        a->PostalCode = entry(v, 5);
        a->Country = entry(v, 6);
        const QStringList types = typeTokens(p.NameParts);
        for (int m = 0; m < 6; ++m)
            if (types.contains(AddressTypeName(m), Qt::CaseInsensitive))
                a->Attributes |= quint8(attr(m));
    }
    for (TmsPhoneRec &ph : TelecomInfo.Phone) {
        if (!p.Parse(QStringLiteral("TEL")))
            break;
        ph.Number = entry(decodedValues(p), 0);
        const QStringList types = typeTokens(p.NameParts);
        for (int m = 0; m < 13; ++m)
            if (types.contains(PhoneTypeName(m), Qt::CaseInsensitive))
                ph.Attributes |= attr(m);
    }
    for (TmsEmailRec *e : {&TelecomInfo.Email1, &TelecomInfo.Email2}) {
        if (!p.Parse(QStringLiteral("EMAIL")))
            break;
        e->Address = entry(decodedValues(p), 0);
        const QStringList types = typeTokens(p.NameParts);
        // Where several types are named, the one latest in the table wins; with no known type the
        // field keeps its default.
        for (int t = 1; t < 13; ++t)
            if (types.contains(EmailTypeName(TmsEmailType(t)), Qt::CaseInsensitive))
                e->EmailType = TmsEmailType(t);
    }
    if (p.Parse(QStringLiteral("ORG"))) {
        const QStringList v = decodedValues(p);
        BusinessInfo.Company.Name = entry(v, 0);
        BusinessInfo.Company.AUnit = entry(v, 1);
    }
    if (p.Parse(QStringLiteral("TITLE")))
        BusinessInfo.Title = entry(decodedValues(p), 0);
    if (p.Parse(QStringLiteral("ROLE")))
        BusinessInfo.Role = entry(decodedValues(p), 0);
    if (p.Parse(QStringLiteral("NOTE"))) {
        QString text;
        bool base64 = false;
        for (qsizetype i = 1; i < p.NameParts.size(); ++i)
            base64 = base64 || p.NameParts[i].trimmed().compare(QLatin1String("ENCODING=BASE64"), Qt::CaseInsensitive) == 0
                     || p.NameParts[i].trimmed().compare(QLatin1String("ENCODING=B"), Qt::CaseInsensitive) == 0;
        // Folding has put spaces into the base64 text, which fromBase64 skips by default. If both
        // encodings are named, quoted-printable wins.
        if (base64 && !isQuotedPrintable(p.NameParts))
            text = decodeBytes(QByteArray::fromBase64(p.ValueParts.join(QStringLiteral("\r\n")).toLatin1()),
                               paramValue(p.NameParts, QStringLiteral("CHARSET")));
        else
            text = decodedValues(p).join(QStringLiteral("\r\n"));
        QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // The note's final line break ends its last line; it is no further empty line.
        if (lines.size() > 1 && lines.last().isEmpty())
            lines.removeLast();
        ExplanatoryInfo.Comment = lines;
    }
    // The two links are told apart by order alone: CardFromContact and ContactFromCard treat the
    // first as the home link and the second as the work link.
    if (p.Parse(QStringLiteral("URL")))
        ExplanatoryInfo.URL1 = entry(decodedValues(p), 0);
    if (p.Parse(QStringLiteral("URL")))
        ExplanatoryInfo.URL2 = entry(decodedValues(p), 0);
}

QStringList TmsVCard::WriteLines() const
{
    QStringList out;
    out << QStringLiteral("BEGIN:VCARD") << QStringLiteral("VERSION:2.1");
    // Each part is escaped before joining, so the only bare semicolons are the separators: "A;B"
    // and "C" become "A\;B;C", which splitUnescaped reads back as two parts.
    auto join = [](std::initializer_list<QString> parts) {
        QStringList escaped;
        for (const QString &p : parts)
            escaped << escapeValue(p);
        return escaped.join(u';');
    };
    auto anyText = [](std::initializer_list<QString> parts) {
        for (const QString &p : parts)
            if (!p.isEmpty())
                return true;
        return false;
    };
    if (!Identification.FormattedName.isEmpty())
        out << propertyLine(QStringLiteral("FN"), escapeValue(Identification.FormattedName));
    const TmsNameRec &n = Identification.Name;
    if (anyText({n.FamilyName, n.GivenName, n.AdditionalNames, n.Prefix, n.Suffix}))
        out << propertyLine(QStringLiteral("N"), join({n.FamilyName, n.GivenName, n.AdditionalNames, n.Prefix, n.Suffix}));
    for (const TmsAddressRec *a : {&DeliveryInfo.Address1, &DeliveryInfo.Address2}) {
        if (!a->hasText())
            continue;
        QString name = QStringLiteral("ADR");
        // Types are written as bare parameters, such as "ADR;HOME", a form that typeTokens reads
        // back.
        for (int m = 0; m < 6; ++m)
            if (a->Attributes & attr(m))
                name += u';' + AddressTypeName(m);
        // Empty components keep their separators because the reader goes by position: an address
        // with only a street is written as ";;Street;;;;".
        out << propertyLine(name, join({a->POAddress, a->ExtendedAddress, a->Street, a->Locality, a->Region, a->PostalCode,
                                        a->Country}));
    }
    for (const TmsPhoneRec &ph : TelecomInfo.Phone) {
        if (ph.Number.isEmpty())
            continue;
        QString name = QStringLiteral("TEL");
        for (int m = 0; m < 13; ++m)
            if (ph.Attributes & attr(m))
                name += u';' + PhoneTypeName(m);
        out << propertyLine(name, escapeValue(ph.Number));
    }
    for (const TmsEmailRec *e : {&TelecomInfo.Email1, &TelecomInfo.Email2})
        if (!e->Address.isEmpty())
            out << propertyLine(QStringLiteral("EMAIL;") + EmailTypeName(e->EmailType), escapeValue(e->Address));
    const TmsCompanyRec &c = BusinessInfo.Company;
    if (anyText({c.Name, c.AUnit}))
        out << propertyLine(QStringLiteral("ORG"), join({c.Name, c.AUnit}));
    if (!BusinessInfo.Title.isEmpty())
        out << propertyLine(QStringLiteral("TITLE"), escapeValue(BusinessInfo.Title));
    if (!BusinessInfo.Role.isEmpty())
        out << propertyLine(QStringLiteral("ROLE"), escapeValue(BusinessInfo.Role));
    if (!ExplanatoryInfo.Comment.isEmpty()) {
        // Lines joined by CR LF without a final one, so a round trip adds no empty line.
        out << propertyLine(QStringLiteral("NOTE"), escapeValue(ExplanatoryInfo.Comment.join(QStringLiteral("\r\n"))), true);
        out << QString();
    }
    if (!ExplanatoryInfo.URL1.isEmpty())
        out << propertyLine(QStringLiteral("URL"), escapeValue(ExplanatoryInfo.URL1));
    if (!ExplanatoryInfo.URL2.isEmpty())
        out << propertyLine(QStringLiteral("URL"), escapeValue(ExplanatoryInfo.URL2));
    out << QStringLiteral("END:VCARD");
    return out;
}

// Each line, the last included, ends in CR LF. No byte order mark is written; toLines recognises
// the result because it tries UTF-8 first.
QByteArray TmsVCard::SaveToBytes() const
{
    QByteArray out;
    for (const QString &line : WriteLines())
        out += line.toUtf8() + "\r\n";
    return out;
}

bool TmsVCard::SaveToFile(const QString &fileName, QString *error) const
{
    QFile f(fileName);
    const QByteArray bytes = SaveToBytes();
    // The order matters: open, then write, then flush. A short write counts as failure, and flush
    // brings out errors in data that was still buffered, which would otherwise go unreported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------

std::array<QString, 6> CardPhoneSlots(const TmsTelecomInfo &telecom)
{
    std::array<QString, 6> numbers;
    std::array<bool, 6> exact{};
    for (const TmsPhoneRec &ph : telecom.Phone)
        for (int i = 0; i < 6; ++i)
            if (!ph.Number.isEmpty() && ph.Attributes == PhoneSets[i]) {
                numbers[i] = ph.Number;
                exact[i] = true;
            }
    for (const TmsPhoneRec &ph : telecom.Phone) {
        // Numbers with an exact set were handled in the first pass; trying them again could only
        // put them into a slot twice.
        if (ph.Number.isEmpty() || std::find(std::begin(PhoneSets), std::end(PhoneSets), ph.Attributes) != std::end(PhoneSets))
            continue;
        const auto has = [&ph](TmsPhoneType t) { return (ph.Attributes & attr(t)) != 0; };
        // Fax goes before cellular, a pager counts as cellular, and everything else as voice.
        const int kind = has(mstFax) ? 1 : (has(mstCellular) || has(mstPager)) ? 2 : 0;
        // The slot is the home or work half plus the kind. WORK, VOICE and PREF together match no
        // set exactly and give 3 + 0, the work voice slot; FAX alone gives 0 + 1, home fax. A
        // number marked both HOME and WORK goes to the home half.
        const int slot = (has(mstWork) && !has(mstHome) ? 3 : 0) + kind;
        // An approximate match only fills a gap, so here the first number for a slot stays.
        if (!exact[slot] && numbers[slot].isEmpty())
            numbers[slot] = ph.Number;
    }
    return numbers;
}

// The blocks point into delivery and own nothing, so delivery must outlive them. Either pointer
// stays null when no address fits.
TmsAddressBlocks CardAddressBlocks(const TmsDeliveryInfo &delivery)
{
    TmsAddressBlocks blocks;
    QList<const TmsAddressRec *> untyped;
    for (const TmsAddressRec *a : {&delivery.Address1, &delivery.Address2}) {
        if (!a->hasText())
            continue;
        // An address marked both HOME and WORK fills both blocks. If both addresses carry the same
        // mark, the second replaces the first.
        const bool home = a->Attributes & attr(msaHome), work = a->Attributes & attr(msaWork);
        if (home)
            blocks.home = a;
        if (work)
            blocks.work = a;
        if (!home && !work)
            untyped << a;
    }
    // Addresses without a type wait until the typed ones are placed. If Address1 has no type and
    // Address2 is HOME, Address1 becomes the work address; two untyped ones become home and work
    // in that order.
    for (const TmsAddressRec *a : untyped) {
        if (!blocks.home)
            blocks.home = a;
        else if (!blocks.work)
            blocks.work = a;
    }
    return blocks;
}

// Mirror of ContactFromCard: the nickname travels as the additional names, the fields ending in
// COUNTRY as the region and those ending in LAND as the country. A change to one mapping needs the
// same change in the other.
TmsVCard CardFromContact(const TAddrItem &item)
{
    TmsVCard card;
    TmsNameRec &n = card.Identification.Name;
    n.FamilyName = item.N;
    n.GivenName = item.FIRSTNAME;
    n.AdditionalNames = item.NICKNAME;
    card.Identification.FormattedName = item.FN;
    TmsAddressRec &home = card.DeliveryInfo.Address1;
    home.Attributes = quint8(attr(msaHome));
    home.Street = item.HOMESTREET;
    home.Locality = item.HOMETOWN;
    home.Region = item.HOMECOUNTRY;
    home.PostalCode = item.HOMEZIP;
    home.Country = item.HOMELAND;
    TmsAddressRec &work = card.DeliveryInfo.Address2;
    work.Attributes = quint8(attr(msaWork));
    work.Street = item.WORKSTREET;
    work.Locality = item.WORKTOWN;
    work.Region = item.WORKCOUNTRY;
    work.PostalCode = item.WORKZIP;
    work.Country = item.WORKLAND;
    card.BusinessInfo.Company.Name = item.ORG;
    card.BusinessInfo.Title = item.TITLE;
    for (int i = 0; i < 6; ++i) {
        // The exact sets let the first pass of CardPhoneSlots return each number to the field it
        // came from. Empty numbers get a set too, but WriteLines leaves them out.
        card.TelecomInfo.Phone[i].Attributes = PhoneSets[i];
        card.TelecomInfo.Phone[i].Number = item.*PhoneFields[i];
    }
    card.TelecomInfo.Email1 = {TmsEmailType::mseInternet, item.EMAIL1};
    card.TelecomInfo.Email2 = {TmsEmailType::mseInternet, item.EMAIL2};
    // Splitting an empty note would give one empty line, and WriteLines would then write a NOTE
    // property with no text.
    if (!item.NOTE.isEmpty())
        card.ExplanatoryInfo.Comment = item.NOTE.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    card.ExplanatoryInfo.URL1 = item.HOMEURL;
    card.ExplanatoryInfo.URL2 = item.WORKURL;
    return card;
}

TAddrItem ContactFromCard(const TmsVCard &card, const QString &group)
{
    TAddrItem item;
    const TmsNameRec &n = card.Identification.Name;
    item.GROUP = group;
    item.FIRSTNAME = n.GivenName;
    item.N = n.FamilyName;
    item.NICKNAME = n.AdditionalNames;
    item.SAVEAS = n.GivenName.isEmpty() ? n.FamilyName : n.GivenName + u' ' + n.FamilyName;
    // As the contact dialog stores a typed contact: the display name (the card's own, else the names
    // in order) and which of its two sort orders SAVEAS holds ("Vorname Name" is the second).
    item.FN = card.Identification.FormattedName.trimmed();
    // The filter drops names that are empty or blank, so a card with only one name gets no stray
    // space.
    if (item.FN.isEmpty())
        item.FN = QStringList{n.GivenName, n.FamilyName}.filter(QRegularExpression(QStringLiteral("\\S"))).join(u' ');
    // The value is 1 only when both names are present, because only then does SAVEAS hold two
    // names in an order.
    item.SAVEASID = !n.GivenName.isEmpty() && !n.FamilyName.isEmpty() ? 1 : 0;
    const TmsAddressBlocks blocks = CardAddressBlocks(card.DeliveryInfo);
    if (const TmsAddressRec *a = blocks.home) {
        item.HOMESTREET = a->Street;
        item.HOMETOWN = a->Locality;
        item.HOMECOUNTRY = a->Region;
        item.HOMEZIP = a->PostalCode;
        item.HOMELAND = a->Country;
    }
    if (const TmsAddressRec *a = blocks.work) {
        item.WORKSTREET = a->Street;
        item.WORKTOWN = a->Locality;
        item.WORKCOUNTRY = a->Region;
        item.WORKZIP = a->PostalCode;
        item.WORKLAND = a->Country;
    }
    item.ORG = card.BusinessInfo.Company.Name;
    item.TITLE = card.BusinessInfo.Title;
    const std::array<QString, 6> phones = CardPhoneSlots(card.TelecomInfo);
    for (int i = 0; i < 6; ++i)
        item.*PhoneFields[i] = phones[i];
    item.EMAIL1 = card.TelecomInfo.Email1.Address;
    item.EMAIL2 = card.TelecomInfo.Email2.Address;
    // With a given name but no family name SAVEAS ends in the joining space. Trimming also turns a
    // blank name into an empty one, so that the test below catches it.
    item.SAVEAS = item.SAVEAS.trimmed();
    if (item.SAVEAS.isEmpty()) // a card without a name sorts by its address, as a typed contact does
        item.SAVEAS = item.EMAIL1;
    item.NOTE = card.ExplanatoryInfo.Comment.join(QStringLiteral("\r\n"));
    item.HOMEURL = card.ExplanatoryInfo.URL1;
    item.WORKURL = card.ExplanatoryInfo.URL2;
    return item;
}

// Copies the card into the group "vCard" unless its first e-mail address is already found there. A
// false result therefore means either that it was already present or that the write failed.
bool CopyCardToAddressBook(const TmsVCard &card)
{
    // This has to come before the lookup and the write, which both work on the address book.
    EnsureAddressBook();
    if (IsAddressInGroup(card.TelecomInfo.Email1.Address, QStringLiteral("vCard"), true))
        return false;
    const TAddrItem item = ContactFromCard(card, QStringLiteral("vCard"));
    const bool written = WriteContactRecord(AddrDataBase, &item, true, true);
    // Set after each attempt to write, whatever its result; the early return above leaves it
    // alone.
    ContactsChanged = true;
    return written;
}
