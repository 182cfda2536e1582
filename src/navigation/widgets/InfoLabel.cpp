/*
 * Wraps, measures and paints one titled card on a painter supplied by its owner. Update() first
 * lets a slot of UpdateInfo set Text, then Measure() wraps it and works out the height and
 * visibility that paint() relies on. A new height of a card with text is announced through
 * UpdateLayout, so that the owner can restack its cards.
 */
#include "navigation/widgets/InfoLabel.h"

#include "navigation/DropShadow.h"
#include "navigation/SummaryTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace {

const DropShadow::Style CardShadow{QPoint(0, 3), 4, QColor(0, 0, 0, 119)};

} // namespace

InfoLabel::InfoLabel(const QString& title, int width, QObject* parent) : QObject(parent), Title(title), mWidth(width)
{
    // One point per pixel, as on the platform the layout was made for.
    mTitleFont.setPixelSize(18);
    mTextFont.setPixelSize(11);
    mLayout.setFont(mTextFont);
    mLineHeight = QFontMetricsF(mTextFont).height();
}

void InfoLabel::Update()
{
    // The connected slot has to run directly, inside this call: Measure() reads the Text it sets.
    Q_EMIT UpdateInfo();
    Measure();
}

void InfoLabel::SetWidth(int width)
{
    // This also ends the recursion when a layout resizes the owner and its resize handler sets the
    // same widths again.
    if (width == mWidth)
        return;
    mWidth = width;
    Measure();
}

void InfoLabel::Measure()
{
    mTabWidth = static_cast<int>(QFontMetricsF(mTitleFont).horizontalAdvance(Title)) + 20;
    if (Text.isEmpty()) {
        // The old height stays and UpdateLayout is not raised, so the owner must restack by itself
        // after a card empties.
        mVisible = false;
        mLayout.clearLayout();
        return;
    }
    mVisible = true;
    mLayout.setText(SummaryTexts::DisplayText(Text));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mLayout.setTextOption(option);
    mLayout.beginLayout();
    qreal y = 0;
    // At width 660 lines wrap at 630: they start 5 pixels inside the body and end 9 before its
    // right edge. The minimum of 1 covers cards narrower than the margins.
    const qreal wrap = std::max(1, mWidth - 30);
    for (QTextLine line = mLayout.createLine(); line.isValid(); line = mLayout.createLine()) {
        line.setLineWidth(wrap);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    mLayout.endLayout();
    const int height = static_cast<int>(std::ceil(y)) + 35;
    if (height != mHeight) {
        mHeight = height;
        Q_EMIT UpdateLayout();
    }
}

void InfoLabel::paint(QPainter& g, bool active) const
{
    if (!mVisible)
        return;
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    // Each shape casts its own shadow, so the body's falls over the foot of the tab.
    const QRect tab(left, top, mTabWidth, 30);
    DropShadow::Draw(g, tab, 10, CardShadow);
    g.setBrush(QColor(0x66, 0x66, 0x66));
    g.drawRoundedRect(tab, 10, 10);
    const QRect body(left + 15, top + 27, mWidth - 16, mHeight - 27);
    DropShadow::Draw(g, body, 5, CardShadow);
    g.setBrush(Qt::white);
    g.drawRoundedRect(body, 5, 5);

    g.setFont(mTitleFont);
    g.setPen(Qt::white);
    g.drawText(QPointF(left + 8, top + 20), Title);
    g.setPen(active ? QColor(0x00, 0x11, 0x22) : QColor(0x20, 0x00, 0x00));
    // The layout is positioned by its top, so subtracting the ascent puts the first baseline at
    // top + 28 + mLineHeight.
    const qreal ascent = mLayout.lineCount() > 0 ? mLayout.lineAt(0).ascent() : 0;
    const QPointF at(left + 20, top + 28 + mLineHeight - ascent);
    // Only the lines in the painted area are drawn: a card may hold a thousand.
    const QRectF clip = g.hasClipping() ? g.clipBoundingRect() : QRectF();
    mLayout.draw(&g, at, {}, clip);
    g.restore();
}
