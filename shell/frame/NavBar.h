#pragma once
// The navigation bar: one panel per content page, the first ones as large buttons, the rest as small
// symbols in a row below them. The number of large buttons is the user's ("NavBarIndex").
#include <QList>
#include <QWidget>

class QButtonGroup;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

class TNavBar : public QWidget
{
    Q_OBJECT
public:
    explicit TNavBar(QWidget *parent = nullptr);

    // A panel with its page number, caption and icon; panels keep the order they were added in.
    void addPanel(int page, const QString &caption, const QIcon &largeIcon, const QIcon &smallIcon);
    int panelCount() const { return int(m_panels.size()); }
    QString panelCaption(int position) const;
    int panelPage(int position) const;
    // The position of the panel of a page, or -1.
    int positionOfPage(int page) const;

    int activePanel() const { return m_active; }
    // Activates the panel at the position and reports it (panelActivated) when it changed.
    void setActivePanel(int position);

    // The wanted number of large buttons; as many panels as exist, up to it, are shown large.
    int largeButtonCount() const { return m_largeCount; }
    void setLargeButtonCount(int count);

    // The menu of the bar's popup button.
    QMenu *popupMenu() const { return m_popup; }
    void setPopupMenu(QMenu *menu) { m_popup = menu; }

signals:
    void panelActivated(int position);
    void largeButtonCountChanged(int count);

private:
    struct Panel {
        int page;
        QString caption;
        QToolButton *large;
        QToolButton *small;
    };
    void relayout();

    QList<Panel> m_panels;
    QVBoxLayout *m_largeColumn;
    QHBoxLayout *m_smallRow;
    QToolButton *m_popupButton;
    QMenu *m_popup = nullptr;
    int m_active = -1;
    int m_largeCount = 4;
};
