#include "navigation/widgets/TitleLabel.h"

#include "navigation/DropShadow.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const DropShadow::Style TitleShadow{QPoint(1, 5), 4, QColor(0, 0, 0, 119)};

} // namespace

TitleLabel::TitleLabel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont big = font();
    big.setPixelSize(32);
    big.setBold(true);
    setFont(big);
}

void TitleLabel::paintEvent(QPaintEvent*)
{
    Q_EMIT UpdateInfo();
    QPainter g(this);
    const QPoint baseline(5, height() - fontMetrics().ascent());
    const QString shown = ShownTitle();
    // The blurred text is made again only when the title or the size changes.
    const QString key =
        shown + QLatin1Char('\n') + QString::number(width()) + QLatin1Char('x') + QString::number(height());
    if (key != mShadowKey) {
        const int m = DropShadow::Margin(TitleShadow);
        QImage shape(size() + QSize(2 * m, 2 * m), QImage::Format_Alpha8);
        shape.fill(0);
        QPainter p(&shape);
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(baseline + QPoint(m, m), shown);
        p.end();
        mShadow = DropShadow::Blurred(shape, TitleShadow);
        mShadowKey = key;
    }
    const int m = DropShadow::Margin(TitleShadow);
    g.drawImage(TitleShadow.offset - QPoint(m, m), mShadow);
    g.setPen(Qt::white);
    g.drawText(baseline, shown);
}

QString TitleLabel::ShownTitle() const
{
    // Inset by the text's own 5 pixels on the left and as much for the shadow on the right.
    return fontMetrics().elidedText(Title, Qt::ElideRight, std::max(0, width() - 10));
}
