#include "editors/widgets/IconSelect.h"

#include "editors/IconFiles.h"
#include "editors/widgets/EditorParts.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalBlocker>

IconSelect::IconSelect(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void IconSelect::RefreshList()
{
    const QStringList names = IconFiles::NamesIn(IconFiles::IconsFolder(EditorParts::ProjectPackage(this)));
    QStringList listed;
    for (int i = 0; i < count(); ++i)
        listed << itemText(i);
    if (names == listed)
        return;
    const QString text = currentText();
    const int cursor = lineEdit() ? lineEdit()->cursorPosition() : 0;
    // Filling the list is no edit of the text, so the owner hears nothing of it.
    const QSignalBlocker blocker(this);
    clear();
    addItems(names);
    setCurrentIndex(-1);
    setEditText(text);
    if (lineEdit())
        lineEdit()->setCursorPosition(cursor);
}

void IconSelect::focusInEvent(QFocusEvent* event)
{
    // The focus that comes back from the box's own list arrives before the name chosen there is
    // applied: rebuilding the list then would lose the choice.
    if (event->reason() != Qt::PopupFocusReason)
        RefreshList();
    QComboBox::focusInEvent(event);
}
