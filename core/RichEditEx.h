#pragma once
// A rich edit that finds web and mail addresses in its text, shows them as links and reports a
// click on one; plus the find-next and load-from-stream routines for rich edits.
#include <QList>
#include <QString>
#include <QTextEdit>

#include <functional>

class QIODevice;

class TRichEditEx : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEditEx(QWidget *parent = nullptr);

    std::function<void(QObject *sender, const QString &link)> OnLinkClicked;
    std::function<void(QObject *sender)> OnMouseEnter;
    std::function<void(QObject *sender)> OnMouseLeave;

    struct LinkRange {
        int start;
        int length;
    };
    // The links found in the current text.
    const QList<LinkRange> &links() const { return m_links; }
    // The links of a plain text: scheme urls ("http:", "mailto:", …) and "www." words.
    static QList<LinkRange> findLinks(const QString &text);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void detectLinks();

    QList<LinkRange> m_links;
};

// What the find dialog asks for.
class RichEditFindDialog {
public:
    virtual ~RichEditFindDialog() = default;
    virtual QString findText() const = 0;
    virtual bool matchCase() const = 0;
    virtual bool wholeWord() const = 0;
    virtual bool searchUp() const { return false; }
    virtual void closeDialog() = 0;
};

// Searches downwards from the end of the selection (upwards from its start when the dialog says so); selects the hit, or shows "Suche beendet"
// and closes the dialog. Returns whether it found one.
bool RichEditFindNext(RichEditFindDialog &dialog, QTextEdit *edit);

// Replaces the selection with the device's bytes from its position to its end, read as 8-bit text.
void RichEditLoadFromStream(QTextEdit *edit, QIODevice *stream);
