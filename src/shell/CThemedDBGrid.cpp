#include "shell/CThemedDBGrid.h"

#include "platform/widgets/Glyphs.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QWheelEvent>

TThemedDBGrid::TThemedDBGrid(QWidget *parent) : TDBGrid(parent)
{
    setUp();
    loadIndicators();
}

TThemedDBGrid::TThemedDBGrid(QWidget *parent, Redirected) : TDBGrid(parent)
{
    setUp();
    FAllowTitleClick = false;
    FPaintInfo.MouseInCol = 0;
    FPaintInfo.ColPressedIdx = 0;
    FCell = QPoint(0, 0);
}

TThemedDBGrid::~TThemedDBGrid() = default;

TThemedDBGrid *TThemedDBGrid::createRedirected(QWidget *parent)
{
    return new TThemedDBGrid(parent, Redirected{});
}

TDBGrid *createDBGrid(QWidget *parent)
{
    return TThemedDBGrid::createRedirected(parent);
}

void TThemedDBGrid::setUp()
{
    horizontalHeader()->setMouseTracking(true);
    horizontalHeader()->viewport()->setMouseTracking(true);
    horizontalHeader()->viewport()->installEventFilter(this);
    viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        FPaintInfo.ColMoving = false;
        viewport()->update();
        horizontalHeader()->viewport()->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this] {
        if (FAllowTitleClick) {
            FPaintInfo.ColPressed = false;
            repaintCell(FCell);
        }
    });
}

void TThemedDBGrid::loadIndicators()
{
    // arrow, edit, insert, multi-select dot, multi-select arrow; black on clear.
    for (int i = 0; i < 5; ++i) {
        QPixmap pm(9, 11);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        switch (i) {
        case 0:
        case 4:
            drawTriangle(p, QPointF(2, 1), QPointF(6, 5), QPointF(2, 9));
            if (i == 4)
                p.drawEllipse(QPoint(7, 9), 1, 1);
            break;
        case 1: // an I-beam
            p.drawLine(4, 1, 4, 9);
            p.drawLine(2, 1, 6, 1);
            p.drawLine(2, 9, 6, 9);
            break;
        case 2: // an asterisk
            p.drawLine(4, 2, 4, 8);
            p.drawLine(1, 5, 7, 5);
            p.drawLine(2, 3, 6, 7);
            p.drawLine(2, 7, 6, 3);
            break;
        case 3: p.drawEllipse(QPoint(4, 5), 2, 2); break;
        }
        FOurIndicators[size_t(i)] = pm;
    }
}

void TThemedDBGrid::setStylesEnabled(bool on)
{
    stylesEnabled_ = on;
    setShowGrid(true);
    viewport()->update();
    horizontalHeader()->viewport()->update();
    indicator()->viewport()->update();
}

int TThemedDBGrid::titleColumn(int logical) const
{
    return horizontalHeader()->visualIndex(logical) + ((options() & dgIndicator) ? 1 : 0);
}

int TThemedDBGrid::logicalOfTitle(int column) const
{
    return horizontalHeader()->logicalIndex(column - ((options() & dgIndicator) ? 1 : 0));
}

void TThemedDBGrid::repaintCell(const QPoint &c)
{
    if (c.x() < 0 || c.y() < 0)
        return;
    const int titleRows = (options() & dgTitles) ? 1 : 0;
    if (c.y() < titleRows) {
        horizontalHeader()->viewport()->update();
        return;
    }
    if (model())
        viewport()->update(visualRect(model()->index(c.y() - titleRows, logicalOfTitle(c.x()))));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TThemedDBGrid::setTitleCaption(const QString &field, const QString &caption)
{
    captions_.insert(field, caption);
    horizontalHeader()->viewport()->update();
}

QString TThemedDBGrid::titleCaption(int logical) const
{
    const QString field = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
    return captions_.value(field, field);
}

void TThemedDBGrid::showColumns(const QList<std::pair<QString, QString>> &fieldTitles)
{
    const TOracleDataSet *ds = dataSet();
    if (!ds)
        return;
    QHash<QString, QString> titles;
    for (const auto &[field, caption] : fieldTitles) {
        titles.insert(field, caption);
        setTitleCaption(field, caption);
    }
    QHeaderView *header = horizontalHeader();
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const bool shown = titles.contains(ds->fieldName(i));
        setColumnHidden(i, !shown);
        if (!shown)
            continue;
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.section = i;
        opt.text = titleCaption(i);
        const int titleWidth = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width();
        setColumnWidth(i, std::max(sizeHintForColumn(i), titleWidth + 4));
    }
}

int TThemedDBGrid::columnsWidth() const
{
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    if (indicator()->isVisible() || (options() & dgIndicator))
        width += indicator()->maximumWidth();
    const QHeaderView *header = horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i))
            width += header->sectionSize(i);
    return width;
}

bool TThemedDBGrid::drawTitle(QPainter *painter, const QRect &rect, int logical) const
{
    if (!model())
        return false;
    if (!stylesEnabled_) {
        if (!captions_.contains(model()->headerData(logical, Qt::Horizontal).toString()))
            return false;
        // The plain header section, under the column's title.
        QStyleOptionHeader opt;
        opt.initFrom(horizontalHeader());
        opt.rect = rect;
        opt.section = logical;
        opt.orientation = Qt::Horizontal;
        opt.textAlignment = horizontalHeader()->defaultAlignment();
        opt.text = titleCaption(logical);
        style()->drawControl(QStyle::CE_Header, &opt, painter, horizontalHeader());
        return true;
    }
    const int col = titleColumn(logical);
    QStyleOptionHeader opt;
    opt.initFrom(horizontalHeader());
    opt.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
    opt.orientation = Qt::Horizontal;
    opt.section = logical;
    QRect drawRect = rect;
    QRect textRect = rect;
    if (!FPaintInfo.ColPressed || FPaintInfo.ColPressedIdx != col) {
        if (FPaintInfo.MouseInCol == col)
            opt.state |= QStyle::State_MouseOver;
        drawRect.adjust(0, 0, 1, 2);
    } else if (FAllowTitleClick) {
        opt.state |= QStyle::State_Sunken;
        textRect.adjust(1, -1, -1, 1);
    } else if (FPaintInfo.MouseInCol == col) {
        opt.state |= QStyle::State_MouseOver;
    }
    opt.rect = drawRect;
    painter->save();
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, horizontalHeader());
    painter->setFont(horizontalHeader()->font());
    painter->setPen(palette().buttonText().color());
    const QString caption = titleCaption(logical);
    const Qt::Alignment align = Qt::Alignment(model()->data(model()->index(0, logical), Qt::TextAlignmentRole).toInt());
    if (align & Qt::AlignRight)
        painter->drawText(textRect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, caption);
    else if (align & Qt::AlignHCenter)
        painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter, caption);
    else
        painter->drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter->restore();
    return true;
}

void TThemedDBGrid::drawIndicator(QPainter *painter, const QRect &rect, int row) const
{
    if (!stylesEnabled_) {
        TDBGrid::drawIndicator(painter, rect, row);
        return;
    }
    QStyleOptionHeader opt;
    opt.initFrom(indicator());
    opt.state = QStyle::State_Enabled | QStyle::State_Raised;
    opt.orientation = Qt::Vertical;
    opt.rect = rect.adjusted(0, 0, 1, 2);
    painter->save();
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, indicator());
    TOracleDataSet *ds = dataSet();
    if (ds && ds->isActive() && row >= 0) {
        const bool current = row == ds->currentRow() || (ds->state() == dsQBE && row == 0);
        auto centred = [&](const QPixmap &pm) {
            if (pm.isNull())
                return;
            painter->drawPixmap(rect.left() + (rect.width() - pm.width()) / 2 + 1,
                                rect.top() + (rect.height() - pm.height()) / 2, pm);
        };
        if (current && ds->state() == dsEdit) {
            centred(FOurIndicators[1]);
        } else if (current && (ds->state() == dsInsert || ds->state() == dsQBE)) {
            centred(FOurIndicators[2]);
        } else if (current) {
            auto arrow = [&](int x, int y, const QColor &color) {
                const int size = 5;
                painter->setPen(Qt::NoPen);
                painter->setBrush(color);
                drawTriangle(*painter, QPointF(x, y), QPointF(x + size - 1, y + size - 1), QPointF(x, y + 2 * (size - 1)));
            };
            const int top = rect.top() + qMax(3, (rect.height() - 9) / 2);
            arrow(rect.left() + 4, top, Qt::white);
            arrow(rect.left() + 3, top, Qt::black);
        } else if ((options() & dgMultiSelect) && isRowSelected(row)) {
            centred(FOurIndicators[3]);
        }
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool TThemedDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport())
        titleMouse(event);
    else if (watched == viewport())
        cellMouse(event);
    return TDBGrid::eventFilter(watched, event);
}

void TThemedDBGrid::titleMouse(QEvent *event)
{
    QHeaderView *h = horizontalHeader();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        FPaintInfo.ColSizing = h->viewport()->cursor().shape() == Qt::SplitHCursor;
        if (!FPaintInfo.ColSizing) {
            FPaintInfo.ColPressed = false;
            FPaintInfo.ColPressedIdx = -1;
            if (FAllowTitleClick)
                FPaintInfo.MouseInCol = -1;
            const int logical = h->logicalIndexAt(e->position().toPoint());
            if (e->button() == Qt::LeftButton && logical >= 0 && FAllowTitleClick) {
                FPaintInfo.ColPressed = (options() & dgTitles) != 0;
                FPaintInfo.ColPressedIdx = titleColumn(logical);
            }
            repaintCell(FCell);
            FCell = logical >= 0 ? QPoint(titleColumn(logical), 0) : QPoint(-1, -1);
        }
        h->viewport()->update();
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->buttons() & Qt::LeftButton && !FPaintInfo.ColSizing && FPaintInfo.ColPressed
            && h->sectionsMovable() && FPaintInfo.ColPressedIdx >= 0) {
            FPaintInfo.ColMoving = true;
        }
        if (FPaintInfo.ColSizing || FPaintInfo.ColMoving)
            break;
        FPaintInfo.MouseInCol = -1;
        const int logical = h->logicalIndexAt(e->position().toPoint());
        const QPoint c = logical >= 0 ? QPoint(titleColumn(logical), 0) : QPoint(-1, -1);
        if (logical >= 0)
            FPaintInfo.MouseInCol = c.x();
        if (c != FCell) {
            repaintCell(FCell);
            FCell = c;
        }
        h->viewport()->update();
        break;
    }
    case QEvent::MouseButtonRelease:
        FPaintInfo.ColSizing = false;
        FPaintInfo.ColMoving = false;
        FPaintInfo.ColPressed = false;
        FPaintInfo.ColPressedIdx = -1;
        FCell = QPoint(-1, -1);
        h->viewport()->update();
        viewport()->update();
        break;
    case QEvent::Enter:
        if (options() & dgTitles)
            h->viewport()->update();
        break;
    case QEvent::Leave:
        repaintCell(FCell);
        FCell = QPoint(-1, -1);
        FPaintInfo.MouseInCol = -1;
        FPaintInfo.ColPressedIdx = -1;
        h->viewport()->update();
        break;
    default: break;
    }
}

void TThemedDBGrid::cellMouse(QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex i = indexAt(e->position().toPoint());
        const QPoint c = i.isValid() ? QPoint(titleColumn(i.column()), i.row() + ((options() & dgTitles) ? 1 : 0))
                                     : QPoint(-1, -1);
        if (c != FCell) {
            if (FPaintInfo.MouseInCol >= 0) {
                FPaintInfo.MouseInCol = -1;
                horizontalHeader()->viewport()->update();
            }
            repaintCell(FCell);
            FCell = c;
        }
    } else if (event->type() == QEvent::Leave) {
        repaintCell(FCell);
        FCell = QPoint(-1, -1);
        FPaintInfo.MouseInCol = -1;
        FPaintInfo.ColPressedIdx = -1;
    }
}

void TThemedDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TDBGrid::currentChanged(current, previous);
    if (previous.isValid() && current.column() != previous.column()) {
        FPaintInfo.MouseInCol = -1;
        repaintCell(FCell);
    }
}

// ---------------------------------------------------------------------------------------------
// Wheel

void TThemedDBGrid::wheelEvent(QWheelEvent *event)
{
    TOracleDataSet *ds = dataSet();
    if (ds && ds->isActive() && ds->state() != dsBrowse)
        ds->cancel();
    event->accept();
    if (!ds || !ds->isActive())
        return;
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Some platforms turn a wheel with Shift into a horizontal one.
    int delta = event->angleDelta().y();
    if (delta == 0)
        delta = event->angleDelta().x();
    wheelRest_ += delta;
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    const int page = qMax(1, visibleRowCount() - 1);
    for (int n = 0; n < qAbs(notches); ++n) {
        if (notches < 0) { // down
            const int step = (mods & Qt::ControlModifier) ? page : (mods & Qt::ShiftModifier) ? 1 : 2;
            moveRecord(step);
        } else {
            const bool ctrlAlone = (mods & Qt::ControlModifier) && !(mods & (Qt::ShiftModifier | Qt::AltModifier));
            const int step = ctrlAlone ? page : (mods & Qt::ShiftModifier) ? 1 : 2;
            moveRecord(-step);
        }
    }
}
