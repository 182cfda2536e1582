/*
 * Shows the installer's background picture and takes new ones by drag and drop. A drop is
 * numbered, its data is copied out on the GUI thread and decoded on a worker, and dropRead then
 * shows the result and emits pictureDropped. Several drops may be read at once; mPending holds
 * those still running, and mShownDrop keeps an older one from replacing a newer picture. Clear in
 * the context menu empties the well and emits clearChosen.
 */
#include "packaging/widgets/BackgroundWell.h"

#include "icons/PictureReader.h"
#include "platform/Prompter.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

BackgroundWell::BackgroundWell(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
}

void BackgroundWell::SetPicture(const QImage& picture)
{
    // Emits nothing, so a picture set by the program is not mistaken for one the user dropped or
    // cleared.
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
    // The placement is worked out from a zero origin and then moved inside the frame: with
    // contents starting at (1, 1), a picture placed at (10, 20) is drawn at (11, 21).
    const QRectF inside = contentsRect();
    return PlaceBackground(mPicture.size(), inside.size(), mAlignment, mScaling).translated(inside.topLeft());
}

namespace {

// What a drop offers as a picture, taken out of it without decoding anything.
struct DroppedPicture
{
    PictureReader::OfferedPicture offered;
    QString file; // the first file, read when the data holds no picture

    static DroppedPicture From(const QMimeData* data)
    {
        DroppedPicture dropped;
        if (!data)
            return dropped;
        // The drop's data is only there during the event, so what the worker needs is copied out
        // now.
        dropped.offered = PictureReader::Offered(data);
        const QList<QUrl> urls = data->urls();
        // Only the first URL counts: if it is not a local file, file stays empty even when a later
        // one is.
        if (!urls.isEmpty() && urls.first().isLocalFile())
            dropped.file = urls.first().toLocalFile();
        return dropped;
    }
    bool IsEmpty() const { return offered.IsEmpty() && file.isEmpty(); }
    // Pictures from outside are read within bounds: a few damaged bytes must not stall anything.
    PictureReader::Taken Read() const
    {
        // The offered bytes come first; the file is read only when they give no picture.
        const PictureReader::Taken data = PictureReader::Decode(offered);
        if (!data.picture.isNull() || file.isEmpty())
            return data;
        PictureReader::Taken read = PictureReader::TakeFile(file);
        // The bytes' refusal is told only when the file gave no picture either.
        if (read.picture.isNull() && read.refusal.isEmpty())
            read.refusal = data.refusal;
        return read;
    }
};

} // namespace

QImage BackgroundWell::PictureFrom(const QMimeData* data)
{
    // Decodes on the calling thread and drops any refusal text, unlike TakeDrop.
    return DroppedPicture::From(data).Read().picture;
}

void BackgroundWell::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    // Keeps a picture larger than the well from painting over the frame.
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
    const QMimeData* data = event->mimeData();
    const QStringList formats = data->formats();
    const bool pictureBytes = std::any_of(formats.begin(), formats.end(),
                                          [](const QString& type) { return type.startsWith(QLatin1String("image/")); });
    // Wider than what a drop finally takes: a web link is accepted here, but TakeDrop turns it
    // down if it carries no picture.
    if (data->hasImage() || pictureBytes || data->hasUrls())
        event->acceptProposedAction();
}

void BackgroundWell::dropRead(quint64 drop, const PictureReader::Taken& read)
{
    const auto pending =
        std::find_if(mPending.begin(), mPending.end(), [drop](const PendingDrop& p) { return p.Drop == drop; });
    if (pending == mPending.end())
        return;
    // This runs inside the watcher's own finished signal, so the watcher must not be deleted
    // directly.
    pending->Watcher->deleteLater();
    mPending.erase(pending);
    // If drop 2 is read before drop 1, mShownDrop is 2 and the late result of 1 is discarded,
    // refusal included. If 2 gave no picture, mShownDrop was not raised and 1 may still be shown.
    if (drop <= mShownDrop)
        return;
    // A picture that is not read is told why, whatever the reason. Not in a box that waits: this
    // runs on its own time, whoever is running then.
    if (!read.refusal.isEmpty())
        Prompter::Current().ShowMessageLater(
            QStringLiteral("The picture was not taken as the background.\n\n") + read.refusal, this);
    const QImage& picture = read.picture;
    if (picture.isNull())
        return;
    mShownDrop = drop;
    SetPicture(picture);
    Q_EMIT pictureDropped(picture);
}

bool BackgroundWell::TakeDrop(const QMimeData* data)
{
    const DroppedPicture dropped = DroppedPicture::From(data);
    if (dropped.IsEmpty())
        return false;
    const quint64 drop = ++mDrops;
    auto* watcher = new QFutureWatcher<PictureReader::Taken>(this);
    mPending.push_back({drop, watcher});
    // Connected before the future is set, so that even a very quick read is noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, drop, watcher] { dropRead(drop, watcher->result()); });
    watcher->setFuture(QtConcurrent::run([dropped] { return dropped.Read(); }));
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
    // popup() returns at once, so the menu has to delete itself when it closes.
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
