#pragma once

#include "navigation/FontBarFit.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QFontComboBox;
class QTextCharFormat;
class QToolButton;
class StyledTextArea;

// The window's font and paragraph bar: family, size, bold, italic, underline, strike-through,
// colour and alignment of the last focused styled text area. Its controls take no focus, so
// using them leaves the focus (and the selection) in the area. It sits in a row of its own
// above the window's content, shown while any area of the window is bound to it.
class FontBar final : public QWidget
{
    Q_OBJECT

public:
    // Asks for a colour without a nested event loop; calls done with the colour chosen.
    using ColorChooser = std::function<void(QWidget* parent, const QColor& initial, std::function<void(QColor)> done)>;

    explicit FontBar(QWidget* parent = nullptr);

    // The bar of a main window, made when create is true and there is none yet.
    static FontBar* ForWindow(QWidget* window, bool create);
    static void SetColorChooser(ColorChooser chooser);

    void Attach(StyledTextArea* area);
    void Detach(StyledTextArea* area);
    void SetTarget(StyledTextArea* area);
    StyledTextArea* Target() const { return mTarget; }
    // True while the bar changes its target's text.
    bool IsActing() const { return mActing; }

    // Makes the bar as wide as its items, centres it in the window and keeps the window from
    // becoming narrower than the bar.
    FontBarFit Fit();
    FontBarFit LastFit() const { return mFit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* AddButton(const QString& name, const QString& text, const QString& tip);
    void Refresh();
    void Apply(const QTextCharFormat& format);
    void ApplyAlignment(Qt::Alignment alignment);
    void ChooseColor();
    void Place();

    QFontComboBox* mFamily = nullptr;
    QComboBox* mSize = nullptr;
    QToolButton* mBold = nullptr;
    QToolButton* mItalic = nullptr;
    QToolButton* mUnderline = nullptr;
    QToolButton* mStrike = nullptr;
    QToolButton* mColor = nullptr;
    QList<QToolButton*> mAlignButtons;
    QPointer<StyledTextArea> mTarget;
    QList<QPointer<StyledTextArea>> mAreas;
    FontBarFit mFit;
    bool mActing = false;
};
