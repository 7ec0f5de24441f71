#include "core/GMimeInclude.h"

#include <mutex>

void EnsureGMimeReady()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}
