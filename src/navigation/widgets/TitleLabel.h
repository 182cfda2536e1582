#pragma once

#include <QImage>
#include <QWidget>

// The Summary pane's title: one line of large white bold text with a shadow. It asks its owner for
// the text at each paint.
class TitleLabel final : public QWidget
{
    Q_OBJECT

public:
    explicit TitleLabel(QWidget* parent = nullptr);

    QString Title;
    // The title as drawn: ending in an ellipsis when it is wider than the label.
    QString ShownTitle() const;

Q_SIGNALS:
    void UpdateInfo();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mShadow; // for mShadowKey
    QString mShadowKey;
};
