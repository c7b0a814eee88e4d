/*
 * Builds the trend control chart from a series of values and its analysis, then draws it.
 * MakeTrendChartData turns the values into one pair of float arrays per series, with x the value's
 * 1-based position. ConfigureTrendChart must run first, on a chart without series, because the
 * order of its looks table gives the series the indices that the kTrend…Series constants name.
 * ShowTrend then hands each series its arrays. RenderTrendChart runs these three steps on a local
 * chart and paints it into a new image.
 */
#include "chart/TrendChart.h"

#include <QCoreApplication>
#include <QImage>

#include <cmath>

namespace {

constexpr platform::Rgb kRed{255, 0, 0};
constexpr platform::Rgb kOrange{255, 140, 0};
constexpr platform::Rgb kGreen{0, 150, 0};
constexpr platform::Rgb kBlue{0, 0, 255};
constexpr platform::Rgb kBlack{0, 0, 0};
constexpr double kPadding = 0.04;
constexpr int kMarkerHalfSize = 3;

// The count is the shorter of the two lengths, so a series never reads past the end of either
// array.
void SetData(CAutoChart& chart, int series, const std::vector<float>& x, const std::vector<float>& y) {
    chart.GetSeries(series).SetData(x.data(), y.data(), static_cast<int>(std::min(x.size(), y.size())));
}

}  // namespace

TrendChartData MakeTrendChartData(std::span<const double> values, const core::TrendAnalysis& analysis,
                                  bool lastIsCurrent) {
    TrendChartData d;
    // The flags are indexed like `values`. Firings whose index lies beyond the values are skipped.
    std::vector<bool> fired(values.size(), false);
    for (const core::TrendFiring& f : analysis.firings)
        if (f.index < fired.size()) fired[f.index] = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Positions are 1-based: the first value lies at x = 1 and the tenth at x = 10.
        const float x = static_cast<float>(i + 1);
        const float y = static_cast<float>(values[i]);
        // Only the last value can be today's, and only with lastIsCurrent. It goes to its own
        // series even when it is not finite. A non-finite earlier value is left out of the point
        // line, but the next point keeps its own x, so the line bridges the gap.
        const bool current = lastIsCurrent && i + 1 == values.size();
        if (current) {
            d.currentX.push_back(x);
            d.currentY.push_back(y);
        } else if (std::isfinite(values[i])) {
            d.x.push_back(x);
            d.y.push_back(y);
        }
        // A fired marker takes the value as it stands, whether or not the value was kept in the
        // point line.
        if (fired[i]) {
            d.firedX.push_back(x);
            d.firedY.push_back(y);
        }
        // Only points that have limits add to the five limit arrays. All five grow together with
        // limitX, so each limit series has one entry per such point and its lengths match.
        if (i < analysis.pointLimits.size() && analysis.pointLimits[i]) {
            const core::TrendLimits& l = *analysis.pointLimits[i];
            d.limitX.push_back(x);
            d.actionHigh.push_back(static_cast<float>(l.actionHigh));
            d.actionLow.push_back(static_cast<float>(l.actionLow));
            d.warningHigh.push_back(static_cast<float>(l.warningHigh));
            d.warningLow.push_back(static_cast<float>(l.warningLow));
            d.centre.push_back(static_cast<float>(l.centre));
        }
    }
    return d;
}

void ConfigureTrendChart(CAutoChart& chart) {
    chart.SetAxisStyle({.closedFrame = true});
    chart.SetTitleColor(kBlue);
    chart.SetTitleFont(platform::PointFont("Arial", 8, platform::kCyrillicCharset));
    chart.xPadding = kPadding;
    chart.yPadding = kPadding;
    struct Look {
        platform::Rgb colour;
        LineType line;
        Marker marker;
        int pen;
    };
    // The entries are in series-index order, 0 to 7, matching kTrendActionHighSeries through
    // kTrendCurrentSeries. Moving an entry would give the wrong look to the data that ShowTrend
    // hands that index.
    const Look looks[] = {
        {kRed, LineType::Straight, Marker::None, platform::kPenSolid},       // action high
        {kRed, LineType::Straight, Marker::None, platform::kPenSolid},       // action low
        {kOrange, LineType::Straight, Marker::None, platform::kPenDash},     // warning high
        {kOrange, LineType::Straight, Marker::None, platform::kPenDash},     // warning low
        {kGreen, LineType::Straight, Marker::None, platform::kPenSolid},     // centre
        {kBlue, LineType::Straight, Marker::UprightCross, platform::kPenSolid},
        {kRed, LineType::None, Marker::Square, platform::kPenSolid},         // a rule fires
        {kBlack, LineType::None, Marker::Circle, platform::kPenSolid},       // today's
    };
    for (const Look& look : looks) {
        CAutoSeries& s = chart.GetSeries(chart.AddSeries());
        s.SetColor(look.colour);
        s.SetLineType(look.line);
        s.SetMarker(look.marker);
        // Every series gets the same marker size, even those drawn without markers.
        s.SetMarkerSize(kMarkerHalfSize);
        s.penStyle = look.pen;
    }
    chart.SetTitles(QCoreApplication::translate("TrendChart", "Градуировка").toStdString(),
                    QCoreApplication::translate("TrendChart", "Средний коэффициент").toStdString());
}

void ShowTrend(CAutoChart& chart, const TrendChartData& d) {
    SetData(chart, kTrendActionHighSeries, d.limitX, d.actionHigh);
    SetData(chart, kTrendActionLowSeries, d.limitX, d.actionLow);
    SetData(chart, kTrendWarningHighSeries, d.limitX, d.warningHigh);
    SetData(chart, kTrendWarningLowSeries, d.limitX, d.warningLow);
    SetData(chart, kTrendCentreSeries, d.limitX, d.centre);
    SetData(chart, kTrendPointSeries, d.x, d.y);
    SetData(chart, kTrendFiredSeries, d.firedX, d.firedY);
    SetData(chart, kTrendCurrentSeries, d.currentX, d.currentY);
}

// The chart is local and never shown, so the arrays in `data` only have to outlive this call.
QImage RenderTrendChart(const TrendChartData& data, int width, int height) {
    CAutoChart chart;
    ConfigureTrendChart(chart);
    ShowTrend(chart, data);
    QImage image = platform::MakeImage(width, height);
    // When the image cannot be made, the null image is returned without drawing.
    if (image.isNull()) return image;
    {
        // The surface lives in its own block, so it is gone before the image is returned.
        platform::Surface surface(image);
        chart.Draw(surface, {0, 0, width, height});
    }
    return image;
}
