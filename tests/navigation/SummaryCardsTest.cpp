/*
 * Checks the drop shadow, the information cards and the pane that stacks them, mostly by painting
 * into a white image and reading pixels back. A card gets its text by pull: Update emits
 * UpdateInfo, the connected handler fills Text, and the card then works out its visibility and
 * height. A handler must therefore be connected before Update is called. The shadow tests start by
 * clearing the mask cache, which is shared by all drawing.
 */
#include "navigation/DropShadow.h"
#include "navigation/widgets/InfoLabel.h"
#include "navigation/widgets/InfoPane.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString CR(QChar(13));
// Cast 3 pixels downwards and not sideways, in black with an alpha of 119. Over white its full
// strength gives a grey of 255 - 119 = 136.
const DropShadow::Style CardShadow{QPoint(0, 3), 4, QColor(0, 0, 0, 119)};

QImage WhiteCanvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// 0 for white up to 255 for black, so on a white canvas it measures how much shadow lies on a
// pixel: full card shadow gives 119.
int Darkness(const QImage& image, int x, int y)
{
    return 255 - qGray(image.pixel(x, y));
}

} // namespace

TEST(DropShadow, FallsBelowTheShapeAndFadesOut)
{
    DropShadow::ClearCache();
    QImage image = WhiteCanvas(QSize(200, 160));
    QPainter p(&image);
    const QRect body(40, 40, 120, 60);
    DropShadow::Draw(p, body, 5, CardShadow);
    // Painted over the shadow as a card would be, so that only the part outside the body is left
    // to measure.
    p.fillRect(body, Qt::white);
    p.end();

    // The body covers rows 40 to 99 and its shadow falls 3 lower. Row 102 is therefore at the
    // shadow's bottom edge, while row 38 lies 5 above its top edge and must be paler.
    const int below = Darkness(image, 100, body.bottom() + 3);
    const int above = Darkness(image, 100, body.top() - 2);
    EXPECT_GT(below, 20);
    EXPECT_GT(below, above); // cast downwards on screen
    EXPECT_LT(below, 119);   // never darker than the colour's alpha
    EXPECT_EQ(Darkness(image, 100, body.bottom() + 20), 0);
    EXPECT_EQ(Darkness(image, 5, 5), 0);
    // Columns 37 and 162 are each 3 pixels outside the body, which covers 40 to 159.
    EXPECT_EQ(Darkness(image, body.left() - 3, 70), Darkness(image, body.right() + 3, 70)); // symmetric sideways
    EXPECT_EQ(Darkness(image, 100, 70), 0);                                                 // covered by the shape
}

TEST(DropShadow, TallShapesAreDrawnInSlicesThatMatchTheWholeMaskAndShareOneCacheEntry)
{
    DropShadow::ClearCache();
    const QRect tall(30, 30, 300, 400);
    QImage sliced = WhiteCanvas(QSize(400, 480));
    QPainter a(&sliced);
    DropShadow::Draw(a, tall, 5, CardShadow);
    DropShadow::Draw(a, tall.adjusted(0, 0, 0, -150), 5, CardShadow); // another card height
    a.end();
    // The two shapes are 400 and 250 high but equally wide. One entry serves both, so the height
    // must not be part of the cache key.
    EXPECT_EQ(DropShadow::CachedCount(), 1);

    QImage whole = WhiteCanvas(sliced.size());
    QPainter b(&whole);
    const int m = DropShadow::Margin(CardShadow);
    // The mask is larger than the shape by the margin on each side, so it starts that much further
    // up and left. With a margin of 8, for example, the shape at (30, 30) has its mask at (22,
    // 25).
    const QPoint origin = tall.topLeft() + CardShadow.offset - QPoint(m, m);
    b.drawImage(origin, DropShadow::Mask(tall.size(), 5, CardShadow));
    const QRect shorter = tall.adjusted(0, 0, 0, -150);
    b.drawImage(shorter.topLeft() + CardShadow.offset - QPoint(m, m), DropShadow::Mask(shorter.size(), 5, CardShadow));
    b.end();
    int worst = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            worst = std::max(worst, std::abs(qGray(whole.pixel(x, y)) - qGray(sliced.pixel(x, y))));
    // The slices may differ from the whole mask by one grey level, as rounding can, but a visible
    // seam would exceed that.
    EXPECT_LE(worst, 1);
}

TEST(InfoLabel, EmptyTextHidesTheCardAndKeepsItsHeight)
{
    InfoLabel card(QStringLiteral("Resources"), 660);
    QObject::connect(&card, &InfoLabel::UpdateInfo, &card, [&card] { card.Text = QStringLiteral("one") + CR; });
    card.Update();
    ASSERT_TRUE(card.Visible());
    const int height = card.Height();

    // Without this both handlers would run on the next Update.
    QObject::disconnect(&card, &InfoLabel::UpdateInfo, nullptr, nullptr);
    QObject::connect(&card, &InfoLabel::UpdateInfo, &card, [&card] { card.Text.clear(); });
    card.Update();
    EXPECT_FALSE(card.Visible());
    // The card keeps the height of its last text while hidden.
    EXPECT_EQ(card.Height(), height);

    QImage image = WhiteCanvas(QSize(700, 200));
    QPainter p(&image);
    card.paint(p, true);
    p.end();
    EXPECT_EQ(image, WhiteCanvas(QSize(700, 200))); // draws nothing
}

TEST(InfoLabel, GrowsByOneLineAndAsksForALayoutOnlyWhenTheHeightChanges)
{
    InfoLabel card(QStringLiteral("Info.plist Entries"), 660);
    QString next = QStringLiteral("A=1") + CR;
    QObject::connect(&card, &InfoLabel::UpdateInfo, &card, [&] { card.Text = next; });
    QSignalSpy layouts(&card, &InfoLabel::UpdateLayout);
    card.Update();
    const int oneLine = card.Height();
    EXPECT_GT(oneLine, 35);

    next += QStringLiteral("B=2") + CR;
    // The first Update has already asked for a layout, so the spy is emptied to count only what
    // the second line causes.
    layouts.clear();
    card.Update();
    const int lineHeight = card.Height() - oneLine;
    EXPECT_GT(lineHeight, 8);
    // Ties the height to 35 plus a whole number of lines. At 14 a line, one line gives 49 and two
    // give 63.
    EXPECT_EQ(card.Height(), 35 + 2 * lineHeight);
    EXPECT_EQ(layouts.count(), 1);
    card.Update();
    EXPECT_EQ(layouts.count(), 1);

    // A long line wraps at the card's width less 30.
    next = QString(400, QLatin1Char('w')) + CR;
    card.Update();
    const int wide = card.Height();
    // The text width falls from 630 to 300, so the 400 letters need more lines. SetWidth has to
    // measure again by itself, as no Update follows.
    card.SetWidth(330);
    EXPECT_GT(card.Height(), wide);
}

TEST(InfoLabel, PaintsTabBodyAndTextAtItsPlace)
{
    InfoLabel card(QStringLiteral("File Paths"), 660);
    QObject::connect(&card, &InfoLabel::UpdateInfo, &card,
                     [&card] { card.Text = QString(60, QChar(0x2588)) + CR; }); // full blocks: solid ink
    card.Update();
    card.left = 20;
    card.top = 10;

    for (const bool active : {true, false}) {
        QImage image = WhiteCanvas(QSize(720, card.Height() + 40));
        QPainter p(&image);
        p.setClipRect(image.rect()); // as in the pane's paint: only the lines inside are drawn
        card.paint(p, active);
        p.end();
        // The middle of the body, which starts 27 below the card's top. For a height of 49 and top
        // at 10 this is 10 + 27 + 11 = 48.
        const int mid = card.top + 27 + (card.Height() - 27) / 2;
        EXPECT_EQ(QColor(image.pixel(card.left + 15 + 2, card.top + card.Height() - 3)), QColor(Qt::white));
        // With left at 20 and a width of 660 the last body column is 679: column 678 is still
        // white and 682 is already outside.
        EXPECT_EQ(QColor(image.pixel(card.left + 658, mid)), QColor(Qt::white)); // the body ends at left + W - 1
        EXPECT_NE(QColor(image.pixel(card.left + 662, mid)), QColor(Qt::white)); // only the shadow beyond
        EXPECT_EQ(QColor(image.pixel(card.left + 3, card.top + 15)), QColor(0x66, 0x66, 0x66)); // the tab
        EXPECT_LT(qGray(image.pixel(card.left + 10, card.top + 31)), 250);                      // tab shadow
        // The body text's darkest pixel shows its colour.
        QRgb darkest = qRgb(255, 255, 255);
        for (int y = card.top + 28; y < card.top + card.Height(); ++y)
            for (int x = card.left + 20; x < card.left + 200; ++x)
                if (qGray(image.pixel(x, y)) < qGray(darkest))
                    darkest = image.pixel(x, y);
        // Glyph edges blend with the white body and are lighter, but the solid blocks contain
        // fully covered pixels, so the darkest one has the exact text colour, which differs
        // between an active and an inactive card.
        EXPECT_EQ(QColor(darkest), active ? QColor(0x00, 0x11, 0x22) : QColor(0x20, 0x00, 0x00));
    }
}

TEST(InfoPane, WithoutAProjectWindowEveryCardHidesAndThePaneKeepsItsMinimum)
{
    InfoPane pane;
    pane.UpdateInfos();
    EXPECT_EQ(pane.FreeSpace, 114);
    for (const InfoLabel* card : pane.Cards()) {
        EXPECT_FALSE(card->Visible());
        // Hidden cards take up no room, so the place for the next card never moves on from 114 and
        // all of them share it.
        EXPECT_EQ(card->top, 114);
    }
    EXPECT_EQ(pane.height(), 605);
    const QImage shot = pane.grab().toImage(); // paints the icon without a window: nothing, no crash
    EXPECT_FALSE(shot.isNull());
}
