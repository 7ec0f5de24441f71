#pragma once
// The status bytes of many messages written by a worker thread: thousands of small reads and writes
// on the main thread kept the window from answering. Small batches are written at once, as before.
#include "store/MailFolder.h"

#include <vector>

// From this many messages on the bytes are written in the background.
inline constexpr size_t kBackgroundFlagWrites = 1000;

// Writes the status bytes as WriteMailFlags does; a large batch in a worker that counts as a running
// copy job (CopyThreadRunning) until it has written them. The batch is dropped when the folder file
// was written anew before the worker got to it (its positions then name other records).
void WriteMailFlagsSoon(TOrdnerData *node, std::vector<TWriteFlagRec> flags, bool indexSet);
