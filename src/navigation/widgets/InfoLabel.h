#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QTextLayout>

class QPainter;

// One card of the Summary pane: a grey title tab over a white rounded panel with the wrapped text,
// casting a soft shadow. It is a record the pane paints on its own surface at (left, top); it
// draws nothing by itself. The text is measured when it or the width changes, never while
// painting, and the card keeps its height at the text's height + 35.
class InfoLabel final : public QObject
{
    Q_OBJECT

public:
    InfoLabel(const QString& title, int width, QObject* parent = nullptr);

    QString Title;
    // Lines each ended by a carriage return; empty hides the card.
    QString Text;
    int top = 0;
    int left = 20;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Has text, as of its last measure.
    bool Visible() const { return mVisible; }
    // The tab's width: the title's width at 18 pixels + 20.
    int TabWidth() const { return mTabWidth; }

    // Raises UpdateInfo (the owner sets Text), then measures the new text.
    void Update();
    // The width follows the owner's; the text is wrapped again.
    void SetWidth(int width);
    // Draws the card on the owner's painter; the body text is dark blue in an active window and
    // dark red otherwise.
    void paint(QPainter& g, bool active) const;

Q_SIGNALS:
    void UpdateInfo();
    // The card changed its height to fit its text.
    void UpdateLayout();

private:
    void Measure();

    int mWidth;
    int mHeight = 67;
    int mTabWidth = 0;
    bool mVisible = false;
    QFont mTitleFont;
    QFont mTextFont;
    QTextLayout mLayout;
    qreal mLineHeight = 0;
};
