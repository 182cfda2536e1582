#pragma once

#include "navigation/widgets/PlaceholderPane.h"

// The Icons pane: the .icns files of the project's Icons folder.
class IconEdit final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit IconEdit(QWidget* parent = nullptr);
};
