#pragma once

#include <cstdint>
#include <optional>

// The scrolling canvas's arithmetic as plain functions on numbers: zoom requests and steps,
// fitting the document to the view, momentum, wheel velocities, edge scrolling and the scroll-bar
// bridge. The canvas widget only stores what these return.
namespace ScrollingCanvasMath {

// Whether the owner draws the document at every paint rather than from the cache.
bool IsVectorMode(int renderMode, double zoom);

// Quartic ease-in-out of t over duration, 0 at 0 and 1 at duration.
double CalcEaseInOut(double t, double duration);

// ---- Zoom

// The pending request that asking for value leaves: at least 0.001, and inside the limits (a
// limit above -1 counts) unless a touch is in progress.
double RequestedZoom(double value, double minZoom, double maxZoom, bool touching);
// The factor a zoom step applies for a request: rounded to thousandths, at least 0.001.
double RoundedZoom(double request);
// What a pinch of magnification m requests, if anything; pending is the request not yet applied
// (-1 or 0 when none).
std::optional<double> PinchRequest(double m, double pending, double zoom, double minZoom, double maxZoom,
                                   bool touching);
// Whether the pinch is refused outright because both limits pin one factor.
bool ZoomLocked(double minZoom, double maxZoom);
// Whether lifting the fingers starts the snap-back.
bool SnapBackWanted(double zoom, double minZoom, double maxZoom);

struct SnapBackStep
{
    double newZoom;
    bool keepRunning;
};
// One tick of the snap-back: half the distance back inside the limits, at least 0.01.
SnapBackStep SnapBackTick(double zoom, double minZoom, double maxZoom, bool touching);

// Where the document's near edge goes after a zoom step so that the anchor's document point
// stays at mouse (view pixels) without a gap; a document not larger than the view is centred.
double AnchorAxis(double mouse, double anchor, double zoom, double extent, double view);

// ---- Fitting the document to the view

struct AxisCommit
{
    std::int32_t maxOffset;
    double start; // the near edge as stored
    bool scrolls; // false: the axis is centred
};
// Storing the document rectangle: the scroll limit and, where it is below 1, the centred edge.
AxisCommit CommitAxis(double start, double extent, double view);
// The layout pass on one axis: centre a smaller document; while no motion runs, close a gap at
// the far and then the near edge.
double AdjustAxis(double start, double extent, double view, int moverState);

// ---- Momentum

enum class Axis { Horizontal, Vertical };

struct AxisMotion
{
    double offset = 0;
    double velocity = 0;
    std::int32_t maxOffset = 0;
    bool notified = false;
    int moverState = 0;
};

struct MotionSettings
{
    double friction = 50;
    double multiplier = 1;
    bool touching = false;
    bool scrollPast = true;
};

// ScrollPast event that a step raises: none, at the start edge or at the end edge.
enum class PastEdge { None, Start, End };

// One momentum step on one axis; documentLarger: the document is longer than the view on it.
PastEdge StepMomentum(Axis axis, AxisMotion& motion, bool documentLarger, const MotionSettings& settings);
// The length of a momentum step in timer periods, from the time of the previous one.
double MotionMultiplier(double nowMicroseconds, double lastMicroseconds, double periodMs);

// ---- Wheel

struct WheelAxis
{
    double offset = 0;
    std::int32_t maxOffset = 0;
    double velocity = 0;
    double lastVelocity = 0;
    bool notified = false;
    double start = 0;  // near edge of the document, view pixels
    double extent = 0; // document extent, view pixels
    double view = 0;
};
// One wheel delta on one axis; cumulative is the axis's own condition. Returns whether the
// velocity was updated (the momentum timer then starts).
bool ApplyWheel(WheelAxis& axis, double delta, int phase, bool cumulative, bool touching);

// ---- Edge scrolling

// The pointer's distance beyond an edge counts up to 40 pixels.
double EdgePointer(double pointer, double view);
// The document's near edge after one edge-scroll step.
double EdgeScrollStart(double start, double end, double pointer, double view, std::int32_t maxOffset);

// ---- Painting

// Height of the pre-tiled background: the view rounded up to whole tiles, one more tile when it
// already is a multiple.
int BackgroundLayerHeight(int viewHeight, int tileHeight);

enum class Interpolation { None = 1, Low = 2, High = 3 };
Interpolation InterpolationQuality(bool interpolate, bool force, bool atRest);

// ---- Scroll-bar bridge (values counted from the top and the left)

// The bars measure at most this much; a longer document is compressed by a ratio.
inline constexpr double kMaxNativeExtent = 10000000.0;

struct NativeAxis
{
    double extent;
    double ratio;
};
NativeAxis NativeExtent(double zoomedExtent);

bool WantsHorizontalBar(int viewWidth, double nativeWidth);
bool WantsVerticalBar(int viewHeight, double nativeHeight);

// After a document-size change: the bar values that keep the document where it is.
double SizeBarValueX(double left, double ratio);
double SizeBarValueY(double top, double extent, double nativeExtent, double view, double ratio);
// After a zoom step.
double ZoomBarValueY(double top, double extent, double nativeExtent, double view, double ratio);
// A requested scroll position (view pixels) as a bar value.
double PositionBarValueX(double position, double extent, double nativeExtent);

// Following the bars: the document's near edge for a bar value.
double LeftFromBar(double value, double nativeExtent, double extent);
double TopFromBar(double value, double nativeExtent, double view, double ratio, double extent);

} // namespace ScrollingCanvasMath
