#pragma once
// GMime pulls in GLib headers that use "signals" as a name, which Qt defines as a keyword.
#ifdef signals
#undef signals
#include <gmime/gmime.h>
#define signals Q_SIGNALS
#else
#include <gmime/gmime.h>
#endif

// Sets GMime up once, from whichever thread comes first; every GMime user calls it before its first use.
void EnsureGMimeReady();
