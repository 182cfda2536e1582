// The overlay scroller's fading and drawing.
#include "canvas/Int32Conversion.h"
#include "canvas/QuollScrollerClass.h"
#include "canvas/ScrollerCanvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using QuollGeometry::DoubleRect;
using QuollGeometry::TruncateToInt32;

namespace {

// Opacities are per cent: from 0 to 80 in steps of 10 takes eight ticks, about 160 ms while the
// timer keeps its period.
constexpr int FullOpacity = 80;
constexpr int OpacityPerStep = 10;
constexpr int StepPeriodMs = 20;
constexpr int PauseBeforeFadeOutMs = 500;
// The knob is drawn from a picture of twice its size with a margin of this many picture pixels.
constexpr int PictureScale = 2;
constexpr int PictureMargin = 2;

} // namespace

void QuollScrollerClass::SetVisible(bool v)
{
    // Makes the next AnimateVisible take one plain step instead of measuring time since an earlier
    // fade.
    LastMS = -1;
    // Without auto-hide a scroller with something to scroll neither fades in nor out on request.
    if (mMaximum > 0 && !AutoHide)
        return;
    if (v && mMaximum == 0)
        return;
    if (mClosed)
        return;
    mVisible = v;
    // A fade-out from full opacity starts with a pause. Only the first tick waits 500 ms, because
    // AnimateVisible sets the interval back to 20 ms.
    if (!v && mOpacity == FullOpacity)
        mVisibleTimer.setInterval(PauseBeforeFadeOutMs);
    mVisibleTimer.stop();
    mVisibleTimer.setSingleShot(false);
    mVisibleTimer.start();
}

void QuollScrollerClass::Show(bool immediately)
{
    if (mMaximum == 0)
        return;
    if (!immediately) {
        SetVisible(true);
        return;
    }
    if (mOpacity == FullOpacity)
        return;
    // This path bypasses SetVisible and its AutoHide test, so a scroller that may not fade can
    // still be brought to full opacity.
    SetOpacity(FullOpacity);
    RaiseRefresh(mBounds);
    mVisibleTimer.stop();
    LastMS = -1;
}

void QuollScrollerClass::Hide(bool immediately)
{
    // With a maximum of 0 the request passes whatever AutoHide says, so a scroller with nothing to
    // scroll can disappear.
    if (mMaximum > 0 && !AutoHide)
        return;
    if (immediately)
        SetOpacity(0);
    else
        SetVisible(false);
}

void QuollScrollerClass::AnimateVisible()
{
    mVisibleTimer.setInterval(StepPeriodMs);
    const double now = Parent.Microseconds();
    // A late tick makes a proportionally larger step.
    double f = ((now - LastMS) / 1000000.0) / (StepPeriodMs / 1000.0);
    // Without a previous step there is no elapsed time to use. Otherwise a tick after 30 ms gives
    // f = 1.5 and moves the opacity by 15 instead of 10.
    if (!(LastMS > 0))
        f = 1;
    LastMS = now;
    if (mVisible) {
        // The end is tested before stepping, so the tick after the one that reaches 80 settles the
        // value and stops the timer.
        if (mOpacity >= FullOpacity) {
            mVisibleTimer.stop();
            SetOpacity(FullOpacity);
            LastMS = -1;
            return;
        }
        SetOpacity(TruncateToInt32(mOpacity + f * OpacityPerStep));
    } else {
        if (mOpacity <= 0) {
            mVisibleTimer.stop();
            SetOpacity(0);
            LastMS = -1;
            return;
        }
        SetOpacity(TruncateToInt32(mOpacity - f * OpacityPerStep));
    }
    // One pixel larger than the knob each way, since fractional mLeft and mTop let its drawn edge
    // spill into the next pixel.
    RaiseRefresh(DoubleRect(mLeft, mTop, mWidth + 1, mHeight + 1));
}

void QuollScrollerClass::RebuildRendering()
{
    const int b = mBorderWidth;
    // A knob 8 wide and 100 high gets a picture of 20 by 204; DrawInto scales all of it, margin
    // included, into the knob rectangle.
    const int pw = PictureScale * mWidth + 2 * PictureMargin;
    const int ph = PictureScale * mHeight + 2 * PictureMargin;
    QImage picture(std::max(pw, 1), std::max(ph, 1), QImage::Format_ARGB32_Premultiplied);
    const QColor fill(mFillColor.red(), mFillColor.green(), mFillColor.blue());
    const QColor border(mBorderColor.red(), mBorderColor.green(), mBorderColor.blue());
    // With a border, the whole picture starts in the border colour and the inset fill below leaves
    // a ring of b picture pixels.
    picture.fill(mHasBorder ? border : fill);
    {
        QPainter g(&picture);
        g.setRenderHint(QPainter::Antialiasing);
        if (mHasBorder) {
            const double corner = (PictureScale * mSize - 2 * b) / 2.0;
            g.setPen(Qt::NoPen);
            g.setBrush(fill);
            g.drawRoundedRect(QRectF(b + PictureMargin, b + PictureMargin, PictureScale * mWidth - 2 * b,
                                     PictureScale * mHeight - 2 * b),
                              corner, corner);
        }
        // The mask: the knob's rounded shape at the scroller's opacity, the margin and corners
        // transparent.
        QImage mask(picture.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.setPen(Qt::NoPen);
            m.setBrush(QColor(0, 0, 0, KnobAlpha(mOpacity)));
            const double corner = PictureScale * mSize / 2.0;
            m.drawRoundedRect(QRectF(PictureMargin, PictureMargin, PictureScale * mWidth, PictureScale * mHeight),
                              corner, corner);
        }
        // Keeps the picture's colours but multiplies their alpha by the mask's, so the mask's
        // black has no effect on the colour.
        g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        g.drawImage(0, 0, mask);
    }
    mRendering = picture;
}

int QuollScrollerClass::KnobAlpha(int opacity)
{
    // The mask's grey is 1 − opacity; in a mask white is transparent, black opaque.
    const double grey = std::clamp(1.0 - opacity / 100.0, 0.0, 1.0);
    // Opacity 80 gives grey 0.2, which is 51, and so alpha 204.
    return 255 - int(std::lround(grey * 255));
}

QRectF QuollScrollerClass::DrawRect(int x, int y) const
{
    return QRectF(x + mLeft, y + mTop, mWidth, mHeight);
}

void QuollScrollerClass::DrawInto(QPainter& g, int x, int y)
{
    if (mRendering.isNull())
        RebuildRendering();
    g.drawImage(DrawRect(x, y), mRendering);
}
