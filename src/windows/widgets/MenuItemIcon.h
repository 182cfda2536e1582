#pragma once

#include <QIcon>
#include <QString>

// The icon the file manager shows for the item at path, as a menu item's 24 × 24 picture.
QIcon MenuItemIcon(const QString& path);
