#pragma once
// What a send cut short left waiting: at the start, the messages of "Entwurf" and "Postausgang" whose send
// journal outlived the settling (the server did not take them for every recipient) are named to the
// person once, with where they are kept.
#include <QString>

// The text that names them; empty when none waits. Run after SettleSendJournals().
QString UnsentMessagesText();
