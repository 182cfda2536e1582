#include "windows/widgets/LaunchWindow.h"

#include "app/Pictures.h"
#include "app/widgets/App.h"
#include "support/Failure.h"
#include "support/FileTypes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

LaunchWindow::LaunchWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LaunchWindow"));
    setWindowTitle(QStringLiteral("Kestrel"));
    setAcceptDrops(true);
    setFixedSize(420, 360);
}

void LaunchWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QImage logo = Pictures::KestrelImg();
    if (!logo.isNull()) {
        const QRect target((width() - 200) / 2, 30, 200, 200);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, logo);
    }
    p.drawText(QRect(0, 250, width(), 40), Qt::AlignCenter, QStringLiteral("Drop an application here"));
}

QStringList LaunchWindow::acceptedPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && FileTypes1::App().Accepts(url.toLocalFile()))
            paths.append(url.toLocalFile());
    return paths;
}

void LaunchWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void LaunchWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = acceptedPaths(event->mimeData());
    CatchAll(QStringLiteral("LaunchWindow.DropObject"), [&paths] {
        for (const QString& path : paths)
            TheApp()->WhenOpened([path] { TheApp()->MakeNewDoc(path, false); });
    });
    event->acceptProposedAction();
}
