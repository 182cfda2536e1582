#pragma once

// A window that enables or disables menu items for itself while it is the frontmost window. Its
// EnableMenuItems runs in every enabling pass, after the items are set to their auto-enable
// defaults and the focused text control has had its say, and before the application's.
class MenuEnabler
{
public:
    virtual ~MenuEnabler() = default;
    virtual void EnableMenuItems() = 0;
};
