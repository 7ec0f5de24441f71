#pragma once
// A message of the inbox whose follow-up fell due yesterday, written to the user's reminder file.
#include "store/FollowUpReminders.h"
#include "store/MailIndex.h"

#include <QDateTime>

inline void addDueFollowUp(const char *messageId, const char *subject)
{
    TVBSMarkIdx marks(GetRememberFile());
    TVBSMark mark;
    mark.MessageId = QString::fromLatin1(messageId);
    mark.FolderFile = QStringLiteral("Posteingang");
    mark.Subject = QString::fromUtf8(subject);
    mark.Sender = QStringLiteral("Jörg <j@example.org>");
    mark.DueDate = DateTimeToDays(QDateTime::currentDateTime()) - 1;
    marks.Marks.push_back(mark);
    marks.Dirty = true;
}
