#pragma once
// "Löschen" of the preview's attachment menu: the message of a local folder is stored again without the
// marked attachments; the copy is on disk before the old record is marked deleted, and the list then
// shows the copy (found by its record position).
#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

class TfmBrisel;

// The message without the attachment parts whose file name is one of `names`; every other part and the
// header lines stay. `save` gets each removed part's file name and decoded content first; a false
// answer stops. Empty when nothing was removed or anything failed. Line ends are CR LF.
QByteArray RemoveAttachmentParts(const QByteArray &raw, const QStringList &names,
                                 const std::function<bool(const QString &name, const QByteArray &data)> &save = {});

class TAttachDelete : public QObject
{
    Q_OBJECT
public:
    explicit TAttachDelete(TfmBrisel *window); // a child of the window

    // The marked captions of the preview's attachment list.
    void DeleteAttach();
    void DeleteAttach(const QStringList &captions);

private:
    TfmBrisel *m_window;
};
