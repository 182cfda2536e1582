#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>

#include <optional>

class MainWindow;
class QImage;
class QPushButton;
class QSize;

// The project window's toolbar: it hosts the window's three job buttons between two flexible
// spaces. The buttons stay the window's own; the bar only shows them, so a click on one runs
// the window's handler.
class mNSToolbar final : public QToolBar
{
    Q_OBJECT

public:
    // An item of the bar: its identifier and the button it hosts.
    struct Item
    {
        QString Identifier;
        QPushButton* View = nullptr;
    };

    mNSToolbar(const QString& identifier, MainWindow* window);

    QPointer<MainWindow> myWindow;

    QStringList toolbarAllowedItemIdentifiers() const;
    QStringList toolbarDefaultItemIdentifiers() const;
    // A new item for the identifier asked for (letter case ignored), hosting that button of
    // myWindow; none for the flexible space, an unknown identifier, or a bar without a window.
    std::optional<Item> itemForItemIdentifier(const QString& identifier, bool willBeInserted) const;

    // Fills the bar with the default items, in their order.
    void InsertDefaultItems();

    // A job button as the bar shows it: its picture at imageSize to the left of its caption, and
    // a border only while the pointer is over it.
    static void StyleJobButton(QPushButton* button, const QImage& picture, const QSize& imageSize);
};
