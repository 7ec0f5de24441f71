#pragma once
// Messages dragged from the main window's message list: the drag carries only their count, the list
// installs the provider that hands over the selected messages when they are dropped somewhere.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct TDraggedMail
{
    QString caption; // the list entry's text (the subject)
    QByteArray raw;  // the message as stored
};

inline constexpr const char *kDraggedMailsMime = "application/x-tolvar-mails";

void SetDraggedMailsProvider(std::function<QList<TDraggedMail>()> provider);
// The messages of the running drag; empty without a provider.
QList<TDraggedMail> DraggedMails();
// The attachment's name: the caption's first 20 characters ("Attach" for none) with ".eml", cleaned of
// characters a file name cannot hold.
QString DraggedMailFileName(const QString &caption);
