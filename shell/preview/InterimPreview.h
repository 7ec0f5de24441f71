#pragma once
// The preview's light stand-in while the browser parts load after the start: the selected message's
// header and its text (or its HTML as simple rich text) in a read-only text view of our own, over the
// preview panel. Nothing is fetched: pictures come only from the message's own inline parts, links do
// not open. Once the browser preview exists both follow the list, the interim view on top, until the
// browser view has loaded the message the interim view shows: then it goes, so the pane never shows an
// empty page in between and the steps taken while the engine warms up stay quick.
#include "shell/preview/PreviewHost.h"

#include <functional>

#include <QPointer>
#include <QTextDocument>
#include <QWidget>

class QFrame;
class QLabel;
class QTextEdit;
class QTimer;
class TTreeNode;
class THeadersData;
struct TInterimContent;

// A document that loads nothing but the pictures inside one folder (the message's inline parts).
class TInterimDocument : public QTextDocument
{
public:
    TInterimDocument(const QString &pictureFolder, QObject *parent);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString m_folder;
};

class TInterimPreview : public QWidget
{
    Q_OBJECT
public:
    explicit TInterimPreview(TPreviewHost host);

    // Shows the list's current message; nothing when no message with a local copy is selected.
    void showCurrent();
    THeadersData *currentItem() const { return m_item; }
    bool handingOver() const { return m_handingOver; }
    // The browser preview is there and follows the list as well: the view stays over it until dismissed,
    // at the latest after the fallback time; while `loading` holds (the browser view is still at its
    // load: a busy machine), the fallback waits once more, up to `maxHolds` times.
    void beginHandOver(int fallbackMs, std::function<bool()> loading = {}, int maxHolds = 0);
    // Goes away (deleted from the event loop).
    void dismiss();

    QFrame *header() const { return m_header; }
    QLabel *subjectLabel() const { return m_subject; }
    QLabel *fromLabel() const { return m_from; }
    QLabel *recipientsLabel() const { return m_recipients; }
    QLabel *attachmentsLabel() const { return m_attachments; }
    QTextEdit *textView() const { return m_text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showItem(TTreeNode *node, THeadersData *item);
    void fill(const TInterimContent &content);
    void clear();

    TPreviewHost m_host;
    QPointer<QWidget> m_panel;
    QFrame *m_header = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_from = nullptr;
    QLabel *m_subject = nullptr;
    QLabel *m_recipients = nullptr;
    QLabel *m_cc = nullptr;
    QLabel *m_attachments = nullptr;
    QTextEdit *m_text = nullptr;
    THeadersData *m_item = nullptr;
    bool m_handingOver = false;
};
