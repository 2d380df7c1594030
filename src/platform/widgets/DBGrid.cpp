#include "platform/widgets/DBGrid.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <cstdio>

TDBGridIndicator::TDBGridIndicator(TDBGrid *grid) : QHeaderView(Qt::Vertical, grid), grid_(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
    setSectionsClickable(false);
}

QSize TDBGridIndicator::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setWidth(12);
    return s;
}

void TDBGridIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    grid_->drawIndicator(painter, rect, logicalIndex);
}

TDBGridTitles::TDBGridTitles(TDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
}

void TDBGridTitles::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!grid_->drawTitle(painter, rect, logicalIndex))
        QHeaderView::paintSection(painter, rect, logicalIndex);
}

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), indicator_(new TDBGridIndicator(this))
{
    setHorizontalHeader(new TDBGridTitles(this));
    horizontalHeader()->setSectionsClickable(true);
    setVerticalHeader(indicator_);
    indicator_->setMinimumWidth(12);
    indicator_->setMaximumWidth(12);
    indicator_->setDefaultSectionSize(fontMetrics().height() + 5);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(false);
    setWordWrap(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (model_ && !syncing_)
            widths_.insert(model_->fieldName(logical), size);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::titleClick);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TDBGrid::fitShownRows);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSource(TDataSource *source)
{
    if (dataSource_)
        disconnect(dataSource_, nullptr, this, nullptr);
    dataSource_ = source;
    auto bind = [this] {
        if (model_)
            disconnect(model_, nullptr, this, nullptr);
        model_ = dataSet();
        setModel(model_);
        if (model_) {
            connect(model_, &TOracleDataSet::afterScroll, this, &TDBGrid::dataSetMoved);
            connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::modelWasReset);
            connect(model_, &TOracleDataSet::stateChanged, indicator_->viewport(), qOverload<>(&QWidget::update));
        }
        modelWasReset();
    };
    if (source) {
        connect(source, &TDataSource::dataSetChanged, this, bind);
        connect(source, &TDataSource::stateChanged, this, [this] { indicator_->viewport()->update(); });
    }
    bind();
}

void TDBGrid::setOptions(Options options)
{
    options_ = options;
    horizontalHeader()->setVisible(options & dgTitles);
    indicator_->setVisible(options & dgIndicator);
    setSelectionMode(options & dgMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setSelectionBehavior(options & dgMultiSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setEditTriggers(options & dgEditing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                              | QAbstractItemView::AnyKeyPressed
                                        : QAbstractItemView::NoEditTriggers);
}

void TDBGrid::setReadOnly(bool on)
{
    setOptions(on ? options_ & ~Options(dgEditing) : options_ | dgEditing);
}

int TDBGrid::visibleRowCount() const
{
    const int h = indicator_->defaultSectionSize();
    return h > 0 ? qMax(1, viewport()->height() / h) : 1;
}

QList<int> TDBGrid::selectedRows() const
{
    QList<int> rows;
    if (selectionModel())
        for (const QModelIndex &i : selectionModel()->selectedRows())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TDBGrid::isRowSelected(int row) const
{
    return selectionModel() && model_ && selectionModel()->isRowSelected(row, QModelIndex());
}

void TDBGrid::report(const QString &message)
{
    if (receivers(SIGNAL(errorOccurred(QString))) > 0)
        emit errorOccurred(message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

bool TDBGrid::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const EOracleError &e) {
        report(e.message());
        return false;
    }
}

void TDBGrid::modelWasReset()
{
    applyWidths();
    dataSetMoved();
    indicator_->viewport()->update();
}

void TDBGrid::applyWidths()
{
    if (!model_)
        return;
    syncing_ = true;
    for (int c = 0; c < model_->fieldCount(); ++c) {
        const int w = widths_.value(model_->fieldName(c), -1);
        if (w > 0)
            setColumnWidth(c, w);
        else
            // As wide as the title and the values of the rows read so far.
            setColumnWidth(c, valuesWidth(c, 0, qMin(model_->recordCount(), 50) - 1));
    }
    syncing_ = false;
}

int TDBGrid::valuesWidth(int column, int first, int last) const
{
    int text = fontMetrics().horizontalAdvance(model_->fieldName(column));
    for (int r = first; r <= last; ++r)
        text = qMax(text, fontMetrics().horizontalAdvance(model_->cellText(r, column)));
    return qBound(40, text + 16, 300);
}

void TDBGrid::fitShownRows()
{
    if (!model_ || model_->recordCount() == 0)
        return;
    const int first = rowAt(0);
    if (first < 0)
        return;
    const int bottom = rowAt(viewport()->height() - 1);
    const int last = bottom < 0 ? model_->recordCount() - 1 : bottom;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    for (int c = 0; c < model_->fieldCount(); ++c) {
        if (isColumnHidden(c) || widths_.contains(model_->fieldName(c)))
            continue;
        if (const int wanted = valuesWidth(c, first, last); wanted > columnWidth(c))
            setColumnWidth(c, wanted);
    }
    syncing_ = wasSyncing;
}

void TDBGrid::dataSetMoved()
{
    if (!model_ || syncing_)
        return;
    const int row = model_->state() == dsQBE ? 0 : model_->currentRow();
    syncing_ = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex idx = model_->index(row, qMax(0, col));
        if (idx != currentIndex())
            selectionModel()->setCurrentIndex(
                idx, options_ & dgMultiSelect ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
        scrollTo(idx);
    }
    syncing_ = false;
    fitShownRows();
    indicator_->viewport()->update();
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (syncing_ || !model_ || !current.isValid() || model_->state() == dsQBE)
        return;
    if (current.row() != model_->currentRow()) {
        syncing_ = true;
        const bool moved = guarded([&] { model_->setCurrentRow(current.row()); });
        syncing_ = false;
        if (!moved)
            QMetaObject::invokeMethod(this, &TDBGrid::dataSetMoved, Qt::QueuedConnection);
    }
    indicator_->viewport()->update();
}

void TDBGrid::moveRecord(int distance)
{
    if (!model_ || !model_->isActive() || distance == 0)
        return;
    guarded([&] { model_->moveBy(distance); });
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    if (model_ && model_->isActive() && state() != QAbstractItemView::EditingState) {
        const bool editing = !readOnly();
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && editing) {
            guarded([&] { model_->insert(); });
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && editing) {
            if (!(options_ & dgConfirmDelete) || !askDelete_ || askDelete_())
                guarded([&] { model_->deleteRecord(); });
            return;
        }
        if ((event->key() == Qt::Key_End || event->key() == Qt::Key_Home) && event->modifiers() == Qt::ControlModifier) {
            guarded([&] { event->key() == Qt::Key_End ? model_->last() : model_->first(); });
            return;
        }
        if (event->key() == Qt::Key_Escape && (model_->isEditing() || model_->state() == dsQBE)) {
            model_->cancel();
            return;
        }
        if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && event->modifiers() == Qt::NoModifier
            && model_->state() != dsQBE) {
            guarded([&] { event->key() == Qt::Key_Down ? nextRow() : priorRow(); });
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool TDBGrid::onUntouchedNewRow() const
{
    return model_->state() == dsInsert && !model_->modified();
}

bool TDBGrid::onUntouchedLastRow() const
{
    return onUntouchedNewRow() && model_->currentRow() == model_->recordCount() - 1 && model_->allRowsFetched();
}

void TDBGrid::nextRow()
{
    // An untouched new row at the end stays; one among the others is dropped.
    if (onUntouchedNewRow()) {
        if (!onUntouchedLastRow())
            model_->cancel();
        return;
    }
    model_->moveBy(1);
    // Past the last row a grid that edits gets a new one.
    if (model_->eof() && !readOnly() && model_->canModify())
        model_->append();
}

void TDBGrid::priorRow()
{
    if (onUntouchedLastRow())
        model_->cancel();
    else
        model_->moveBy(-1);
}

bool TDBGrid::drawTitle(QPainter *, const QRect &, int) const
{
    return false;
}

void TDBGrid::drawIndicator(QPainter *painter, const QRect &rect, int row) const
{
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (model_ && row >= 0) {
        const QPoint c = rect.center();
        painter->setPen(palette().buttonText().color());
        painter->setBrush(palette().buttonText());
        if (row == model_->currentRow() || (model_->state() == dsQBE && row == 0)) {
            if (model_->state() == dsEdit) {
                // An I-beam.
                painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
                painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
                painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
            } else if (model_->state() == dsInsert || model_->state() == dsQBE) {
                painter->drawLine(c.x() - 3, c.y(), c.x() + 3, c.y());
                painter->drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
                painter->drawLine(c.x() - 2, c.y() - 2, c.x() + 2, c.y() + 2);
                painter->drawLine(c.x() - 2, c.y() + 2, c.x() + 2, c.y() - 2);
            } else {
                QPainterPath p;
                p.moveTo(c.x() - 2, c.y() - 4);
                p.lineTo(c.x() + 2, c.y());
                p.lineTo(c.x() - 2, c.y() + 4);
                p.closeSubpath();
                painter->drawPath(p);
            }
        } else if ((options_ & dgMultiSelect) && isRowSelected(row)) {
            painter->drawEllipse(c, 2, 2);
        }
    }
    painter->restore();
}
