#pragma once
// Short pages the program shows in the HTML preview instead of a message (the waiting page of a
// mailbox synchronisation, the offline page), kept as resources of the program by their names.
#include <QString>

// The text of the named page, UTF-8 HTML without a frame; empty for an unknown name.
QString ResourceText(const QString &name);
