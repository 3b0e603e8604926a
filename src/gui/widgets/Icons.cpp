/*
 * Builds the program's icons by painting shapes with QPainter rather than loading image files.
 * Each public function passes draw a base size and a painting callback. The callback places
 * everything as fractions of the side s, so one drawing serves every scale. draw paints that
 * callback once per scale into a transparent pixmap and gathers the pixmaps into one QIcon.
 * magnifier is shared: the search icon uses it as is, and the program icon uses it shifted and
 * shrunk over a page.
 */
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv {
namespace {

// Painted at the sizes scaled screens ask for (100% to 300%), so that a button's picture is never
// blown up from a smaller one.
template <class Draw> QIcon draw(int size, Draw&& paint)
{
    QIcon icon;
    for (const qreal scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        // Example: a base size of 32 at scale 1.25 gives a 40-pixel side; at 3.0 it gives 96.
        const int side = qRound(size * scale);
        QPixmap pm(side, side);
        // A new QPixmap's contents are undefined, so it is cleared to transparent before anything
        // is painted.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p, static_cast<qreal>(side));
        // The painter is ended before the pixmap is added, so the icon receives the finished
        // drawing.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void magnifier(QPainter& p, qreal s)
{
    // The pen width is 11% of the side, so the stroke thickens with the scale instead of thinning
    // on large pixmaps.
    p.setPen(QPen(QColor(40, 70, 120), s * 0.11, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(200, 225, 250));
    // The lens spans 12% to 62% of the side. The handle runs diagonally from 56% to 88%, starting
    // just inside the lens edge.
    p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.5, s * 0.5));
    p.drawLine(QPointF(s * 0.56, s * 0.56), QPointF(s * 0.88, s * 0.88));
}

} // namespace

QIcon searchIcon()
{
    return draw(32, magnifier);
}

QIcon printIcon()
{
    return draw(32, [](QPainter& p, qreal s) {
        p.setPen(QPen(QColor(60, 60, 60), s * 0.05));
        p.setBrush(Qt::white);
        // Drawn in order: the sheet going in at the top, then the body, then the sheet coming out.
        // The outgoing sheet (60%–90%) is drawn last, so it covers the body's lower edge
        // (38%–72%).
        p.drawRect(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.3));
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.38, s * 0.8, s * 0.34), s * 0.06, s * 0.06);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.6, s * 0.44, s * 0.3));
    });
}

QIcon stopIcon()
{
    return draw(32, [](QPainter& p, qreal s) {
        QPainterPath oct;
        // The octagon's corners are cut at 30% and 70% of the side, and its flat edges sit 5% in
        // from the border.
        const qreal a = s * 0.3, b = s * 0.7;
        oct.moveTo(a, s * 0.05);
        oct.lineTo(b, s * 0.05);
        oct.lineTo(s * 0.95, a);
        oct.lineTo(s * 0.95, b);
        oct.lineTo(b, s * 0.95);
        oct.lineTo(a, s * 0.95);
        oct.lineTo(s * 0.05, b);
        oct.lineTo(s * 0.05, a);
        oct.closeSubpath();
        p.setPen(QPen(QColor(120, 0, 0), s * 0.04));
        p.setBrush(QColor(210, 30, 30));
        p.drawPath(oct);
        p.setPen(QPen(Qt::white, s * 0.1));
        p.drawLine(QPointF(s * 0.25, s * 0.5), QPointF(s * 0.75, s * 0.5));
    });
}

QIcon previousIcon()
{
    return draw(24, [](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 40));
        // previous points up and next points down; both use the same green and the same 15%–85%
        // span.
        p.drawPolygon(QPolygonF({QPointF(s * 0.5, s * 0.15), QPointF(s * 0.85, s * 0.75), QPointF(s * 0.15, s * 0.75)}));
    });
}

QIcon nextIcon()
{
    return draw(24, [](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 40));
        p.drawPolygon(QPolygonF({QPointF(s * 0.15, s * 0.25), QPointF(s * 0.85, s * 0.25), QPointF(s * 0.5, s * 0.85)}));
    });
}

QIcon programIcon()
{
    return draw(64, [](QPainter& p, qreal s) {
        p.setPen(QPen(QColor(90, 90, 90), s * 0.03));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.08, s * 0.05, s * 0.6, s * 0.78));
        p.setPen(QPen(QColor(170, 170, 170), s * 0.03));
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(s * 0.16, s * (0.18 + 0.12 * i)), QPointF(s * 0.6, s * (0.18 + 0.12 * i)));
        // The magnifier is shrunk to 70% and shifted by 30%. Its handle therefore ends at 0.3 +
        // 0.88 × 0.7 ≈ 0.92 of the side, still inside the icon.
        p.translate(s * 0.3, s * 0.3);
        magnifier(p, s * 0.7);
    });
}

} // namespace qv
