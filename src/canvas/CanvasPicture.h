#pragma once

#include <QImage>

// A picture the canvas holds for drawing, in one of three states: none, a fresh image (made by a
// setter or a full cache rebuild and not yet drawn), or a layer ready for compositing (converted
// by the first paint or export). The canvas owns the pixels; replacing or releasing them drops
// the old ones, so nothing refers to a released picture.
class CanvasPicture
{
public:
    enum class State { None, Image, Layer };

    CanvasPicture() = default;
    // A null image counts as no picture.
    static CanvasPicture FromImage(const QImage& image);

    State state() const
    {
        if (mImage.isNull())
            return State::None;
        return mLayer ? State::Layer : State::Image;
    }
    bool HasPicture() const { return !mImage.isNull(); }
    bool IsImage() const { return state() == State::Image; }

    // Turns a fresh image into a layer in the format painting composites fastest.
    void MakeLayer();
    void Release();

    const QImage& image() const { return mImage; }
    // Pixels of a layer, changed in place by partial redraws.
    QImage& pixels() { return mImage; }

private:
    QImage mImage;
    bool mLayer = false;
};
