#pragma once
// An edit combo box that remembers what was typed in a history file (one scrambled entry a line)
// and completes typing from it.
#include <QComboBox>
#include <QStringList>
#include <QTimer>

class TNkIniComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(bool NkIniAutoFind READ NkIniAutoFind WRITE setNkIniAutoFind)
    Q_PROPERTY(int NkIniAutoFindDelay READ NkIniAutoFindDelay WRITE setNkIniAutoFindDelay)
    Q_PROPERTY(bool NkIniAutoFindCaseSensitive READ NkIniAutoFindCaseSensitive WRITE setNkIniAutoFindCaseSensitive)
    Q_PROPERTY(bool NkIniEnbaled READ NkIniEnbaled WRITE setNkIniEnbaled)
    Q_PROPERTY(QString NkIniLocation READ NkIniLocation WRITE setNkIniLocation)
    Q_PROPERTY(int NkIniMaxCount READ NkIniMaxCount WRITE setNkIniMaxCount)
    Q_PROPERTY(QString Version READ Version WRITE setVersion)
public:
    explicit TNkIniComboBox(QWidget *parent = nullptr);

    bool NkIniAutoFind() const { return m_autoFind; }
    void setNkIniAutoFind(bool on) { m_autoFind = on; }
    int NkIniAutoFindDelay() const { return m_delay; }
    void setNkIniAutoFindDelay(int ms);
    bool NkIniAutoFindCaseSensitive() const { return m_caseSensitive; }
    void setNkIniAutoFindCaseSensitive(bool on) { m_caseSensitive = on; }
    bool NkIniEnbaled() const { return m_enabled; }
    void setNkIniEnbaled(bool on) { m_enabled = on; }
    QString NkIniLocation() const { return m_location; }
    // Clears the items; with the history on, remembers the path and loads the file when it exists.
    void setNkIniLocation(const QString &path);
    int NkIniMaxCount() const { return m_maxCount; }
    void setNkIniMaxCount(int count) { m_maxCount = count; }
    QString Version() const { return QStringLiteral("1.0.0.0"); }
    void setVersion(const QString &) {}

    // Moves the edit text to the top of the history (dropping equal and empty items) and saves.
    void AddTextToHistory();
    // Writes the first NkIniMaxCount non-empty items, scrambled; the file is always rewritten.
    bool SaveHistory(const QString &fileName);

    // Index of the item that completes text (the shortest, the earliest on equal length), or -1.
    static int findCompletion(const QStringList &items, const QString &text, bool caseSensitive);

    // A completion is the person's only once accepted (Tab, Enter, the right arrow, End, or an entry
    // picked from the list); until then the field holds it selected behind what was typed.
    bool hasPendingCompletion() const;
    // The text without a completion nobody accepted.
    QString acceptedText() const;
    // Puts back what was typed when a completion is still pending.
    void dropCompletion();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void complete();
    QStringList itemTexts() const;

    QTimer m_timer;
    bool m_autoFind = true;
    int m_delay = 500;
    bool m_caseSensitive = false;
    bool m_enabled = true;
    QString m_location;
    int m_maxCount = 20;
    // The pending completion: what was typed and the whole text it was completed to.
    QString m_typed, m_completed;
    bool m_completing = false;
};
