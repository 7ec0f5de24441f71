#pragma once
// A plain scan of a message's header block for the receive run, which looks at the header of every
// message on the server. It fills the header lines as the MIME parser's header load would (names
// as they stand, values unfolded and trimmed, 8-bit code page), but only for a header block in the
// plain form nearly every mail has; anything else is left to the parser. Like the parser's load, it
// leaves out the Content-* fields, which belong to the message's body part.
#include <QByteArray>

class TIdMessage;

// Fills msg's header lines from the header block at the start of raw (a TOP answer or a whole
// message). False, with msg untouched, when the block is not in the plain form: CR LF line ends
// only, no NUL, each field a name of visible ASCII characters directly followed by ':', folded
// lines starting with a blank, at most 64 KiB.
bool ScanPlainHeader(const QByteArray &raw, TIdMessage &msg);
