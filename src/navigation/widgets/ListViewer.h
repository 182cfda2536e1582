#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QStaticText>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

class ScrollView;

// The custom-drawn list of pane names at the left of the project window. The selected row is
// marked by a textured band that slides to it; a click on a row selects it and tells the owner.
class ListViewer final : public QWidget
{
    Q_OBJECT

public:
    explicit ListViewer(QWidget* parent = nullptr);
    ~ListViewer() override;

    const QStringList& Labels() const { return mLabels; }
    // Appends a row, rebuilds the labels and redraws.
    void Add(const QString& label);
    // Rebuilds the label shapes from the labels, text size, row height and selection, and gives
    // the scroll view the height of all rows.
    void BuildList();

    int SelectedIndex() const { return mSelectedIndex; }
    // Stores the selection and raises SelectionChanged, also when the row was already selected.
    // It neither rebuilds, redraws nor moves the band: the caller does. An index that names no
    // row is ignored.
    void SetSelectedIndex(int index);

    int ItemHeight() const { return mItemHeight; }
    void SetItemHeight(int height);
    int TextSize() const { return mTextSize; }
    void SetTextSize(int size);
    QColor BGColor() const { return mBGColor; }
    void SetBGColor(const QColor& colour);

    // The centre of the band (HighLighter and HighLighterBG together), in list coordinates.
    double HighLighterY() const { return mHighLighterY; }
    void SetHighLighterY(double y);

    // One tick of the band animation; false once the band rests on the selected row. The timer
    // calls it every 20 ms; tests call it directly.
    bool AdvanceHighlight();
    bool HighlightMoving() const { return mHighlightTimer.isActive(); }

    ScrollView* scrollView() const { return mScrollView; }

Q_SIGNALS:
    void SelectionChanged(const QString& label, int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct LabelShape
    {
        QStaticText Text;
        QPointF TopLeft;
        QColor Colour;
    };

    void Scrolled(QPoint origin);
    void HighlighterTimerAction();
    void MakeBand();
    void MakeOverlay();

    QStringList mLabels;
    std::vector<LabelShape> mLabelShapes;
    QFont mLabelFont;
    int mItemHeight = 20;
    int mSelectedIndex = 0;
    QColor mBGColor{0xDD, 0xE0, 0xE8};
    QImage mBGImage; // the carpet texture
    QImage mOverlay; // the texture at its faint opacity, as large as the list
    QImage mBand;    // the band's tint and texture, one row high
    double mHighLighterY = 0;
    QTimer mHighlightTimer;
    int mTextSize = 13;
    int mScrollPositionY = 0;
    ScrollView* mScrollView = nullptr;
    int mScrollPositionX = 0;
};
