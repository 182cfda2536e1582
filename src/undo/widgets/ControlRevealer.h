#pragma once

class QWidget;

// A widget that shows one of several pages (the project window's pane navigator): when the undo
// engine restores a control inside it, it brings the page that holds the control forward, so that
// the restored value, and the typing after it, are in view.
class ControlRevealer
{
public:
    virtual ~ControlRevealer() = default;
    virtual void RevealControl(QWidget* control) = 0;
};
