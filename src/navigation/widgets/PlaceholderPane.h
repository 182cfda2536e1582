#pragma once

#include <QWidget>

class QLabel;

// The look of a pane whose editor is not built yet: its name as a heading and a line on what it
// will hold. The pane keeps what the project window hands it, so nothing is lost on a save.
class PlaceholderPane : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPane(const QString& title, const QString& description, QWidget* parent = nullptr);

protected:
    // Shows a short account of what the pane holds under the description.
    void SetDetail(const QString& text);

private:
    QLabel* mDetail;
};
