#include "windows/widgets/about.h"

#include "app/Pictures.h"
#include "windows/widgets/FixedSizeContent.h"
#include "windows/widgets/PaintCanvas.h"

#include <QPainter>
#include <QPointer>

about::about(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("about"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kestrel"));
    QWidget* content = FixedSizeContent(this, QSize(401, 162));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);

    auto* logo = new PaintCanvas(
        QStringLiteral("Canvas1"), QStringLiteral("about.Canvas1.Paint"),
        [](QPainter& p, const QSize&) {
            const QImage picture = Pictures::KestrelSmall162();
            if (!picture.isNull())
                p.drawImage(QPoint(0, 0), picture);
        },
        content);
    logo->setGeometry(17, 0, 162, 162);
    // Hook: exclude this window from undo tracking once the undo engine exists.
}

about* about::Instance()
{
    static QPointer<about> window;
    if (!window)
        window = new about;
    return window;
}
