/*
 * Unpacks the attachments of a TNEF container with libytnef into plain name and data pairs.
 * ReadTnefFiles checks the signature, lets the library parse a private copy, and walks its
 * attachment list, using the two property helpers to turn raw values into text. The results are
 * deep copies, so they outlive the library's structure, which is freed before returning.
 */
#include "message/render/TnefReader.h"

#include "platform/CodePage.h"

#include <QRegularExpression>

extern "C" {
#include <ytnef.h>
}

namespace {

// A hostile container must not make us hold unbounded lists.
constexpr int kMaxFiles = 500;

// Returns the text up to the first NUL, converted from the ANSI code page and trimmed; a missing
// or empty value gives an empty string. MAPI_UNDEFINED is the library's answer for a property that
// was not found and must not be dereferenced.
QString stringProperty(variableLength *value)
{
    if (!value || value == MAPI_UNDEFINED || !value->data || value->size <= 0)
        return QString();
    QByteArray bytes(reinterpret_cast<const char *>(value->data), value->size);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return Platform::fromAnsi(bytes).trimmed();
}

QString unicodeProperty(variableLength *value)
{
    if (!value || value == MAPI_UNDEFINED || !value->data || value->size < 2)
        return QString();
    // The size counts bytes, the string 16-bit units: 7 bytes give 3 units and the odd last byte
    // is dropped.
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(value->data), value->size / 2);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.trimmed();
}

} // namespace

bool IsTnefFileName(const QString &name)
{
    // Anchored at both ends: "ATT00012.dat" matches, "att.dat" and "winmail.dat.txt" do not.
    static const QRegularExpression pattern(QStringLiteral("^(winmail|att\\d+)\\.dat$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name.trimmed()).hasMatch();
}

QList<TTnefFile> ReadTnefFiles(const QByteArray &data)
{
    QList<TTnefFile> files;
    // The reader reports a wrong signature on the console: test it here first.
    if (data.size() < 6 || !data.startsWith(QByteArray("\x78\x9f\x3e\x22", 4)))
        return files;
    TNEFStruct tnef;
    TNEFInitialize(&tnef);
    tnef.Debug = 0;
    QByteArray copy = data; // the reader wants a writable buffer
    if (TNEFParseMemory(reinterpret_cast<BYTE *>(copy.data()), long(copy.size()), &tnef) >= 0) {
        // The list's head is part of the TNEF structure itself; the attachments start at its next.
        for (Attachment *p = tnef.starting_attach.next; p && files.size() < kMaxFiles; p = p->next) {
            TTnefFile file;
            // The name is tried in three places, the Unicode property first, then its 8-bit form,
            // then the attachment's title.
            file.Name = unicodeProperty(MAPIFindProperty(&p->MAPI, PROP_TAG(PT_UNICODE, 0x3707)));
            if (file.Name.isEmpty())
                file.Name = stringProperty(MAPIFindProperty(&p->MAPI, PROP_TAG(PT_STRING8, 0x3707)));
            if (file.Name.isEmpty())
                file.Name = stringProperty(&p->Title);
            variableLength *body = &p->FileData;
            // Without direct file data the content may sit in a binary property; if that is
            // missing too, Data stays empty.
            if (!body->data || body->size <= 0) {
                variableLength *object = MAPIFindProperty(&p->MAPI, PROP_TAG(PT_BINARY, 0x3701));
                if (object && object != MAPI_UNDEFINED)
                    body = object;
            }
            if (body->data && body->size > 0)
                file.Data = QByteArray(reinterpret_cast<const char *>(body->data), body->size);
            // An entry with a name but no data is kept, as is data without a name; an entry with
            // neither is dropped.
            if (!file.Name.isEmpty() || !file.Data.isEmpty())
                files.append(file);
        }
    }
    TNEFFree(&tnef);
    return files;
}
