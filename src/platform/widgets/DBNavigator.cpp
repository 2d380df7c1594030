#include "platform/widgets/DBNavigator.h"

#include "platform/widgets/Glyphs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <cstdio>

namespace {

const char *const kHints[] = {"First record", "Prior record", "Next record",  "Last record",
                              "Insert record", "Delete record", "Edit record", "Post edit",
                              "Cancel edit",  "Refresh data",  "Enter query by example",
                              "Execute query by example"};

// The glyph of a button, drawn in the given colour.
QPixmap glyph(TNavigateBtn which, const QColor &color)
{
    const qreal dpr = 2;
    QPixmap pm(QSize(16, 16) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    auto triangle = [&](qreal x, bool left, qreal h = 5) {
        if (left)
            drawTriangle(p, QPointF(x + 4.5, 8 - h), QPointF(x, 8), QPointF(x + 4.5, 8 + h));
        else
            drawTriangle(p, QPointF(x, 8 - h), QPointF(x + 4.5, 8), QPointF(x, 8 + h));
    };
    auto magnifier = [&] {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(6.5, 6.5), 3.8, 3.8);
        p.drawLine(QPointF(9.3, 9.3), QPointF(13.5, 13.5));
        p.setBrush(color);
    };
    switch (which) {
    case nbFirst:
        p.drawLine(QPointF(4, 3), QPointF(4, 13));
        triangle(5.5, true);
        break;
    case nbPrior: triangle(5.5, true); break;
    case nbNext: triangle(6, false); break;
    case nbLast:
        triangle(6, false);
        p.drawLine(QPointF(12, 3), QPointF(12, 13));
        break;
    case nbInsert:
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case nbDelete: p.drawLine(QPointF(3, 8), QPointF(13, 8)); break;
    case nbEdit: drawTriangle(p, QPointF(3, 11), QPointF(8, 4), QPointF(13, 11)); break;
    case nbPost:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case nbCancel:
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case nbRefresh: {
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setBrush(color);
        drawTriangle(p, QPointF(10.2, 1.8), QPointF(13.5, 4.6), QPointF(9.4, 6.2));
        break;
    }
    case nbEnterQBE: magnifier(); break;
    case nbExecuteQBE:
        magnifier();
        p.setPen(Qt::NoPen);
        triangle(11, false, 3);
        break;
    }
    return pm;
}

} // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = nbFirst; i <= nbExecuteQBE; ++i) {
        const auto which = TNavigateBtn(i);
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("nav%1").arg(i));
        b->setToolTip(QString::fromLatin1(kHints[i]));
        QIcon icon;
        icon.addPixmap(glyph(which, palette().buttonText().color()), QIcon::Normal);
        icon.addPixmap(glyph(which, palette().color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
        b->setIcon(icon);
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(false);
        b->setMinimumSize(22, 22);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(b, &QToolButton::clicked, this, [this, which] { btnClick(which); });
        layout->addWidget(b);
        buttons_[i] = b;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(25);
    setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
    updateButtons();
}

void TDBNavigator::setDataSource(TDataSource *source)
{
    if (dataSource_)
        disconnect(dataSource_, nullptr, this, nullptr);
    dataSource_ = source;
    if (source) {
        connect(source, &TDataSource::stateChanged, this, &TDBNavigator::updateButtons);
        connect(source, &TDataSource::dataChanged, this, &TDBNavigator::updateButtons);
        connect(source, &TDataSource::dataSetChanged, this, &TDBNavigator::updateButtons);
    }
    updateButtons();
}

void TDBNavigator::setVisibleButtons(const QList<TNavigateBtn> &buttons)
{
    visible_ = buttons;
    for (int i = nbFirst; i <= nbExecuteQBE; ++i)
        buttons_[i]->setVisible(buttons.contains(TNavigateBtn(i)));
}

void TDBNavigator::updateButtons()
{
    TOracleDataSet *ds = dataSource_ ? dataSource_->dataSet() : nullptr;
    const TDataSetState s = dataSource_ ? dataSource_->state() : dsInactive;
    const bool active = ds && s != dsInactive;
    const bool qbe = s == dsQBE;
    const bool browsing = active && !qbe;
    const bool editing = s == dsEdit || s == dsInsert;
    const bool canModify = browsing && ds->canModify();
    const bool up = browsing && !ds->bof();
    const bool down = browsing && !ds->eof();
    buttons_[nbFirst]->setEnabled(up);
    buttons_[nbPrior]->setEnabled(up);
    buttons_[nbNext]->setEnabled(down);
    buttons_[nbLast]->setEnabled(down);
    buttons_[nbInsert]->setEnabled(canModify);
    buttons_[nbDelete]->setEnabled(canModify && !ds->isEmpty());
    buttons_[nbEdit]->setEnabled(canModify && !editing);
    buttons_[nbPost]->setEnabled(canModify && editing);
    buttons_[nbCancel]->setEnabled(editing || qbe);
    buttons_[nbRefresh]->setEnabled(browsing && !editing);
    buttons_[nbEnterQBE]->setEnabled(browsing && !editing);
    buttons_[nbExecuteQBE]->setEnabled(qbe);
}

void TDBNavigator::btnClick(TNavigateBtn which)
{
    TOracleDataSet *ds = dataSource_ ? dataSource_->dataSet() : nullptr;
    if (!ds)
        return;
    emit beforeAction(which);
    try {
        switch (which) {
        case nbFirst: ds->first(); break;
        case nbPrior: ds->prior(); break;
        case nbNext: ds->next(); break;
        case nbLast: ds->last(); break;
        case nbInsert: ds->insert(); break;
        case nbDelete:
            if (!askDelete_ || askDelete_())
                ds->deleteRecord();
            break;
        case nbEdit: ds->edit(); break;
        case nbPost: ds->post(); break;
        case nbCancel: ds->cancel(); break;
        case nbRefresh: ds->refresh(); break;
        case nbEnterQBE: ds->enterQBE(); break;
        case nbExecuteQBE: ds->executeQBE(); break;
        }
    } catch (const EOracleError &e) {
        if (receivers(SIGNAL(errorOccurred(QString))) > 0)
            emit errorOccurred(e.message());
        else
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
    updateButtons();
    emit clicked(which);
}
