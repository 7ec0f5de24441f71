#pragma once
// Pieces of the preview's header shared by the browser preview and its light stand-in.
#include <QList>
#include <QPixmap>
#include <QString>

typedef struct _InternetAddressList InternetAddressList;

struct HeaderAddress {
    QString name;
    QString address;
};

// The mailboxes of a header's address list, group members included.
QList<HeaderAddress> HeaderAddresses(InternetAddressList *list);
// "Name <address>", or the address alone without a name.
QString HeaderAddressCaption(const HeaderAddress &a);
// The sender's first letter on a round field; empty for anything but A to Z.
QPixmap HeaderLetterPicture(const QString &text);
