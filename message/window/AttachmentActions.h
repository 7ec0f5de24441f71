#pragma once
// The attachment list's actions of a shown message, shared by the windows that list attachments:
// open (in the program, as S/MIME message, or through the dangerous-file check), save one under a
// chosen name, quick print on the default printer. Every file handed on is the item's own written
// copy; the name the user sees is the item's caption.
#include <QString>

class QListWidgetItem;
class QWidget;
class TAttachmentListView;

// Opens the item's attachment; smimeStep also opens a ".p7m" as the message it wraps.
void OpenListedAttachment(TAttachmentListView *list, const QListWidgetItem *item, bool smimeStep, QWidget *parent);
// "Speichern unter...": the save dialog preset with the caption in the last save folder; false when
// nothing was saved (cancelled, or the error "Kann Datei %s nicht kopieren." was shown).
bool SaveListedAttachmentAs(TAttachmentListView *list, const QListWidgetItem *item, QWidget *parent);
// Types the default printer takes as they are, and whether a print service is there.
bool IsQuickPrintable(const QString &name);
bool QuickPrintAvailable();
// "Schnelldruck": the file goes to the default printer under its shown name; false when not started.
bool QuickPrintListedAttachment(TAttachmentListView *list, const QListWidgetItem *item);
