#include "navigation/widgets/TitleLabel.h"

#include "navigation/DropShadow.h"

#include <QFontMetrics>
#include <QPainter>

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
    // The blurred text is made again only when the title or the size changes.
    const QString key =
        Title + QLatin1Char('\n') + QString::number(width()) + QLatin1Char('x') + QString::number(height());
    if (key != mShadowKey) {
        const int m = DropShadow::Margin(TitleShadow);
        QImage shape(size() + QSize(2 * m, 2 * m), QImage::Format_Alpha8);
        shape.fill(0);
        QPainter p(&shape);
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(baseline + QPoint(m, m), Title);
        p.end();
        mShadow = DropShadow::Blurred(shape, TitleShadow);
        mShadowKey = key;
    }
    const int m = DropShadow::Margin(TitleShadow);
    g.drawImage(TitleShadow.offset - QPoint(m, m), mShadow);
    g.setPen(Qt::white);
    g.drawText(baseline, Title);
}
