#include "icons/widgets/IconEdit.h"

IconEdit::IconEdit(QWidget* parent)
    : PlaceholderPane(QStringLiteral("Icons"),
                      QStringLiteral("The application and document icons kept in the project's Icons folder."), parent)
{}
