/*
 * Fills, stacks and paints the summary cards and shows the application's icon above them. A
 * refresh copies the window's values, has the texts made on another thread, and passes them
 * through ShowTexts() to the cards, each of which pulls its own text by index; UpdateLayout() then
 * positions the cards and sizes the pane. The cards are not widgets, so the pane paints them
 * itself. The icon takes a separate path: painting its canvas starts the file read, and the
 * finished read repaints the canvas.
 */
#include "navigation/widgets/InfoPane.h"

#include "document/widgets/MainWindow.h"
#include "navigation/SummaryTexts.h"
#include "navigation/widgets/InfoLabel.h"
#include "navigation/widgets/MainView.h"
#include "navigation/widgets/ScrollView.h"
#include "navigation/widgets/TitleLabel.h"
#include "packaging/widgets/InstallerPane.h"
#include "platform/OffThread.h"
#include "signing/widgets/SigningWindow.h"
#include "support/SSFolderitem.h"

#include "app/Pictures.h"

#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The height of the first Summary pane laid out in this run: every pane's minimum height.
int startHeight = -1;

constexpr int DesignWidth = 700;
constexpr int DesignHeight = 600;
constexpr int CardMargin = 40;
// The title ends as far from the pane's right edge as in the design (138 + 542 of 700).
constexpr int TitleRightMargin = 20;

// Gives the icon a widget of its own, so that it can be repainted without the cards; the drawing
// is left to the pane, which as its parent outlives it.
class IconCanvas final : public QWidget
{
public:
    explicit IconCanvas(InfoPane* pane) : QWidget(pane), mPane(pane) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        mPane->InfoIcon_Paint(g);
    }

private:
    InfoPane* mPane;
};

} // namespace

InfoPane::InfoPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InfoPane"));
    // Locked left, top and right: the navigator widens it; the pane sets its own height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A widget not shown yet gets its resize event later, so resizeEvent() does not run before the
    // title and the cards exist.
    resize(DesignWidth, DesignHeight);

    mInfoIcon = new IconCanvas(this);
    mInfoIcon->setObjectName(QStringLiteral("InfoIcon"));
    mInfoIcon->setGeometry(20, 14, 100, 100);
    mInfoTitle = new TitleLabel(this);
    mInfoTitle->setObjectName(QStringLiteral("InfoTitle"));
    mInfoTitle->setGeometry(138, 14, 542, 100);
    connect(mInfoTitle, &TitleLabel::UpdateInfo, this, [this] {
        const MainWindow* window = ProjectWindow();
        mInfoTitle->Title = window ? window->DocumentTitle() : QString();
    });

    const QStringList titles{QStringLiteral("File Paths"),   QStringLiteral("Info.plist Entries"),
                             QStringLiteral("File Types"),   QStringLiteral("Resources"),
                             QStringLiteral("Entitlements"), QStringLiteral("CodeSigning")};
    // The index fixes both the stacking order and the text a card takes in FillCard(), so the
    // titles must stay in the order of the list that CardTexts() returns.
    for (int i = 0; i < titles.size(); ++i) {
        auto* card = new InfoLabel(titles[i], DesignWidth - CardMargin, this);
        card->setObjectName(titles[i]);
        connect(card, &InfoLabel::UpdateInfo, this, [this, i, card] { FillCard(i, card); });
        connect(card, &InfoLabel::UpdateLayout, this, &InfoPane::UpdateLayout);
        mCards.append(card);
    }

    mTimer1 = new QTimer(this);
    mTimer1->setSingleShot(true);
    mTimer1->setInterval(500);
    connect(mTimer1, &QTimer::timeout, this, &InfoPane::Timer1_Action);
    mTimer1->start();
}

MainWindow* InfoPane::ProjectWindow() const
{
    // Null while the pane is not inside a MainWindow; callers have to check.
    return qobject_cast<MainWindow*>(window());
}

bool InfoPane::IsCurrentPane() const
{
    const MainWindow* window = ProjectWindow();
    return window && window->MainView1() && window->MainView1()->CurrentPane() == this;
}

void InfoPane::Timer1_Action()
{
    // A job may have brought another pane forward meanwhile; that pane keeps its scroll position.
    if (IsCurrentPane())
        ProjectWindow()->MainView1()->myscrollview()->ScrollToZero();
    UpdateInfos();
}

void InfoPane::UpdateInfos()
{
    // With the geometry set in the constructor this is 14 + 100 = 114.
    FreeSpace = mInfoIcon->y() + mInfoIcon->height();
    SummaryTexts::CardInputs inputs;
    if (const MainWindow* window = ProjectWindow()) {
        const InstallerPane* installer = window->InstallerSettingsPane();
        const SSFolderitem* destination = installer ? installer->DestFolder() : nullptr;
        inputs.BundlePath = window->TargetBundlePath();
        inputs.DestinationPath = destination ? destination->NativePath() : QString();
        inputs.Entries = window->plistList();
        inputs.DocumentTypes = window->CFBundleDocumentTypes();
        inputs.Resources = window->ResourceList();
        inputs.Entitlements = window->Entitlements();
        if (const SigningWindow* signing = window->SigningPane()) {
            const QTreeWidget* list = signing->SigningList();
            // Only checked top-level rows count as signed items; child rows are not visited.
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                const QTreeWidgetItem* item = list->topLevelItem(row);
                if (item->checkState(0) == Qt::Checked)
                    inputs.SignedItems.append(item->text(0));
            }
        }
    } else {
        ShowTexts({});
        return;
    }
    // Numbers the refresh so that late results can be told apart: if refresh 3 starts while 2 is
    // still running, the texts of 2 are dropped because 2 no longer equals mLastRefresh.
    const quint64 refresh = ++mLastRefresh;
    OffThread::Run(
        this, [inputs] { return SummaryTexts::CardTexts(inputs); },
        [this, refresh](const QStringList& texts) {
            if (refresh == mLastRefresh)
                ShowTexts(texts);
        });
}

void InfoPane::ShowTexts(const QStringList& texts)
{
    mShownRefresh = mLastRefresh;
    mCardTexts = texts;
    for (InfoLabel* card : std::as_const(mCards))
        card->Update();
    // Needed although cards raise UpdateLayout themselves: a card that becomes empty, or reappears
    // at its former height, raises nothing.
    UpdateLayout();
    Q_EMIT infosUpdated();
}

void InfoPane::FillCard(int index, InfoLabel* card)
{
    // A missing entry gives an empty string, which hides the card; an empty list therefore hides
    // them all.
    card->Text = mCardTexts.value(index);
}

void InfoPane::UpdateLayout()
{
    const int iconBottom = mInfoIcon->y() + mInfoIcon->height();
    // Taken once and kept, because the 5 pixels added below would otherwise raise the minimum at
    // every layout.
    if (startHeight < 0)
        startHeight = height();
    int y = iconBottom;
    for (InfoLabel* card : std::as_const(mCards)) {
        // Hidden cards get a position too but take no room, so the next visible card lands on the
        // same y.
        card->top = y;
        if (card->Visible())
            y += card->Height() + 2;
    }
    // After a refresh FreeSpace equals iconBottom and the two cancel out. Visible cards of 67 and
    // 100 pixels give y = 114 + 69 + 102 = 285; with a startHeight of 600 the pane becomes 605
    // high.
    const int newHeight = std::max(FreeSpace + y - iconBottom, startHeight) + 5;
    if (newHeight != height())
        resize(width(), newHeight);
    // The scroll view is shared with the other panes, so a pane in the background must not change
    // its range.
    if (parentWidget() && IsCurrentPane())
        ProjectWindow()->MainView1()->myscrollview()->SetDocumentSize(size());
    // Cards may have moved or changed their text while the pane kept its size, which by itself
    // would cause no repaint.
    update();
}

void InfoPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The title is locked left, top and right: it widens with the pane.
    mInfoTitle->resize(width() - TitleRightMargin - mInfoTitle->x(), mInfoTitle->height());
    // A card whose height changes calls UpdateLayout() from within this loop, which may resize the
    // pane and enter this handler again. It ends because each card stores its new width before
    // measuring and ignores an equal one.
    for (InfoLabel* card : std::as_const(mCards))
        card->SetWidth(width() - CardMargin);
}

void InfoPane::paintEvent(QPaintEvent* event)
{
    QPainter g(this);
    g.setClipRect(event->rect()); // lets the cards skip the lines outside it
    const bool active = isActiveWindow();
    for (const InfoLabel* card : std::as_const(mCards)) {
        // Shadows reach a few pixels beyond the card.
        const QRect reach(card->left - 10, card->top - 10, card->Width() + 20, card->Height() + 20);
        if (card->Visible() && event->rect().intersects(reach))
            card->paint(g, active);
    }
}

void InfoPane::LoadAppicon()
{
    const MainWindow* window = ProjectWindow();
    if (!window)
        return;
    const QString path = SummaryTexts::IconFilePath(window->savedLoc, window->plistList());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    // A file that could not be decoded is tried again only when its path, time or size differs
    // from the failed attempt.
    if (path == mFailedIconPath && info.lastModified() == mFailedIconTime && info.size() == mFailedIconSize)
        return;
    // Paints arriving during a read would otherwise each start another one.
    if (path == mIconReading)
        return;
    // The file comes from outside: decoded off the window's thread, so that paints (and a project
    // opening for an IDE request) never wait for it.
    mIconReading = path;
    const int width = mInfoIcon->width();
    // Time and size are noted before the read, so a file rewritten while it is being read no
    // longer matches a recorded failure and gets another try.
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    OffThread::Run(
        this, [path, width] { return SummaryTexts::ReadIconPicture(path, width); },
        [this, path, modified, size](const QImage& icon) {
            // A read for another path has started since; that one owns mIconReading and will clear
            // it.
            if (mIconReading != path)
                return;
            mIconReading.clear();
            const MainWindow* window = ProjectWindow();
            // The project names another icon file by now: the next paint reads that one.
            if (window && SummaryTexts::IconFilePath(window->savedLoc, window->plistList()) == path) {
                if (icon.isNull()) {
                    mFailedIconPath = path;
                    mFailedIconTime = modified;
                    mFailedIconSize = size;
                } else {
                    mAppicon = icon;
                }
            }
            // Repaints after a failure as well: if the project now names another file, this paint
            // starts reading it.
            mInfoIcon->update();
        });
}

void InfoPane::InfoIcon_Paint(QPainter& g)
{
    if (!ProjectWindow())
        return;
    // Tried at each paint until an icon is loaded; the read finishes later, so this paint still
    // falls through to the generic picture.
    if (mAppicon.isNull())
        LoadAppicon();
    if (!mAppicon.isNull()) {
        // Drawn unscaled, since the canvas width was passed to the read; the generic picture below
        // is stretched to the canvas instead.
        g.drawImage(QPoint(0, 0), mAppicon);
        return;
    }
    const QImage generic = Pictures::GenericAppLarge();
    if (generic.isNull())
        return;
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(mInfoIcon->rect(), generic);
}
