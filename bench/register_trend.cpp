// The trend of one method in a register of 100,000 records over 20 methods (5,000 each), as
// `ostrel-cli trend` and the history window make it: Register::Trend over all its points, then
// the control chart's limits and rules (core::AnalyseTrend) — against the floor of a plain SELECT
// of that method's coefficients on the same database, in the same iterations. Goal: at most 3×.
//   BM_RegisterTrend/sqlite    a SQLite file in a temporary folder
//   BM_RegisterTrend/postgres  a database made on the server the PG* variables name (skipped
//                              without one)
// OSTREL_BENCH_RECORDS=N sets another size.
#include "BenchSupport.h"
#include "BigRegister.h"
#include "core/Trend.h"
#include "support/ScratchRegister.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr double kGoalRatio = 3;

void BM_RegisterTrend(benchmark::State& state, core::RegisterLocation::Backend backend) {
    bench::BigRegisterFixture& fixture = bench::SharedBigRegister(backend);
    if (!fixture.failure.empty()) {
        state.SkipWithError(fixture.failure.c_str());
        return;
    }
    auto opened = core::Register::Open(fixture.scratch->Location());
    std::string error;
    const std::unique_ptr<core::SqlConnection> plain = core::ConnectRegister(fixture.scratch->Location(), error);
    if (!opened || !plain) {
        state.SkipWithError((opened.error + error).c_str());
        return;
    }
    core::Register& reg = **opened.value;
    const std::size_t expected = static_cast<std::size_t>(bench::BigRegisterRecords() / bench::kBigRegisterMethods);
    bench::FloorTimer timer(state);
    int method = 0;
    for (auto _ : state) {
        const std::string title = "method-" + std::to_string(method++ % bench::kBigRegisterMethods);
        timer.Floor([&] {
            auto rows = plain->Query("SELECT coefficient FROM calibration_record WHERE method = $1", {title}, error);
            benchmark::DoNotOptimize(rows);
        });
        timer.Measure([&] {
            auto samples = reg.Trend(title, 0);
            if (!samples || samples.value->size() < expected) {
                state.SkipWithError("the trend came back short");
                return;
            }
            std::vector<double> values;
            values.reserve(samples.value->size());
            for (const core::TrendSample& s : *samples.value) values.push_back(s.coefficient);
            const core::TrendAnalysis analysis = core::AnalyseTrend(values, core::kDefaultTrendPoints);
            benchmark::DoNotOptimize(analysis);
        });
    }
    timer.Report("trend", kGoalRatio, bench::FloorTimer::Unit::Milliseconds);
}

BENCHMARK_CAPTURE(BM_RegisterTrend, sqlite, core::RegisterLocation::Backend::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegisterTrend, postgres, core::RegisterLocation::Backend::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
