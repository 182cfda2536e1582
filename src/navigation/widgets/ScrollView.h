#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

// Lays scroll bars over a host widget that draws or places its own content, so the host gets the
// system's bars and wheel scrolling while it keeps drawing itself. The bars scroll an empty document
// whose size the owner sets; every change of the visible origin is reported through originChanged
// and the owner moves or redraws its content accordingly.
//
// The scroll area covers the host and follows its size. Its viewport is transparent and passes
// mouse presses on to the host; widgets that should scroll under the bars (the navigator's panes)
// are placed in Viewport(), which clips them to the visible part and hands their unused wheel
// events to the bars.
//
// With EdgeBars nothing covers the host: two bare scroll bars lie along its right and bottom
// edges as its children, so children of the host and drops keep reaching it. The owner then
// decides which bar shows, and turns wheel events into bar moves itself (ScrollBy).
class ScrollView final : public QObject
{
    Q_OBJECT

public:
    enum class Placement { Overlay, EdgeBars };

    ScrollView(QWidget* host, QSize documentSize, Placement placement = Placement::Overlay);
    ~ScrollView() override;

    // Stops reporting origin changes. The bars stay over the host and still scroll.
    void close();

    // Shows the top-left corner of the document.
    void ScrollToZero();

    QSize DocumentSize() const { return mDocumentSize; }
    // Nothing changes when the size is the one already set.
    void SetDocumentSize(QSize size);

    // The size of the scroll area (the host's size).
    QSize ViewSize() const;
    // How much of the document shows at a time: what the bars' ranges count with. With edge bars
    // that is the host up to the bar area's far edges, less the strips of the bars shown.
    QSize VisibleSize() const;

    // X: how far the view is scrolled to the right; Y: how far down from the top.
    QPoint ScrollOrigin() const;
    void SetScrollOrigin(QPoint origin);

    // The overlay's viewport; null with edge bars.
    QWidget* Viewport() const;

    // Edge bars only: shows or hides each bar (both hidden at first).
    void SetBarsShown(bool horizontal, bool vertical);
    // Edge bars only: the rectangle whose right and bottom edges the bars lie along (the whole
    // host when none). The vertical bar takes the corner.
    void SetBarArea(std::optional<QRect> area);
    // Moves the bars by a wheel's pixel delta (positive: towards the document's end).
    void ScrollBy(QPoint delta);
    QScrollBar* HorizontalBar() const;
    QScrollBar* VerticalBar() const;

    // Offered every wheel event over the view first, with the pointer position (from the view's
    // top-left corner) and the deltas negated as the platform reports them; returning true keeps
    // the view from scrolling.
    std::function<bool(int x, int y, int dx, int dy)> MouseWheel;

Q_SIGNALS:
    // X is the document's left edge relative to the view (0 at rest, negative when scrolled to the
    // right); Y is the distance scrolled down from the top.
    void originChanged(QPoint origin);
    // Edge bars only: the host changed size; ranges and page steps are already updated.
    void viewResized();

private:
    friend class ScrollBridgeArea;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void UpdateRanges();
    void PlaceEdgeBars();
    // Edge bars: how far the document can be seen from the host's top-left corner, the bars'
    // strips left out.
    QSize EdgeBarsView() const;
    void ReportOrigin();
    bool OfferWheel(QPoint position, QPoint delta);

    QWidget* mHost;
    QPointer<QAbstractScrollArea> mArea;
    QPointer<QScrollBar> mHorizontal;
    QPointer<QScrollBar> mVertical;
    std::optional<QRect> mBarArea;
    QSize mDocumentSize;
    bool mClosed = false;
};
