// The floor of the drawing benchmarks: QPainter's one-pixel polyline through points already
// mapped to pixels, onto the same image the chart draws into.
#pragma once

#include "platform/gui/Surface.h"

#include "BenchSupport.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace bench {

inline void DrawPolylineFloor(QImage& image, const QPolygon& mapped) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawPolyline(mapped);
}

// Times `draw`, on a surface over laidOut.image, against laidOut.DrawFloor() in the same
// iterations; the iteration time is the draw's. `goalRatio` as FloorTimer::Report takes it.
template <typename LaidOut, typename Draw>
void DrawAgainstFloor(benchmark::State& state, LaidOut& laidOut, Draw draw, double goalRatio = 0) {
    FloorTimer timer(state);
    for (auto _ : state) {
        timer.Floor([&] { laidOut.DrawFloor(); });
        timer.Measure([&] {
            platform::Surface surface(laidOut.image);
            draw(surface);
        });
    }
    timer.Report("draw", goalRatio);
}

}  // namespace bench
