/*
 * Builds the project window's toolbar from identifiers supplied by ToolbarItems.
 * InsertDefaultItems walks the default identifiers, turns a flexible space into an expanding empty
 * widget and asks itemForItemIdentifier to match each other one to a button fetched from the
 * window. StyleJobButton depends on no bar: it prepares a button's picture and attaches an event
 * filter that shows the border while the pointer is inside.
 */
#include "document/widgets/mNSToolbar.h"

#include "document/ToolbarItems.h"
#include "document/widgets/MainWindow.h"

#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>

namespace {

// Draws a button's border only while the pointer is inside it.
class BorderWhileInside final : public QObject
{
public:
    using QObject::QObject;

protected:
    // The filter only watches: it changes the button's flat state and then passes the event to the
    // base class, which returns false, so the button still handles it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            if (event->type() == QEvent::Enter)
                button->setFlat(false);
            else if (event->type() == QEvent::Leave)
                button->setFlat(true);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

mNSToolbar::mNSToolbar(const QString& identifier, MainWindow* window) : QToolBar(window), myWindow(window)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    // With its toggle action disabled, the bar cannot be hidden from the main window's context
    // menu.
    toggleViewAction()->setEnabled(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout()->setSpacing(12);
}

QStringList mNSToolbar::toolbarAllowedItemIdentifiers() const
{
    return ToolbarItems::AllowedItemIdentifiers();
}

QStringList mNSToolbar::toolbarDefaultItemIdentifiers() const
{
    return ToolbarItems::DefaultItemIdentifiers();
}

std::optional<mNSToolbar::Item> mNSToolbar::itemForItemIdentifier(const QString& identifier,
                                                                  [[maybe_unused]] bool willBeInserted) const
{
    const std::optional<ToolbarItems::Item> found = ToolbarItems::ItemFor(identifier);
    if (!found || !myWindow)
        return std::nullopt;
    // Stays null for a button kind without a case, or when the window returns no button; both end
    // as no item.
    QPushButton* button = nullptr;
    switch (found->Button) {
    case ToolbarItems::JobButton::BundleUpdate:
        button = myWindow->BundleUpdateButton();
        break;
    case ToolbarItems::JobButton::CodeSign:
        button = myWindow->CodeSignButton();
        break;
    case ToolbarItems::JobButton::Package:
        button = myWindow->PackageButton();
        break;
    }
    if (!button)
        return std::nullopt;
    return Item{found->ItemIdentifier, button};
}

void mNSToolbar::InsertDefaultItems()
{
    for (const QString& identifier : toolbarDefaultItemIdentifiers()) {
        if (identifier == ToolbarItems::FlexibleSpace()) {
            // The bar is the parent, so it deletes the space along with itself.
            auto* space = new QWidget(this);
            space->setObjectName(identifier);
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            addWidget(space);
            continue;
        }
        const std::optional<Item> item = itemForItemIdentifier(identifier, true);
        if (!item)
            continue;
        // A widget hidden when it is added would make its item hidden as well.
        item->View->setVisible(true);
        addWidget(item->View)->setObjectName(item->Identifier);
    }
}

void mNSToolbar::StyleJobButton(QPushButton* button, const QImage& picture, const QSize& imageSize)
{
    button->setFlat(true);
    // The button owns its filter, which therefore lives as long as the button. The flat state is
    // set beforehand because the filter acts only once the pointer enters or leaves.
    button->installEventFilter(new BorderWhileInside(button));
    // QIcon scales the picture to the icon size; the caption stays the button's own.
    button->setIcon(QIcon(QPixmap::fromImage(picture)));
    button->setIconSize(imageSize);
}
