#pragma once

#include <QComboBox>

// The combo box that offers the icon files of the project's "Icons" folder. The list is read
// afresh each time the box takes the focus from elsewhere; what is typed in it stays as it is.
class IconSelect final : public QComboBox
{
    Q_OBJECT

public:
    explicit IconSelect(QWidget* parent = nullptr);

    // Rebuilds the list from the folder of the project package (nothing without one). A list that
    // already holds those names is left as it is.
    void RefreshList();

protected:
    void focusInEvent(QFocusEvent* event) override;
};
