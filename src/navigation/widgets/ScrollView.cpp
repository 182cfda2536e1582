#include "navigation/widgets/ScrollView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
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
    QPointer<ScrollView> mOwner;
};

ScrollView::ScrollView(QWidget* host, QSize documentSize) : QObject(host), mHost(host), mDocumentSize(documentSize)
{
    auto* area = new ScrollBridgeArea(host, this);
    mArea = area;
    area->setGeometry(host->rect());
    area->show();
    host->installEventFilter(this);
    UpdateRanges();
}

ScrollView::~ScrollView()
{
    if (mHost)
        mHost->removeEventFilter(this);
    delete mArea.data();
}

void ScrollView::close()
{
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
    UpdateRanges();
}

QSize ScrollView::ViewSize() const
{
    return mArea ? mArea->size() : QSize();
}

QPoint ScrollView::ScrollOrigin() const
{
    if (!mArea)
        return {};
    return QPoint(mArea->horizontalScrollBar()->value(), mArea->verticalScrollBar()->value());
}

void ScrollView::SetScrollOrigin(QPoint origin)
{
    if (!mArea)
        return;
    mArea->horizontalScrollBar()->setValue(origin.x());
    mArea->verticalScrollBar()->setValue(origin.y());
}

QWidget* ScrollView::Viewport() const
{
    return mArea ? mArea->viewport() : nullptr;
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mHost && event->type() == QEvent::Resize && mArea)
        mArea->setGeometry(mHost->rect());
    return false;
}

void ScrollView::UpdateRanges()
{
    if (!mArea)
        return;
    // Showing one bar narrows the viewport, which resizes it and brings us back here with the
    // final size. A document that fits the whole area needs no bar, even while bars still show.
    QSize view = mArea->viewport()->size();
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
    if (mClosed || !mArea)
        return;
    Q_EMIT originChanged(QPoint(-mArea->horizontalScrollBar()->value(), mArea->verticalScrollBar()->value()));
}

bool ScrollView::OfferWheel(QPoint position, QPoint delta)
{
    if (!MouseWheel)
        return false;
    return MouseWheel(position.x(), position.y(), -delta.x(), -delta.y());
}
