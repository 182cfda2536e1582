#include "packaging/widgets/BackgroundWell.h"

#include "icons/PictureReader.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

BackgroundWell::BackgroundWell(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
}

void BackgroundWell::SetPicture(const QImage& picture)
{
    mPicture = picture;
    update();
}

void BackgroundWell::SetPlacement(Qt::Alignment alignment, BackgroundScaling scaling)
{
    mAlignment = alignment;
    mScaling = scaling;
    update();
}

QRectF BackgroundWell::PictureFrame() const
{
    const QRectF inside = contentsRect();
    return PlaceBackground(mPicture.size(), inside.size(), mAlignment, mScaling).translated(inside.topLeft());
}

QImage BackgroundWell::PictureFrom(const QMimeData* data)
{
    if (!data)
        return {};
    // Pictures from outside are read within bounds: a few damaged bytes must not stall the window.
    if (const QImage image = PictureReader::FromMimeData(data); !image.isNull())
        return image;
    const QList<QUrl> urls = data->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        return PictureReader::FromFile(urls.first().toLocalFile()).valueOr(QImage());
    return {};
}

void BackgroundWell::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setClipRect(contentsRect());
    if (mPicture.isNull()) {
        p.drawText(contentsRect(), Qt::AlignCenter, tr("Drop an image here"));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PictureFrame(), mPicture);
}

void BackgroundWell::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasImage() || event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

bool BackgroundWell::TakeDrop(const QMimeData* data)
{
    const QImage picture = PictureFrom(data);
    if (picture.isNull())
        return false;
    SetPicture(picture);
    Q_EMIT pictureDropped(picture);
    return true;
}

void BackgroundWell::dropEvent(QDropEvent* event)
{
    if (TakeDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BackgroundWell::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!mPicture.isNull()) {
        connect(menu->addAction(tr("Clear")), &QAction::triggered, this, [this] {
            SetPicture(QImage());
            Q_EMIT clearChosen();
        });
    }
    menu->popup(event->globalPos() - QPoint(10, 5));
    event->accept();
}
