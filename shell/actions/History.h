#pragma once
// Back and forward through the messages the user has looked at, across folders. An entry names its
// folder by file base name and generation and its message by record position, so nothing points into
// a tree or a list that may have changed; an entry whose folder is gone or was rewritten is dropped
// when it is reached.
#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class TfmBrisel;

struct TWizardItem
{
    QString folderBase;
    quint64 generation = 0;
    qint32 position = -1;
    QString subject;
};

// The history itself, without widgets.
class TWizardList
{
public:
    static constexpr int kMenuEntries = 11; // reachable entries
    static constexpr int kMaxEntries = 200; // kept for the "seen before" check

    // Appends the entry unless the position is negative or the same message is in the history; true
    // when added (it is then the current entry).
    bool Add(const TWizardItem &item);
    // The index of the same message, or -1.
    int FindEntry(const QString &folderBase, quint64 generation, qint32 position) const;
    // Moves the current index by one; the index to show, or -1 when the step leaves the reachable
    // entries (the index then stays at the end it reached).
    int Step(bool forward);
    // Makes the entry current; false when it is not reachable.
    bool SetCurrent(int index);
    // Drops an entry (stale); indexes after it move down.
    void Remove(int index);
    void settle(bool forward); // a step that went beyond the ends comes back to them

    const std::vector<TWizardItem> &entries() const { return m_entries; }
    int current() const { return m_current; }
    int first() const { return m_first; }
    bool canBack() const { return m_current > m_first; }
    bool canForward() const { return m_current >= 0 && m_current < int(m_entries.size()) - 1; }

private:
    std::vector<TWizardItem> m_entries;
    int m_current = -1;
    int m_first = 0;
};

// The menu caption of a subject: as it is up to 60 characters, else its first 57 and "...".
QString HistoryCaption(const QString &subject);

class THistory : public QObject
{
    Q_OBJECT
public:
    explicit THistory(TfmBrisel *window); // a child of the window

    void AddToHistory(const TWizardItem &item);
    void WizardBackExecute();
    void WizardForwardExecute();
    void MenuClick(int index);
    void UpdateBackForwardActions();
    const TWizardList &list() const { return m_list; }
    QMenu *menu() const { return m_menu; }

private:
    void showCurrent();
    void rebuildMenu();

    TfmBrisel *m_window;
    TWizardList m_list;
    QMenu *m_menu;
    QAction *m_back;
    QAction *m_forward;
    bool m_showing = false;
};
