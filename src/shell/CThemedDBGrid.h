#pragma once

#include "platform/widgets/DBGrid.h"

#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <array>
#include <utility>

// The mouse state of the themed grid's titles.
struct TPaintInfo {
    int MouseInCol = -1;     // column of the title under the mouse, -1 none
    bool ColPressed = false; // a title is pressed
    int ColPressedIdx = -1;  // column of the pressed title, -1 none
    bool ColSizing = false;  // a column is being resized
    bool ColMoving = false;  // a column is being dragged
};

// The data grid of every window of the workbench: titles drawn as header items with hot
// tracking and a pressed state, the indicator column as header cells with the edit, insert and
// multi-select images and the current-row arrow, and the mouse wheel moving the current record
// (two records a notch, one with Shift, a page with Ctrl; a turn first cancels a pending edit or
// insert). Title columns count from the grid's first column: a column's place plus 1 when the
// indicator column shows. Rows count from the title row.
class TThemedDBGrid : public TDBGrid {
    Q_OBJECT
public:
    explicit TThemedDBGrid(QWidget *parent = nullptr);
    ~TThemedDBGrid() override;

    // A grid made where a window asked for a plain data grid: title clicks not allowed, no
    // indicator images, the mouse fields at zero.
    static TThemedDBGrid *createRedirected(QWidget *parent = nullptr);

    const TPaintInfo &paintInfo() const { return FPaintInfo; }
    // The cell last under the mouse (column, row); (-1, -1) for none.
    QPoint cell() const { return FCell; }
    bool allowTitleClick() const { return FAllowTitleClick; }
    void setAllowTitleClick(bool on) { FAllowTitleClick = on; }
    // Visual styles: off, cells are drawn as the plain grid draws them.
    bool stylesEnabled() const { return stylesEnabled_; }
    void setStylesEnabled(bool on);
    bool hasIndicatorImages() const { return !FOurIndicators[1].isNull(); }

    // The title of a field's column; a field without one is titled with its name.
    void setTitleCaption(const QString &field, const QString &caption);
    QString titleCaption(int logical) const;
    // Shows only the columns of the given fields, under the given titles, each as wide as its
    // title and its rows need.
    void showColumns(const QList<std::pair<QString, QString>> &fieldTitles);
    // The width that shows every visible column whole, with the indicator and a scroll bar.
    int columnsWidth() const;

    void drawIndicator(QPainter *painter, const QRect &rect, int row) const override;
    bool drawTitle(QPainter *painter, const QRect &rect, int column) const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    struct Redirected {};
    TThemedDBGrid(QWidget *parent, Redirected);
    void setUp();
    void loadIndicators();
    // The title column of a header section.
    int titleColumn(int logical) const;
    int logicalOfTitle(int column) const;
    void repaintCell(const QPoint &cell);
    void titleMouse(QEvent *event);
    void cellMouse(QEvent *event);

    std::array<QPixmap, 5> FOurIndicators;
    TPaintInfo FPaintInfo;
    QPoint FCell{-1, -1};
    bool FAllowTitleClick = true;
    bool stylesEnabled_ = true;
    int wheelRest_ = 0;
    QHash<QString, QString> captions_;
};

// Makes a data grid for a window: the themed grid as a grid declared with the plain class gets it.
TDBGrid *createDBGrid(QWidget *parent = nullptr);
