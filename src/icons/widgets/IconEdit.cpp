/*
 * Lets the user edit a project's icon files: a list of files, a list of sizes and a canvas showing
 * the selected size, all drawn from the rows held by mModel. Commands, drops and list clicks
 * change the model, then showRows brings the size list and the canvas in line with it. Decoding
 * pictures, loading an icon file and saving one run on worker threads, and their results are
 * placed on the GUI thread when a watcher reports or when a caller waits. Work that depends on
 * earlier work must drain it first, in the order pictures, load, saves, as FinishSaves does. While
 * code changes the lists itself, mUpdating keeps their signals from being taken as the user's
 * choices.
 */
#include "icons/widgets/IconEdit.h"

#include "app/widgets/App.h"
#include "app/widgets/MenuBar1.h"
#include "canvas/widgets/QuollScrollingCanvas.h"
#include "icons/IconRowColours.h"
#include "icons/PictureReader.h"
#include "platform/Prompter.h"
#include "support/Failure.h"
#include "undo/Palimpsest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The fixed positions in layoutControls are measured at this size; there the difference between
// the real height and kPaneHeight moves or stretches the controls.
constexpr int kPaneWidth = 597;
constexpr int kPaneHeight = 443;
// Between the canvas's scroll bars and the controls they keep clear of.
constexpr int kBarGap = 10;

// A dark pill over the whole widget, with an optional painter for what lies on it.
class Pill final : public QWidget
{
public:
    explicit Pill(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    std::function<void(QPainter&)> PaintOn;
    std::function<void()> Pressed;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        const double radius = height() / 2.0;
        pill.addRoundedRect(QRectF(rect()), radius, radius);
        // 0x22 is 34 of 255, about 13 percent black, so what lies under the pill still shows
        // through.
        g.fillPath(pill, QColor(0, 0, 0, 0x22));
        if (PaintOn)
            PaintOn(g);
    }
    // The base handler would ignore the press and let it travel on to the canvas below. This one
    // leaves the event accepted, so a press on a pill ends here even when Pressed is not set.
    void mousePressEvent(QMouseEvent*) override
    {
        if (Pressed)
            Pressed();
    }
};

// Rows painted by the pane: the background in the pane's hue, then the row's own drawing.
class RowDelegate final : public QStyledItemDelegate
{
public:
    // The hue comes as a function because the colour cycle changes it: it is asked for at each
    // paint, so a row does not keep an old colour. The parent owns the delegate, since a view does
    // not take ownership of the delegate it is given.
    RowDelegate(QObject* parent, std::function<double()> hue, std::function<void(QPainter&, const QRect&, int)> text)
        : QStyledItemDelegate(parent), mHue(std::move(hue)), mText(std::move(text))
    {}
    // Zero keeps the height the standard delegate works out from the item.
    int RowHeight = 0;

    void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        g->fillRect(option.rect, IconRowColours::Background(mHue(), selected));
        // Font, pen and render hints set by the row's painter end with the restore. Without it the
        // slanted font of a missing size would carry over to the next row drawn with the same
        // painter.
        g->save();
        mText(*g, option.rect, index.row());
        g->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (RowHeight > 0)
            size.setHeight(RowHeight);
        return size;
    }

private:
    std::function<double()> mHue;
    std::function<void(QPainter&, const QRect&, int)> mText;
};

// The list's own area below the last row takes the unselected colour too.
void PaintListBackground(QListWidget* list, double hue)
{
    // Works on a copy of the list's palette and changes Base alone, so the other colours stay as
    // they were.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, IconRowColours::Background(hue, false));
    list->setPalette(palette);
}

QLabel* WhiteLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #FEFFFE"));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

// The pane's canvas: native bars, no built-in scrollers, render mode 0, the overlay layer on and
// zoom between 0.5 and 3, set in this order.
void IconEdit::SetUpCanvas(QuollScrollingCanvas& canvas, QSize size)
{
    canvas.MinZoom = 0.5;
    canvas.MaxZoom = 3.0;
    canvas.SetZoom(1.0);
    canvas.setGeometry(QRect(QPoint(0, 0), size));
    canvas.SetBackgroundColor(QColor(0xFF, 0xFF, 0xFF));
    canvas.SetScrollbarColor(QColor(0xFF, 0xFF, 0xFF));
    canvas.SetScrollbarBorderColor(QColor(0, 0, 0));
    canvas.SetScrollBarSize(10);
    canvas.SetScrollBarsHaveBorder(false);
    canvas.SetScrollbarBorderSize(1);
    canvas.SetUseNSScrollview(true);
    canvas.SetNSScrollerStyle(0);
    canvas.SetBuiltInScrollers(true);
    canvas.CumulativeScrolling = true;
    canvas.SetInterpolation(false);
    canvas.SetRenderMode(0);
    canvas.ScrollPast = true;
    canvas.UseDragLayer = false;
    canvas.UseScrollingLayer = false;
    canvas.UseOverlayLayer = true;
    canvas.MaxYOffset = 0;
    canvas.MaxXOffset = 0;
    canvas.SetScrollingLayerWidth(-1);
    canvas.SetScrollingLayerHeight(-1);
    canvas.ScrollOnEdgeDrag = true;
    canvas.SetAutoHideScrollers(false);
}

IconEdit::IconEdit(QWidget* parent) : QWidget(parent)
{
    // Qt holds back the resize event of a hidden widget until it is shown, so layoutControls is
    // not reached from here while the controls do not exist yet. Making the pane visible before
    // buildControls would break that.
    resize(kPaneWidth, kPaneHeight);
    hide();
    setAttribute(Qt::WA_TranslucentBackground);
    buildCanvas();
    buildControls();
    // Both callbacks return before the work is done: queueSave copies the rows and answers success
    // at once, startLoad merely starts the read. The results reach the model later through
    // AdoptSaved and AdoptLoaded. They are set before the first row is selected.
    mModel.SetSaver([this](const QString& path, IconSizes::Rows& rows) { return queueSave(path, rows); });
    mModel.SetLoader([this](const QString& path) { startLoad(path); });

    // Open: the background tile, then the last size row; the list fills once the pane is in a window.
    CatchAll(QStringLiteral("IconEdit.Open"), [this] {
        setTile();
        mModel.SelectRow(IconSizes::kCount - 1);
        showRows();
    });
    mListInitTimer->start();
}

IconEdit::~IconEdit()
{
    // Close: nothing waiting to be written is lost, and the cycle stops. Pictures still being read
    // are left unplaced: a closed project window stays until they have been placed (SavePending).
    for (const PendingIntake& intake : std::as_const(mIntakes))
        delete intake.watcher;
    // Emptied before FinishSaves, which would otherwise wait for these reads and place their
    // pictures. Deleting a watcher does not stop its read, but the read holds copies of what it
    // needs and nothing of the pane.
    mIntakes.clear();
    FinishSaves();
    mTimer1->stop();
    mCanvas1->CloseCanvas();
}

void IconEdit::buildCanvas()
{
    mCanvas1 = new QuollScrollingCanvas(this);
    mCanvas1->setObjectName(QStringLiteral("Canvas1"));
    SetUpCanvas(*mCanvas1, QSize(kPaneWidth, kPaneHeight));

    mCanvas1->PaintOverlayLayer = [this](QPainter& g, const QRect&, double, double x, double y) {
        PaintOverlay(g, mCanvas1->size(), QPointF(x, y), mDragInProgress);
        return false;
    };
    mCanvas1->Open = [this] { mCanvas1->setAcceptDrops(true); };
    mCanvas1->DragEnter = [this](const QMimeData*, Qt::DropAction) {
        mDragInProgress = true;
        mCanvas1->Invalidate();
        return false;
    };
    mCanvas1->DragExit = [this] {
        mDragInProgress = false;
        mCanvas1->Invalidate();
    };
    mCanvas1->DragOver = [](int, int, const QMimeData*, Qt::DropAction) { return true; };
    mCanvas1->DropObject = [this](const QMimeData* data, Qt::DropAction) { Canvas1_DropObject(data); };
}

void IconEdit::buildControls()
{
    mListbox1 = new QListWidget(mCanvas1);
    mListbox1->setObjectName(QStringLiteral("Listbox1"));
    mListbox1->setToolTip(QStringLiteral("Drag an icon file to this window, or select an image size and copy and paste "
                                         "images to populate the icon."));
    mListbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mListbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on a size does not take the keyboard focus; sizeListChanged hands it to the canvas
    // instead.
    mListbox1->setFocusPolicy(Qt::NoFocus);
    auto* sizes = new RowDelegate(
        mListbox1, [this] { return h; },
        [this](QPainter& g, const QRect& cell, int row) {
            if (row < 0 || row >= IconSizes::kCount)
                return;
            const QImage& picture = mModel.Rows()[static_cast<std::size_t>(row)];
            const QString label = QString::fromLatin1(IconSizes::kRows[static_cast<std::size_t>(row)].label);
            // Centres the label by its ascent and lifts it two pixels. In a row 28 high with an
            // ascent of 12 the baseline is (28 + 12) / 2 - 2 = 18 below the row's top.
            const int baseline = cell.top() + (cell.height() + g.fontMetrics().ascent()) / 2 - 2;
            if (picture.isNull()) {
                // A missing size: pale red and slanted, readable on every hue of the rows.
                QFont slanted = g.font();
                slanted.setItalic(true);
                g.setFont(slanted);
                g.setPen(IconRowColours::MissingLabel());
                g.drawText(cell.left() + 4, baseline, label);
                return;
            }
            g.setRenderHint(QPainter::SmoothPixmapTransform);
            // The picture fills x 2 to 26 of the row, whatever its real size, and the label starts
            // at 32, six pixels further right. A missing size has no picture, so its label starts
            // at 4.
            g.drawImage(QRect(cell.left() + 2, cell.top() + 2, 24, 24), picture);
            g.setPen(IconRowColours::PresentLabel());
            g.drawText(cell.left() + 4 + 28, baseline, label);
        });
    sizes->RowHeight = 28;
    mListbox1->setItemDelegate(sizes);
    // Items are made in the order of kRows, so a list row is also the index of the size in the
    // model and in the painter above. They carry no display text because the delegate draws the
    // label; the accessible text keeps the name available to assistive tools.
    for (const IconSizes::Size& size : IconSizes::kRows) {
        auto* item = new QListWidgetItem(mListbox1);
        item->setData(Qt::AccessibleTextRole, QString::fromLatin1(size.label));
    }
    Palimpsest::IgnoreUndos(mListbox1, true);
    connect(mListbox1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!mUpdating)
            CatchAll(QStringLiteral("IconEdit.Listbox1.Change"), [this] { sizeListChanged(); });
    });

    mIconListBox = new QListWidget(mCanvas1);
    mIconListBox->setObjectName(QStringLiteral("IconListBox"));
    mIconListBox->setToolTip(QStringLiteral("Add icons with the \"+\" button below. Icons will be available in the "
                                            "plist editing pane and file types and UTI panes, referenced by the name "
                                            "given here."));
    mIconListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    mIconListBox->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // RowHeight stays 0 for this delegate, so the rows take their height from the item's text.
    mIconListBox->setItemDelegate(new RowDelegate(
        mIconListBox, [this] { return h; },
        [this](QPainter& g, const QRect& cell, int row) {
            QListWidgetItem* item = mIconListBox->item(row);
            if (!item)
                return;
            g.setPen(QColor(0xFF, 0xFF, 0xFF));
            // QRect::bottom() is one less than top plus height, hence the + 1. In a cell from 0
            // with height 20 and a descent of 4 the baseline is 19 - 2 - 4 + 1 = 14, which leaves
            // two pixels below the lowest letters.
            g.drawText(cell.left() + 2, cell.bottom() - 2 - g.fontMetrics().descent() + 1, item->text());
        }));
    Palimpsest::IgnoreUndos(mIconListBox, true);
    Palimpsest::DeleteUndos(mIconListBox);
    connect(mIconListBox, &QListWidget::currentRowChanged, this, [this] {
        if (!mUpdating)
            CatchAll(QStringLiteral("IconEdit.IconListBox.Change"), [this] { iconListChanged(); });
    });
    // The signal also comes when code sets an item's text or flags. The guard keeps
    // rebuildIconList, and the text put back after a rename, from being taken for a new rename.
    connect(mIconListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!mUpdating)
            iconRenamed(item);
    });

    mLabel3 = WhiteLabel(QStringLiteral("Icon Files"), mCanvas1);
    mRemoveIconButton = new QPushButton(QStringLiteral("-"), mCanvas1);
    mRemoveIconButton->setObjectName(QStringLiteral("RemoveIconButton"));
    mAddIconButton = new QPushButton(QStringLiteral("+"), mCanvas1);
    mAddIconButton->setObjectName(QStringLiteral("AddIconButton"));
    for (QPushButton* button : {mRemoveIconButton, mAddIconButton})
        button->setFocusPolicy(Qt::NoFocus);
    connect(mRemoveIconButton, &QPushButton::clicked, this,
            [this] { CatchAll(QStringLiteral("IconEdit.RemoveIconButton.Action"), [this] { removeIconFile(); }); });
    connect(mAddIconButton, &QPushButton::clicked, this,
            [this] { CatchAll(QStringLiteral("IconEdit.AddIconButton.Action"), [this] { addIconFile(); }); });
    mLabel4 = WhiteLabel(QStringLiteral("Icon Sizes"), mCanvas1);

    auto* zoom = new Pill(mCanvas1);
    zoom->setObjectName(QStringLiteral("Canvas2"));
    zoom->PaintOn = [this](QPainter& g) {
        g.setPen(QColor(0xFF, 0xFF, 0xFF));
        // The canvas is asked for its zoom at each paint, so the pill keeps no copy of it: a zoom
        // of 0.5 reads "Zoom 50%".
        g.drawText(15, 14, QStringLiteral("Zoom %1%").arg(qRound(mCanvas1->Zoom() * 100)));
        QPainterPath arrow;
        arrow.moveTo(5, 7);
        arrow.lineTo(11, 7);
        arrow.lineTo(8, 13);
        arrow.closeSubpath();
        g.fillPath(arrow, QColor(0xFF, 0xFF, 0xFF));
    };
    zoom->Pressed = [this] { zoomMenu(); };
    mCanvas2 = zoom;

    mCanvas3 = new Pill(mCanvas1);
    mCanvas3->setObjectName(QStringLiteral("Canvas3"));
    mCheckBox1 = new QCheckBox(QStringLiteral("Cycle Background Color"), mCanvas3);
    mCheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    mCheckBox1->setFocusPolicy(Qt::NoFocus);
    QPalette white = mCheckBox1->palette();
    white.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0xFF));
    mCheckBox1->setPalette(white);
    Palimpsest::IgnoreUndos(mCheckBox1, true);
    // Stopping the cycle leaves h and v where they are: the background keeps its last colour, and
    // the next start goes on from there.
    connect(mCheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            mTimer1->start();
        else
            mTimer1->stop();
    });

    mListInitTimer = new QTimer(this);
    // The timer repeats, so it goes on trying until ProjectLoaded stops it. Starting it while it
    // runs begins the 300 ms again, so several icon files dropped in quick succession lead to one
    // reload.
    mListInitTimer->setInterval(300);
    connect(mListInitTimer, &QTimer::timeout, this, [this] { ListInitTimer_Action(); });
    mTimer1 = new QTimer(this);
    mTimer1->setInterval(20);
    connect(mTimer1, &QTimer::timeout, this, [this] { Timer1_Action(); });

    layoutControls();
}

void IconEdit::layoutControls()
{
    // Controls along the bottom keep their distance to it; the file list grows with the pane.
    const int w = width();
    // The height gained over the design height, negative when the pane is lower. At a height of
    // 543 it is 100: the size list moves from 136 to 236 and the file list grows from 48 to 148.
    // At 400 it is -43, and the file list stops at its least height of 20.
    const int bottom = height() - kPaneHeight;
    mCanvas1->setGeometry(0, 0, w, height());
    mListbox1->setGeometry(10, 136 + bottom, 124, 282);
    mIconListBox->setGeometry(10, 47, 124, std::max(20, 48 + bottom));
    mLabel3->setGeometry(10, 28, 62, 20);
    mRemoveIconButton->setGeometry(27, 94 + bottom, 18, 18);
    mAddIconButton->setGeometry(10, 94 + bottom, 18, 18);
    mLabel4->setGeometry(10, 117 + bottom, 89, 20);
    // 597 - 503 is 94, the pill's own width, so its right edge stays on the pane's right edge at
    // any width.
    mCanvas2->setGeometry(w - (kPaneWidth - 503), 413 + bottom, 94, 20);
    mCanvas3->setGeometry(10, 420 + bottom, 182, 23);
    mCheckBox1->setGeometry(7, 2, 168, 20);
    // The canvas's scroll bars keep clear of the controls lying on it: right of the lists and
    // above the zoom and background pills.
    const int left = mListbox1->geometry().right() + 1 + kBarGap;
    const int bottomEdge = std::min(mCanvas2->y(), mCanvas3->y()) - kBarGap;
    // At the design size the pills start at 413 and 420, so the bars get x 144, width 453 and
    // height 403. The lower limits of zero keep a very small pane from passing a negative size.
    mCanvas1->SetScrollerBounds(QRect(left, 0, std::max(0, w - left), std::max(0, bottomEdge)));
}

void IconEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void IconEdit::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    addMenuHandlers();
    // Colours the cycle reached while another pane was current.
    setTile();
}

void IconEdit::addMenuHandlers()
{
    QWidget* top = window();
    // A pane that is still its own window has no window to serve yet, and one window is given its
    // handlers once. The window is noted only after a menu bar was found, so a show that comes too
    // early is made good by the next one.
    if (top == this || top == mHandlersWindow)
        return;
    App* app = TheApp();
    if (!app || !app->MenuBar())
        return;
    mHandlersWindow = top;
    // The items act on the pane only while it is the current pane of its window.
    auto whileShown = [this](bool (IconEdit::*action)()) {
        // The menu bar keeps these functions and may call one after the pane is deleted; the
        // QPointer is null then. In that case, and while the pane is hidden, the answer is false
        // and the action does not run.
        return [pane = QPointer<IconEdit>(this), action] { return pane && pane->isVisible() && (pane->*action)(); };
    };
    app->MenuBar()->SetWindowHandlers(top, {{QStringLiteral("EditClear"), whileShown(&IconEdit::_EditClear_Action)},
                                            {QStringLiteral("EditCut"), whileShown(&IconEdit::_EditCut_Action)},
                                            {QStringLiteral("EditPaste"), whileShown(&IconEdit::_EditPaste_Action)},
                                            {QStringLiteral("myEditCopy"), whileShown(&IconEdit::_myEditCopy_Action)}});
}

void IconEdit::PaintOverlay(QPainter& g, QSize view, QPointF origin, bool dragInProgress)
{
    // A redraw of part of the view comes on a picture of that part alone.
    g.translate(-origin);
    if (dragInProgress) {
        // A one-pixel frame along the view's edges, each pixel covered once: an outline drawn on
        // part of the view would cover its corner twice.
        const QColor frame(0xFF, 0xFF, 0x66, 0xCC);
        const int w = view.width();
        const int h = view.height();
        g.fillRect(0, 0, w, 1, frame);
        g.fillRect(0, h - 1, w, 1, frame);
        g.fillRect(0, 1, 1, h - 2, frame);
        g.fillRect(w - 1, 1, 1, h - 2, frame);
    }
    const QString hint =
        QStringLiteral("Use Copy/Paste to populate missing sizes, or drag images or .icns files to this window.");
    // The pill is 20 wider than the text, which leaves 10 on either side. With a view of 597 and a
    // text of 500, x is 298 - 250 = 48, the pill runs from 48 to 568 and the text starts at 58.
    const int w = QFontMetrics(g.font()).horizontalAdvance(hint);
    const int x = view.width() / 2 - w / 2;
    QPainterPath pill;
    pill.addRoundedRect(QRectF(x, 10, w + 20, 16), 8, 8);
    g.fillPath(pill, QColor(0, 0, 0, 0x22));
    g.setPen(QColor(0xFF, 0xFF, 0xFF));
    g.drawText(x + 10, 22, hint);
}

// ---- Menu commands

void IconEdit::Event_EnableMenuItems()
{
    CatchAll(QStringLiteral("IconEdit.EnableMenuItems"), [this] {
        const bool row = mModel.SelectedRow() >= 0;
        // myEditCopy takes the place of the plain Copy item, which is disabled and hidden here, so
        // copying from this pane goes through _myEditCopy_Action.
        if (QAction* item = EditCopy())
            item->setEnabled(false);
        if (QAction* item = myEditCopy())
            item->setEnabled(row);
        if (QAction* item = EditCopy())
            item->setVisible(false);
        if (QAction* item = myEditCopy())
            item->setVisible(true);
        for (QAction* item : {EditClear(), EditCut()})
            if (item)
                item->setEnabled(row);
        // Enabled without looking at the clipboard or the selection: what the clipboard holds is
        // examined when the paste is made.
        if (QAction* item = EditPaste())
            item->setEnabled(true);
    });
}

bool IconEdit::_myEditCopy_Action()
{
    return CatchAll(QStringLiteral("IconEdit.mEditCopy"), [this] {
        // Without a selected row the clipboard is left alone and the command answers false.
        if (mModel.SelectedRow() < 0)
            return false;
        mEditCopy();
        return true;
    });
}

void IconEdit::mEditCopy()
{
    // A picture still being read may belong on the selected row, and the row's file may still be
    // loading. Copying before both have ended could take the old picture or none.
    finishIntakes();
    finishLoad();
    auto* data = new QMimeData;
    const QImage picture = mModel.SelectedPicture();
    if (!picture.isNull())
        data->setImageData(picture);
    data->setText(QString());
    // The clipboard takes ownership of the data. For a missing size its former contents are
    // replaced all the same, with no image on it.
    QGuiApplication::clipboard()->setMimeData(data);
}

bool IconEdit::_EditCut_Action()
{
    CatchAll(QStringLiteral("IconEdit.EditCut"), [this] {
        finishIntakes();
        finishLoad();
        Status status;
        // The selection is noted before the cut. The clipboard is touched only when a picture was
        // really removed, so cutting a missing size does not wipe what was copied earlier.
        const bool row = mModel.SelectedRow() >= 0;
        const QImage cut = mModel.Cut(status);
        if (row && !cut.isNull())
            QGuiApplication::clipboard()->setImage(cut);
        showRows();
        // queueSave answers success as soon as a save is queued, so a failed write does not show
        // in this status; saveFinished tells of it. The rows are drawn first, because this message
        // is shown at once.
        report(status, QStringLiteral("saved"));
    });
    return true;
}

bool IconEdit::_EditClear_Action()
{
    CatchAll(QStringLiteral("IconEdit.EditClear"), [this] {
        finishIntakes();
        finishLoad();
        const Status status = mModel.Delete();
        showRows();
        report(status, QStringLiteral("saved"));
    });
    return true;
}

bool IconEdit::_EditPaste_Action()
{
    CatchAll(QStringLiteral("IconEdit.EditPaste"), [this] {
        // Only the clipboard's bytes are taken here; they are read as a picture on a worker thread.
        startIntake(true, {}, PictureReader::Offered(QGuiApplication::clipboard()->mimeData()));
    });
    return true;
}

// ---- Drops

void IconEdit::Canvas1_DropObject(const QMimeData* data)
{
    CatchAll(QStringLiteral("IconEdit.Canvas1.DropObject"), [this, data] {
        // Cleared here as well as in DragExit, so the frame also goes when the drag ends in a
        // drop.
        mDragInProgress = false;
        mCanvas1->Invalidate();
        if (!data)
            return;
        // Only the files' paths and the data's bytes are taken here; the pictures are read on a
        // worker thread.
        QStringList files;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
        // Files come first: when the drop names at least one local file, picture data offered
        // beside it is not looked at. A drop with neither ends without a message.
        PictureReader::OfferedPicture offered;
        if (files.isEmpty())
            offered = PictureReader::Offered(data);
        if (files.isEmpty() && offered.IsEmpty())
            return;
        startIntake(false, files, offered);
    });
}

void IconEdit::startIntake(bool paste, const QStringList& files, const PictureReader::OfferedPicture& offered)
{
    // The package is noted with the request. placeIntake compares it with the package current at
    // that time, so a slow picture does not land in a project opened meanwhile.
    PendingIntake intake{paste, PackagePath ? PackagePath() : QString(), new QFutureWatcher<Intake>(this)};
    // Connected before the future is set, so a read that ends at once is still heard.
    connect(intake.watcher, &QFutureWatcher<Intake>::finished, this, [this] { intakeFinished(); });
    // The pictures are fitted to their row here too: scaling a large one takes as long as reading it.
    // Should the row change before they are placed, the model fits them again.
    const int row = mModel.RowTaking(!paste);
    // With no row to take the picture, the index would be negative: the last size then gives the
    // edge to decode for, and the picture is left unfitted.
    const int neededEdge = IconSizes::kRows[static_cast<std::size_t>(row < 0 ? IconSizes::kCount - 1 : row)].pixels;
    const auto fitted = [row](const QImage& picture) {
        return row < 0 || picture.isNull() ? picture : IconSizes::FittedToRow(picture, row);
    };
    // The worker gets copies of the paths, the offered data and the row number, and no pointer to
    // the pane or its model, so neither is touched off the GUI thread.
    intake.watcher->setFuture(QtConcurrent::run([files, offered, neededEdge, fitted] {
        // The files in order, up to the first icon file (copied by its path) or the first that is
        // no picture: the drop ends there.
        Intake read;
        for (const QString& path : files) {
            // An icon file is listed with its path and a null picture. For a picture, an icon file
            // and a second picture the list holds the first two, and the third is not read.
            if (IconFolder::IsIconFileName(QFileInfo(path).fileName())) {
                read.items.append({path, {}});
                break;
            }
            const PictureReader::Taken taken = PictureReader::TakeFile(path, neededEdge);
            // A file that gives no picture is still listed, with a null picture, before the loop
            // ends; its path and the reason go into refused and refusal for the message in
            // placeIntake.
            read.items.append({path, fitted(taken.picture)});
            if (taken.picture.isNull()) {
                read.refusal = taken.refusal;
                read.refused = path;
                break;
            }
        }
        if (files.isEmpty()) {
            const PictureReader::Taken taken = PictureReader::Decode(offered, neededEdge);
            if (!taken.picture.isNull())
                read.items.append({{}, fitted(taken.picture)});
            read.refusal = taken.refusal;
        }
        return read;
    }));
    // The watcher's signal arrives through the event loop, so intakeFinished cannot run before the
    // request is on the list, even if the read is already over.
    mIntakes.append(intake);
}

void IconEdit::intakeFinished()
{
    // One read may end before one given earlier: it waits for its turn.
    while (!mIntakes.isEmpty() && mIntakes.first().watcher->future().isFinished())
        placeIntake();
}

void IconEdit::finishIntakes()
{
    // Blocks the GUI thread until the reads are over. Each pass takes one request off the list, so
    // the loop ends.
    while (!mIntakes.isEmpty()) {
        mIntakes.first().watcher->waitForFinished();
        placeIntake();
    }
}

void IconEdit::placeIntake()
{
    // Taken off the list before anything can make the placing stop early, so a request dropped for
    // a changed project or an error still counts as dealt with by the callers' loops.
    const PendingIntake intake = mIntakes.takeFirst();
    const Intake read = intake.watcher->result();
    const QList<IconPaneModel::DroppedItem>& items = read.items;
    // Not deleted at once, because this may run inside the watcher's own finished signal.
    intake.watcher->deleteLater();
    const QString where =
        intake.paste ? QStringLiteral("IconEdit.EditPaste") : QStringLiteral("IconEdit.Canvas1.DropObject");
    CatchAll(where, [&] {
        if ((PackagePath ? PackagePath() : QString()) != intake.package)
            return; // another project meanwhile
        // The picture must go onto the rows of the loaded file; rows arriving from a load after it
        // was placed would compete with it.
        finishLoad();
        // A picture that is not read is told why, whatever the reason.
        if (!read.refusal.isEmpty()) {
            const QString what = intake.paste ? QStringLiteral("The picture on the clipboard was not pasted.")
                                 : read.refused.isEmpty()
                                     ? QStringLiteral("The dropped picture was not placed.")
                                     : QStringLiteral("“%1” was not placed.").arg(QFileInfo(read.refused).fileName());
            Prompter::Current().ShowMessageLater(what + QStringLiteral("\n\n") + read.refusal, this);
        }
        // Counted before placing, so a file the model adds on the way shows up in the list
        // straight away.
        const int filesBefore = static_cast<int>(mModel.Files().size());
        Status status;
        if (intake.paste) {
            status = mModel.Paste(items.isEmpty() ? QImage() : items.first().picture);
        } else {
            if (items.isEmpty())
                return;
            mModel.SetPackage(intake.package);
            const IconPaneModel::DropResult result = mModel.Drop(items);
            status = result.status;
            if (result.iconFileCopied)
                mListInitTimer->start(); // rebuilt once, a little later
        }
        if (mModel.Files().size() != filesBefore)
            rebuildIconList();
        showRows();
        // Placed on its own time: the message must not hold up whoever is running now.
        report(status, intake.paste ? QStringLiteral("saved") : QStringLiteral("copied or saved"), true);
    });
}

// ---- Icon files

void IconEdit::ListInitTimer_Action()
{
    // Returning without stopping the timer means another try 300 ms later, until the pane has been
    // put into a window.
    if (window() == this)
        return;
    ProjectLoaded();
}

void IconEdit::ProjectLoaded()
{
    // Stopped before FinishSaves, because a drop placed there may copy an icon file and start the
    // timer again; that start must survive to bring one more reload.
    mListInitTimer->stop();
    CatchAll(QStringLiteral("IconEdit.IconListBox.Open"), [this] {
        // Edits still on their way are written before the package is set and its files are read
        // again, or the refresh would show older contents.
        FinishSaves();
        mModel.SetPackage(PackagePath ? PackagePath() : QString());
        mModel.Refresh();
        rebuildIconList();
        showRows();
        tellProblem();
    });
}

void IconEdit::rebuildIconList()
{
    // Clearing the list, making an item editable and setting the current row all raise signals
    // that would otherwise select or rename files.
    mUpdating = true;
    mIconListBox->clear();
    for (const QString& path : mModel.Files()) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), mIconListBox);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    mIconListBox->setCurrentRow(mModel.SelectedFile());
    mUpdating = false;
}

void IconEdit::iconListChanged()
{
    // Pictures and edits meant for the file selected so far are placed and written while the model
    // still has that file selected.
    FinishSaves();
    mModel.SelectFile(mIconListBox->currentRow());
    // A file the user picks is told about again, as it was the first time.
    if (mModel.SelectedFile() >= 0)
        mToldProblems.remove(mModel.Files().at(mModel.SelectedFile()));
    // If selecting merely started a read, loadFinished makes these two calls again once the rows
    // are there.
    showRows();
    tellProblem();
}

void IconEdit::tellProblem()
{
    const int file = mModel.SelectedFile();
    if (file < 0 || mModel.SelectedFileProblem().isEmpty())
        return;
    // The list is rebuilt when a file is copied in or the project is loaded again, and the first
    // file is read anew: what the user already knows about it is not told again while neither the
    // file nor what is wrong with it has changed.
    const QString path = mModel.Files().at(file);
    const QFileInfo info(path);
    const ToldProblem told{info.size(), info.lastModified(), mModel.SelectedFileProblem()};
    if (mToldProblems.value(path) == told)
        return;
    mToldProblems.insert(path, told);
    // Not in a box that waits: this also runs while a project loads.
    Prompter::Current().ShowMessageLater(
        QStringLiteral("The icon file “%1” could not be read whole.\n\n%2\n\nThe sizes that could be read are "
                       "shown. The file is left as it is until you change one of its sizes.")
            .arg(info.fileName(), mModel.SelectedFileProblem()),
        this);
}

void IconEdit::commitRename()
{
    // The buttons take no focus: a name still being typed is the file's name before the list changes.
    if (QWidget* editor = mIconListBox->indexWidget(mIconListBox->currentIndex()))
        editor->clearFocus();
}

void IconEdit::iconRenamed(QListWidgetItem* item)
{
    const int row = mIconListBox->row(item);
    if (row < 0 || row >= mModel.Files().size())
        return;
    // A save waiting under the old path would write a file of the old name again after the rename.
    FinishSaves();
    const QString oldName = QFileInfo(mModel.Files().at(row)).fileName();
    const IconFolder::Renamed renamed = mModel.RenameFile(row, item->text());
    mUpdating = true;
    // The row takes the name the file really got, which need not be the text typed. After an
    // outcome other than Done or Unchanged the old name is put back, so the list keeps matching
    // the folder.
    if (renamed.outcome == IconFolder::Renamed::Done)
        item->setText(QFileInfo(renamed.path).fileName());
    else if (renamed.outcome != IconFolder::Renamed::Unchanged)
        item->setText(oldName);
    mUpdating = false;
    if (renamed.outcome == IconFolder::Renamed::Refused)
        Prompter::Current().ShowMessage(renamed.message);
}

void IconEdit::addIconFile()
{
    commitRename();
    // Pictures and a load are brought to an end before the list of files changes. Writes may go on
    // in the background, since they carry their own path and rows.
    finishIntakes();
    finishLoad();
    mModel.SetPackage(PackagePath ? PackagePath() : QString());
    const Status status = mModel.AddFile();
    rebuildIconList();
    showRows();
    report(status, QStringLiteral("created"));
}

void IconEdit::removeIconFile()
{
    commitRename();
    // Unlike adding, removing waits for the writes too: one still running could put the file back
    // after it went to the Trash.
    FinishSaves();
    const Status status = mModel.RemoveSelectedFile();
    rebuildIconList();
    showRows();
    report(status, QStringLiteral("moved to the Trash"));
}

// ---- Size rows and the canvas

void IconEdit::sizeListChanged()
{
    if (mUpdating)
        return;
    const QList<QListWidgetItem*> selected = mListbox1->selectedItems();
    const int row = selected.isEmpty() ? -1 : mListbox1->row(selected.first());
    // A picture still being read goes to the size it was dropped or pasted on, not to this one.
    if (!mIntakes.isEmpty()) {
        // The model still has the former row selected here, so the pictures land there. Placing
        // them calls showRows, which moves the list back to that row; that is why the clicked row
        // was read beforehand and is selected and shown again afterwards.
        finishIntakes();
        mModel.SelectRow(row);
        showRows();
    }
    mModel.SelectRow(row);
    SetDisplaypicture(mModel.SelectedPicture());
    if (mModel.SelectedRow() >= 0)
        mCanvas1->setFocus();
}

void IconEdit::showRows()
{
    // Keeps the selection made below from coming back through sizeListChanged.
    mUpdating = true;
    const int row = mModel.SelectedRow();
    if (row >= 0) {
        mListbox1->setCurrentRow(row);
    } else {
        mListbox1->clearSelection();
        mListbox1->setCurrentRow(-1);
    }
    mUpdating = false;
    // The delegate paints pictures straight from the model and the items themselves do not change,
    // so the list would not know it has to be redrawn.
    mListbox1->viewport()->update();
    SetDisplaypicture(mModel.SelectedPicture());
    // The icons are saved as they are edited: nothing of the pane is offered to undo.
    Palimpsest::DeleteUndos(this);
    Palimpsest::UpdateUndoStateNow(this, true);
}

void IconEdit::SetDisplaypicture(const QImage& picture)
{
    CatchAll(QStringLiteral("IconEdit.SetDisplaypicture"), [this, &picture] { mCanvas1->SetScrollingImage(picture); });
}

void IconEdit::report(const Status& status, const QString& action, bool later)
{
    // A Status that tests true is success and says nothing. The action completes the sentence:
    // "saved" gives "could not be saved".
    if (status)
        return;
    const QString message = QStringLiteral("The icon file could not be %1.\n\n%2").arg(action, status.error());
    if (later)
        Prompter::Current().ShowMessageLater(message, this);
    else
        Prompter::Current().ShowMessage(message);
}

// ---- View controls

void IconEdit::zoomMenu()
{
    QMenu menu(this);
    for (const char* choice : {"50%", "100%", "200%"})
        menu.addAction(QString::fromLatin1(choice));
    const QPoint at = mCanvas2->mapToGlobal(QPoint(15, 0));
    // A presenter, when set, stands in for the menu's own loop. A null result means the menu was
    // closed without a choice, and the zoom stays.
    QAction* picked = ZoomMenuPresenter ? ZoomMenuPresenter(menu, at) : menu.exec(at);
    if (!picked)
        return;
    const QString text = picked->text();
    // The percent sign is cut off before the conversion: "200%" becomes 200 and then 2.0. The
    // three choices lie within the limits of 0.5 and 3 set in SetUpCanvas.
    mCanvas1->SetZoom(text.left(text.size() - 1).toDouble() / 100);
}

QImage IconEdit::BackgroundTile() const
{
    QImage tile(20, 20, QImage::Format_ARGB32);
    tile.fill(QColor::fromHsvF(static_cast<float>(h), static_cast<float>(s), static_cast<float>(v)));
    QPainter g(&tile);
    // The cycle lets v rise slightly above 0.9, where adding 0.1 would pass 1.0, outside what
    // fromHsvF accepts; the cap prevents that.
    const QColor light =
        QColor::fromHsvF(static_cast<float>(h), static_cast<float>(s), static_cast<float>(std::min(1.0, v + 0.1)));
    // The lighter squares are the lower left and upper right quarters, so tiles laid side by side
    // form an unbroken chequerboard of 10-pixel squares.
    g.fillRect(0, 10, 10, 10, light);
    g.fillRect(10, 0, 10, 10, light);
    return tile;
}

void IconEdit::setTile()
{
    mCanvas1->SetBackgroundPattern(BackgroundTile());
    // This colours the area around the rows; the rows themselves ask for h when they are painted.
    PaintListBackground(mListbox1, h);
    PaintListBackground(mIconListBox, h);
}

void IconEdit::Timer1_Action()
{
    // At one step every 20 ms a full round of the hue takes about 1000 steps, or 20 seconds.
    h += 0.001;
    if (h > 1)
        h = 0;
    // The brightness swings between about 0.2 and 0.9. VDir changes at the two ends and holds in
    // between, so one way takes some 467 steps, a little over 9 seconds.
    v += VDir;
    if (v > 0.9)
        VDir = -0.0015;
    if (v < 0.2)
        VDir = 0.0015;
    // The colours go on changing while the pane is hidden, but nothing is painted; showEvent
    // applies the colour reached.
    if (isVisible())
        setTile();
}

// ---- Saving off the GUI thread

Status IconEdit::queueSave(const QString& path, const IconSizes::Rows& rows)
{
    const quint64 generation = ++mGeneration;
    // Tells saveFinished whether the rows it wrote are still the newest. If save 7 is running and
    // an edit queues save 8 for the same file, the rows of 7 are written but not put back over the
    // edit.
    mLatestGeneration.insert(path, generation);
    // A save of the same file still waiting is replaced: only the latest rows matter.
    auto waiting = std::find_if(mSaveQueue.begin(), mSaveQueue.end(),
                                [&path](const PendingSave& pending) { return pending.path == path; });
    // A replaced entry keeps its place in the queue. The save now running is no longer in the
    // queue, so an edit made during it gets an entry of its own.
    if (waiting != mSaveQueue.end())
        *waiting = {path, rows, generation};
    else
        mSaveQueue.append({path, rows, generation});
    startNextSave();
    return {};
}

void IconEdit::startNextSave()
{
    // One save runs at a time, so two writes of the same file cannot overlap. mRunningJob is 0
    // when none is running.
    if (mRunningJob != 0 || mSaveQueue.isEmpty())
        return;
    PendingSave next = mSaveQueue.takeFirst();
    mRunningJob = next.generation;
    delete mSaveWatcher;
    mSaveWatcher = new QFutureWatcher<SaveOutcome>(this);
    const quint64 job = mRunningJob;
    connect(mSaveWatcher, &QFutureWatcher<SaveOutcome>::finished, this, [this, job] { saveFinished(job); });
    mSaveWatcher->setFuture(QtConcurrent::run([next]() mutable {
        // Works on a copy of the rows, so filling in missing sizes during the write does not touch
        // the model from the worker.
        SaveOutcome outcome{next.path, next.rows, {}, next.generation};
        outcome.status = IconSizes::SaveRows(outcome.path, outcome.rows);
        return outcome;
    }));
}

void IconEdit::saveFinished(quint64 job)
{
    // FinishSaves calls this directly after waiting, and the watcher's signal for the same job may
    // still follow. By then mRunningJob has moved on, so a result is not handled twice.
    if (job != mRunningJob || !mSaveWatcher)
        return;
    const SaveOutcome outcome = mSaveWatcher->result();
    // Cleared before startNextSave below, which does nothing while a job counts as running. A
    // failed save does not hold up the ones behind it.
    mRunningJob = 0;
    if (!outcome.status) {
        // The save ended on its own time: the message must not hold up whoever is running now.
        Prompter::Current().ShowMessageLater(
            QStringLiteral("The icon file could not be saved.\n\n%1").arg(outcome.status.error()), this);
    } else if (mLatestGeneration.value(outcome.path) == outcome.generation) {
        // What was written (the missing sizes filled in) goes back on the rows, unless edited since.
        mModel.AdoptSaved(outcome.path, outcome.rows);
        showRows();
    }
    startNextSave();
}

bool IconEdit::SavePending() const
{
    // Pictures still being read count, because placing them can lead to a save. A load does not,
    // as it writes nothing.
    return mRunningJob != 0 || !mSaveQueue.isEmpty() || !mIntakes.isEmpty();
}

void IconEdit::startLoad(const QString& path)
{
    // Numbers the loads so that loadFinished can tell the latest from an earlier one. Deleting the
    // old watcher does not stop its read; the result is simply dropped.
    const quint64 load = ++mLoads;
    // A read still running for an earlier selection ends unheard.
    delete mLoadWatcher;
    mLoadWatcher = new QFutureWatcher<LoadOutcome>(this);
    connect(mLoadWatcher, &QFutureWatcher<LoadOutcome>::finished, this, [this, load] { loadFinished(load); });
    mLoadWatcher->setFuture(QtConcurrent::run([path] {
        LoadOutcome outcome{path, {}, {}};
        outcome.rows = IconSizes::LoadRows(path, &outcome.problem);
        return outcome;
    }));
}

void IconEdit::loadFinished(quint64 load)
{
    // Ignores a load overtaken by a newer one, and the signal of a load finishLoad has already
    // handed to the model.
    if (load != mLoads || !mLoadWatcher || !mModel.Loading())
        return;
    const LoadOutcome outcome = mLoadWatcher->result();
    mModel.AdoptLoaded(outcome.path, outcome.rows, outcome.problem);
    if (mModel.Loading())
        return;
    showRows();
    tellProblem();
}

void IconEdit::finishLoad()
{
    if (!mModel.Loading() || !mLoadWatcher)
        return;
    // Waits on the GUI thread and then takes the result directly, without going back to the event
    // loop, so the caller can use the rows at once.
    mLoadWatcher->waitForFinished();
    loadFinished(mLoads);
}

void IconEdit::FinishSaves()
{
    // Pictures come first because placing them can queue saves, and the load second so that one
    // started by the placing is waited for too. The loop then finds the writes that came of both.
    finishIntakes();
    finishLoad();
    while (SavePending()) {
        if (mRunningJob != 0) {
            mSaveWatcher->waitForFinished();
            // Finishing a job starts the next one waiting, so the loop goes on until the queue is
            // empty. A save that fails also leaves the queue and cannot keep the loop running.
            saveFinished(mRunningJob);
        } else {
            startNextSave();
        }
    }
}
