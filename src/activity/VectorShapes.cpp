/*
 * Draws texts, rectangles and pictures at their own position plus the offset the caller passes. A
 * text's font, ascent and shortened form are kept between paints: the setters renew font and
 * ascent through UpdateFont, and ShownText renews the cut on demand. Rectangles and pictures work
 * out their box from the centre at each draw.
 */
#include "activity/VectorShapes.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {
// Room given to a text laid out from its anchor; texts are kept to a line or two.
constexpr double kTextRoom = 10000;
} // namespace

QString TextShape::DefaultFontName()
{
    return QGuiApplication::font().family();
}

// Starts from the application font, so weight and style carry over when only the family changes.
// The size is rounded and kept at 1 or more, since Qt rejects a pixel size of 0: 12.6 gives 13,
// 0.3 gives 1.
QFont TextShape::MakeFont(const QString& name, double size)
{
    QFont font = QGuiApplication::font();
    if (!name.isEmpty() && name.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        font.setFamily(name);
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

TextShape::TextShape()
{
    UpdateFont();
}

void TextShape::SetFontName(const QString& name)
{
    if (name == mFontName)
        return;
    mFontName = name;
    UpdateFont();
}

void TextShape::SetSize(double size)
{
    if (size == mSize)
        return;
    mSize = size;
    UpdateFont();
}

void TextShape::UpdateFont()
{
    mFont = MakeFont(mFontName, mSize);
    mAscent = QFontMetricsF(mFont).ascent();
    mCutFrom.clear();
    // Forces a new cut in the new font. ShownText compares widths only when MaxWidth is above 0,
    // so a stored 0 never matches, even for an empty text.
    mCutWidth = 0;
}

QString TextShape::ShownText() const
{
    if (MaxWidth <= 0)
        return Text;
    // Text and MaxWidth are public and change without a setter, so a change is noticed here, by
    // comparing with what the last cut was made from.
    if (MaxWidth != mCutWidth || Text != mCutFrom) {
        mCutFrom = Text;
        mCutWidth = MaxWidth;
        mCut = QFontMetricsF(mFont).elidedText(Text, Qt::ElideRight, MaxWidth);
    }
    return mCut;
}

double TextShape::TextWidth() const
{
    const QFontMetricsF metrics(mFont);
    double widest = 0;
    for (const QString& line : Text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

void TextShape::Draw(QPainter& painter, QPointF offset) const
{
    if (Text.isEmpty())
        return;
    const QPointF at = Anchor + offset;
    // drawText aligns to the top of the box, so a baseline anchor is moved up by the ascent: y 20
    // with ascent 12 gives top 8.
    const double top = VerticalAlignment == Vertical::Top ? at.y() : at.y() - mAscent;
    QRectF box;
    int flags = Qt::AlignTop | Qt::TextDontClip;
    switch (HorizontalAlignment) {
    case Horizontal::Left:
        box = QRectF(at.x(), top, kTextRoom, kTextRoom);
        flags |= Qt::AlignLeft;
        break;
    case Horizontal::Center:
        box = QRectF(at.x() - kTextRoom / 2, top, kTextRoom, kTextRoom);
        flags |= Qt::AlignHCenter;
        break;
    case Horizontal::Right:
        // The box's right edge lies on the anchor: for x 480 it runs from -9520 to 480, and the
        // text ends at 480.
        box = QRectF(at.x() - kTextRoom, top, kTextRoom, kTextRoom);
        flags |= Qt::AlignRight;
        break;
    }
    painter.setFont(mFont);
    painter.setPen(FillColor);
    painter.drawText(box, flags, ShownText());
}

void RectShape::Draw(QPainter& painter, QPointF offset) const
{
    const QRectF box(Center + offset - QPointF(Size.width() / 2, Size.height() / 2), Size);
    if (FillOpacity > 0) {
        QColor fill = FillColor;
        // Percent to alpha, held within 0 to 1: 40 gives 0.4, 150 gives 1.
        fill.setAlphaF(static_cast<float>(qBound(0.0, FillOpacity / 100, 1.0)));
        painter.fillRect(box, fill);
    }
    if (BorderWidth > 0 && BorderOpacity > 0) {
        QColor border = BorderColor;
        border.setAlphaF(static_cast<float>(qBound(0.0, BorderOpacity / 100, 1.0)));
        QPen pen(border, BorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half the width to keep the border
        // inside the box. With width 2 on a box 100 wide, the path is 98 wide and the outer edges
        // stay at 100.
        const double inset = BorderWidth / 2.0;
        painter.drawRect(box.adjusted(inset, inset, -inset, -inset));
    }
}

double PictureShape::Width() const
{
    // An image 64 pixels wide with a device pixel ratio of 2 and Scale 1.5 is drawn 48 wide.
    return Image.isNull() ? 0 : Image.width() / Image.devicePixelRatio() * Scale;
}

double PictureShape::Height() const
{
    return Image.isNull() ? 0 : Image.height() / Image.devicePixelRatio() * Scale;
}

void PictureShape::Draw(QPainter& painter, QPointF offset) const
{
    if (Image.isNull())
        return;
    const QSizeF size(Width(), Height());
    const QRectF target(Center + offset - QPointF(size.width() / 2, size.height() / 2), size);
    painter.drawImage(target, Image);
}
