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

#include <QByteArray>

// The largest header block handed to a parser; a real header is a few kilobytes.
inline constexpr qsizetype MaxHeaderBlock = 1 << 20;

// The message with its header block cut to at most limit bytes: when no empty line ends the header
// by then, one is put in at the last line end before the limit, so the rest is read as body. Every
// byte is kept; a message within the limit comes back as it is.
QByteArray CapHeaderBlock(const QByteArray &raw, qsizetype limit = MaxHeaderBlock);
