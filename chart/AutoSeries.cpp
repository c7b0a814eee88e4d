/*
 * Draws one data series into a plot rectangle, using the frame it inherits for ranges, mapping and
 * clipped line drawing. Each point's x and y come from value functions chosen by mode and data
 * source: the arrays when set, otherwise x0 + i·dx and y0 + i·dy, as base-10 logarithms on a
 * logarithmic axis. Draw needs the surface and plot set first, then fixes both ranges, because the
 * mappings read them. It then draws the point marks and finally the joining line: straight,
 * smoothed or by columns. SetData and SetMode reselect the value functions, and SetMode also makes
 * both axes automatic again.
 */
#include "chart/AutoSeries.h"

#include "chart/BlockExtremes.h"
#include "chart/ColumnLine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

using platform::Brush;
using platform::Pen;
using platform::Point;
using platform::Rgb;

namespace {

// Values read from the arrays are widened to double before any arithmetic.
double XFromArray(const CAutoSeries& s, int i) { return static_cast<double>(s.x[i]); }
// For example, x0 = 1, dx = 0.5 and i = 4 give 3.
double XGenerated(const CAutoSeries& s, int i) { return s.x0 + i * s.dx; }
// A value of zero gives minus infinity and a negative value gives not a number; ToPixel later
// holds the first at -kFarPixel and maps the second to kNoPixel.
double LogXFromArray(const CAutoSeries& s, int i) { return std::log10(static_cast<double>(s.x[i])); }
double LogXGenerated(const CAutoSeries& s, int i) { return std::log10(s.x0 + i * s.dx); }
double YFromArray(const CAutoSeries& s, int i) { return static_cast<double>(s.y[i]); }
double YGenerated(const CAutoSeries& s, int i) { return s.y0 + i * s.dy; }
double LogYFromArray(const CAutoSeries& s, int i) { return std::log10(static_cast<double>(s.y[i])); }
double LogYGenerated(const CAutoSeries& s, int i) { return std::log10(s.y0 + i * s.dy); }

// One of four functions: logarithmic or linear, array or generated.
CAutoSeries::ValueFunction SelectX(FrameMode mode, bool hasArray) {
    if (mode.logX) return hasArray ? LogXFromArray : LogXGenerated;
    return hasArray ? XFromArray : XGenerated;
}

CAutoSeries::ValueFunction SelectY(FrameMode mode, bool hasArray) {
    if (mode.logY) return hasArray ? LogYFromArray : LogYGenerated;
    return hasArray ? YFromArray : YGenerated;
}

// Band fills by class, and the fill painted where two bands overlap.
constexpr Rgb kBandClass0{234, 255, 255};
constexpr Rgb kBandClass1{255, 255, 234};
constexpr Rgb kBandOtherClass{234, 234, 234};
constexpr Rgb kBandOverlap{255, 234, 234};

// Without a class array every band gets the other-class colour; with one, it must have an entry
// for each point.
Rgb BandColor(const int* classes, int i) {
    if (classes == nullptr) return kBandOtherClass;
    switch (classes[i]) {
        case 0: return kBandClass0;
        case 1: return kBandClass1;
        default: return kBandOtherClass;
    }
}

}  // namespace

CAutoSeries::CAutoSeries() : getX(XGenerated), getY(YGenerated) {}

void CAutoSeries::SelectValueFunctions() {
    getX = SelectX(mode, x != nullptr);
    getY = SelectY(mode, y != nullptr);
}

// Only the pointers are kept, so the arrays must outlive every drawing call. The blocks are
// dropped because they were built over the old data. SetMode with the same mode reselects the
// value functions for the new pointers and makes both axes automatic again.
void CAutoSeries::SetData(const float* xValues, const float* yValues, int pointCount) {
    x = xValues;
    y = yValues;
    count = pointCount;
    blocks = nullptr;
    SetMode(mode);
}

// Block extremes are used only while they were built over this very y array with this point count;
// otherwise there are none. The count >= 0 test comes before the unsigned cast.
const BlockExtremes* CAutoSeries::YBlocks() const {
    const bool indexes = blocks != nullptr && y != nullptr && blocks->Values() == y && count >= 0 &&
                         blocks->Count() == static_cast<std::size_t>(count);
    return indexes ? blocks : nullptr;
}

// The case the column drawing can read straight from y, with the x of each index computed.
bool CAutoSeries::HasGeneratedXOnLinearAxes() const {
    return mode == FrameMode{} && x == nullptr && y != nullptr && std::isfinite(x0) && std::isfinite(dx);
}

void CAutoSeries::SetMode(FrameMode newMode) {
    CAutoFrame::SetMode(newMode);
    SelectValueFunctions();
}

// In polar mode the horizontal extent is r·cos θ, r being the y value and θ the x value.
void CAutoSeries::ComputeXDataRange(double& min, double& max) const {
    const bool polar = mode.polar;
    ComputeDataRange(min, max, [&](int i) { return polar ? getY(*this, i) * std::cos(getX(*this, i)) : getX(*this, i); });
}

void CAutoSeries::ComputeYDataRange(double& min, double& max) const {
    const bool polar = mode.polar;
    ComputeDataRange(min, max, [&](int i) { return polar ? getY(*this, i) * std::sin(getX(*this, i)) : getY(*this, i); });
}

// A running range in which a not-a-number value never becomes the minimum and stays the
// maximum only until the next ordered value replaces it.
template <typename Value>
void CAutoSeries::ComputeDataRange(double& min, double& max, Value value) const {
    // A series without points spans 0..0. Bands always get the empty range min = DBL_MAX > max =
    // -DBL_MAX, whatever their data.
    if (count <= 0 && marker != Marker::Bands) {
        min = max = 0;
        return;
    }
    min = DBL_MAX;
    max = -DBL_MAX;
    if (marker == Marker::Bands) return;
    for (int i = 0; i < count; ++i) {
        const double v = value(i);
        // For example, the values 1, NaN, 3 take max through 1, NaN, 3, while min stays 1, because
        // min > NaN is false.
        if (!(max >= v)) max = v;
        if (min > v) min = v;
    }
}

// Stores the target and plot before anything maps, since the mappings and clipping read rect and
// surface.
void CAutoSeries::Draw(platform::Surface& target, const platform::Rect& plot) {
    surface = &target;
    rect = plot;
    // The pen and brush chosen here are put back at the end, so the caller's selection survives.
    const Pen oldPen = target.SelectPen({penStyle, penWidth, color});
    const Brush oldBrush = target.SelectBrush(Brush::Hollow());

    if (autoX) {
        ComputeXDataRange(xMin, xMax);
    } else {
        xMin = fixXMin;
        xMax = fixXMax;
    }
    if (autoY) {
        ComputeYDataRange(yMin, yMax);
    } else {
        yMin = fixYMin;
        yMax = fixYMax;
    }

    if (marker == Marker::Bands)
        DrawBands();
    else if (marker == Marker::Area)
        DrawAreas();
    else if (marker == Marker::Label)
        DrawLabels();
    else
        DrawMarkers();

    if (count > 1) {
        // A smooth curve is built from four consecutive points; with fewer it has no interval
        // to draw, so such a series is joined by straight segments.
        if (lineType == LineType::Straight || (lineType == LineType::Smooth && count < 4))
            DrawStraight();
        else if (lineType == LineType::Smooth)
            DrawSmooth();
        else if (lineType == LineType::Columns)
            DrawColumns();
    }

    target.SelectBrush(oldBrush);
    target.SelectPen(oldPen);
}

void CAutoSeries::DrawMarkers() {
    // Only the markers from Circle to Arrow, in the enum's order, have a shape drawn at each
    // point.
    if (marker < Marker::Circle || marker > Marker::Arrow) return;  // no shape at each point
    const int s = markerSize;
    for (int i = 0; i < count; ++i) {
        const double xv = getX(*this, i);
        const double yv = getY(*this, i);
        const Point p{mapX(*this, xv, yv), mapY(*this, xv, yv)};
        // A mark whose centre lies outside the plot is skipped, not clipped.
        if (!rect.Contains(p)) continue;
        switch (marker) {
            case Marker::Circle:
                // A box of side 2s + 1 centred on p, right and bottom exclusive: s = 3 at (10, 10)
                // covers 7..13.
                surface->Ellipse(p.x - s, p.y - s, p.x + s + 1, p.y + s + 1);
                break;
            case Marker::DiagonalCross:
                surface->MoveTo(p.x - s, p.y - s);
                surface->LineTo(p.x + s + 1, p.y + s + 1);
                surface->MoveTo(p.x + s, p.y - s);
                surface->LineTo(p.x - s - 1, p.y + s + 1);
                break;
            case Marker::UprightCross:
                surface->MoveTo(p.x, p.y - s);
                surface->LineTo(p.x, p.y + s + 1);
                surface->MoveTo(p.x - s, p.y);
                surface->LineTo(p.x + s + 1, p.y);
                break;
            case Marker::Square:
                surface->Rectangle(p.x - s, p.y - s, p.x + s + 1, p.y + s + 1);
                break;
            case Marker::Arrow:
                surface->Ellipse(p.x - s, p.y - s, p.x + s + 1, p.y + s + 1);
                DrawArrow(i, p);
                break;
            default:
                break;
        }
    }
}

// The partner point is read with this series' value functions (its mode) applied to the
// partner's data, and mapped with this series' mapping.
void CAutoSeries::DrawArrow(int i, Point from) {
    // The partner must have a point at the same index.
    if (link == nullptr || i >= link->count) return;
    const double xv = SelectX(mode, link->x != nullptr)(*link, i);
    const double yv = SelectY(mode, link->y != nullptr)(*link, i);
    const Point to{mapX(*this, xv, yv), mapY(*this, xv, yv)};
    if (!IsExactPixel(to)) return;
    const int s = markerSize;
    // d is 1 when the partner lies higher on screen, so the shaft starts at the top of the circle;
    // otherwise at its bottom.
    const int d = from.y > to.y ? 1 : -1;
    // Widened so the difference of two coordinates cannot overflow int.
    const long long distance = std::llabs(static_cast<long long>(from.y) - to.y);
    // With s = 2, a vertical gap of 1 draws nothing, 5 draws a shaft only, and 8 or more adds the
    // two head strokes.
    if (distance < s) return;
    surface->MoveTo(from.x, from.y - s * d);
    surface->LineTo(to.x, to.y);
    if (distance >= 4LL * s) {
        surface->MoveTo(to.x, to.y);
        surface->LineTo(to.x - 2, to.y + 3 * s * d);
        surface->MoveTo(to.x, to.y);
        surface->LineTo(to.x + 2, to.y + 3 * s * d);
    }
}

void CAutoSeries::DrawBands() {
    struct Band {
        int a, b;
    };
    const int left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    const Pen oldPen = surface->SelectPen(Pen::Null());
    std::vector<Band> visible;
    for (int i = 0; i < count; ++i) {
        // Each point is one band along x: its x value and its y value are both mapped as x
        // positions.
        int a = mapX(*this, getX(*this, i), 0);
        int b = mapX(*this, getY(*this, i), 0);
        if (a == kNoPixel || b == kNoPixel) continue;  // an end that is not a number: no extent
        // A band lying wholly at or beyond either side of the plot is skipped.
        if (!((a > left || b > left) && (a < right || b < right))) continue;
        if (a <= left) a = left;
        if (b >= right) b = right;
        surface->SelectBrush(Brush::Solid(BandColor(classes, i)));
        // Each band fills the plot's whole height, from below its bottom row up to its top.
        surface->Rectangle(a, bottom + 1, b, top);
        visible.push_back({a, b});
    }
    surface->SelectBrush(Brush::Solid(kBandOverlap));
    // For each pair where one band starts strictly inside the other, the shared part is painted
    // again in the overlap colour.
    for (std::size_t i = 0; i < visible.size(); ++i) {
        for (std::size_t j = i + 1; j < visible.size(); ++j) {
            const Band bi = visible[i], bj = visible[j];
            if (bj.a > bi.a && bj.a < bi.b)
                surface->Rectangle(bj.a, bottom + 1, std::min(bj.b, bi.b), top);
            else if (bi.a > bj.a && bi.a < bj.b)
                surface->Rectangle(bi.a, bottom + 1, std::min(bi.b, bj.b), top);
        }
    }
    surface->SelectPen(oldPen);
}

// The points are mapped first, then drawn: see LineToPixel.
void CAutoSeries::DrawStraight() {
    std::vector<Point> pixels(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double xv = getX(*this, i), yv = getY(*this, i);
        pixels[static_cast<std::size_t>(i)] = {mapX(*this, xv, yv), mapY(*this, xv, yv)};
    }
    // Draw calls this only when count > 1, so pixels[0] exists.
    MoveToPixel(pixels[0]);
    for (std::size_t i = 1; i < pixels.size(); ++i) LineToPixel(pixels[i]);
}

void CAutoSeries::DrawColumns() {
    const auto pixelOf = [this](int i) {
        const double xv = getX(*this, i), yv = getY(*this, i);
        return Point{mapX(*this, xv, yv), mapY(*this, xv, yv)};
    };
    // ColumnPoints returns the indexes of the points to draw. The first form works from y, x0, dx
    // and the block extremes; the second maps points through pixelOf.
    const std::vector<int> points =
        HasGeneratedXOnLinearAxes()
            ? ColumnPoints(*this, {std::span(y, static_cast<std::size_t>(count)), x0, dx, YBlocks()})
            : ColumnPoints(rect, count, pixelOf);
    if (points.empty()) return;
    std::vector<Point> pixels(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) pixels[k] = pixelOf(points[k]);
    MoveToPixel(pixels[0]);
    for (std::size_t k = 1; k < pixels.size(); ++k) LineToPixel(pixels[k]);
}

void CAutoSeries::DrawSmooth() {
    // A curve over strictly monotonic x is a function of x; anything else (x standing still or
    // turning back) is drawn as a parametric curve.
    const double d0 = getX(*this, 1) - getX(*this, 0);
    // Each step in x is compared with the first one: for x = 0, 1, 1 the second step is 0, so the
    // product is 0 and the curve is parametric.
    bool parametric = d0 == 0;
    for (int k = 1; k + 1 < count && !parametric; ++k)
        if ((getX(*this, k + 1) - getX(*this, k)) * d0 <= 0) parametric = true;
    // The middle intervals of points 1..count-2; with count = 4 only i = 1 runs, and it draws the
    // first, the middle and the last pieces.
    for (int i = 1; i <= count - 3; ++i) {
        if (parametric)
            DrawParametricInterval(i);
        else
            DrawFunctionInterval(i);
    }
}

// Interval b..c of points a, b, c, d: a cubic whose end slopes come from the parabolas through
// a, b, c and b, c, d. The first and last intervals of the series are those parabolas.
void CAutoSeries::DrawFunctionInterval(int i) {
    const int n = std::max(splineSteps, 1);
    const double a = getX(*this, i - 1), b = getX(*this, i), c = getX(*this, i + 1), d = getX(*this, i + 2);
    const double ya = getY(*this, i - 1), yb = getY(*this, i), yc = getY(*this, i + 1), yd = getY(*this, i + 2);
    // f1 and f2 are the leading coefficients of the parabolas through a, b, c and b, c, d. s1 is
    // the first parabola's slope at b, and s2 the second's at c. For y = x² at x = 0, 1, 2, 3: f1
    // = f2 = 1, s1 = 2 and s2 = 4, the true slopes.
    const double f1 = ((b - a) * (yc - yb) - (c - b) * (yb - ya)) / ((c - a) * (b - a) * (c - b));
    const double f2 = ((c - b) * (yd - yc) - (d - c) * (yc - yb)) / ((d - b) * (c - b) * (d - c));
    const double s1 = ((yc - yb) - (c - b) * (c - b) * f1) / (c - b);
    const double s2 = ((yd - yc) - (d - c) * (d - c) * f2) / (d - c);

    if (i == 1) {
        MoveToValue(a, ya);
        // The loop stops short of b, which the middle loop starts at; only the last loop includes
        // its end point d.
        for (int j = 0; j < n; ++j) {
            const double X = a + (b - a) * j / n;
            LineToValue(X, yb + (X - b) * (s1 + (X - b) * f1));
        }
    }
    const double h = c - b;
    const double m = (yc - yb) / h;
    // The cubic passes through b and c, and its slope at b is m − h·A = s1.
    const double A = (m - s1) / h;
    const double Bc = ((s2 - m) - h * A) / (h * h);
    for (int j = 0; j < n; ++j) {
        const double X = b + h * j / n;
        const double u = X - b;
        LineToValue(X, yb + u * (m + (X - c) * A * (1 + u * u * Bc)));
    }
    if (i == count - 3) {
        for (int j = 0; j <= n; ++j) {
            const double X = c + (d - c) * j / n;
            const double v = X - c;
            LineToValue(X, yc + v * s2 + v * v * f2);
        }
    }
}

// The same in a parameter t, for x and y alike: t runs -1..0 over the first interval, 0..1 over
// the middle one and 1..2 over the last.
void CAutoSeries::DrawParametricInterval(int i) {
    // The x and y differences may be zero here, so each coordinate is a polynomial in t instead of
    // a divided difference.
    const int n = std::max(splineSteps, 1);
    const double a = getX(*this, i - 1), b = getX(*this, i), c = getX(*this, i + 1), d = getX(*this, i + 2);
    const double ya = getY(*this, i - 1), yb = getY(*this, i), yc = getY(*this, i + 1), yd = getY(*this, i + 2);

    if (i == 1) {
        MoveToValue(a, ya);
        // The parabola that gives a at t = -1, b at 0 and c at 1.
        const double px = (c - a) / 2, qx = (c + a) / 2 - b;
        const double py = (yc - ya) / 2, qy = (yc + ya) / 2 - yb;
        for (int j = 0; j < n; ++j) {
            const double t = static_cast<double>(j) / n - 1;
            LineToValue(b + px * t + qx * t * t, yb + py * t + qy * t * t);
        }
    }
    // The curve gives b at t = 0 and c at t = 1; the rx term vanishes at both ends and changes
    // only the path between them.
    const double px = 2 * c - (3 * b + d) / 2, qx = (d + b) / 2 - c, rx = (3 * b + d - 3 * c - a) / 2;
    const double py = 2 * yc - (3 * yb + yd) / 2, qy = (yd + yb) / 2 - yc, ry = (3 * yb + yd - 3 * yc - ya) / 2;
    for (int j = 0; j < n; ++j) {
        const double t = static_cast<double>(j) / n;
        const double bend = t * (t - 1) * (t - 1);
        LineToValue(b + px * t + qx * t * t + rx * bend, yb + py * t + qy * t * t + ry * bend);
    }
    if (i == count - 3) {
        for (int j = 0; j <= n; ++j) {
            // Without the bend term the same coefficients give the parabola through b, c and d at
            // t = 0, 1 and 2, ending exactly on d.
            const double t = 1 + static_cast<double>(j) / n;
            LineToValue(b + px * t + qx * t * t, yb + py * t + qy * t * t);
        }
    }
}
