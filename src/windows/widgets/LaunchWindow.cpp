/*
 * Builds the start window in its constructor, sets its four groups sliding, and then answers
 * clicks, drags and activation. Each group has its own timer, whose timeouts share one routine: it
 * asks LaunchIntro for the next position and stops the timer once the group rests. The controls
 * must exist before the timers start, and the drop highlight is built after them so that it lies
 * on top. CatchAll wraps the timer, open and activation handlers, and work that needs the
 * application opened goes through App::WhenOpened.
 */
#include "windows/widgets/LaunchWindow.h"

#include "app/Pictures.h"
#include "app/widgets/App.h"
#include "app/widgets/BringForward.h"
#include "app/widgets/MenuBar1.h"
#include "support/Failure.h"
#include "support/FileTypes.h"
#include "support/GeneralMethods.h"
#include "undo/Palimpsest.h"
#include "windows/SavedProjects.h"
#include "windows/widgets/FixedSizeContent.h"
#include "windows/widgets/PaintCanvas.h"
#include "windows/widgets/ProjectMenuItem.h"
#include "windows/widgets/ShowDocsFolderMenuItem.h"
#include "windows/widgets/about.h"
#include "windows/widgets/prefWin.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

using LaunchIntro::Slide;

namespace {

// A filled rounded rectangle inset by 2 pixels; arc is the corners' diameter.
void fillRounded(QPainter& p, const QSize& size, qreal arc, const QColor& colour)
{
    QPainterPath path;
    // addRoundedRect takes radii, so the diameter is halved: an arc of 30 gives corners of 15,
    // which on a bar 35 high, filled over 31, makes the ends almost half circles.
    path.addRoundedRect(QRectF(2, 2, size.width() - 4, size.height() - 4), arc / 2, arc / 2);
    p.fillPath(path, colour);
}

// fromRgb ignores the top byte of rgb and gives an opaque colour, so alpha alone, from 0 to 255,
// sets the opacity; 34 is about 13 percent.
QColor withOpacity(QRgb rgb, int alpha)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}

QFont helvetica(int pixelSize, bool bold)
{
    QFont font;
    // Qt tries the families in this order, so a system without the first falls to the next. They
    // differ in width, which is why labels set in this font go through fitText.
    font.setFamilies({QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Makes a label's text fit the label where the font in use is wider than the one it was laid out
// for: the font gets smaller, the layout stays.
void fitText(QLabel* label)
{
    // The label needs its text, size, alignment and word wrap before this runs, as the test
    // measures with them. Its font must be sized in pixels: for one sized in points pixelSize() is
    // -1, and the loop does nothing.
    QFont font = label->font();
    const auto fits = [label](const QFont& f) {
        const QFontMetrics metrics(f);
        if (!label->wordWrap())
            return metrics.horizontalAdvance(label->text()) <= label->width() - 4;
        // The wrapped text gets the label's width but a practically unlimited height, so the
        // height that comes back is what the text needs.
        const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 100000),
                                                  Qt::TextWordWrap | label->alignment(), label->text());
        return needed.height() <= label->height();
    };
    // The size stops at 9 even when the text is still too large, which bounds the loop: a title
    // that starts at 40 takes at most 31 steps.
    while (font.pixelSize() > 9 && !fits(font))
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
}

// Set on the content widget, the sheet reaches the buttons inside it. The last rule matches the
// object name PushButton4, so renaming that button loses the left padding, whose 14 pixels clear
// the arrow drawn from 8 to 14.
const char* const buttonStyle = R"(
QPushButton {
    color: #f4f4f4;
    background-color: rgba(255, 255, 255, 34);
    border: 1px solid rgba(255, 255, 255, 46);
    border-radius: 9px;
    padding: 0px 6px;
}
QPushButton:hover { background-color: rgba(255, 255, 255, 58); }
QPushButton:pressed { background-color: rgba(0, 0, 0, 70); border-color: rgba(255, 255, 255, 30); }
QPushButton:focus { border-color: rgba(255, 255, 160, 150); }
QPushButton#PushButton4 { padding-left: 14px; }
)";

} // namespace

// CustomizeWindowHint drops the default window decorations and the title hint brings back the
// title bar alone, so no close or minimise button is requested.
LaunchWindow::LaunchWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("LaunchWindow"));
    setWindowTitle(QString());
    QWidget* content = FixedSizeContent(this, QSize(600, 290));
    content->setObjectName(QStringLiteral("LaunchContent"));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor(0x41, 0x41, 0x41));
    content->setPalette(palette);
    content->setStyleSheet(QString::fromLatin1(buttonStyle));

    buildControls(content);

    // The highlight lies over everything the window shows, its menu bar included.
    mCanvas7 = new PaintCanvas(
        QStringLiteral("Canvas7"), QStringLiteral("LaunchWindow.Canvas7.Paint"),
        [](QPainter& p, const QSize& size) {
            // The half-pixel inset centres the one-pixel outline on the outermost pixels, so the
            // widget's edge does not clip it.
            const QRectF r(0.5, 0.5, size.width() - 1, size.height() - 1);
            QPainterPath path;
            path.addRoundedRect(r, 2.5, 2.5);
            p.fillPath(path, QColor(0, 0, 0, 17));
            p.setPen(withOpacity(0xFFFF66, 204));
            p.drawPath(path);
        },
        this);
    mCanvas7->setAttribute(Qt::WA_TransparentForMouseEvents);
    mCanvas7->hide();

    // The intro runs from the moment the window is built.
    for (QTimer* timer : {&mTimer1, &mTimer3, &mTimer4, &mTimer5})
        timer->setInterval(20);
    // The panel comes in late: Timer3 has its interval but is not started below, and this single
    // shot starts it after 250 ms. The logo needs 6 ticks of 20 ms, so it has normally come to
    // rest by then.
    mTimer2.setInterval(250);
    mTimer2.setSingleShot(true);
    connect(&mTimer1, &QTimer::timeout, this, &LaunchWindow::Timer1_Action);
    connect(&mTimer2, &QTimer::timeout, this, &LaunchWindow::Timer2_Action);
    connect(&mTimer3, &QTimer::timeout, this, &LaunchWindow::Timer3_Action);
    connect(&mTimer4, &QTimer::timeout, this, &LaunchWindow::Timer4_Action);
    connect(&mTimer5, &QTimer::timeout, this, &LaunchWindow::Timer5_Action);
    mTimer1.start();
    mTimer2.start();
    mTimer4.start();
    mTimer5.start();

    // The window must have its final size before it is centred, because the move subtracts the
    // middle of its own rectangle.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Event_Open();
}

LaunchWindow::~LaunchWindow() = default;

// Each group is one canvas with its controls as children, so the intro moves a whole group by
// moving that canvas. Siblings made later lie above earlier ones, which puts the panel and the
// logo over the two bars; changing the order of creation changes what covers what.
void LaunchWindow::buildControls(QWidget* content)
{
    // Positions are relative to each control's parent; every group starts outside the window.
    mCanvas6 = new PaintCanvas(
        QStringLiteral("Canvas6"), QStringLiteral("LaunchWindow.Canvas6.Paint"),
        [](QPainter& p, const QSize& size) { fillRounded(p, size, 30, withOpacity(0xFFFFDD, 34)); }, content);
    mCanvas6->setGeometry(LaunchIntro::StartPosition(Slide::SavedBar), 0, 239, 35);

    const QFont buttonFont = [] {
        // The family comes from the application's font, but the size is fixed in pixels because
        // the buttons' geometries are too.
        QFont f = QGuiApplication::font();
        f.setPixelSize(12);
        f.setBold(true);
        return f;
    }();
    const auto makeButton = [&](const QString& name, const QString& caption, QWidget* parent, QRect geometry) {
        auto* button = new QPushButton(caption, parent);
        button->setObjectName(name);
        button->setFont(buttonFont);
        // Tab reaches the buttons but a click gives them no focus, so the focus border follows the
        // keyboard.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
        button->setGeometry(geometry);
        return button;
    };

    mPushButton4 =
        makeButton(QStringLiteral("PushButton4"), QStringLiteral("Saved Projects"), mCanvas6, QRect(13, 6, 131, 20));
    // Connected to pressed, not clicked, so the menu opens as the mouse button goes down.
    connect(mPushButton4, &QPushButton::pressed, this, &LaunchWindow::PushButton4_MouseDown);

    mArrowCanvas = new PaintCanvas(
        QStringLiteral("arrowCanvas"), QStringLiteral("LaunchWindow.arrowCanvas.Paint"),
        [](QPainter& p, const QSize& size) {
            const QPointF corners[] = {{0, 0}, {qreal(size.width()), 0}, {size.width() / 2.0, qreal(size.height())}};
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPolygon(corners, 3);
        },
        mPushButton4);
    mArrowCanvas->setGeometry(8, 8, 6, 6);
    mArrowCanvas->setAttribute(Qt::WA_TransparentForMouseEvents);

    mCanvas5 = new PaintCanvas(
        QStringLiteral("Canvas5"), QStringLiteral("LaunchWindow.Canvas5.Paint"),
        [](QPainter& p, const QSize& size) { fillRounded(p, size, 30, withOpacity(0xFFFFDD, 17)); }, content);
    // The bar begins 15 pixels left of the content. Its rounded left corners span -13 to 2 there,
    // so the window's edge cuts off nearly all of them.
    mCanvas5->setGeometry(-15, LaunchIntro::StartPosition(Slide::ButtonsBar), 257, 35);
    mPushButton2 = makeButton(QStringLiteral("PushButton2"), QStringLiteral("Quit"), mCanvas5, QRect(192, 7, 54, 20));
    mPushButton1 =
        makeButton(QStringLiteral("PushButton1"), QStringLiteral("Preferences"), mCanvas5, QRect(35, 7, 95, 20));
    mPushButton3 = makeButton(QStringLiteral("PushButton3"), QStringLiteral("About"), mCanvas5, QRect(133, 7, 57, 20));
    connect(mPushButton2, &QPushButton::clicked, this, &LaunchWindow::PushButton2_Action);
    connect(mPushButton1, &QPushButton::clicked, this, &LaunchWindow::PushButton1_Action);
    connect(mPushButton3, &QPushButton::clicked, this, &LaunchWindow::PushButton3_Action);

    mCanvas3 = new PaintCanvas(
        QStringLiteral("Canvas3"), QStringLiteral("LaunchWindow.Canvas3.Paint"), [](QPainter&, const QSize&) {},
        content);
    // This canvas paints nothing and only carries the panel's parts. It rests at 284, so the title
    // box inside it, 295 wide from 50, runs to 629 and is cut at the content's edge of 600, while
    // the title label ends at 589 and stays whole.
    mCanvas3->setGeometry(LaunchIntro::StartPosition(Slide::Panel), 0, 365, 325);
    mCanvas4 = new PaintCanvas(
        QStringLiteral("Canvas4"), QStringLiteral("LaunchWindow.Canvas4.Paint"),
        [](QPainter& p, const QSize& size) { fillRounded(p, size, 50, withOpacity(0xFFFFFF, 204)); }, mCanvas3);
    mCanvas4->setGeometry(50, 10, 295, 67);
    mCanvas2 = new PaintCanvas(
        QStringLiteral("Canvas2"), QStringLiteral("LaunchWindow.Canvas2.Paint"),
        [](QPainter& p, const QSize& size) { fillRounded(p, size, 40, withOpacity(0x666666, 34)); }, mCanvas3);
    mCanvas2->setGeometry(0, 62, 290, 261);

    mLabel1 = new QLabel(mCanvas2);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setTextFormat(Qt::PlainText);
    mLabel1->setWordWrap(true);
    mLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mLabel1->setFont(helvetica(15, false));
    mLabel1->setStyleSheet(QStringLiteral("color: #E9E9E9;"));
    mLabel1->setText(InstructionsText());
    mLabel1->setGeometry(29, 22, 224, 191);
    fitText(mLabel1);

    mLabel2 = new QLabel(QStringLiteral("Kestrel 2.0"), mCanvas3);
    mLabel2->setObjectName(QStringLiteral("Label2"));
    mLabel2->setTextFormat(Qt::PlainText);
    mLabel2->setAlignment(Qt::AlignCenter);
    mLabel2->setFont(helvetica(40, true));
    mLabel2->setStyleSheet(QStringLiteral("color: #191919;"));
    mLabel2->setGeometry(69, 14, 236, 50);
    fitText(mLabel2);

    mCanvas1 = new PaintCanvas(
        QStringLiteral("Canvas1"), QStringLiteral("LaunchWindow.Canvas1.Paint"),
        [](QPainter& p, const QSize& size) {
            // A logo that cannot be loaded leaves the place empty rather than ending the program.
            const QImage logo = Pictures::KestrelImg();
            if (!logo.isNull())
                p.drawImage(QRect(QPoint(0, 0), size), logo);
        },
        content);
    mCanvas1->setGeometry(20, LaunchIntro::StartPosition(Slide::Logo), 256, 256);
    // The picture layers lie over the saved-projects bar: a click goes through them to the
    // button below, or to the background that moves the window.
    mCanvas1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // At rest the button spans 209 to 340, under both the logo, which reaches 276, and the panel,
    // which starts at 284, so both layers need the attribute. It covers their children as well.
    mCanvas3->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The constructor calls this last, because it places the highlight, which has to exist by then.
void LaunchWindow::Event_Open()
{
    CatchAll(QStringLiteral("LaunchWindow.Open"), [this] {
        // Dragging the background moves the window (mousePressEvent); drops of applications only.
        setAcceptDrops(true);
        Palimpsest::IgnoreUndos(this, true);
        mCanvas7->setGeometry(rect());
        mCanvas7->raise();
    });
}

bool LaunchWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    else if (event->type() == QEvent::WindowDeactivate)
        Event_Deactivate();
    // The event still goes on to the base class, so that QMainWindow's own handling of activation
    // is kept.
    return QMainWindow::event(event);
}

void LaunchWindow::Event_Activate()
{
    CatchAll(QStringLiteral("LaunchWindow.Activate"), [] { MenuBar1::SetChecked(WindowsKestrel(), true); });
}

void LaunchWindow::Event_Deactivate()
{
    CatchAll(QStringLiteral("LaunchWindow.Deactivate"), [] { MenuBar1::SetChecked(WindowsKestrel(), false); });
}

void LaunchWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The highlight is null until the constructor has built it, and a resize before that must not
    // reach it.
    if (mCanvas7)
        mCanvas7->setGeometry(rect());
}

void LaunchWindow::mousePressEvent(QMouseEvent* event)
{
    // windowHandle() is null until the native window exists. The window system carries out the
    // move from here on, so no move or release handler is needed.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QMainWindow::mousePressEvent(event);
}

// Moves one group a single step along its axis, leaving the other coordinate alone. The position
// is read back after the move, so the rest test judges the new place: the logo goes from -301
// through -190, -116, -67, -34 and -12 to 2, which is above -5, and its timer stops.
void LaunchWindow::tick(QTimer& timer, QWidget* control, Slide slide)
{
    const bool vertical = slide == Slide::Logo || slide == Slide::ButtonsBar;
    const auto position = [&] { return vertical ? control->y() : control->x(); };
    const int next = LaunchIntro::Next(slide, position());
    control->move(vertical ? QPoint(control->x(), next) : QPoint(next, control->y()));
    if (LaunchIntro::AtRest(slide, position()))
        timer.stop();
}

void LaunchWindow::Timer1_Action()
{
    CatchAll(QStringLiteral("LaunchWindow.Timer1.Action"), [this] { tick(mTimer1, mCanvas1, Slide::Logo); });
}

void LaunchWindow::Timer2_Action()
{
    // Timer2 moves nothing itself; it only sets the panel's timer going.
    CatchAll(QStringLiteral("LaunchWindow.Timer2.Action"), [this] { mTimer3.start(); });
}

void LaunchWindow::Timer3_Action()
{
    CatchAll(QStringLiteral("LaunchWindow.Timer3.Action"), [this] { tick(mTimer3, mCanvas3, Slide::Panel); });
}

void LaunchWindow::Timer4_Action()
{
    CatchAll(QStringLiteral("LaunchWindow.Timer4.Action"), [this] { tick(mTimer4, mCanvas5, Slide::ButtonsBar); });
}

void LaunchWindow::Timer5_Action()
{
    CatchAll(QStringLiteral("LaunchWindow.Timer5.Action"), [this] { tick(mTimer5, mCanvas6, Slide::SavedBar); });
}

// CatchAll sits inside the callback so that it covers the work whenever WhenOpened runs it.
void LaunchWindow::PushButton1_Action()
{
    // The preferences window reads the preferences, which the open event opens.
    TheApp()->WhenOpened(
        [] { CatchAll(QStringLiteral("LaunchWindow.PushButton1.Action"), [] { BringForward(prefWin::Instance()); }); });
}

void LaunchWindow::PushButton2_Action()
{
    TheApp()->QuitApplication();
}

void LaunchWindow::PushButton3_Action()
{
    CatchAll(QStringLiteral("LaunchWindow.PushButton3.Action"), [] { BringForward(about::Instance()); });
}

QString LaunchWindow::NoSavedProjectsText()
{
    return QStringLiteral("No Saved Projects");
}

QString LaunchWindow::InstructionsText()
{
    const QString name = QStringLiteral("Kestrel");
    // The adjacent literals join before arg is applied, and the two-argument form fills both
    // markers in one pass, with the name going into all three places marked %2.
    return QStringLiteral("To get started, drag an app bundle to this window to create or open %1 %2 project! New "
                          "projects are created in the %2 container named after your app's Bundle Identifier.\n\n"
                          "You may also open/create a project by dragging your app to %2's Dock Icon!")
        .arg(GeneralMethods::IndefiniteArticle(name), name);
}

// Rebuilds the menu from the folder on each handled press, so projects added or removed since the
// last one show up.
bool LaunchWindow::PushButton4_MouseDown()
{
    // While the flag is set the menu is on screen, and going on would delete it there.
    if (mRecentsMenuOpen)
        return false;
    delete mProjectsMenu;
    mProjectsMenu = new QMenu(this);
    mProjectsMenu->setObjectName(QStringLiteral("ProjectsMenu"));
    // The list holds plain pointers to the deleted menu's items, so it has to be emptied along
    // with that menu.
    mProjectMenuItems.clear();

    const QString folder = TheApp()->AppDataFolder();
    for (const QString& package : SavedProjects::PackagesIn(folder)) {
        auto* item = new ProjectMenuItem(QFileInfo(package).fileName(), mProjectsMenu);
        item->SetFile(package);
        mProjectsMenu->addAction(item);
        mProjectMenuItems.append(item);
    }
    // Without a saved project the menu says so and offers nothing else, not even the folder item.
    if (mProjectsMenu->isEmpty()) {
        mProjectsMenu->addAction(NoSavedProjectsText())->setEnabled(false);
    } else {
        mProjectsMenu->addSeparator();
        mProjectsMenu->addAction(new ShowDocsFolderMenuItem(mProjectsMenu));
    }
    mRecentsMenuOpen = true;
    // popup returns at once, so the flag must outlast this method and is lowered only when the
    // menu hides.
    connect(mProjectsMenu, &QMenu::aboutToHide, this, [this] { mRecentsMenuOpen = false; });

    // The menu hangs from the button's top edge, centred on the button.
    const int menuWidth = mProjectsMenu->sizeHint().width();
    // The menu has not been laid out yet, so its width comes from the size hint. For a menu 201
    // wide on the 131-wide button, x is 65 - 100 = -35, and the menu sticks out equally on both
    // sides.
    mProjectsMenu->popup(mPushButton4->mapToGlobal(QPoint(mPushButton4->width() / 2 - menuWidth / 2, 0)));
    // The menu takes the mouse: the button would otherwise stay pressed.
    mPushButton4->setDown(false);
    return true;
}

QString LaunchWindow::firstApplication(const QMimeData* mime)
{
    // Only the drag's first item counts, whatever follows it.
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    const QUrl url = mime->urls().constFirst();
    // An empty string means refusal, and both drag handlers test for it. A web address as the
    // first item gives one without its type being checked.
    return url.isLocalFile() && FileTypes1::App().Accepts(url.toLocalFile()) ? url.toLocalFile() : QString();
}

// Returning without accepting refuses the drag, and Qt then delivers no drop for it. The highlight
// therefore appears only for something the window takes.
void LaunchWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (firstApplication(event->mimeData()).isEmpty())
        return;
    mCanvas7->show();
    mCanvas7->raise();
    event->acceptProposedAction();
}

void LaunchWindow::dragLeaveEvent(QDragLeaveEvent*)
{
    mCanvas7->hide();
}

void LaunchWindow::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the highlight has to be hidden here too.
    mCanvas7->hide();
    const QString path = firstApplication(event->mimeData());
    CatchAll(QStringLiteral("LaunchWindow.DropObject"), [&path] {
        // The inner callback copies the path, because it may run after this handler has returned
        // and its local variable is gone.
        if (!path.isEmpty())
            TheApp()->WhenOpened([path] { TheApp()->MakeNewDoc(path, false); });
    });
    event->acceptProposedAction();
}
