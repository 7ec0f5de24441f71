#include "core/GMimeInclude.h"

#include <cstring>
#include <mutex>

void EnsureGMimeReady()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QByteArray CapHeaderBlock(const QByteArray &raw, qsizetype limit)
{
    if (raw.size() <= limit)
        return raw;
    const char *data = raw.constData();
    qsizetype line = 0; // start of the current line
    while (line <= limit) {
        if (data[line] == '\n' || (data[line] == '\r' && data[line + 1] == '\n'))
            return raw; // the empty line: the header ends within the limit
        const void *nl = memchr(data + line, '\n', size_t(limit - line));
        if (!nl)
            break;
        line = static_cast<const char *>(nl) - data + 1;
    }
    // line is now the start of the first line that does not end within the limit.
    QByteArray out;
    out.reserve(raw.size() + 4);
    if (line == 0) {
        out += raw.left(limit);
        out += "\r\n\r\n";
        out += QByteArrayView(data + limit, raw.size() - limit);
    } else {
        out += QByteArrayView(data, line);
        out += "\r\n";
        out += QByteArrayView(data + line, raw.size() - line);
    }
    return out;
}
