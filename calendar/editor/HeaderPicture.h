#pragma once
// The pictures of the appointment and to-do editors' header line ("calendar", "clock", "caution"),
// drawn here so that they never depend on a font that has a symbol for them.
#include <QPixmap>
#include <QString>

QPixmap EditorHeaderPicture(const QString &name, int size = 20);

class QBoxLayout;
class QLabel;
class QWidget;
// Adds the header line (the picture "HeaderPicture", then the text) to an editor's column; the picture.
QLabel *AddEditorHeaderRow(QWidget *editor, QBoxLayout *column, QWidget *text);

// The header's HTML split into the picture's name (its <IMG src="..."> tag) and the rest.
QString HeaderPictureName(const QString &html);
QString HeaderWithoutPicture(QString html);
