#pragma once
// The card view's painting: one delegate draws every card (caption band, address, phone, mobile and the
// picture), so thousands of cards cost no widgets. Pictures are read when a card is first drawn,
// bounded in size, and kept in a small cache.
#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

// The picture of a contact without one (a person) or of a distribution list (two people).
QPixmap ContactGlyph(bool list, int size);

class TContactCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TContactCardDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A card's size in the application's font: wide enough for an address of some thirty characters
    // beside its label and the picture.
    static QSize cardSize();
    // Forgets cached pictures (after the book's pictures changed).
    void clearPictures() { m_pictures.clear(); }

private:
    QPixmap picture(const QString &path) const;
    mutable QCache<QString, QPixmap> m_pictures{200};
};
