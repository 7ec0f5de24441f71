#pragma once
// Parts that need large libraries few users need at once (sound, speech, CD burning) live in a module
// beside the program (libtolvar_media.so), loaded when one of them is first used: the libraries cost the
// start more than their use is worth there. Each part registers an entry under a name when its code is
// loaded (in the module, or linked in where a program holds it, as the tests do); users look it up.
#include <QString>

#include <functional>

class QObject;

namespace LateParts {

// Called by a part's static registration object.
void add(const char *name, void *entry);

// The entry registered under name, loading the module the first time a name is missing; null when the
// module is not there or holds no such part (then lastError() says why).
void *find(const char *name);

template <typename T>
T *find(const char *name)
{
    return reinterpret_cast<T *>(find(name));
}

QString lastError();

// Loads the module on a thread of its own and then runs `then` on context's thread (not at all when
// context is gone): the libraries' load and relocation stay off the GUI thread.
void loadInBackground(QObject *context, std::function<void()> then);
// Waits for a background load still running; before the program ends.
void finishLoading();

// True once the module has been loaded into the process (tests: the start must not load it).
bool moduleLoaded();

struct Registration
{
    Registration(const char *name, void *entry) { add(name, entry); }
};

} // namespace LateParts
