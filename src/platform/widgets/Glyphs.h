#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QPointF>

// Draws a closed triangle with the painter's pen and brush.
inline void drawTriangle(QPainter &p, const QPointF &a, const QPointF &b, const QPointF &c)
{
    QPainterPath t;
    t.moveTo(a);
    t.lineTo(b);
    t.lineTo(c);
    t.closeSubpath();
    p.drawPath(t);
}
