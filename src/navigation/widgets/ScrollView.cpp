/*
 * Keeps two scroll bars in step with a document size and a visible size, and reports the resulting
 * origin instead of scrolling content. In the overlay placement ScrollBridgeArea passes its
 * scroll, resize and wheel events to its ScrollView; with edge bars, the bars' value signals and a
 * filter on the host stand in for the first two. Changes of document size, host size, bar
 * visibility or bar area all lead to UpdateRanges. A new range may clamp a bar's value, which then
 * comes out through ReportOrigin. Which placement is in use is told by the pointers that are set:
 * mArea, or the two bars.
 */
#include "navigation/widgets/ScrollView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

// The scroll area itself: it scrolls nothing, it only tells its ScrollView.
class ScrollBridgeArea final : public QAbstractScrollArea
{
public:
    ScrollBridgeArea(QWidget* host, ScrollView* owner) : QAbstractScrollArea(host), mOwner(owner)
    {
        setObjectName(QStringLiteral("ScrollViewArea"));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

protected:
    // Runs when a bar's value changes. The distances are ignored because ReportOrigin reads the
    // absolute values from the bars.
    void scrollContentsBy(int, int) override
    {
        if (mOwner)
            mOwner->ReportOrigin();
    }

    void resizeEvent(QResizeEvent*) override
    {
        if (mOwner)
            mOwner->UpdateRanges();
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // Once the ScrollView is gone the bars have no owner to report to: nothing scrolls.
        if (!mOwner) {
            event->accept();
            return;
        }
        // Pixel deltas are used when the device gives them. Otherwise the angle, which comes in
        // eighths of a degree, is turned into degrees: a notch of 120 becomes 15.
        const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
        const QPoint position = viewport()->mapFrom(this, event->position().toPoint());
        if (mOwner->OfferWheel(position, delta)) {
            event->accept();
            return;
        }
        QAbstractScrollArea::wheelEvent(event);
    }

    // Mouse presses that the bars do not take belong to the host.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->ignore(); }

private:
    // Turns null once the ScrollView is gone, so the handlers test it before each use.
    QPointer<ScrollView> mOwner;
};

ScrollView::ScrollView(QWidget* host, QSize documentSize, Placement placement)
    : QObject(host), mHost(host), mDocumentSize(documentSize)
{
    if (placement == Placement::EdgeBars) {
        mHorizontal = new QScrollBar(Qt::Horizontal, host);
        mVertical = new QScrollBar(Qt::Vertical, host);
        mHorizontal->setObjectName(QStringLiteral("ScrollViewHorizontalBar"));
        mVertical->setObjectName(QStringLiteral("ScrollViewVerticalBar"));
        for (QScrollBar* bar : {mHorizontal.data(), mVertical.data()}) {
            bar->setFocusPolicy(Qt::NoFocus);
            // An explicit hide also keeps the bars hidden when the host itself is shown later.
            bar->hide();
            connect(bar, &QScrollBar::valueChanged, this, &ScrollView::ReportOrigin);
        }
        host->installEventFilter(this);
        PlaceEdgeBars();
        UpdateRanges();
        return;
    }
    auto* area = new ScrollBridgeArea(host, this);
    // Set before the area is laid out and shown, because its resize event leads to UpdateRanges,
    // which does nothing for the overlay without mArea.
    mArea = area;
    area->setGeometry(host->rect());
    // A child created after its host became visible stays hidden until it is shown explicitly.
    area->show();
    host->installEventFilter(this);
    UpdateRanges();
}

ScrollView::~ScrollView()
{
    if (mHost)
        mHost->removeEventFilter(this);
    // The area and the bars are children of the host as well. If the host has deleted them first,
    // these pointers read null and the deletes do nothing.
    delete mArea.data();
    delete mHorizontal.data();
    delete mVertical.data();
}

void ScrollView::close()
{
    // Also silences viewResized. Nothing sets it back, so closing is final.
    mClosed = true;
}

void ScrollView::ScrollToZero()
{
    SetScrollOrigin(QPoint(0, 0));
}

void ScrollView::SetDocumentSize(QSize size)
{
    if (size == mDocumentSize)
        return;
    mDocumentSize = size;
    // A smaller document can pull the origin back: in a view 400 wide, going from 900 to 500 cuts
    // the range from 500 to 100, so a bar at 300 drops to 100 and the change is reported.
    UpdateRanges();
}

QSize ScrollView::ViewSize() const
{
    if (mHorizontal)
        return mHost ? mHost->size() : QSize();
    return mArea ? mArea->size() : QSize();
}

QSize ScrollView::VisibleSize() const
{
    if (mHorizontal && mVertical && mHost)
        return EdgeBarsView();
    return mArea ? mArea->viewport()->size() : QSize();
}

QScrollBar* ScrollView::HorizontalBar() const
{
    if (mArea)
        return mArea->horizontalScrollBar();
    return mHorizontal;
}

QScrollBar* ScrollView::VerticalBar() const
{
    if (mArea)
        return mArea->verticalScrollBar();
    return mVertical;
}

QPoint ScrollView::ScrollOrigin() const
{
    if (!HorizontalBar() || !VerticalBar())
        return {};
    return QPoint(HorizontalBar()->value(), VerticalBar()->value());
}

void ScrollView::SetScrollOrigin(QPoint origin)
{
    if (!HorizontalBar() || !VerticalBar())
        return;
    // Each bar clamps and reports on its own. When both axes change, originChanged comes twice,
    // the first time with the new x and the old y.
    HorizontalBar()->setValue(origin.x());
    VerticalBar()->setValue(origin.y());
}

void ScrollView::ScrollBy(QPoint delta)
{
    if (!HorizontalBar() || !VerticalBar())
        return;
    // The bars clamp the sum: in a range of 0 to 100, a value of 90 moved by 30 stops at 100.
    HorizontalBar()->setValue(HorizontalBar()->value() + delta.x());
    VerticalBar()->setValue(VerticalBar()->value() + delta.y());
}

void ScrollView::SetBarsShown(bool horizontal, bool vertical)
{
    if (!mHorizontal || !mVertical)
        return;
    mHorizontal->setVisible(horizontal);
    mVertical->setVisible(vertical);
    // Visibility is set first, since both the horizontal bar's length and the visible size depend
    // on which bars show.
    PlaceEdgeBars();
    UpdateRanges();
}

QWidget* ScrollView::Viewport() const
{
    return mArea ? mArea->viewport() : nullptr;
}

void ScrollView::SetBarArea(std::optional<QRect> area)
{
    mBarArea = area;
    PlaceEdgeBars();
    UpdateRanges();
}

QSize ScrollView::EdgeBarsView() const
{
    const int thickness = mHost->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mHorizontal);
    const QRect r = mBarArea.value_or(mHost->rect());
    // Asks whether the bar would show if the host did, so the result is right while the host is
    // still hidden. With bars 16 thick, both shown, and a host of 400 by 300, the view is 384 by
    // 284.
    const int coveredRight = mVertical->isVisibleTo(mHost) ? thickness : 0;
    const int coveredBottom = mHorizontal->isVisibleTo(mHost) ? thickness : 0;
    return QSize(std::max(0, r.x() + r.width() - coveredRight), std::max(0, r.y() + r.height() - coveredBottom));
}

void ScrollView::PlaceEdgeBars()
{
    if (!mHost || !mHorizontal || !mVertical)
        return;
    const int thickness = mHost->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mHorizontal);
    const QRect r = mBarArea.value_or(mHost->rect());
    // Adds the width instead of using QRect::right(), which lies one pixel short of the far edge.
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    const int vw = mVertical->isVisibleTo(mHost) ? thickness : 0;
    if (r.height() > 0)
        mVertical->setGeometry(right - thickness, r.y(), thickness, r.height());
    // Shortened by the vertical bar's width only while that bar shows; otherwise it runs the full
    // width of the bar area.
    mHorizontal->setGeometry(r.x(), bottom - thickness, std::max(0, r.width() - vw), thickness);
    mHorizontal->raise();
    mVertical->raise();
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mHost || event->type() != QEvent::Resize)
        return false;
    if (mArea) {
        // The area's own resize event then updates the ranges. Edge bars have no such event, so
        // the branch below does it by hand, before telling listeners.
        mArea->setGeometry(mHost->rect());
    } else if (mHorizontal) {
        PlaceEdgeBars();
        UpdateRanges();
        if (!mClosed)
            Q_EMIT viewResized();
    }
    return false;
}

void ScrollView::UpdateRanges()
{
    if (mHorizontal && mVertical && mHost) {
        // The bars lie over the host, each covering a strip along the far edge of the other axis:
        // scrolled to its end, the document's last pixels come out beside the bar, not under it.
        const QSize view = EdgeBarsView();
        // The page step stays at 1 or more even when the view has shrunk to nothing.
        mHorizontal->setPageStep(std::max(1, view.width()));
        mVertical->setPageStep(std::max(1, view.height()));
        mHorizontal->setSingleStep(20);
        mVertical->setSingleStep(20);
        // A document 700 wide in a view 384 wide scrolls from 0 to 316; one that fits gets the
        // empty range 0 to 0.
        mHorizontal->setRange(0, std::max(0, mDocumentSize.width() - view.width()));
        mVertical->setRange(0, std::max(0, mDocumentSize.height() - view.height()));
        return;
    }
    if (!mArea)
        return;
    // Showing one bar narrows the viewport, which resizes it and brings us back here with the
    // final size. A document that fits the whole area needs no bar, even while bars still show.
    QSize view = mArea->viewport()->size();
    // Without this, bars could keep themselves alive. With bars 16 thick, an area of 400 by 300
    // has a viewport of 384 by 284, so a document of 390 by 290 would keep a range of 6 each way;
    // measured against the whole area both ranges are 0 and the bars go.
    const QSize whole = mArea->maximumViewportSize();
    if (mDocumentSize.width() <= whole.width() && mDocumentSize.height() <= whole.height())
        view = whole;
    QScrollBar* h = mArea->horizontalScrollBar();
    QScrollBar* v = mArea->verticalScrollBar();
    h->setPageStep(std::max(1, view.width()));
    v->setPageStep(std::max(1, view.height()));
    h->setSingleStep(20);
    v->setSingleStep(20);
    h->setRange(0, std::max(0, mDocumentSize.width() - view.width()));
    v->setRange(0, std::max(0, mDocumentSize.height() - view.height()));
}

void ScrollView::ReportOrigin()
{
    if (mClosed || !HorizontalBar() || !VerticalBar())
        return;
    Q_EMIT originChanged(QPoint(-HorizontalBar()->value(), VerticalBar()->value()));
}

bool ScrollView::OfferWheel(QPoint position, QPoint delta)
{
    // With no handler set the wheel is left to the bars.
    if (!MouseWheel)
        return false;
    // Negated so that positive means towards the document's end: a notch down arrives as -15 and
    // is offered as 15.
    return MouseWheel(position.x(), position.y(), -delta.x(), -delta.y());
}
