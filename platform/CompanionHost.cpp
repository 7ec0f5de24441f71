#include "platform/CompanionHost.h"

#include "platform/NetStream.h"
#include "platform/WindowMessages.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

int hostCopyData(unsigned long long window, const char16_t *windowClass, unsigned long long code,
                 unsigned long long subCode, const char *data, int length)
{
    const auto handle = Platform::WindowHandle(window);
    // The handle comes from a file on disk: only a live window of the named class gets the reply.
    const QString wanted = windowClass ? QString::fromUtf16(windowClass) : QString();
    if (handle == 0 || wanted.isEmpty() || Platform::windowClassOf(handle) != wanted)
        return 0;
    const QByteArray block = data && length > 0 ? QByteArray(data, length) : QByteArray();
    Platform::sendCopyData(handle, quintptr(code), quintptr(subCode), block);
    return 1;
}

void hostExtraCaFile(char16_t *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const QString path = Platform::NetStream::extraCaFile();
    const int n = std::min<int>(int(path.size()), size - 1);
    std::memcpy(buffer, path.utf16(), size_t(n) * sizeof(char16_t));
    buffer[n] = 0;
}

const TolvarHostApi hostApi{1, hostCopyData, hostExtraCaFile};

} // namespace

const TolvarHostApi *TolvarHost()
{
    return &hostApi;
}
