/*
 * Keeps a single pixmap, requested at 24 × 24, of the file's system icon.
 */
#include "windows/widgets/MenuItemIcon.h"

#include <QFileIconProvider>
#include <QFileInfo>

QIcon MenuItemIcon(const QString& path)
{
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    return QIcon(icon.pixmap(24, 24));
}
