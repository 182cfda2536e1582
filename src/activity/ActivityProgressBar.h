#pragma once

// A row's progress bar as the activity list keeps it; the list's view mirrors it in a real
// control. Every setter writes only when the value changes, and counts its writes, so an
// unchanged list costs its view nothing.
class ActivityProgressBar final
{
public:
    // The design values of the list's template bar, which every row's bar starts as.
    static constexpr int TemplateLeft = 15;
    static constexpr int TemplateTop = 20;
    static constexpr int TemplateWidth = 260;
    static constexpr int TemplateHeight = 20;
    static constexpr int TemplateValue = -1;
    static constexpr int TemplateMaximum = 1000;

    int Top() const { return mTop; }
    int Left() const { return mLeft; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Value() const { return mValue; }
    // 0 shows an indeterminate bar.
    int Maximum() const { return mMaximum; }
    bool Visible() const { return mVisible; }
    bool IsClosed() const { return mClosed; }
    int WriteCount() const { return mWrites; }

    void SetTop(int top) { Write(mTop, top); }
    void SetLeft(int left) { Write(mLeft, left); }
    void SetWidth(int width) { Write(mWidth, width); }
    void SetHeight(int height) { Write(mHeight, height); }
    void SetValue(int value) { Write(mValue, value); }
    void SetMaximum(int maximum) { Write(mMaximum, maximum); }
    void SetVisible(bool visible) { Write(mVisible, visible); }
    // The control is removed; a closed bar is never shown again.
    void Close()
    {
        Write(mVisible, false);
        mClosed = true;
    }

private:
    template <typename T> void Write(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        ++mWrites;
    }

    int mTop = TemplateTop;
    int mLeft = TemplateLeft;
    int mWidth = TemplateWidth;
    int mHeight = TemplateHeight;
    int mValue = TemplateValue;
    int mMaximum = TemplateMaximum;
    bool mVisible = false;
    bool mClosed = false;
    int mWrites = 0;
};
