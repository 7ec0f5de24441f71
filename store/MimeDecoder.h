#pragma once
// The MIME decoder: a raw message's part tree as GMime parses it, three levels below the top part.
// Types and dispositions come in upper case. Each caller uses its own decoder object; GMime itself is
// initialised once for the whole process.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

typedef struct _GMimeObject GMimeObject;
typedef struct _GMimeMessage GMimeMessage;

void EnsureGMimeReady(); // core/GMimeInclude.h

// A new GMime message of the raw bytes (the caller unrefs it); null when GMime finds none.
GMimeMessage *ParseGMimeMessage(const QByteArray &raw);

// Text of bytes in the given MIME charset; Windows-1252 when the charset is empty or unknown.
QString DecodeCharsetText(const QByteArray &bytes, const QString &charset);

class TMimeDecoderPart
{
public:
    QString Primary;     // "TEXT", "IMAGE", "MULTIPART", …
    QString Secondary;   // "PLAIN", "HTML", "MIXED", …
    QString Disposition; // "INLINE", "ATTACHMENT", another word, or empty
    QString FileName;    // as the mail gives it (may hold path parts)
    QString ContentID;   // the header value as it stands, angle brackets and all
    QString Charset;
    QString Encoding; // transfer encoding, upper case
    std::vector<std::unique_ptr<TMimeDecoderPart>> SubParts;

    bool isContainer() const { return m_multipart; }
    bool isMessage() const { return m_message; }
    // The part's content without its transfer encoding (for a message part: the whole embedded message;
    // for a container: the text before its first boundary).
    QByteArray decodedData() const;

private:
    friend class TMimeDecoder;
    GMimeObject *m_object = nullptr; // owned by the decoder's message
    bool m_multipart = false;
    bool m_message = false;
};

class TMimeDecoder
{
public:
    // The top part plus its sub-parts, theirs and theirs; deeper parts are left out.
    static constexpr int MaxLevels = 3;

    TMimeDecoder() = default;
    ~TMimeDecoder();
    TMimeDecoder(const TMimeDecoder &) = delete;
    TMimeDecoder &operator=(const TMimeDecoder &) = delete;

    // Parses the raw bytes (never altered). False when GMime finds no message in them.
    bool decode(const QByteArray &raw);
    void clear();
    // Null until a message was decoded.
    const TMimeDecoderPart *top() const { return m_top.get(); }

private:
    std::unique_ptr<TMimeDecoderPart> build(GMimeObject *object, int level);
    GMimeMessage *m_message = nullptr;
    std::unique_ptr<TMimeDecoderPart> m_top;
};
