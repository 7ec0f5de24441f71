#pragma once
// What the information dialog shows and the support mail carries: where the program keeps its
// files, facts about the system, the mail text, and sanitised copies of the settings files.
// Reading these changes nothing: no option is set and no folder is created.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

using TInfoRow = QPair<QString, QString>; // caption, value

QString SupportAddress();
QString MakerHomepage();
QString ProgramTitle(); // "Tolvar"

QList<TInfoRow> InfoFolderRows();
QList<TInfoRow> InfoSystemRows();
// The credits list of page 0.
QStringList InfoCredits();

// The lines of the support mail's text (CR LF between lines when joined).
QStringList SupportMailLines(const QList<TInfoRow> &systemRows, const QList<TInfoRow> &folderRows);

// Copies of the main settings file, Options9.ini and FormSize9.ini (those that exist) in the folder,
// with every password left out: keys whose names speak of a password, and any value that equals a
// password the program knows (accounts, proxy, master password). The copies' paths.
QStringList SanitisedSupportAttachments(const QString &folder);
// The sanitised text of one ini file (exposed for checks).
QByteArray SanitisedIniText(const QByteArray &text, const QStringList &secrets);

struct TSupportMail
{
    QString to;
    QString subject;
    QStringList lines;
    QStringList attachments;
};
// The support mail ("System-Info") with its attachments written into the folder; the support
// request ("Anfrage") without attachments.
TSupportMail BuildSupportMail(const QString &attachmentFolder, const QList<TInfoRow> &systemRows,
                              const QList<TInfoRow> &folderRows);
TSupportMail BuildSupportRequest(const QStringList &lines);
