#pragma once

#include "chart/AutoFrame.h"

#include <string>

class BlockExtremes;

// What a series draws at, or instead of, its points.
enum class Marker {
    None,
    Circle,
    DiagonalCross,
    UprightCross,
    Square,
    Arrow,  // circle with an arrow towards the same point of `link`
    Bands,  // each point (x, y) is a band from x to y on the x axis
    // The text labels[i] centred above each point inside the plot, in the series' colour and
    // labelFont, `markerSize` pixels above it and kept within the plot. With a `link` (a series
    // whose x values run in one direction) a label keeps `markerSize` pixels above that series'
    // line too, raised where the line rises higher anywhere under it. A label that would overlap
    // one drawn before it, or on about the same line come closer to its side than `markerSize`
    // pixels, is left out: where peaks crowd, their names make one readable row above the line
    // instead of a pile of texts over it.
    Label,
    // Each segment of the series (consecutive points that are both numbers; a point that is not
    // a number separates segments) and the line of `link` bound an area filled in the series'
    // colour: every pixel column between the segment's ends is filled from the segment to the
    // farthest point of `link`'s line in that column. `link`'s x values must run in one direction.
    Area,
};

// How a series joins its points.
enum class LineType {
    None,
    Straight,
    Smooth,
    // Straight segments drawn per pixel column: the same pixels as Straight, at the cost of a
    // few points per column (chart/ColumnLine.h). For series of many more points than columns.
    Columns,
};

// One data series. Its arrays are borrowed, not owned: the series keeps their addresses and
// reads them at every drawing, so the owner keeps them alive and unchanged, holding `count`
// values, until the next SetData.
class CAutoSeries : public CAutoFrame {
public:
    using ValueFunction = double (*)(const CAutoSeries& series, int i);

    platform::Rgb color;
    int count = 0;
    const float* x = nullptr;  // none: x(i) = x0 + i * dx
    const float* y = nullptr;  // none: y(i) = y0 + i * dy
    const int* classes = nullptr;        // band class of every point, for Marker::Bands
    const CAutoSeries* link = nullptr;   // partner series of Marker::Arrow and Marker::Area
    const std::string* labels = nullptr; // texts of Marker::Label, one per point; empty: none
    // The owner's index of the extremes of y (count values), for LineType::Columns and for a
    // `link` of Marker::Area on a series of generated x; none: the values are searched.
    // SetData forgets it.
    const BlockExtremes* blocks = nullptr;
    platform::FontDescription labelFont = platform::PointFont("Arial", 8, platform::kCyrillicCharset);
    double x0 = 0, dx = 1;
    double y0 = 0, dy = 1;
    Marker marker = Marker::None;
    int penStyle = platform::kPenSolid;
    int penWidth = 0;
    int markerSize = 4;  // half the marker's size
    LineType lineType = LineType::Straight;
    int splineSteps = 20;
    ValueFunction getX;
    ValueFunction getY;

    CAutoSeries();

    void SetData(const float* xValues, const float* yValues, int pointCount);
    // `blocks` when it indexes exactly the y array of the series, else null.
    const BlockExtremes* YBlocks() const;
    // Whether x is generated (x0 + i * dx, both finite) and y read from an array, on linear
    // Cartesian axes: the columns of such a line's points follow from their indices, and its
    // values' extremes can be taken without mapping every point.
    bool HasGeneratedXOnLinearAxes() const;
    void SetColor(platform::Rgb c) { color = c; }
    void SetLineType(LineType type) { lineType = type; }
    void SetMarker(Marker kind) { marker = kind; }
    void SetMarkerSize(int halfSize) { markerSize = halfSize; }
    void SetMode(FrameMode newMode);

    // The range of the data on one axis (frame units). No points: [0, 0]. A band series
    // reports the empty range (largest double, lowest double) so that it never widens a chart's.
    void ComputeXDataRange(double& min, double& max) const;
    void ComputeYDataRange(double& min, double& max) const;

    void Draw(platform::Surface& target, const platform::Rect& plot);

private:
    template <typename Value>
    void ComputeDataRange(double& min, double& max, Value value) const;
    void SelectValueFunctions();
    void DrawMarkers();
    void DrawArrow(int i, platform::Point from);
    void DrawBands();
    void DrawStraight();
    void DrawColumns();
    void DrawLabels();
    void DrawAreas();
    void DrawSmooth();
    void DrawFunctionInterval(int i);
    void DrawParametricInterval(int i);
};
