#include "navigation/widgets/ListViewer.h"

#include "app/Pictures.h"
#include "navigation/PaneListGeometry.h"
#include "navigation/PaneMotion.h"
#include "navigation/widgets/ScrollView.h"
#include "support/Failure.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

const QColor HighLighterBGColour(0x00, 0x00, 0x22);
constexpr double HighLighterOpacity = 0.30;
constexpr double BGImageOpacity = 0.05;
constexpr int FrameAlpha = 34;

// The built-in carpet picture is a small tile; the band and the texture overlay need a picture at
// least twice as wide as the widest list, so the tile is repeated across.
QImage WideTexture(const QImage& tile)
{
    constexpr int minimumWidth = 2 * (PaneMotion::MaximumListWidth + 10);
    if (tile.isNull() || tile.width() >= minimumWidth)
        return tile;
    const int copies = (minimumWidth + tile.width() - 1) / tile.width();
    QImage wide(copies * tile.width(), tile.height(), tile.format());
    QPainter p(&wide);
    for (int i = 0; i < copies; ++i)
        p.drawImage(i * tile.width(), 0, tile);
    return wide;
}

} // namespace

ListViewer::ListViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ListView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    mBGImage = WideTexture(Pictures::greybg());

    mHighlightTimer.setInterval(PaneListGeometry::BandPeriodMs);
    connect(&mHighlightTimer, &QTimer::timeout, this, &ListViewer::HighlighterTimerAction);
    mHighlightTimer.start();

    mScrollView = new ScrollView(this, size());
    connect(mScrollView, &ScrollView::originChanged, this, &ListViewer::Scrolled);
}

ListViewer::~ListViewer()
{
    mHighlightTimer.stop();
    disconnect(mScrollView, nullptr, this, nullptr);
    mScrollView->close();
}

void ListViewer::Add(const QString& label)
{
    mLabels.append(label);
    BuildList();
    update();
}

void ListViewer::BuildList()
{
    mLabelShapes.clear();
    mLabelFont = font();
    mLabelFont.setBold(false);
    mLabelFont.setPixelSize(mTextSize); // one point per pixel, as on the platform the layout was made for
    const QFontMetricsF metrics(mLabelFont);
    const double textTop = metrics.height() / 2;
    for (int i = 0; i < mLabels.size(); ++i) {
        QStaticText text(mLabels.at(i));
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), mLabelFont);
        const QPointF anchor(20, PaneListGeometry::LabelCentre(i, mItemHeight) - textTop);
        if (i == mSelectedIndex) {
            // A soft shadow one pixel down, the white label over it.
            mLabelShapes.push_back({text, anchor + QPointF(0, 1), QColor(0, 0, 0, qRound(255 * 0.30))});
            mLabelShapes.push_back({text, anchor, QColor(0xFF, 0xFF, 0xFF)});
        } else {
            mLabelShapes.push_back({text, anchor, QColor(0, 0, 0, qRound(255 * 0.80))});
        }
    }
    mScrollView->SetDocumentSize(QSize(width(), static_cast<int>(mLabels.size()) * mItemHeight));
}

void ListViewer::resizeEvent(QResizeEvent*)
{
    // The rows are as wide as the list: a narrower list must not get a sideways scroll bar.
    mScrollView->SetDocumentSize(QSize(width(), mScrollView->DocumentSize().height()));
}

void ListViewer::SetSelectedIndex(int index)
{
    if (index < 0 || index >= mLabels.size())
        return;
    mSelectedIndex = index;
    Q_EMIT SelectionChanged(mLabels.at(index), index);
}

void ListViewer::SetItemHeight(int height)
{
    mItemHeight = std::max(1, height);
    update();
}

void ListViewer::SetTextSize(int size)
{
    mTextSize = size;
    update();
}

void ListViewer::SetBGColor(const QColor& colour)
{
    mBGColor = colour;
    update();
}

void ListViewer::SetHighLighterY(double y)
{
    mHighLighterY = y;
    update();
}

bool ListViewer::AdvanceHighlight()
{
    const int c = PaneListGeometry::BandCentre(mSelectedIndex, mItemHeight);
    const PaneListGeometry::BandTick tick = PaneListGeometry::StepBand(mHighLighterY, c);
    mHighLighterY = tick.Y;
    update();
    if (tick.Stop)
        mHighlightTimer.stop();
    return !tick.Stop;
}

void ListViewer::HighlighterTimerAction()
{
    CatchAll(QStringLiteral("ListViewer.HighlighterTimerAction"), [this] { AdvanceHighlight(); });
}

void ListViewer::Scrolled(QPoint origin)
{
    mScrollPositionX = origin.x();
    mScrollPositionY = origin.y();
    update();
}

void ListViewer::MakeBand()
{
    // The tinted rectangle and the texture over it, composed once: drawing the result is the same
    // as drawing the two in turn.
    const int bandWidth = mBGImage.isNull() ? std::max(1, width()) : mBGImage.width();
    mBand = QImage(bandWidth, mItemHeight, QImage::Format_ARGB32_Premultiplied);
    mBand.fill(Qt::transparent);
    QPainter p(&mBand);
    p.setOpacity(HighLighterOpacity);
    p.fillRect(mBand.rect(), HighLighterBGColour);
    if (!mBGImage.isNull())
        p.drawImage(0, 0, mBGImage, 0, 0, bandWidth, mItemHeight);
}

void ListViewer::MakeOverlay()
{
    // The faint texture, tiled down the list's height, with its opacity built in, and the frame's
    // side edges over it (the labels never reach them). Translucent columns drawn on their own
    // would cost one blend per row each.
    mOverlay = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    mOverlay.fill(Qt::transparent);
    QPainter p(&mOverlay);
    if (!mBGImage.isNull()) {
        p.setOpacity(BGImageOpacity);
        const int th = mBGImage.height();
        // Centred on the left edge, the first copy centred on the top edge; copies go on until one
        // is centred at or below the bottom edge.
        const QPoint offset(-mBGImage.width() / 2, -th / 2);
        p.drawImage(offset, mBGImage);
        for (int k = 1; (k - 1) * th < height(); ++k)
            p.drawImage(offset + QPoint(0, k * th), mBGImage);
        p.setOpacity(1);
    }
    const QColor frame(0, 0, 0, FrameAlpha);
    p.fillRect(QRect(0, 1, 1, height() - 2), frame);
    p.fillRect(QRect(width() - 1, 1, 1, height() - 2), frame);
}

void ListViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), mBGColor);

    // The band, one row high, its right edge one pixel inside the list's.
    if (mBand.isNull() || mBand.height() != mItemHeight || (mBGImage.isNull() && mBand.width() != w))
        MakeBand();
    const int xc = static_cast<int>(w - mBand.width() / 2.0 - 1);
    const int bandTop = static_cast<int>(std::floor(mHighLighterY - mScrollPositionY - mItemHeight / 2.0 + 0.5));
    p.drawImage(QPoint(xc - mBand.width() / 2, bandTop), mBand);

    // The texture lies over the band and the background, and does not scroll.
    if (mOverlay.size() != size())
        MakeOverlay();
    p.drawImage(0, 0, mOverlay);

    p.translate(mScrollPositionX, -mScrollPositionY);
    p.setFont(mLabelFont);
    for (const LabelShape& shape : mLabelShapes) {
        p.setPen(shape.Colour);
        p.drawStaticText(shape.TopLeft, shape.Text);
    }
    p.resetTransform();

    // The frame's top and bottom edges (its sides are in the overlay); the top edge is drawn twice
    // and is therefore darker.
    const QColor frame(0, 0, 0, FrameAlpha);
    p.fillRect(QRect(0, 0, w, 1), frame);
    p.fillRect(QRect(0, h - 1, w, 1), frame);
    p.fillRect(QRect(0, 0, w, 1), frame);
}

void ListViewer::mousePressEvent(QMouseEvent* event)
{
    CatchAll(QStringLiteral("ListViewer.MouseDown"), [&] {
        const int row = PaneListGeometry::RowAt(event->position().y(), mScrollPositionY, mItemHeight,
                                                static_cast<int>(mLabels.size()));
        if (row < 0)
            return;
        SetSelectedIndex(row);
        BuildList();
        update();
        mHighlightTimer.start();
    });
    // Not claimed: the click starts no drag here.
    event->ignore();
}
