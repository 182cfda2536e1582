/*
 * Small helpers for the editor panes: a uniform button, a lookup of the enclosing project's
 * location, and a notice about skipped list elements. The latter two start from the pane's
 * top-level window and accept a null pane.
 */
#include "editors/widgets/EditorParts.h"

#include "document/widgets/MainWindow.h"

#include "platform/Prompter.h"

#include <QPushButton>

namespace EditorParts {

QPushButton* SmallButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(20, 20);
    QFont font = button->font();
    font.setPointSize(10);
    button->setFont(font);
    // The button can be reached with the Tab key, but a click leaves the keyboard focus where it
    // was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QString ProjectPackage(const QWidget* pane)
{
    // window() answers the pane itself while it has no parent; the cast then gives null, as for
    // any window that is not a MainWindow.
    const auto* window = pane ? qobject_cast<const MainWindow*>(pane->window()) : nullptr;
    return window ? window->savedLoc : QString();
}

} // namespace EditorParts

void EditorParts::TellSkipped(const QWidget* pane, const QString& key, int count)
{
    if (count <= 0)
        return;
    // One arg call fills all five places at once, so a "%2" inside the key is not taken for a
    // placeholder. A count of 1 reads "holds 1 element that is not a dictionary. It was left out".
    Prompter::Current().ShowMessageLater(
        QStringLiteral("\u201c%1\u201d of the application holds %2 %3 that %4 not a dictionary. %5 left out; the "
                       "other entries can be edited and are written back.")
            .arg(key, QString::number(count), count == 1 ? QStringLiteral("element") : QStringLiteral("elements"),
                 count == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                 count == 1 ? QStringLiteral("It was") : QStringLiteral("They were")),
        pane ? pane->window() : nullptr);
}
