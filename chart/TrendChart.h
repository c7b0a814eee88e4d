#pragma once

#include "chart/AutoChart.h"
#include "core/Trend.h"

#include <span>
#include <vector>

class QImage;

// The control chart of a method's calibrations (core/Trend.h), drawn by the program's own chart
// component so that the history window and `ostrel-cli trend --png` show the same picture: x the
// calibration's number in the series (1 the oldest), y its K̄. The action limits in red, the
// warning limits in orange, the centre line in green, each joined from point to point over the
// points that have limits (the limits slide with the basis); the calibrations blue upright
// crosses joined by a line; those where a rule fires red squares; today's calibration, when there
// is one, an open black circle.
inline constexpr int kTrendActionHighSeries = 0;
inline constexpr int kTrendActionLowSeries = 1;
inline constexpr int kTrendWarningHighSeries = 2;
inline constexpr int kTrendWarningLowSeries = 3;
inline constexpr int kTrendCentreSeries = 4;
inline constexpr int kTrendPointSeries = 5;
inline constexpr int kTrendFiredSeries = 6;
inline constexpr int kTrendCurrentSeries = 7;

// What the series draw; the chart reads these arrays at every drawing, so they must outlive it
// (or the next ShowTrend). Figures are floats, as the chart draws them.
struct TrendChartData {
    std::vector<float> x, y;  // every point
    std::vector<float> limitX, actionHigh, actionLow, warningHigh, warningLow, centre;
    std::vector<float> firedX, firedY;
    std::vector<float> currentX, currentY;  // no point, or today's
};

// `values` the series as judged (`analysis` = core::AnalyseTrend(values, …)); with
// `lastIsCurrent` its last value is today's calibration, drawn apart.
TrendChartData MakeTrendChartData(std::span<const double> values, const core::TrendAnalysis& analysis,
                                  bool lastIsCurrent);

// Configures a fresh chart (one without series): axis style, titles and the eight series above.
void ConfigureTrendChart(CAutoChart& chart);
// Hands `data` to the series of a chart ConfigureTrendChart configured.
void ShowTrend(CAutoChart& chart, const TrendChartData& data);

// The chart drawn into a white image of `width` x `height` pixels; a null image when it cannot be
// made. A QGuiApplication must exist.
QImage RenderTrendChart(const TrendChartData& data, int width, int height);
