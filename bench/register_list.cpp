// Listing one method's last 100 records of a register of 100,000 over 20 methods, as the history
// window and `ostrel-cli register list --method` do (Register::List: every column, the body
// included), against the floor of a plain SELECT of that method's last 100 coefficients on the
// same connection's database, in the same iterations.
//   BM_RegisterList/sqlite    a SQLite file in a temporary folder
//   BM_RegisterList/postgres  a database made on the server the PG* variables name (skipped
//                             without one)
// OSTREL_BENCH_RECORDS=N sets another size.
#include "BenchSupport.h"
#include "BigRegister.h"
#include "support/ScratchRegister.h"

#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr std::size_t kListed = 100;

void BM_RegisterList(benchmark::State& state, core::RegisterLocation::Backend backend) {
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
    bench::FloorTimer timer(state);
    int method = 0;
    for (auto _ : state) {
        const std::string title = "method-" + std::to_string(method++ % bench::kBigRegisterMethods);
        timer.Floor([&] {
            auto rows = plain->Query(
                "SELECT coefficient FROM calibration_record WHERE method = $1 ORDER BY id DESC LIMIT 100", {title},
                error);
            benchmark::DoNotOptimize(rows);
        });
        timer.Measure([&] {
            auto listed = reg.List({.method = title, .since = {}, .limit = kListed});
            if (!listed || listed.value->size() != kListed) state.SkipWithError("the list came back short");
            benchmark::DoNotOptimize(listed);
        });
    }
    timer.Report("list", 0, bench::FloorTimer::Unit::Microseconds);
}

BENCHMARK_CAPTURE(BM_RegisterList, sqlite, core::RegisterLocation::Backend::Sqlite)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegisterList, postgres, core::RegisterLocation::Backend::Postgres)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
