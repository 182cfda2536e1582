// The project window's toolbar: the identifiers it knows, and the three job buttons it hosts.
#include "document/ProjectFixture.h"

#include "document/ToolbarItems.h"
#include "document/widgets/MainWindow.h"
#include "document/widgets/mNSToolbar.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

using ToolbarItems::JobButton;

TEST(ToolbarItems, IdentifiersAreMatchedWithoutRegardToCase)
{
    struct Case
    {
        const char* asked;
        // Empty when the name must give no item; itemIdentifier is then not looked at.
        std::optional<JobButton> button;
        const char* itemIdentifier;
    };
    // The name asked for and the identifier of the item it gives are two different things:
    // "BuildInstaller" gives "PackageButton". Apart from case the whole name has to match, so an
    // added space, or the item's own identifier used as a name, finds nothing.
    const Case cases[] = {
        {"UpdateBundle", JobButton::BundleUpdate, "UpdateBundleButton"},
        {"updatebundle", JobButton::BundleUpdate, "UpdateBundleButton"},
        {"UPDATEBUNDLE", JobButton::BundleUpdate, "UpdateBundleButton"},
        {"SignBundle", JobButton::CodeSign, "SignBundleButton"},
        {"signBUNDLE", JobButton::CodeSign, "SignBundleButton"},
        {"BuildInstaller", JobButton::Package, "PackageButton"},
        {"buildinstaller", JobButton::Package, "PackageButton"},
        // The flexible space is the platform's own; other names are no items.
        {"NSToolbarFlexibleSpaceItem", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"UpdateBundleButton", std::nullopt, ""},
        {" UpdateBundle", std::nullopt, ""},
        {"Update Bundle", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::optional<ToolbarItems::Item> item = ToolbarItems::ItemFor(QString::fromUtf8(c.asked));
        // Both sides are read through below, so the test has to stop here if just one of them has
        // a value.
        ASSERT_EQ(item.has_value(), c.button.has_value());
        if (!item)
            continue;
        EXPECT_EQ(item->Button, *c.button);
        EXPECT_EQ(item->ItemIdentifier, QString::fromUtf8(c.itemIdentifier));
    }
    EXPECT_EQ(ToolbarItems::FlexibleSpace(), QStringLiteral("NSToolbarFlexibleSpaceItem"));
}

TEST(ToolbarItems, ListsAndImageSizes)
{
    const QString space = ToolbarItems::FlexibleSpace();
    // The allowed list names each item once. The default one has the flexible space at both ends,
    // which makes the five items that the window's toolbar is checked for further down.
    EXPECT_EQ(ToolbarItems::AllowedItemIdentifiers(),
              (QStringList{QStringLiteral("UpdateBundle"), QStringLiteral("SignBundle"),
                           QStringLiteral("BuildInstaller"), space}));
    EXPECT_EQ(ToolbarItems::DefaultItemIdentifiers(),
              (QStringList{space, QStringLiteral("UpdateBundle"), QStringLiteral("SignBundle"),
                           QStringLiteral("BuildInstaller"), space}));
    EXPECT_EQ(ToolbarItems::ImageSize(JobButton::BundleUpdate), QSize(17, 17));
    EXPECT_EQ(ToolbarItems::ImageSize(JobButton::CodeSign), QSize(20, 17));
    EXPECT_EQ(ToolbarItems::ImageSize(JobButton::Package), QSize(17, 17));
}

using WindowToolbar = ProjectWindowTest;

TEST_F(WindowToolbar, HostsTheThreeJobButtonsBetweenTwoFlexibleSpaces)
{
    MainWindow* window = Open(Bundle(QStringLiteral("Sample.app"), QStringLiteral("com.example.sample")));
    ASSERT_TRUE(window && window->IsComplete());
    // The cast gives null for a toolbar of another class, which the next line catches.
    auto* toolbar = qobject_cast<mNSToolbar*>(window->MyToolbar);
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->objectName(), QStringLiteral("app_actionbuttons"));
    EXPECT_EQ(toolbar->myWindow, window);

    const QList<QAction*> items = toolbar->actions();
    ASSERT_EQ(items.size(), 5);
    // The spaces carry no object name, so they show up as empty strings at both ends of the
    // expected list.
    QStringList identifiers;
    for (QAction* item : items)
        identifiers << item->objectName();
    EXPECT_EQ(identifiers,
              (QStringList{QString(), QStringLiteral("UpdateBundleButton"), QStringLiteral("SignBundleButton"),
                           QStringLiteral("PackageButton"), QString()}));
    // The first and the last of the five items. As both expand, they share the width left over and
    // keep the buttons in the middle.
    for (int end : {0, 4}) {
        QWidget* space = toolbar->widgetForAction(items.at(end));
        ASSERT_TRUE(space);
        EXPECT_EQ(space->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    // What one job button has to look like in the toolbar; the rows below follow the order of the
    // items from left to right.
    struct Expected
    {
        QPushButton* button;
        const char* caption;
        const char* helpTag;
        QSize imageSize;
    };
    const Expected expected[] = {
        {window->BundleUpdateButton(), "Update App Bundle", "Write Info.plist, copy Icon files, Copy Resource Files",
         QSize(17, 17)},
        {window->CodeSignButton(), "CodeSign App", "Codesign App, helper Apps, Plugins and Frameworks", QSize(20, 17)},
        {window->PackageButton(), "Create Installer", "Create and sign .pkg installer bundle", QSize(17, 17)},
    };
    for (int i = 0; i < 3; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.caption);
        // i + 1 steps over the leading space, so button 0 is item 1. The pointers are compared
        // because the toolbar has to host the window's own button and not a second one that looks
        // like it.
        EXPECT_EQ(toolbar->widgetForAction(items.at(i + 1)), e.button);
        EXPECT_TRUE(e.button->isVisible());
        EXPECT_EQ(e.button->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(e.button->toolTip(), QString::fromUtf8(e.helpTag));
        EXPECT_FALSE(e.button->icon().isNull());
        EXPECT_EQ(e.button->iconSize(), e.imageSize);
        // Borderless until the pointer is over it.
        EXPECT_TRUE(e.button->isFlat());
        // The events are sent straight to the button, so the test does not depend on where the
        // real pointer is. sendEvent returns after the button has handled the event, and the
        // border can be checked at once.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(e.button, &enter);
        EXPECT_FALSE(e.button->isFlat());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(e.button, &leave);
        EXPECT_TRUE(e.button->isFlat());
    }
}

// With two windows open together, a toolbar that looked up its buttons through anything shared
// would hand out those of the wrong window.
TEST_F(WindowToolbar, EachWindowsItemsHostItsOwnButtons)
{
    MainWindow* first = Open(Bundle(QStringLiteral("First.app"), QStringLiteral("com.example.first")));
    MainWindow* second = Open(Bundle(QStringLiteral("Second.app"), QStringLiteral("com.example.second")));
    ASSERT_TRUE(first && second && first != second);
    for (MainWindow* window : {first, second}) {
        auto* toolbar = qobject_cast<mNSToolbar*>(window->MyToolbar);
        ASSERT_TRUE(toolbar);
        // The names are matched without regard to case here too. The second argument varies
        // between the calls, and the item has to host the window's button either way.
        const auto update = toolbar->itemForItemIdentifier(QStringLiteral("updateBUNDLE"), true);
        const auto sign = toolbar->itemForItemIdentifier(QStringLiteral("SignBundle"), false);
        const auto package = toolbar->itemForItemIdentifier(QStringLiteral("BuildInstaller"), true);
        ASSERT_TRUE(update && sign && package);
        EXPECT_EQ(update->View, window->BundleUpdateButton());
        EXPECT_EQ(sign->View, window->CodeSignButton());
        EXPECT_EQ(package->View, window->PackageButton());
        EXPECT_EQ(sign->Identifier, QStringLiteral("SignBundleButton"));
        // The space is among the allowed identifiers, but it has no item of its own to give.
        EXPECT_FALSE(toolbar->itemForItemIdentifier(ToolbarItems::FlexibleSpace(), true));
    }
    EXPECT_NE(first->CodeSignButton(), second->CodeSignButton());

    // A bar without its window has no items to give.
    mNSToolbar orphan(QStringLiteral("app_actionbuttons"), nullptr);
    // The name is a known one, so nothing but the absent window can be the reason for getting no
    // item.
    EXPECT_FALSE(orphan.itemForItemIdentifier(QStringLiteral("UpdateBundle"), true));
}

} // namespace
