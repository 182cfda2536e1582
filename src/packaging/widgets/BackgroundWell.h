#pragma once

#include "icons/PictureReader.h"
#include "packaging/BackgroundPlacement.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QImage>

#include <vector>

class QMimeData;

// The picture well of the installer's background: shows the picture as the Align and Scale
// menus place it, takes a dropped picture or picture file, and offers "Clear" on a contextual
// click. A dropped picture comes from outside: it is read on a worker thread and shown when read;
// a drop that turns out to be no picture changes nothing, and is told why.
class BackgroundWell final : public QFrame
{
    Q_OBJECT

public:
    explicit BackgroundWell(QWidget* parent = nullptr);

    const QImage& Picture() const { return mPicture; }
    void SetPicture(const QImage& picture);
    void SetPlacement(Qt::Alignment alignment, BackgroundScaling scaling);
    // Where the picture is drawn, in the well's coordinates.
    QRectF PictureFrame() const;
    // The picture a drop carries: its image data, else its first file opened as a picture.
    static QImage PictureFrom(const QMimeData* data);
    // Starts reading the picture a drop carries, then shows it and hands it on (pictureDropped);
    // false, changing nothing, when the drop offers no picture data and no file. Of drops read
    // meanwhile, none overtakes a later one.
    bool TakeDrop(const QMimeData* data);
    // Drops still being read are not shown (the project has been loaded again).
    void ForgetPendingDrops() { mShownDrop = mDrops; }
    // True while a drop is being read (it is shown and handed on when read).
    bool DropsPending() const { return !mPending.empty(); }

Q_SIGNALS:
    void pictureDropped(const QImage& picture);
    void clearChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QImage mPicture;
    Qt::Alignment mAlignment = Qt::AlignCenter;
    BackgroundScaling mScaling = BackgroundScaling::ToFit;
    void dropRead(quint64 drop, const PictureReader::Taken& read);

    quint64 mDrops = 0;     // drops taken
    quint64 mShownDrop = 0; // the latest shown, or forgotten
    struct PendingDrop
    {
        quint64 Drop;
        QFutureWatcher<PictureReader::Taken>* Watcher; // a child of the well
    };
    std::vector<PendingDrop> mPending; // in the order taken
};
