/*
 * Computes zoom, position and velocity values for a scrolling canvas one axis at a time, keeping
 * no state between calls. Callers pass in the current numbers and store the results; StepMomentum
 * and ApplyWheel instead update the axis structure they are given. Those two are linked by the
 * notified flag: a momentum step sets it past an edge, and wheel input then stops pushing that way
 * until a step finds the offset back in range. The bar functions at the end convert between
 * document edges, which are negative once scrolled, and bar values, which may be compressed.
 */
#include "canvas/ScrollingCanvasMath.h"

#include "canvas/Int32Conversion.h"

#include <algorithm>
#include <cmath>

namespace ScrollingCanvasMath {

using QuollGeometry::TruncateToInt32;

bool IsVectorMode(int renderMode, double zoom)
{
    switch (renderMode) {
    case 1:
        return true;
    case 2:
        return zoom >= 1;
    case 3:
        return zoom < 1;
    default:
        return false;
    }
}

double CalcEaseInOut(double t, double duration)
{
    if (!(duration > 0))
        return 1;
    // c runs from 0 to 2, with the second half mirroring the first: a quarter of the way gives
    // 0.03125, three quarters 0.96875. t is not clamped, so callers must keep it within 0 to
    // duration.
    const double c = t / (duration / 2);
    if (c < 1)
        return 0.5 * c * c * c * c;
    const double d = c - 2;
    return -0.5 * (d * d * d * d - 2);
}

double RequestedZoom(double value, double minZoom, double maxZoom, bool touching)
{
    double request = value < 0.001 ? 0.001 : value;
    if (minZoom > -1 && !touching && value < minZoom)
        request = minZoom;
    if (maxZoom > -1 && !touching && value > maxZoom)
        request = maxZoom;
    return request;
}

double RoundedZoom(double request)
{
    // 1.23456 becomes 1.235; 0.0004 would round to 0 and is raised to 0.001.
    return std::max(0.001, std::round(request * 1000) / 1000);
}

bool ZoomLocked(double minZoom, double maxZoom)
{
    // The test for a positive maximum keeps two unset limits of -1 from counting as a lock.
    return maxZoom > 0 && minZoom == maxZoom;
}

std::optional<double> PinchRequest(double m, double pending, double zoom, double minZoom, double maxZoom, bool touching)
{
    // Building on the pending request lets pinches that arrive before it is applied accumulate:
    // from zoom 2, two of 0.1 ask for 2.2 and then 2.42. One pinch shrinks to no less than 0.3 of
    // the base.
    const double base = pending > 0 ? pending : zoom;
    const double nz = base * std::max(0.3, 1 + m);
    if (touching)
        return nz;
    if (minZoom > -1) {
        if (nz < minZoom && m < 0)
            return minZoom;
        return std::nullopt;
    }
    if (maxZoom > -1) {
        if (nz > maxZoom && m > 0)
            return maxZoom;
        return std::nullopt;
    }
    return nz;
}

bool SnapBackWanted(double zoom, double minZoom, double maxZoom)
{
    return (maxZoom > 0 || minZoom >= 0) && (zoom > maxZoom || zoom < minZoom);
}

SnapBackStep SnapBackTick(double zoom, double minZoom, double maxZoom, bool touching)
{
    SnapBackStep step{zoom, true};
    const bool below = minZoom > 0 && zoom < minZoom;
    const bool above = maxZoom > 0 && zoom > maxZoom;
    // From 0.5 with a minimum of 1 the steps give 0.75, then 0.875. Without the 0.01 floor they
    // would keep shrinking short of the limit.
    if (below && !touching)
        step.newZoom = zoom + std::max(0.01, (minZoom - zoom) * 0.5);
    else if (above && !touching)
        step.newZoom = zoom - std::max(0.01, (zoom - maxZoom) * 0.5);
    // Judged on the zoom before this step, and also true during a touch, so the ticks go on and
    // the snap-back resumes once the touch ends.
    step.keepRunning = below || above;
    return step;
}

double AnchorAxis(double mouse, double anchor, double zoom, double extent, double view)
{
    if (view < extent)
        return std::max(std::min(0.0, mouse - anchor * zoom), -(extent - view));
    return (view - extent) / 2;
}

AxisCommit CommitAxis(double start, double extent, double view)
{
    AxisCommit commit{TruncateToInt32(std::max(0.0, extent - view)), start, true};
    // An overflow of less than one pixel counts as none. Extent 301 in view 400 is stored at 49,
    // the floor of 49.5.
    if (commit.maxOffset < 1) {
        commit.start = std::floor((view - extent) / 2);
        commit.scrolls = false;
    }
    return commit;
}

double AdjustAxis(double start, double extent, double view, int moverState)
{
    if (extent < view)
        return std::floor((view - extent) / 2);
    // The far gap closes first: start -650 with extent 1000 in view 400 becomes -600. A nonzero
    // moverState leaves the gap alone, so a running scroll past the edge is not cut short.
    if (start + extent <= view && moverState == 0)
        return view - extent;
    if (start > 0 && moverState == 0)
        return 0;
    return start;
}

PastEdge StepMomentum(Axis axis, AxisMotion& m, bool documentLarger, const MotionSettings& s)
{
    PastEdge raised = PastEdge::None;
    const double max = m.maxOffset;
    m.moverState = 1;
    if (m.maxOffset == 0) {
        m.velocity = 0;
        m.offset = 0;
        m.moverState = 0;
    }
    // Inside the range the velocity moves the offset; outside it does so only during a touch, and
    // is then used up at once. Otherwise the pull-back below does the moving.
    if (m.offset >= 0 && m.offset <= max) {
        m.offset += m.velocity * s.multiplier;
        // A late tick slows the motion proportionally; friction never reverses it.
        const double f = 1 - (s.friction / 100 / 2) * std::max(1.0, s.multiplier);
        // Friction 50 at multiplier 1 keeps 0.75 of the velocity. At multiplier 5 the factor is
        // -0.25, and the clamp at 0 stops the motion instead of turning it round.
        m.velocity = m.velocity > 0 ? std::max(0.0, m.velocity * f) : std::min(0.0, m.velocity * f);
    } else if (s.touching) {
        m.offset += m.velocity;
        m.velocity = 0;
    }
    if (documentLarger) {
        const bool horizontal = axis == Axis::Horizontal;
        if (m.offset < 0 && (horizontal || !s.touching)) {
            if (!s.scrollPast) {
                m.velocity = 0;
                m.offset = 0;
                m.moverState = 0;
            } else if (m.offset >= -1 && m.notified) {
                m.offset = 0;
                m.moverState = 0;
            } else {
                if (!m.notified && !s.touching) {
                    raised = PastEdge::Start;
                    m.notified = true;
                }
                m.velocity *= 0.5;
                if (!s.touching)
                    m.offset *= 0.9;
                m.moverState = 2;
            }
        } else if (m.offset >= 0 && m.offset <= max) {
            // Back in range, so the next crossing of an edge can raise an event again.
            m.notified = false;
        } else if (m.offset > max) {
            const bool settled = horizontal ? m.offset <= max + 2 : (m.offset > max && m.offset < max + 1);
            if (!s.scrollPast) {
                m.velocity = 0;
                m.offset = max;
                m.moverState = 0;
            } else if (settled && m.notified) {
                m.offset = max;
                m.moverState = 0;
            } else {
                if (!m.notified) {
                    raised = PastEdge::End;
                    m.notified = true;
                }
                m.velocity *= 0.5;
                if (!s.touching)
                    m.offset += (max - m.offset) * 0.1;
                m.moverState = 2;
            }
        }
    }
    // Friction only scales the velocity, so small values are cut to 0 here. An offset still past
    // an edge is excluded, which keeps its pull-back running.
    if (m.velocity > -0.01 && m.velocity < 0.01 && ((m.offset >= 0 && m.offset <= max) || m.maxOffset == 0)) {
        m.velocity = 0;
        m.moverState = 0;
    }
    return raised;
}

double MotionMultiplier(double nowMicroseconds, double lastMicroseconds, double periodMs)
{
    if (!(lastMicroseconds > 0) || !(periodMs > 0))
        return 1;
    const double periods = ((nowMicroseconds - lastMicroseconds) / 1000000) / (periodMs / 1000);
    // 30 ms after the last step with a 15 ms period gives 2. The cap of 10 keeps a long stall from
    // causing a huge jump, and a clock that went back gives 0.
    return std::min(10.0, std::max(0.0, periods));
}

bool ApplyWheel(WheelAxis& a, double delta, int phase, bool cumulative, bool touching)
{
    bool updated = false;
    const bool pushesFurther = (a.offset <= 0 && delta < 0) || (a.offset >= a.maxOffset && delta > 0);
    const bool gated = !touching && a.notified && pushesFurther;
    // The document must fill the view, give or take a pixel at each end, unless a touch is in
    // progress.
    const bool covers = touching || (a.start < 1 && a.start + a.extent > a.view - 1);
    if (!gated && covers) {
        if (cumulative)
            a.velocity += delta;
        else if (phase == 4) {
            if (delta < 0)
                a.velocity = std::min(a.lastVelocity * 0.9, delta);
            else if (delta > 0)
                a.velocity = std::max(a.lastVelocity * 0.9, delta);
        } else if (delta < 0)
            a.velocity = std::min(a.velocity, delta);
        else if (delta > 0)
            a.velocity = std::max(a.velocity, delta);
        updated = true;
    }
    a.lastVelocity = a.velocity;
    return updated;
}

double EdgePointer(double pointer, double view)
{
    return std::min(view + 40, std::max(-40.0, pointer));
}

double EdgeScrollStart(double start, double end, double pointer, double view, std::int32_t maxOffset)
{
    // Pointer -15 moves start from -100 to -85, and no further than 0. Past the far edge the same
    // distance is subtracted, down to 1 - maxOffset.
    if (pointer < 0 && start < 0)
        return std::min(0.0, start - pointer);
    if (pointer > view && end > view)
        return std::max(1.0 - maxOffset, start - (pointer - view));
    return start;
}

int BackgroundLayerHeight(int viewHeight, int tileHeight)
{
    if (tileHeight < 1)
        return std::max(0, viewHeight);
    // Tiles of 30 give 120 for a view of 100, and also for a view of 90.
    return viewHeight + tileHeight - (viewHeight % tileHeight);
}

Interpolation InterpolationQuality(bool interpolate, bool force, bool atRest)
{
    if (!interpolate)
        return Interpolation::None;
    return force || atRest ? Interpolation::High : Interpolation::Low;
}

NativeAxis NativeExtent(double zoomedExtent)
{
    // An extent of 20 million is reported as 10 million with ratio 0.5.
    if (zoomedExtent > kMaxNativeExtent)
        return {kMaxNativeExtent, kMaxNativeExtent / zoomedExtent};
    return {zoomedExtent, 1.0};
}

bool WantsHorizontalBar(int viewWidth, double nativeWidth)
{
    return viewWidth < nativeWidth;
}

bool WantsVerticalBar(int viewHeight, double nativeHeight)
{
    return viewHeight + 1.0 < nativeHeight;
}

// A division by zero gives position 0 rather than infinity or NaN.
static double Ratio(double numerator, double denominator)
{
    if (denominator == 0 || std::isnan(denominator) || std::isnan(numerator))
        return 0;
    return numerator / denominator;
}

double SizeBarValueX(double left, double ratio)
{
    return -left * ratio;
}

double SizeBarValueY(double top, double extent, double nativeExtent, double view, double ratio)
{
    // The native position counts from the bottom; the bar counts from the top.
    const double fromBottom = std::max(0.0, nativeExtent * Ratio(top + extent, extent) - view * ratio);
    return nativeExtent - fromBottom - view;
}

double ZoomBarValueY(double top, double extent, double nativeExtent, double view, double ratio)
{
    const double fromBottom = std::max(0.0, (top + extent - view) * ratio);
    return nativeExtent - fromBottom - view;
}

double PositionBarValueX(double position, double extent, double nativeExtent)
{
    return Ratio(position, extent) * nativeExtent;
}

double LeftFromBar(double value, double nativeExtent, double extent)
{
    return -Ratio(value, nativeExtent) * extent;
}

double TopFromBar(double value, double nativeExtent, double view, double ratio, double extent)
{
    // Inverse of the vertical bar values. The view is not compressed with the document, so the
    // divisor is reduced to let the bar's last value, nativeExtent - view, bring the document's
    // end to the view's bottom. At ratio 1 the correction vanishes.
    return -Ratio(value, nativeExtent - view * (1 - ratio)) * extent;
}

} // namespace ScrollingCanvasMath
