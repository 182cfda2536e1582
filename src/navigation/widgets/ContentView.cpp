#include "navigation/widgets/ContentView.h"

#include "navigation/BackgroundPicture.h"
#include "platform/ProgramBundle.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Read once for the whole run, on a pool thread from the moment the first pane area is made: the
// rest of its window is built meanwhile, and its first paint finds the picture ready.
QFuture<QImage>& backgroundLoading()
{
    static QFuture<QImage> loading =
        QtConcurrent::run([folder = ProgramBundle::ResourcesFolder()] { return BackgroundPicture::Load(folder); });
    return loading;
}

const QImage& backgroundPicture()
{
    static const QImage picture = backgroundLoading().result();
    return picture;
}

} // namespace

ContentView::ContentView(QWidget* parent) : QWidget(parent), mScrollBase(new QWidget(this))
{
    setObjectName(QStringLiteral("ContentView1"));
    // Every pixel is painted from the cache, so nothing under the area needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    mScrollBase->setObjectName(QStringLiteral("ScrollBase"));
    resize(558, 392);
    mScrollBase->setGeometry(rect());
    (void)backgroundLoading();
}

void ContentView::resizeEvent(QResizeEvent*)
{
    mScrollBase->setGeometry(rect());
}

void ContentView::paintEvent(QPaintEvent*)
{
    // The stretched picture is rendered once per size at the screen's resolution; each repaint
    // then copies it without scaling. It is composed over the navigator's white background, which
    // it would otherwise be blended with on every repaint.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (mBGScaled.isNull() || mBGScaled.size() != pixels) {
        mBGScaled = QPixmap(pixels);
        mBGScaled.setDevicePixelRatio(ratio);
        mBGScaled.fill(Qt::white);
        QPainter cache(&mBGScaled);
        cache.setRenderHint(QPainter::SmoothPixmapTransform);
        cache.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), backgroundPicture());
    }
    QPainter p(this);
    p.drawPixmap(0, 0, mBGScaled);
    p.fillRect(QRect(0, 0, width(), 1), Qt::black); // the top edge of the pane area
}
