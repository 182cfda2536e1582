#pragma once

#include "navigation/widgets/PlaceholderPane.h"

// The SysLog Monitor pane: follows the system log lines of the target application.
class LogMonWindow final : public PlaceholderPane
{
    Q_OBJECT

public:
    explicit LogMonWindow(QWidget* parent = nullptr);

    // Clears the log shown and starts following the lines of the window's target application.
    void StartLog();
};
