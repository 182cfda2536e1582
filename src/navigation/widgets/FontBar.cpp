/*
 * Puts a strip of font controls into a main window's top tool bar area and applies them to one
 * target text area. ForWindow finds or builds the window's bar; areas join through Attach and
 * leave through Detach, and SetTarget moves the signal connections. A control's signal becomes a
 * format holding just the changed property, which Apply merges into the target before Refresh
 * reads the resulting style back into the controls. Fit measures the bar, and Place centres it
 * again whenever the strip around it moves or is resized.
 */
#include "navigation/widgets/FontBar.h"

#include "navigation/widgets/StyledTextArea.h"
#include "support/StyledText.h"
#include "undo/Palimpsest.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kBarName = QStringLiteral("FontBar");
const QString kRowName = QStringLiteral("FontBarRow");
const int kSizes[] = {9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72};
// The order must match alignNames and alignTips in the constructor; Refresh also uses the same
// index for mAlignButtons.
const Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};

FontBar::ColorChooser& colorChooser()
{
    // One chooser serves every bar. Being returned by reference, it can be replaced through
    // SetColorChooser.
    static FontBar::ColorChooser chooser = [](QWidget* parent, const QColor& initial,
                                              std::function<void(QColor)> done) {
        auto* dialog = new QColorDialog(initial.isValid() ? initial : QColor(Qt::black), parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Emitted only when a colour is accepted, so cancelling the dialog never calls done.
        QObject::connect(dialog, &QColorDialog::colorSelected, dialog, [done](const QColor& c) { done(c); });
        // Returns at once, so done runs later, when the target may have changed; ChooseColor
        // checks for that. The dialog deletes itself on closing.
        dialog->open();
    };
    return chooser;
}

// Four lines set as the alignment sets the text.
QIcon alignmentIcon(Qt::Alignment alignment)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1.5));
    const int lengths[] = {14, 9, 12, 7};
    for (int i = 0; i < 4; ++i) {
        const int length = alignment == Qt::AlignJustify ? 14 : lengths[i];
        int left = 1;
        // A line of length 9 starts at 3 when centred and at 6 when aligned right, ending at 15.
        if (alignment == Qt::AlignHCenter)
            left = (16 - length) / 2;
        else if (alignment == Qt::AlignRight)
            left = 15 - length;
        p.drawLine(QPointF(left, 3 + i * 3.5), QPointF(left + length, 3 + i * 3.5));
    }
    return QIcon(picture);
}

QIcon colorIcon(const QColor& color)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::darkGray);
    // An invalid colour, meaning none is set, is shown as black.
    p.setBrush(color.isValid() ? color : QColor(Qt::black));
    p.drawRect(1, 1, 13, 13);
    return QIcon(picture);
}

} // namespace

FontBar::FontBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(kBarName);
    // The bar and its controls refuse focus so that a click leaves the keyboard focus in the text
    // area being formatted.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(4);

    mFamily = new QFontComboBox(this);
    mFamily->setObjectName(QStringLiteral("FontBarFamily"));
    mFamily->setFocusPolicy(Qt::NoFocus);
    mFamily->setEditable(false);
    mFamily->setToolTip(tr("Font family"));
    layout->addWidget(mFamily);

    mSize = new QComboBox(this);
    mSize->setObjectName(QStringLiteral("FontBarSize"));
    mSize->setFocusPolicy(Qt::NoFocus);
    mSize->setToolTip(tr("Font size"));
    // The size is also stored as a number in the item data, which the handler and Refresh use
    // instead of the label.
    for (const int size : kSizes)
        mSize->addItem(QString::number(size), double(size));
    layout->addWidget(mSize);
    // The two lists show the selection's font; a font chosen here is an edit of the text area,
    // which records it as "Formatting". Tracked as well, one choice would make two undo steps.
    Palimpsest::IgnoreUndos(mFamily, true);
    Palimpsest::IgnoreUndos(mSize, true);

    mBold = AddButton(QStringLiteral("FontBarBold"), QStringLiteral("B"), tr("Bold"));
    mItalic = AddButton(QStringLiteral("FontBarItalic"), QStringLiteral("I"), tr("Italic"));
    mUnderline = AddButton(QStringLiteral("FontBarUnderline"), QStringLiteral("U"), tr("Underline"));
    mStrike = AddButton(QStringLiteral("FontBarStrike"), QStringLiteral("S"), tr("Strike-through"));
    // Each letter is drawn in the style that its button switches on.
    QFont f = mBold->font();
    f.setBold(true);
    mBold->setFont(f);
    f = mItalic->font();
    f.setItalic(true);
    mItalic->setFont(f);
    f = mUnderline->font();
    f.setUnderline(true);
    mUnderline->setFont(f);
    f = mStrike->font();
    f.setStrikeOut(true);
    mStrike->setFont(f);

    mColor = AddButton(QStringLiteral("FontBarColor"), QString(), tr("Text colour"));
    // AddButton makes buttons checkable, but this one opens a chooser and has no on or off state.
    mColor->setCheckable(false);
    mColor->setIcon(colorIcon(QColor()));

    const QString alignNames[] = {QStringLiteral("FontBarAlignLeft"), QStringLiteral("FontBarAlignCenter"),
                                  QStringLiteral("FontBarAlignRight"), QStringLiteral("FontBarAlignJustify")};
    const QString alignTips[] = {tr("Align left"), tr("Centre"), tr("Align right"), tr("Justify")};
    for (int i = 0; i < 4; ++i) {
        QToolButton* button = AddButton(alignNames[i], QString(), alignTips[i]);
        button->setIcon(alignmentIcon(kAlignments[i]));
        mAlignButtons.append(button);
        // Copied for the lambda, since a click arrives long after the loop has ended.
        const Qt::Alignment alignment = kAlignments[i];
        connect(button, &QToolButton::clicked, this, [this, alignment] { ApplyAlignment(alignment); });
    }

    // This signal also fires when the font is set from code, which is why Refresh has to block it.
    connect(mFamily, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        QTextCharFormat format;
        format.setFontFamilies(QStringList{font.family()});
        Apply(format);
    });
    // Fires only for a choice by the user, even if the same size is picked again.
    connect(mSize, &QComboBox::activated, this, [this](int index) {
        QTextCharFormat format;
        format.setFontPointSize(mSize->itemData(index).toDouble());
        Apply(format);
    });
    // Uses clicked rather than toggled: setChecked in Refresh then updates the button without
    // formatting the text.
    connect(mBold, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        Apply(format);
    });
    connect(mItalic, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        Apply(format);
    });
    connect(mUnderline, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        Apply(format);
    });
    connect(mStrike, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontStrikeOut(on);
        Apply(format);
    });
    connect(mColor, &QToolButton::clicked, this, &FontBar::ChooseColor);
    // Stays disabled until SetTarget receives an area.
    setEnabled(false);
}

// Appends to the bar's layout, which must exist already; the order of calls is the order from left
// to right.
QToolButton* FontBar::AddButton(const QString& name, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(24, 22);
    layout()->addWidget(button);
    return button;
}

// Gives null when the window is not a QMainWindow, or when it has no bar yet and create is false.
FontBar* FontBar::ForWindow(QWidget* window, bool create)
{
    auto* main = qobject_cast<QMainWindow*>(window);
    if (!main)
        return nullptr;
    // The search is recursive, which it must be: the bar sits two levels down, inside a strip
    // inside the tool bar.
    if (auto* bar = main->findChild<FontBar*>(kBarName))
        return bar;
    if (!create)
        return nullptr;
    auto* row = new QToolBar(main);
    row->setObjectName(kRowName);
    row->setMovable(false);
    row->setFloatable(false);
    // Keeps the row out of the main window's menu of tool bars, where a user could otherwise hide
    // it independently of Attach and Detach.
    row->toggleViewAction()->setVisible(false);
    row->setContextMenuPolicy(Qt::PreventContextMenu);
    row->setFocusPolicy(Qt::NoFocus);
    auto* strip = new QWidget(row);
    // The strip gets no layout, so Place can position the bar freely. Attach and Detach rely on
    // this nesting to reach the row through two parents.
    auto* bar = new FontBar(strip);
    bar->resize(bar->sizeHint());
    // Without a layout the strip cannot work out a height from the bar, so it is given one.
    strip->setMinimumHeight(bar->sizeHint().height());
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    strip->installEventFilter(bar);
    row->addWidget(strip);
    // Starts a new line, so the bar does not share its row with tool bars added earlier.
    main->addToolBarBreak(Qt::TopToolBarArea);
    main->addToolBar(Qt::TopToolBarArea, row);
    // Hidden until the first area attaches.
    row->hide();
    return bar;
}

void FontBar::SetColorChooser(ColorChooser chooser)
{
    colorChooser() = std::move(chooser);
}

void FontBar::Attach(StyledTextArea* area)
{
    mAreas.removeAll(nullptr);
    // Attaching an area twice adds no second entry, so it can be called again to make a focused
    // area the target. The area must not be null.
    if (!mAreas.contains(area))
        mAreas.append(area);
    if (QWidget* row = parentWidget() ? parentWidget()->parentWidget() : nullptr)
        row->show();
    // An area without focus becomes the target only when there is none, so it cannot take the bar
    // from the one in use.
    if (area->hasFocus() || !mTarget)
        SetTarget(area);
}

void FontBar::Detach(StyledTextArea* area)
{
    mAreas.removeAll(area);
    mAreas.removeAll(nullptr);
    // No other attached area takes over; the bar is disabled until a new target is set.
    if (mTarget == area)
        SetTarget(nullptr);
    if (mAreas.isEmpty()) {
        if (QWidget* row = parentWidget() ? parentWidget()->parentWidget() : nullptr)
            row->hide();
    }
}

void FontBar::SetTarget(StyledTextArea* area)
{
    // Otherwise cursor moves in the former target would go on refreshing the bar.
    if (mTarget)
        disconnect(mTarget, nullptr, this, nullptr);
    mTarget = area;
    setEnabled(area != nullptr);
    if (area) {
        connect(area, &QTextEdit::currentCharFormatChanged, this, &FontBar::Refresh);
        connect(area, &QTextEdit::cursorPositionChanged, this, &FontBar::Refresh);
    }
    // With a null target this returns early, so the disabled controls keep their last values.
    Refresh();
}

void FontBar::Refresh()
{
    if (!mTarget)
        return;
    const TextStyle style =
        TextStyle::Of(mTarget->currentCharFormat(), mTarget->document()->defaultFont(), mTarget->alignment());
    // Setting the family would emit currentFontChanged, whose handler calls Apply: merely moving
    // the cursor would then edit the text.
    const QSignalBlocker b1(mFamily), b2(mSize);
    mFamily->setCurrentFont(QFont(style.family));
    int index = mSize->findData(style.pointSize);
    // A size not in the list is inserted in ascending order and stays there. With the initial
    // list, 16 passes the six sizes up to 14 and goes in at index 6, before 18.
    if (index < 0) {
        int at = 0;
        while (at < mSize->count() && mSize->itemData(at).toDouble() < style.pointSize)
            ++at;
        mSize->insertItem(at, QString::number(style.pointSize), style.pointSize);
        index = at;
    }
    mSize->setCurrentIndex(index);
    mBold->setChecked(style.bold);
    mItalic->setChecked(style.italic);
    mUnderline->setChecked(style.underline);
    mStrike->setChecked(style.strikeOut);
    mColor->setIcon(colorIcon(style.color));
    for (int i = 0; i < 4; ++i)
        mAlignButtons[i]->setChecked(style.alignment == kAlignments[i]);
}

void FontBar::Apply(const QTextCharFormat& format)
{
    if (!mTarget)
        return;
    mActing = true;
    // Only properties present in the format are changed, so making text bold keeps its family,
    // size and colour. Signals the area emits during the call find mActing true.
    mTarget->mergeCurrentCharFormat(format);
    mActing = false;
    Refresh();
}

void FontBar::ApplyAlignment(Qt::Alignment alignment)
{
    if (!mTarget)
        return;
    mActing = true;
    mTarget->setAlignment(alignment);
    mActing = false;
    // Clicking the alignment already in force unchecks its button; this checks it again and clears
    // the other three.
    Refresh();
}

void FontBar::ChooseColor()
{
    if (!mTarget)
        return;
    // Held as guarded pointers because the bar or the area may be destroyed while the chooser is
    // open.
    const QPointer<StyledTextArea> target = mTarget;
    const QColor initial = mTarget->currentCharFormat().foreground().color();
    QPointer<FontBar> self(this);
    colorChooser()(window(), initial, [self, target](const QColor& color) {
        // A colour picked for one area must not land in another, so the result is dropped if the
        // target has changed meanwhile.
        if (!self || !target || !color.isValid() || self->mTarget != target)
            return;
        QTextCharFormat format;
        format.setForeground(color);
        self->Apply(format);
    });
}

FontBarFit FontBar::Fit()
{
    resize(sizeHint());
    // Forces the layout to place the controls now; their frames are read just below and could
    // otherwise be out of date.
    layout()->activate();
    QList<QRect> items;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // isHidden tells whether the control itself was hidden. isVisible would be false for all
        // of them while the row is hidden, leaving nothing to measure.
        if (!child->isHidden())
            items.append(child->geometry());
    }
    // Controls ending at 600 in a window 1000 wide give a left of 200 and a minimum window width
    // of 601.
    mFit = FitFontBar(items, window()->width());
    resize(mFit.width, height());
    window()->setMinimumWidth(mFit.minimumWindowWidth);
    Place();
    return mFit;
}

// The row keeps the bar centred in the window as the window is resized.
void FontBar::Place()
{
    QWidget* strip = parentWidget();
    if (!strip)
        return;
    // Drops a half pixel: 200.5 becomes 200.
    const int left = static_cast<int>(mFit.left);
    // The left edge is measured in the window, but move expects strip coordinates, and the strip
    // need not start at the window's edge.
    move(strip->mapFrom(window(), QPoint(left, 0)).x(), (strip->height() - height()) / 2);
}

bool FontBar::eventFilter(QObject* watched, QEvent* event)
{
    // A move matters as well as a resize, because it changes how window coordinates map into the
    // strip.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // Only the left edge depends on the window; the width from the last Fit is reused without
        // measuring the controls again.
        mFit.left = window()->width() / 2.0 - mFit.width / 2.0;
        Place();
    }
    // The event is passed on, so the strip still handles it.
    return QWidget::eventFilter(watched, event);
}
