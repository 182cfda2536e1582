#pragma once

#include "navigation/widgets/PlaceholderPane.h"

// The Summary pane: an overview of the project and its target application.
class InfoPane final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit InfoPane(QWidget* parent = nullptr);

    // Refreshes the overview from the project window.
    void UpdateInfos();
};
