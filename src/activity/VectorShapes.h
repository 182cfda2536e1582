#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

// The retained shapes an activity row is drawn from. Each keeps whatever drawing needs ready, so
// painting only draws. Coordinates are the owner's; Draw adds an offset.

// A text placed by an anchor point: left-aligned text starts at it, right-aligned text ends at
// it; on the baseline the anchor lies on the first line's baseline, at the top it is the top of
// the text. Line ends in the text start new lines.
class TextShape final
{
public:
    enum class Horizontal { Left, Center, Right };
    enum class Vertical { Baseline, Top };

    // A text shape's size when nobody sets one, in pixels.
    static constexpr double DefaultSize = 13;
    // The font every text shape starts in; "System" and the empty name also mean it.
    static QString DefaultFontName();
    static QFont MakeFont(const QString& name, double size);

    TextShape();

    QString Text;
    QPointF Anchor;
    QColor FillColor = Qt::black;
    Horizontal HorizontalAlignment = Horizontal::Left;
    Vertical VerticalAlignment = Vertical::Baseline;
    // Above 0: a longer line is cut to this width and ends in an ellipsis.
    double MaxWidth = 0;

    QString FontName() const { return mFontName; }
    void SetFontName(const QString& name);
    double Size() const { return mSize; }
    void SetSize(double size);
    const QFont& Font() const { return mFont; }

    void Draw(QPainter& painter, QPointF offset) const;
    // The text as drawn: cut to MaxWidth when it is longer.
    QString ShownText() const;
    // The drawn width of the text (its widest line), in pixels.
    double TextWidth() const;

private:
    void UpdateFont();

    // The last cut, kept so that a paint measures nothing while text, width and font stay.
    mutable QString mCutFrom;
    mutable double mCutWidth = 0;
    mutable QString mCut;
    QString mFontName;
    double mSize = DefaultSize;
    QFont mFont;
    double mAscent = 0;
};

// A rectangle placed by its centre, filled and optionally bordered.
class RectShape final
{
public:
    QPointF Center;
    QSizeF Size;
    QColor FillColor = QColor(0, 0, 0);
    double FillOpacity = 100; // percent
    int BorderWidth = 0;
    QColor BorderColor = QColor(0, 0, 0);
    double BorderOpacity = 0; // percent

    void Draw(QPainter& painter, QPointF offset) const;
};

// A picture placed by its centre and scaled about it.
class PictureShape final
{
public:
    QImage Image;
    QPointF Center;
    double Scale = 1;

    bool IsNull() const { return Image.isNull(); }
    // The drawn size in pixels: the picture's own size (in device-independent pixels) times Scale.
    double Width() const;
    double Height() const;

    void Draw(QPainter& painter, QPointF offset) const;
};
