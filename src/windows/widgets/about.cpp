#include "windows/widgets/about.h"

#include "app/Pictures.h"
#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "platform/ProgramBundle.h"
#include "support/Failure.h"
#include "undo/Palimpsest.h"
#include "windows/widgets/FixedSizeContent.h"
#include "windows/widgets/IconDrop.h"
#include "windows/widgets/PaintCanvas.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

namespace {

QLabel* boldLabel(QWidget* parent, const QString& name, int points, QColor color, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(geometry);
    return label;
}

} // namespace

// A title and a close button only: without the customising hint the window manager adds the
// minimise and maximise buttons of its own. A tool window alone is made transient for the program's
// hidden leader window, which window managers such as openbox do not take for the program's other
// windows: a click on a project window would cover it. Kept on top, it floats above them all.
about::about(QWidget* parent)
    : QMainWindow(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint)
{
    CatchAll(QStringLiteral("about.Constructor"), [this] {
        setObjectName(QStringLiteral("about"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Kestrel"));
        QWidget* content = FixedSizeContent(this, QSize(401, 162));
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Qt::white);
        content->setPalette(palette);

        // A picture that cannot be loaded draws nothing; the window goes on without it.
        mCanvas1 = new PaintCanvas(
            QStringLiteral("Canvas1"), QStringLiteral("about.Canvas1.Paint"),
            [](QPainter& p, const QSize&) {
                const QImage picture = Pictures::KestrelSmall162();
                if (!picture.isNull())
                    p.drawImage(QPoint(0, 0), picture);
            },
            content);
        mCanvas1->setGeometry(17, -186, 162, 162);

        mLabel1 = boldLabel(content, QStringLiteral("Label1"), 32, QColor(0x15, 0x15, 0x15), QRect(175, 12, 220, 42));
        mLabel1->setText(QStringLiteral("Kestrel"));
        mLabel2 = boldLabel(content, QStringLiteral("Label2"), 14, QColor(0x4B, 0x4B, 0x4B), QRect(175, 52, 220, 27));

        mTimer1 = new IconDrop(this);
        mTimer1->setObjectName(QStringLiteral("Timer1"));
        mTimer1->setInterval(20);
        mTimer1->Motion.dest = 0;

        // The controls' open events, then the window's.
        CatchAll(QStringLiteral("about.Canvas1.Open"), [this] { mTimer1->init(mCanvas1); });
        CatchAll(QStringLiteral("about.Label2.Open"), [this] { mLabel2->setText(ProgramBundle::ShortVersion()); });
        Palimpsest::IgnoreUndos(this, true);

        // It closes from the keyboard as well: Escape, and the File menu's Close (Ctrl+W).
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, &QWidget::close);
        if (App* app = TheApp(); app && app->MenuBar())
            app->MenuBar()->SetWindowHandlers(this, {{QStringLiteral("FileClose"), [this] { return close(); }}});

        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), sizeHint());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    });
}

about* about::Instance()
{
    static QPointer<about> window;
    if (!window)
        window = new about;
    return window;
}
