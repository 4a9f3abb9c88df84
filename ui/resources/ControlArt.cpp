/*
 * Paints the control pictures that have alpha, each into an image that starts fully transparent.
 * Every public painter makes its image with Transparent, opens a painter on it and draws. The
 * button, seek thumb and program icon share the knob drawing of PaintKnob. The row note and the
 * program icon share one eighth-note shape laid out in a 16-unit box. The program icon is drawn on
 * a 64-unit grid that is scaled to the requested size.
 */
#include "ArtPainting.h"
#include "Artwork.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace sonavel::art {
namespace {

QImage Transparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The fill leaves every pixel that is not drawn see-through when the picture is composited
    // over the panel.
    image.fill(Qt::transparent);
    return image;
}

void PaintNoteShape(QPainter& painter, const QColor& colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    QPainterPath note;
    // Head, stem and flag of an eighth note in a 16 x 16 box.
    note.addEllipse(QRectF(2.5, 10, 6.5, 4.8));
    note.addRect(QRectF(7.6, 2, 1.4, 10.5));
    QPainterPath flag;
    flag.moveTo(9, 2);
    flag.cubicTo(10, 4.5, 14, 5, 13, 9.5);
    flag.cubicTo(12.6, 7, 11, 6.2, 9, 6);
    flag.closeSubpath();
    note.addPath(flag);
    // simplified() merges the overlapping head, stem and flag into one outline, so the filled
    // shape shows no seams where they overlap.
    painter.drawPath(note.simplified());
}

} // namespace

QImage PaintButton(bool pressed)
{
    QImage image = Transparent(27, 27);
    QPainter painter(&image);
    // The rect runs from 0.5 to 26.5, leaving half a pixel on each side of the 27-pixel image for
    // the knob's edge.
    PaintKnob(painter, QRectF(0.5, 0.5, 26, 26), pressed);
    return image;
}

QImage PaintLed(bool lit)
{
    QImage image = Transparent(9, 9);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(4.5, 4.5);
    // The highlight centre sits at (3.3, 3.3), up and left of the lamp's centre. Its radius of 4.8
    // reaches just past the lamp's radius of 4, so the bright spot falls toward the top left.
    QRadialGradient lamp(centre - QPointF(1.2, 1.2), 4.8);
    if (lit) {
        lamp.setColorAt(0.0, QColor(230, 245, 255));
        lamp.setColorAt(0.35, QColor(90, 190, 255));
        lamp.setColorAt(1.0, QColor(10, 90, 200));
    } else {
        lamp.setColorAt(0.0, QColor(200, 202, 206));
        lamp.setColorAt(0.5, QColor(120, 124, 130));
        lamp.setColorAt(1.0, QColor(60, 62, 68));
    }
    painter.setPen(QPen(QColor(20, 22, 26, 220), 0.6));
    painter.setBrush(lamp);
    painter.drawEllipse(centre, 4.0, 4.0);
    return image;
}

QImage PaintSeekThumb(bool pressed)
{
    QImage image = Transparent(30, 30);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft drop shadow under the knob.
    QRadialGradient shadow(QPointF(16, 17), 14);
    shadow.setColorAt(0.7, QColor(0, 0, 0, 90));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // The knob's rect (3, 3, 24, 24) centres at (15, 15), so the shadow sits one pixel right and
    // two pixels down. Its alpha fades from 90 at 70% of the radius to 0 at the edge.
    painter.drawEllipse(QPointF(16, 17), 14, 14);
    PaintKnob(painter, QRectF(3, 3, 24, 24), pressed);
    // The index mark.
    painter.setBrush(pressed ? QColor(30, 110, 210) : QColor(60, 160, 255));
    painter.drawEllipse(QPointF(15, 15), 2.4, 2.4);
    return image;
}

QImage PaintNote()
{
    QImage image = Transparent(16, 16);
    QPainter painter(&image);
    PaintNoteShape(painter, Qt::black);
    return image;
}

QImage PaintEmptyRowPicture()
{
    // A note-sized, fully transparent picture for rows that show no note.
    return Transparent(16, 16);
}

QImage PaintProgramIcon(int size)
{
    QImage image = Transparent(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64-pixel grid and scaled, so every size shows the same picture.
    painter.scale(size / 64.0, size / 64.0);
    QLinearGradient face(0, 0, 64, 64);
    face.setColorAt(0, QColor(236, 238, 242));
    face.setColorAt(1, QColor(150, 154, 162));
    painter.setPen(QPen(QColor(60, 64, 70), 1.5));
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0));
    painter.drawRoundedRect(QRectF(10, 12, 44, 24), 4, 4);
    // Save and restore limit the translate and the 1.3 scale to the note, so the knob after it is
    // placed in plain grid units. The note spans about 20.8 units from (22, 13), which keeps it
    // inside the black display.
    painter.save();
    painter.translate(22, 13);
    painter.scale(1.3, 1.3);
    PaintNoteShape(painter, kLcdBlue);
    painter.restore();
    PaintKnob(painter, QRectF(24, 40, 16, 16), false);
    return image;
}

} // namespace sonavel::art
