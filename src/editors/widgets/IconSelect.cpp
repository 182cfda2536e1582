#include "editors/widgets/IconSelect.h"

#include "editors/IconFiles.h"
#include "editors/widgets/EditorParts.h"

#include <QLineEdit>
#include <QSignalBlocker>

IconSelect::IconSelect(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void IconSelect::RefreshList()
{
    const QString text = currentText();
    const int cursor = lineEdit() ? lineEdit()->cursorPosition() : 0;
    // Filling the list is no edit of the text, so the owner hears nothing of it.
    const QSignalBlocker blocker(this);
    clear();
    addItems(IconFiles::NamesIn(IconFiles::IconsFolder(EditorParts::ProjectPackage(this))));
    setCurrentIndex(-1);
    setEditText(text);
    if (lineEdit())
        lineEdit()->setCursorPosition(cursor);
}

void IconSelect::focusInEvent(QFocusEvent* event)
{
    RefreshList();
    QComboBox::focusInEvent(event);
}
