#pragma once
// The shared data modules: numbered icon tables of the tool bars, navigation bar, folder tree and
// message header, and the colour schemes. Icon numbers are used across the program, so a table keeps
// the number of every picture, not its position.
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPalette>
#include <QString>

class QAction;
class QLabel;

class TImageList
{
public:
    TImageList() = default;
    explicit TImageList(int size) : m_size(size) {}

    int size() const { return m_size; }
    bool has(int index) const
    {
        return m_icons.contains(index) || m_files.contains(index) || (m_disabledOf && m_disabledOf->has(index));
    }
    // An empty icon for a number without picture.
    QIcon icon(int index) const;
    QPixmap pixmap(int index) const;
    QList<int> numbers() const;

    // Fills the table from ":/icons/<set>/<size>/<number>.png". The pictures are read at their first use:
    // reading every set's files (and making their disabled forms) took a good part of the start.
    void loadSet(const QString &set, int pictureSize);
    // The disabled forms of another table's pictures, under the same numbers (the other table must live
    // as long as this one).
    void loadDisabledOf(const TImageList &enabled);
    void setIcon(int index, const QIcon &icon) { m_icons.insert(index, icon); }

private:
    int m_size = 16;
    mutable QMap<int, QIcon> m_icons; // made so far, or set
    QMap<int, QString> m_files;       // the set's pictures not yet made
    const TImageList *m_disabledOf = nullptr;
};

struct TAppStyleEntry
{
    QString caption;
    int tmsStyle; // the number the stored scheme stands for
};

class TfmDataModule : public QObject
{
    Q_OBJECT
public:
    explicit TfmDataModule(QObject *parent = nullptr);
    ~TfmDataModule() override;

    TImageList ToolbarImages{16}, ToolbarImages24{24}, ToolbarImages32{32};
    TImageList PIDis16{16}, PIDis24{24}, PIDis32{32};
    TImageList NavBarImageList16{16}, NavBarImageList24{24};
    TImageList ImageListOrdner{16};
    TImageList MailListImages{16}; // the message list's status pictures and sub-item marks
    TImageList HeaderImages{16}, HeaderImages8{8};
    TImageList ImageListVoice{16};
    TImageList ImageListReceipt{16};

    // The tool-bar images of a symbol size (16, 24 or 32; anything else gives 16), and their disabled forms.
    const TImageList &toolbarImages(int size) const;
    const TImageList &disabledImages(int size) const;

    // The colour schemes in menu order; the position is the stored "AppStyleIndex".
    static QList<TAppStyleEntry> GetStyleList();
    // The scheme of a stored index: an index outside the list, or 0, gives the first entry.
    static int GetAppStyle(int appStyleIndex);
    // The scheme of States.AppStyleIndex.
    static int GetAppStyle();
    // The palette of a scheme on the Fusion style; the first entry is the desktop's own palette.
    QPalette paletteOf(int tmsStyle) const;
    // Puts the scheme of States.AppStyleIndex on the whole application.
    void applyAppStyle();
    int appliedStyle() const { return m_appliedStyle; }

signals:
    void appStyleChanged(int tmsStyle);

private:
    QPalette m_desktopPalette;
    int m_appliedStyle = -1;
};

class TfmDataModule48 : public QObject
{
    Q_OBJECT
public:
    explicit TfmDataModule48(QObject *parent = nullptr);
    TImageList ToolbarImages48{48};
    TImageList PIDis48{48};
};

// Created by the program body before the main window; they live until the program ends.
extern TfmDataModule *fmDataModule;
extern TfmDataModule48 *fmDataModule48;

// Creates the shared module when there is none yet (tests, lower windows opened alone).
TfmDataModule *EnsureDataModule();
TfmDataModule48 *EnsureDataModule48();
void AssignToolbarImage48(QLabel *image, int index);
// Gives an action the tool-bar image of that number (its icon and its "imageIndex", which the quick band
// copies).
void SetActionImage(QAction *action, int image);
