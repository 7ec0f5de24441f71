#pragma once
// What the tool units need of the rest of the core (resource texts, settings of the option record and the
// main settings file, the mail folder), behind a few small functions so that the tools stay testable.
#include <QString>

namespace ToolsDeps {

// The resource text: "\n" pairs become line breaks (and the text is translated).
QString resText(const QString &text);
// "DefaultFontSize" of section "Vista Style": 1 smaller, 2 normal, 3 larger.
int defaultFontSize();
// The colour-scheme number of the option record (0 to 5).
int colorScheme();
// [Symbol] "SymbolIndex" (16, 24 or 32) and "SymbolCaption" of the main settings file.
int symbolIndex();
bool symbolCaption();
// The current user's mail folder with a trailing separator; empty when unknown.
QString mailRootFolder();
// "FormSize9.ini" of the mail folder; empty while no user's folder is set (never a guess in the
// program folder, which would make a mail folder there).
QString formSizeFile();

} // namespace ToolsDeps
