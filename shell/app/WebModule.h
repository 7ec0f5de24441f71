#pragma once
// The browser parts live in a module of their own beside the program (libtolvar_web.so): loading the
// engine's libraries with the program and making its OpenGL context at the start took longer than
// everything else before the list's first paint. After that paint the module's libraries are loaded and
// relocated, and the shared OpenGL context made, on a thread of their own; the GUI thread then installs
// the parts (preview, editors, message pages, printing).
class TfmBrisel;

namespace WebModule {

// Starts loading the module in the background; once, after the application object exists. Not before
// the list has painted: the load competes with reading the folder's index for the process's memory.
void preload();
// Installs the browser parts into the window, waiting for the load if it still runs; once. False when the
// module could not be loaded (the user is told; the window works on without preview and editors).
bool install(TfmBrisel *window);
// The same without waiting: starts the load and installs once it has ended, from the event loop; the
// selected message is shown in the interim view meanwhile (InterimPreview.h).
void installSoon(TfmBrisel *window);
bool installed();
// Waits for a load still running; before the application object goes (the load makes a context on it).
void finishLoading();

} // namespace WebModule
