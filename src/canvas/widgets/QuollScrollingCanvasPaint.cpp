// Painting, the cached layers and export of the scrolling canvas.
#include "canvas/CanvasInput.h"
#include "canvas/CanvasTimer.h"
#include "canvas/ScrollingCanvasMath.h"
#include "canvas/widgets/QuollScrollingCanvas.h"
#include "navigation/widgets/ScrollView.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

using QuollGeometry::DoubleRect;
namespace M = ScrollingCanvasMath;

namespace {

// The end of the last paint of any canvas, in microseconds; negative before the first.
double lastPaintEnd = -1;

// Pictures wider than 32767 or taller than 32766 pixels, or empty, are not made: that part
// stays unrendered.
bool PictureFits(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= 32767 && size.height() <= 32766;
}

QImage NewPicture(QSize size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves the pixels of a new picture uninitialised. They are cleared here because
    // owners may paint just a part of it, or nothing.
    picture.fill(Qt::transparent);
    return picture;
}

// Replaces the pixels of target at origin with source's top-left size, transparency included.
void ReplacePixels(QImage& target, QPoint origin, const QImage& source, QSize size)
{
    QPainter p(&target);
    // Source mode copies transparency as well. The default mode would let old pixels show through
    // wherever the new ones are transparent, so erased content would stay visible.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(origin, source, QRect(QPoint(0, 0), size));
}

} // namespace

void QuollScrollingCanvas::paintEvent(QPaintEvent* event)
{
    // Starts the clock at the first paint, so that its duration is that paint's own time and not
    // one counted from -1.
    if (lastPaintEnd < 0)
        lastPaintEnd = CanvasInput::Microseconds();
    {
        // The inner block ends the painter before the clock is read, so the work of finishing the
        // drawing is counted too.
        QPainter g(this);
        QList<QRect> areas;
        for (const QRect& r : event->region())
            areas.append(r);
        PaintCocoa(g, areas);
    }
    const double now = CanvasInput::Microseconds();
    // Counted from the end of the previous paint, so the idle time between paints is included:
    // paints that end at 5000 and 7500 give 2500 microseconds, even if the second took 300.
    LastFrameDuration = now - lastPaintEnd;
    lastPaintEnd = now;
    // A slow frame puts off the full-quality frame after zooming.
    if (ReRenderZoomTimer->Mode() == 1 && LastFrameDuration > 1000)
        ReRenderZoomTimer->SetMode(1);
}

// Smoothing goes on when M::InterpolationQuality answers High and off for any other answer. A
// canvas is at rest when it is not zooming and has no speed on either axis.
void QuollScrollingCanvas::SetInterpolationQuality(QPainter& g, bool interpolate, bool force) const
{
    const bool atRest = !mzooming && XVelocity == 0 && YVelocity == 0;
    g.setRenderHint(QPainter::SmoothPixmapTransform,
                    M::InterpolationQuality(interpolate, force, atRest) == M::Interpolation::High);
}

// Draws each area back to front: background pattern, backdrop, document and drag content, cached
// overlay, overlay image, scrollers. Document content is placed by mbounds and scaled by the zoom;
// the pattern, backdrop and overlays are placed in view pixels at their own size. The pattern and
// the reduced document picture are built here when they are missing.
void QuollScrollingCanvas::PaintCocoa(QPainter& g, const QList<QRect>& givenAreas)
{
    // This return comes before the sizes are recorded, so a resize met while there are no bounds
    // is still noticed by the first paint that has them.
    if (mClosed || !mbounds)
        return;
    const bool sizeChanged = height() != oldheight || width() != oldwidth;
    oldheight = height();
    oldwidth = width();
    if (sizeChanged) {
        if (Resizing)
            Resizing();
        // The pattern picture is made for one view size. Dropping it makes the code below build it
        // again, once, for the new size.
        CGBGPattern = QImage();
        if (RenderOverlay.HasPicture())
            RedrawStaticLayer();
    }
    g.save();
    // The redraw methods skip a picture that is still a plain image of the right size, taking it
    // as rebuilt and not yet painted. Turning it into a layer here ends that state, so the next
    // redraw request is carried out. The overlay rebuilt just above is included.
    for (CanvasPicture* picture : {&mImage, &mBackdropImage, &mOverlayImage, &RenderOverlay, &RenderImage, &RenderDrag})
        picture->MakeLayer();
    const DoubleRect visible = ViewableScrollingArea();
    AdjustBounds();
    const double bl = mbounds->left();
    const double bt = mbounds->top();
    const double bw = mbounds->width();
    const double bh = mbounds->height();
    const double z = mZoom;
    // The room kept below a wide document for the horizontal scroller is no part of the picture:
    // the picture keeps its own aspect.
    const QRectF document(bl, bt, bw, std::min(bh, mScrollingLayerSize.height() * z));
    SetInterpolationQuality(g, false, true);

    if (mBackgroundPattern.HasPicture() && CGBGPattern.isNull()) {
        const QSize size(width(), M::BackgroundLayerHeight(height(), BGTileRect.height()));
        if (PictureFits(size)) {
            CGBGPattern = NewPicture(size);
            QPainter p(&CGBGPattern);
            p.fillRect(CGBGPattern.rect(), QBrush(mBackgroundPattern.image()));
        }
    }

    QList<QRect> areas = givenAreas;
    if (areas.isEmpty())
        areas.append(rect());
    for (qsizetype i = 0; i < areas.size(); ++i) {
        const QRect r = areas[i];
        // The clip and the smoothing hint belong to one area. Without this save and its restore
        // they would carry over to the next one.
        g.save();
        g.setClipRect(r);
        if (!CGBGPattern.isNull())
            g.drawImage(0, 0, CGBGPattern);
        // Aligned to the bottom edge: in a view 600 high a picture 200 high starts at y 400, and
        // one 700 high starts at -100 and loses its top.
        if (mBackdropImage.HasPicture())
            g.drawImage(0, height() - mBackdropImage.image().height(), mBackdropImage.image());
        if (Zoom() != 1)
            SetInterpolationQuality(g, mInterpolation, false);
        if (isVectorMode()) {
            if (mImage.HasPicture())
                g.drawImage(document, mImage.image());
            // The area in document units. With the left bound at -100 and zoom 2, a view area
            // starting at x 50 and 200 wide becomes 75 and 100 wide.
            RelativeArea = DoubleRect((r.left() - bl) / z, (r.top() - bt) / z, r.width() / z, r.height() / z);
            if (mbounds->Overlaps(DoubleRect(r))) {
                g.save();
                // The owner's drawing stays inside the visible document as well as the area.
                g.setClipRect(QRectF(visible.left(), visible.top(), visible.width(), visible.height()),
                              Qt::IntersectClip);
                // The last two arguments are the document position that lies at the painter's
                // origin: a left bound of -100 at zoom 2 gives 50. The cached layers pass their
                // buffer's corner in the same place.
                if (PaintScrollingLayer)
                    PaintScrollingLayer(g, RelativeArea, z, -bl / z, -bt / z);
                if (PaintDragLayer)
                    PaintDragLayer(g, RelativeArea, z, -bl / z, -bt / z);
                // Lifts the clip to the document, since overlays and scrollers may also cover the
                // view outside it.
                g.restore();
            }
        } else {
            // A reduced document is scaled once and the copy reused until it is released. While a
            // zoom is under way the size keeps changing, so the full picture is drawn directly
            // instead.
            if (mZoom < 1 && !mzooming) {
                if (mImage.HasPicture() && !ScrollingImageScaled.HasPicture()) {
                    // Rounded up and at least 1: a width of 333.3 gives 334, and a tiny zoom still
                    // gives a picture that can be made.
                    const QSize size(std::max(1, static_cast<int>(std::ceil(document.width()))),
                                     std::max(1, static_cast<int>(std::ceil(document.height()))));
                    const bool smooth =
                        M::InterpolationQuality(mInterpolation, false, XVelocity == 0 && YVelocity == 0) ==
                        M::Interpolation::High;
                    ScrollingImageScaled = CanvasPicture::FromImage(mImage.image().scaled(
                        size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation));
                    // The loop at the start of the paint does not cover this picture, so it
                    // becomes a layer as soon as it is made.
                    ScrollingImageScaled.MakeLayer();
                }
                if (ScrollingImageScaled.HasPicture())
                    g.drawImage(document, ScrollingImageScaled.image());
                if (RenderImage.HasPicture())
                    g.drawImage(document, RenderImage.image());
            } else {
                if (mImage.HasPicture())
                    g.drawImage(document, mImage.image());
                if (RenderImage.HasPicture())
                    g.drawImage(document, RenderImage.image());
            }
            if (RenderDrag.HasPicture())
                g.drawImage(document, RenderDrag.image());
        }
        SetInterpolationQuality(g, false, true);
        if (RenderOverlay.HasPicture())
            g.drawImage(0, height() - RenderOverlay.image().height(), RenderOverlay.image());
        if (mOverlayImage.HasPicture())
            g.drawImage(0, height() - mOverlayImage.image().height(), mOverlayImage.image());
        if (mBuiltInScrollers) {
            SetInterpolationQuality(g, true, true);
            for (QuollScrollerClass* scroller : {mScrollH.get(), mScrollV.get()}) {
                if (scroller->Opacity() > 0 && scroller->Bounds().Overlaps(DoubleRect(r)))
                    scroller->DrawInto(g, 0, 0);
            }
            SetInterpolationQuality(g, mInterpolation, false);
        }
        g.restore();
    }
    g.restore();
    // Called last, with the new size drawn and the painter's state restored, whereas Resizing ran
    // before the caches were renewed.
    if (sizeChanged && Resized)
        Resized();
}

// Ends the zooming state and drops the reduced copy, so the next paint below zoom 1 scales the
// document afresh for the zoom reached.
void QuollScrollingCanvas::ReRenderZoom()
{
    if (mClosed)
        return;
    ScrollingImageScaled.Release();
    mzooming = false;
    update();
}

// Updates the cached document layer in one of two ways: a missing or wrongly sized picture is
// rebuilt whole, whatever area was asked for; otherwise the area alone is painted into a buffer
// and copied in. Vector mode keeps no cache, because PaintCocoa calls the owner directly.
void QuollScrollingCanvas::RedrawScrollingLayer(const DoubleRect& area)
{
    if (isVectorMode()) {
        RenderImage.Release();
        return;
    }
    QRect r = area.ToRect();
    if (area.width() < 1 || area.height() < 1)
        return;
    const QSize size = mScrollingLayerSize;
    if (RenderImage.IsImage() && RenderImage.image().size() == size)
        return; // rebuilt whole and not painted since
    if (!RenderImage.HasPicture() || RenderImage.image().size() != size) {
        r = DoubleRect(0, 0, size.width(), size.height()).ToRect();
        // Released before the size check, so a layer that has become too large leaves nothing
        // rather than a picture of the old size.
        RenderImage.Release();
        if (!PictureFits(size))
            return;
        QImage picture = NewPicture(size);
        if (PaintScrollingLayer) {
            QPainter p(&picture);
            PaintScrollingLayer(p, DoubleRect(r), 1.0, 0, 0);
        }
        RenderImage = CanvasPicture::FromImage(picture);
        return;
    }
    if (BufferImage.size() != r.size())
        BufferImage = NewPicture(r.size());
    else
        BufferImage.fill(Qt::transparent);
    bool handled = false;
    if (PaintScrollingLayer) {
        // The painter must end before ReplacePixels reads the buffer, hence the inner block.
        QPainter p(&BufferImage);
        handled = PaintScrollingLayer(p, area, 1.0, r.left(), r.top());
    }
    if (!handled)
        return; // the layer keeps its old pixels
    ReplacePixels(RenderImage.pixels(), r.topLeft(), BufferImage, r.size());
}

// Works like RedrawScrollingLayer, but does nothing while the document lies outside the view, and
// treats an owner that declines to paint differently.
void QuollScrollingCanvas::RedrawDragLayer(const DoubleRect& area)
{
    if (!UseDragLayer) {
        RenderDrag.Release();
        return;
    }
    const QRect r = area.ToRect();
    const QSize size = mScrollingLayerSize;
    if (RenderDrag.IsImage() && RenderDrag.image().size() == size)
        return;
    const DoubleRect covered = DoubleRect(0, 0, width(), height()).Intersection(*mbounds);
    if (r.width() < 1 || r.height() < 1 || covered.width() < 1 || covered.height() < 1)
        return;
    if (!RenderDrag.HasPicture() || RenderDrag.image().size() != size) {
        RenderDrag.Release();
        if (!PictureFits(size))
            return;
        QImage picture = NewPicture(size);
        if (PaintDragLayer) {
            // A rebuild paints the whole layer, not only the region that asked for it.
            QPainter p(&picture);
            PaintDragLayer(p, DoubleRect(0, 0, size.width(), size.height()), 1.0, 0, 0);
        }
        RenderDrag = CanvasPicture::FromImage(picture);
        return;
    }
    // The buffer is replaced when it is too small in either direction and otherwise reused, even
    // if larger. It is cleared whole, so nothing of an earlier drag remains.
    if (dragbufferimage.isNull() || dragbufferimage.width() < r.width() || dragbufferimage.height() < r.height())
        dragbufferimage = NewPicture(r.size());
    else
        dragbufferimage.fill(Qt::transparent);
    bool handled = false;
    if (PaintDragLayer) {
        QPainter p(&dragbufferimage);
        handled = PaintDragLayer(p, DoubleRect(r), 1.0, r.left(), r.top());
    }
    // Unlike the scrolling layer, which keeps its old pixels, the drag layer is dropped. The next
    // request then rebuilds it whole.
    if (!handled) {
        RenderDrag.Release();
        return;
    }
    // Only the dirty rectangle changes, however large the reused buffer is.
    ReplacePixels(RenderDrag.pixels(), r.topLeft(), dragbufferimage, r.size());
}

void QuollScrollingCanvas::RedrawStaticLayer()
{
    RedrawStaticLayer(ViewArea());
}

// The overlay picture has the size of the view and neither scrolls nor zooms, so the area is in
// view pixels.
void QuollScrollingCanvas::RedrawStaticLayer(const DoubleRect& area)
{
    if (!UseOverlayLayer) {
        RenderOverlay.Release();
        return;
    }
    QRect r = area.ToRect();
    // A picture rebuilt whole and not painted since needs no partial redraw, unless the view has
    // changed size meanwhile: then it is rebuilt again at the new size.
    if (RenderOverlay.IsImage() && RenderOverlay.image().size() == size())
        return;
    if (!RenderOverlay.HasPicture() || RenderOverlay.image().size() != size()) {
        RenderOverlay.Release();
        if (!PictureFits(size()))
            return;
        r = rect();
        QImage picture = NewPicture(size());
        if (PaintOverlayLayer) {
            QPainter p(&picture);
            PaintOverlayLayer(p, r, 1.0, 0, 0);
        }
        RenderOverlay = CanvasPicture::FromImage(picture);
        return;
    }
    // Also turns away an empty area, for which no buffer could be made.
    if (!PictureFits(r.size()))
        return;
    if (BufferImageAbsolute.size() != r.size())
        BufferImageAbsolute = NewPicture(r.size());
    else
        BufferImageAbsolute.fill(Qt::transparent);
    if (PaintOverlayLayer) {
        QPainter p(&BufferImageAbsolute);
        PaintOverlayLayer(p, r, 1.0, area.left(), area.top());
    }
    // The owner's answer is not asked for here: an owner that draws nothing, or no owner at all,
    // leaves the area transparent.
    ReplacePixels(RenderOverlay.pixels(), r.topLeft(), BufferImageAbsolute, r.size());
}

void QuollScrollingCanvas::RenderToGraphics(QPainter& g, QSize size, bool withScrollingLayer, bool withDragLayer,
                                            bool withOverlay)
{
    RenderCocoa(g, size, withScrollingLayer, withDragLayer, withOverlay);
}

// Draws the content for export, without bounds, zoom or scrollers. Cached pictures are stretched
// to the given size, while in vector mode the owner paints at scale 1 and the size sets just the
// area and the clip.
void QuollScrollingCanvas::RenderCocoa(QPainter& g, QSize size, bool withScrollingLayer, bool withDragLayer,
                                       bool withOverlay)
{
    if (mClosed)
        return;
    // An export also counts as a paint here: a freshly rebuilt layer stops being skipped by the
    // redraw methods.
    for (CanvasPicture* picture : {&mImage, &mOverlayImage, &RenderImage, &RenderDrag})
        picture->MakeLayer();
    const QRect whole(QPoint(0, 0), size);
    const DoubleRect area(0, 0, size.width(), size.height());
    g.save();
    g.setClipRect(whole);
    if (isVectorMode()) {
        if (withScrollingLayer && mImage.HasPicture())
            g.drawImage(whole, mImage.image());
        if (withScrollingLayer && PaintScrollingLayer)
            PaintScrollingLayer(g, area, 1.0, 0, 0);
        if (withDragLayer && PaintDragLayer)
            PaintDragLayer(g, area, 1.0, 0, 0);
    } else {
        if (withScrollingLayer && mImage.HasPicture())
            g.drawImage(whole, mImage.image());
        if (withScrollingLayer && RenderImage.HasPicture())
            g.drawImage(whole, RenderImage.image());
        if (withDragLayer && RenderDrag.HasPicture())
            g.drawImage(whole, RenderDrag.image());
    }
    // At its own size, its bottom edge one view height below the top.
    if (withOverlay && mOverlayImage.HasPicture())
        g.drawImage(0, height() - mOverlayImage.image().height(), mOverlayImage.image());
    g.restore();
}

QImage QuollScrollingCanvas::Snapshot(bool withScrollingLayer, bool withDragLayer, bool withOverlay)
{
    int w = 0;
    int h = 0;
    if (withScrollingLayer || withDragLayer) {
        w = ScrollingLayerWidth();
        h = ScrollingLayerHeight();
    }
    if (withOverlay) {
        // The overlay belongs to the view, so the picture must hold both: a layer of 800 by 600
        // and a view of 1000 by 500 give 1000 by 600.
        w = std::max(w, width());
        h = std::max(h, height());
    }
    w = std::min(32766, w);
    h = std::min(32766, h);
    // A null image is the answer when no layer was asked for, when the size is empty or when the
    // canvas is closed.
    if (w < 1 || h < 1 || mClosed)
        return QImage();
    QImage picture = NewPicture(QSize(w, h));
    QPainter p(&picture);
    RenderToGraphics(p, picture.size(), withScrollingLayer, withDragLayer, withOverlay);
    // The painter is ended first, as the picture must not be handed over while it is still being
    // painted on.
    p.end();
    return picture;
}
