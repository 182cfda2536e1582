/*
 * Keeps a front-to-back list of the application's windows by watching Show and WindowActivate
 * events. The single instance starts from the windows visible when it is created, then sees events
 * through a filter on the application object. The list holds QPointers, so a destroyed window
 * becomes a null entry, which Windows and Forget sweep out.
 */
#include "app/widgets/WindowOrder.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool isOrderedWindow(QObject* object)
{
    if (!object->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow())
        return false;
    // These types are windows to Qt as well, but short-lived or not real working windows, so they
    // must not enter the order.
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

} // namespace

WindowOrder::WindowOrder() : QObject(qApp)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (isOrderedWindow(window) && window->isVisible())
            mOrder.append(window);
    qApp->installEventFilter(this);
}

WindowOrder& WindowOrder::Instance()
{
    // The instance is a child of qApp and dies with it; the QPointer then reads null and the next
    // call makes a new one.
    static QPointer<WindowOrder> instance;
    if (!instance)
        instance = new WindowOrder;
    return *instance;
}

QList<QWidget*> WindowOrder::Windows()
{
    QList<QWidget*> windows;
    mOrder.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& window : std::as_const(mOrder))
        windows.append(window);
    return windows;
}

void WindowOrder::Forget(QWidget* window)
{
    mOrder.removeIf([window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
}

void WindowOrder::BringToFront(QWidget* window)
{
    Forget(window);
    mOrder.prepend(window);
}

bool WindowOrder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // A window that was hidden and is shown again is still listed and keeps its place until it is
    // activated.
    case QEvent::Show:
        // A window shown for the first time opens in front of the others.
        if (isOrderedWindow(watched) && !mOrder.contains(static_cast<QWidget*>(watched)))
            mOrder.prepend(static_cast<QWidget*>(watched));
        break;
    case QEvent::WindowActivate:
        if (isOrderedWindow(watched))
            BringToFront(static_cast<QWidget*>(watched));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
