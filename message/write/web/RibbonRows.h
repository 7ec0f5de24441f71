#pragma once
// The rows of an editor ribbon page. Each row holds its groups (tool bars, buttons) side by side while the
// page is wide enough; where it is narrower, the groups that find no room go on to a further line, as a
// ribbon's groups do, so that no caption ends outside the page. The page asks for the height its lines
// take at the width it has.
#include <QLayout>
#include <QList>

class RibbonRows : public QLayout
{
public:
    explicit RibbonRows(QWidget *parent);
    ~RibbonRows() override;

    // The widget into row `row` before its `index`-th group (at the end when out of range); missing rows
    // are made, empty.
    void insertIntoRow(int row, int index, QWidget *widget);
    void addToRow(int row, QWidget *widget) { insertIntoRow(row, -1, widget); }
    int rowCount() const { return int(m_rows.size()); }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    // The height of the lines at the given width; places the groups when `place` is set.
    int arrange(const QRect &rect, bool place) const;

    QList<QList<QLayoutItem *>> m_rows;
    int m_gap = 8;
};
