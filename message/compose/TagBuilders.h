#pragma once
// The pieces of HTML the editor's small dialogs produce: a link and a picture. Every value is escaped,
// so a name or address cannot end the tag or add markup.
#include <QString>

// '<a href="link">name</a>'; the name is the link when empty.
QString BuildHyperlinkHtml(const QString &link, const QString &name);

// The size entries of the picture dialog: 0 "Klein" 30 %, 1 "Mittel" 60 %, 2 "Groß" 90 %, 3 "Original".
int ImageSizePercent(int entry);
QString ImageSizeCaption(int entry); // "Klein: (30%)\r\n" …

// '<img alt="…" src="file URL" width="n%" height="auto">', without width for "Original". Empty when
// the file does not exist. The editor lists the path among its placed pictures.
QString BuildImageTagHtml(const QString &alt, const QString &path, int sizeEntry);
