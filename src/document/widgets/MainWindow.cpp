#include "document/widgets/MainWindow.h"

#include "activity/widgets/ActivityContainer.h"
#include "activity/widgets/LogMonWindow.h"
#include "app/Pictures.h"
#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "app/widgets/WindowOrder.h"
#include "document/ProjectPaths.h"
#include "document/TargetBundle.h"
#include "document/ToolbarItems.h"
#include "document/WindowPlacement.h"
#include "document/widgets/mNSToolbar.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "editors/widgets/FileTypesEdit.h"
#include "editors/widgets/FileTypesEdit1.h"
#include "editors/widgets/plistEdit.h"
#include "icons/widgets/FileSelect.h"
#include "icons/widgets/IconEdit.h"
#include "navigation/widgets/InfoPane.h"
#include "navigation/widgets/ListViewer.h"
#include "navigation/widgets/MainView.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/JobQueue.h"
#include "platform/NoNestedLoop.h"
#include "platform/Prompter.h"
#include "signing/widgets/SigningCerificateBox.h"
#include "signing/widgets/SigningWindow.h"
#include "support/Failure.h"
#include "support/SSFolderitem.h"
#include "support/xmlValueHandler.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

namespace {

// The first dropped item, when it is an application bundle.
QString droppedApplication(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    const QUrl url = mime->urls().constFirst();
    return url.isLocalFile() && ProjectPaths::IsApplicationBundle(url.toLocalFile()) ? url.toLocalFile() : QString();
}

QPushButton* jobButton(QWidget* parent, const QString& caption, const QString& helpTag)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(caption);
    button->setToolTip(helpTag);
    button->setAutoDefault(false);
    button->hide();
    return button;
}

} // namespace

MainWindow::MainWindow()
{
    CatchAll(QStringLiteral("MainWindow.Constructor"), [this] {
        BuildControls();
        Event_Open();
    });
}

MainWindow::MainWindow(const QString& bundlePath, bool flag)
{
    CatchAll(QStringLiteral("MainWindow.Constructor"), [&] {
        if (bundlePath.isEmpty() || !QFileInfo(bundlePath).isDir()) {
            // Nothing to open: the caller gets a window that is closed already.
            CloseWhileOpening();
            return;
        }
        appBundle = std::make_shared<SSFolderitem>(bundlePath, flag);
        BuildControls();
        Event_Open();
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MainWindow"));
    SetDocumentTitle(QStringLiteral("Kestrel"));
    setMaximumSize(32000, 32000);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setAcceptDrops(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(185, 189, 194));
    setPalette(background);
    WindowOrder::Instance();
    if (App* app = TheApp(); app && app->MenuBar())
        app->MenuBar()->Install(this);
    // The sizes are those of the content, below the menu bar (and the toolbar, added later).
    resize(972, 594 + ChromeHeight());
    setMinimumSize(550, 300 + ChromeHeight());

    mMainView1 = new MainView(this);
    mMainView1->setObjectName(QStringLiteral("MainView1"));
    mMainView1->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(mMainView1);
    connect(mMainView1, &MainView::SelectionChanged, this, &MainWindow::MainView1_SelectionChanged);

    mBundleUpdateButton = jobButton(this, QStringLiteral("Update App Bundle"),
                                    QStringLiteral("Write Info.plist, copy Icon files, Copy Resource Files"));
    mCodeSignButton = jobButton(this, QStringLiteral("CodeSign App"),
                                QStringLiteral("Codesign App, helper Apps, Plugins and Frameworks"));
    mPackageButton =
        jobButton(this, QStringLiteral("Create Installer"), QStringLiteral("Create and sign .pkg installer bundle"));
    mNSToolbar::StyleJobButton(mBundleUpdateButton, Pictures::GenericAppSmall(),
                               ToolbarItems::ImageSize(ToolbarItems::JobButton::BundleUpdate));
    mNSToolbar::StyleJobButton(mCodeSignButton, Pictures::CertStack(),
                               ToolbarItems::ImageSize(ToolbarItems::JobButton::CodeSign));
    mNSToolbar::StyleJobButton(mPackageButton, Pictures::pkg(),
                               ToolbarItems::ImageSize(ToolbarItems::JobButton::Package));
    connect(mBundleUpdateButton, &QPushButton::clicked, this, &MainWindow::BundleUpdateButton_Action);
    connect(mCodeSignButton, &QPushButton::clicked, this, &MainWindow::CodeSignButton_Action);
    connect(mPackageButton, &QPushButton::clicked, this, &MainWindow::PackageButton_Action);
    mJobs = new JobQueue(this);
    setTabOrder(mPackageButton, mCodeSignButton);
    setTabOrder(mCodeSignButton, mBundleUpdateButton);
    AddMenuHandlers();
}

int MainWindow::ChromeHeight() const
{
    int height = 0;
    if (QWidget* bar = menuWidget())
        height += bar->sizeHint().height();
    if (MyToolbar)
        height += MyToolbar->sizeHint().height();
    return height;
}

QRect MainWindow::ContentFrame() const
{
    // geometry(), not pos(): the frame the window manager adds is not the window's.
    const int chrome = ChromeHeight();
    const QRect window = geometry();
    return QRect(window.x(), window.y() + chrome, window.width(), window.height() - chrome);
}

void MainWindow::SetContentFrame(const QRect& frame)
{
    const int chrome = ChromeHeight();
    QRect window(frame.x(), frame.y() - chrome, frame.width(), frame.height() + chrome);
    // A frame stored on a larger screen, or off it, is brought onto this one.
    QScreen* screen = QGuiApplication::screenAt(window.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        window = WindowPlacement::Fitted(window, screen->availableGeometry());
    setGeometry(window);
    mFramePlaced = true;
    // The title bar above it is known only once the window manager has framed the window.
    mKeepFrameOnScreen = true;
    KeepFrameOnScreen();
}

void MainWindow::ShowOpened()
{
    // A window shown already (while it asked its question) stays where the user left it.
    if (!mFramePlaced && !isVisible())
        PlaceOnScreen();
    show();
}

void MainWindow::PlaceOnScreen()
{
    // Centred on the screen that holds the frontmost window.
    QScreen* screen = nullptr;
    const QList<QWidget*> windows = WindowOrder::Instance().Windows();
    for (QWidget* window : windows)
        if (window != this && window->isVisible()) {
            screen = window->screen();
            break;
        }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window manager's frame goes around the window: the frame too stays on the screen. Its
    // size is known once the window exists, else taken from a window already shown.
    if (!windowHandle())
        create();
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (frame.isNull() && window != this && window->isVisible() && window->windowHandle())
            frame = window->windowHandle()->frameMargins();
    const QRect inside = screen->availableGeometry().marginsRemoved(frame);
    const QRect client = WindowPlacement::Centred(size(), inside);
    resize(client.size());
    // Placed by its frame's corner, so that the title bar is on the screen even while the frame is
    // not known yet; the size is corrected once it is.
    move(client.topLeft() - QPoint(frame.left(), frame.top()));
    mKeepFrameOnScreen = true;
}

void MainWindow::KeepFrameOnScreen()
{
    if (!mKeepFrameOnScreen || !isVisible() || !windowHandle())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    QScreen* screen = this->screen();
    // Until the window manager has framed the window the margins are nothing, or nonsense (a
    // frame smaller than the window): wait for the next event.
    const bool framed =
        !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    if (!framed || !screen)
        return;
    mKeepFrameOnScreen = false;
    const QRect fitted = WindowPlacement::FramedIn(geometry(), frame, screen->availableGeometry());
    if (fitted != geometry())
        setGeometry(fitted);
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::Paint:
        // Framing happens outside the program: the check runs once the event has been handled.
        if (mKeepFrameOnScreen)
            QMetaObject::invokeMethod(this, &MainWindow::KeepFrameOnScreen, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return handled;
}

void MainWindow::Event_Open()
{
    // Opening is waited on (by an IDE request, by the documents behind it): nothing here waits
    // for the user.
    const NoNestedLoop noWaiting;
    CatchAll(QStringLiteral("MainWindow.Open"), [this] {
        CreatePanes();
        for (SigningCerificateBox* box : findChildren<SigningCerificateBox*>()) {
            connect(box, &SigningCerificateBox::filling, this, &MainWindow::IdentitiesFilling);
            connect(box, &SigningCerificateBox::filled, this, &MainWindow::IdentitiesFilled);
        }
        // A window that gets no project compares with its panes as they were made.
        TakeContentBaseline();
        if (!appBundle) {
            AttachToolbar();
            CompleteWindow();
            ShowOpened();
            return;
        }
        UpdateInfos();
        const Result<PlistValue> info = TargetBundle::ReadInfoPlist(appBundle->NativePath());
        if (!info) {
            // No project without an Info.plist: the window keeps its panes and nothing else.
            ShowOpened();
            return;
        }
        // The window will be complete; its toolbar is in place before a stored frame is applied.
        AttachToolbar();
        const QString identifier = xmlValueHandler::XMLGetString(*info, QStringLiteral("CFBundleIdentifier"));
        if (identifier.isEmpty()) {
            AskAboutMissingIdentifier(*info);
            return;
        }
        OpenProject(*info, identifier);
    });
}

void MainWindow::AskAboutMissingIdentifier(const PlistValue& infoPlist)
{
    const QString projectName = ProjectPaths::ProjectNameFromBundleName(appBundle->NativePath());
    const QString explanation =
        QStringLiteral("Please be sure to set a BundleID in Xojo. The project will be saved as \"%1\" in "
                       "\"%2\"\n\nYou may rename the project file after you set a BundleID or you may "
                       "lose any settings you configure.")
            .arg(projectName, TheApp()->AppDataFolder());
    // The window shows with the question in front of it and waits for the answer; nothing else
    // does (a request for this bundle is refused with the question meanwhile).
    ShowOpened();
    mPendingQuestion =
        QStringLiteral("The app has no CFBundleID!! Answer the question Kestrel asks about it, then try again.");
    const QPointer<MainWindow> self(this);
    Prompter::Current().AskLater(QStringLiteral("The app has no CFBundleID!!"), explanation,
                                 {QStringLiteral("Close and Fix Now"), QStringLiteral("Continue Anyway")},
                                 /*cancelButton=*/1, this, [self, infoPlist, projectName](int answer) {
                                     if (!self || self->mClosed)
                                         return;
                                     self->mPendingQuestion.clear();
                                     if (answer == 0) {
                                         self->CloseWhileOpening();
                                         return;
                                     }
                                     const NoNestedLoop noWaiting;
                                     CatchAll(QStringLiteral("MainWindow.Open"),
                                              [&] { self->OpenProject(infoPlist, projectName); });
                                 });
}

void MainWindow::OpenProject(const PlistValue& infoPlist, const QString& projectName)
{
    savedLoc = ProjectPaths::PackagePath(TheApp()->AppDataFolder(), projectName);
    if (IsIncompletePackage(savedLoc)) {
        CompleteProject(infoPlist);
    } else if (QFileInfo::exists(savedLoc) || QFileInfo(savedLoc).isSymLink()) {
        loadFromFile(savedLoc);
    } else {
        CreateProject(infoPlist);
    }
    if (!TheApp()->Syslog.isEmpty())
        myLogMonWindow->StartLog();
    CompleteWindow();
    ShowOpened();
}

void MainWindow::CreatePanes()
{
    myEntitlementsEdit = new EntitlementsEdit;
    myFileTypesEdit = new FileTypesEdit;
    myFileTypesEdit1 = new FileTypesEdit1;
    myFileSelect = new FileSelect;
    myplistEdit = new plistEdit;
    myIconEdit = new IconEdit;
    myIconEdit->PackagePath = [this] { return savedLoc; };
    myplistEdit->BundleInfo = [this] {
        if (!appBundle)
            return PlistValue();
        const Result<PlistValue> info = TargetBundle::ReadInfoPlist(appBundle->NativePath());
        return info ? *info : PlistValue();
    };
    myInfoPane = new InfoPane;
    myLogMonWindow = new LogMonWindow;
    mySigningPane = new SigningWindow;
    myInstallerPane = new InstallerPane;
    myActivityView = new ActivityContainer;

    connect(myEntitlementsEdit, &EntitlementsEdit::TicksChanged, this, [this] { SaveEntitlements(); });
    // The signing list is filled off the GUI thread after the project loads; its card follows it.
    connect(mySigningPane, &SigningWindow::ItemsShown, myInfoPane, &InfoPane::UpdateInfos);

    mMainView1->AddView(QStringLiteral("Summary"), myInfoPane);
    mMainView1->AddView(QStringLiteral("Property List"), myplistEdit);
    mMainView1->AddView(QStringLiteral("File Types"), myFileTypesEdit);
    mMainView1->AddView(QStringLiteral("UTTypes"), myFileTypesEdit1);
    mMainView1->AddView(QStringLiteral("Icons"), myIconEdit);
    mMainView1->AddView(QStringLiteral("Copy Files"), myFileSelect);
    mMainView1->AddView(QStringLiteral("Entitlements"), myEntitlementsEdit);
    mMainView1->AddView(QStringLiteral("CodeSign"), mySigningPane);
    mMainView1->AddView(QStringLiteral("Installer"), myInstallerPane);
    mMainView1->AddView(QStringLiteral("SysLog Monitor"), myLogMonWindow);
    mMainView1->AddView(QStringLiteral("Activity"), myActivityView);

    mMainView1->ListView()->SetSelectedIndex(0);
    // The window opens with its panes and the list's band in place: the slides the selection
    // starts end at once, so that none of them runs on after the window has taken its size.
    while (mMainView1->AdvanceTransitions()) {
    }
    while (mMainView1->ListView()->AdvanceHighlight()) {
    }
    mMainView1->AdjustPanes();
}

void MainWindow::CompleteWindow()
{
    if (QMenu* windows = WindowsMenu()) {
        auto* item = new QAction(DocumentTitle(), windows);
        connect(item, &QAction::triggered, this, &MainWindow::ShowMe);
        // The entry reads as the title whatever changes it.
        connect(this, &QWidget::windowTitleChanged, item, [this, item] { item->setText(DocumentTitle()); });
        windows->addAction(item);
        MyWindowMenuItem = item;
    }
    MsgBoxTimer = new QTimer(this);
    MsgBoxTimer->setSingleShot(true);
    MsgBoxTimer->setInterval(1);
    connect(MsgBoxTimer, &QTimer::timeout, this, &MainWindow::msgBoxTimerRun);
}

void MainWindow::AttachToolbar()
{
    auto* toolbar = new mNSToolbar(QStringLiteral("app_actionbuttons"), this);
    MyToolbar = toolbar;
    toolbar->InsertDefaultItems();
    addToolBar(Qt::TopToolBarArea, MyToolbar);
    // The toolbar sits above the content, which keeps its size.
    const int bar = MyToolbar->sizeHint().height();
    setMinimumHeight(minimumHeight() + bar);
    resize(width(), height() + bar);
}

QString MainWindow::DocumentTitle() const
{
    QString title = windowTitle();
    if (title.endsWith(QLatin1String("[*]")))
        title.chop(3);
    return title;
}

void MainWindow::SetDocumentTitle(const QString& name)
{
    // The placeholder is where the modified mark shows.
    setWindowTitle(name + QStringLiteral("[*]"));
}

void MainWindow::CloseWhileOpening()
{
    mClosingWhileOpening = true;
    setAttribute(Qt::WA_DeleteOnClose);
    close();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedApplication(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString application = droppedApplication(event->mimeData());
    CatchAll(QStringLiteral("MainWindow.DropObject"), [&] {
        // Only the target changes; the project takes it at its next save.
        if (!application.isEmpty())
            appBundle = std::make_shared<SSFolderitem>(application, true);
    });
    event->acceptProposedAction();
}
