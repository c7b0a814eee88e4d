/*
 * Checks the trend subcommand on a Sqlite register that is seeded directly through core::Register.
 * The fixture adds twenty alternating wine points, one beer point, one wine point that was not
 * accepted, and a final high wine point, keeping their ids in insertion order. One test reads the
 * JSON points, the control limits and the rule that fired. The other draws a PNG of the requested
 * size, asks for an unknown method, makes usage errors, and points the register under a plain
 * file.
 */
#include "CliRun.h"
#include "core/CalibrationRecord.h"
#include "core/Register.h"
#include "support/ScratchRegister.h"
#include "support/SettingsHome.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using clitest::Cli;
using Json = nlohmann::json;

// A register with the method "wine": twenty calibrations alternating 10 and 11, then 14 beyond the
// action limit (10.5 + 3 / 1.128); one of "beer" and one of "wine" not accepted, which are no
// points.
class TrendCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine hive points the program at the same register that the fixture fills
        // directly.
        home_.WriteMachineHive(fixtures::RegisterHive(scratch_.Location().target));
        auto opened = core::Register::Open(scratch_.Location());
        ASSERT_TRUE(opened) << opened.error;
        core::Register& reg = **opened.value;
        int n = 0;
        // The braced list is evaluated left to right, so each line's time uses n before the id
        // increments it. The first call gives seconds 10 and id t0.
        auto add = [&](const std::string& method, double k, bool accepted) {
            const std::string line = Json{{"time", "2026-12-01T08:00:" + std::to_string(10 + n) + "Z"},
                                          {"user", "anna"},
                                          {"host", "lab-3"},
                                          {"action", "save-method"},
                                          {"method", method},
                                          {"outcome", "written"},
                                          {"new", k},
                                          {"average", k},
                                          {"quality", {{"accepted", accepted}}},
                                          {"id", "t" + std::to_string(n++)},
                                          {"prev", "0"}}
                                         .dump();
            const auto inserted = reg.Insert(*core::RecordOfAuditLine(line));
            ASSERT_TRUE(inserted) << inserted.error;
            // Ids are kept in insertion order, so ids_.back() is the point of 14.
            ids_.push_back(*inserted.value);
        };
        for (int i = 0; i < 20; ++i) add("wine", i % 2 == 0 ? 10 : 11, true);
        add("beer", 3, true);
        add("wine", 50, false);
        add("wine", 14, true);
    }

    fixtures::SettingsHome home_;
    fixtures::ScratchRegister scratch_{core::RegisterLocation::Backend::Sqlite};
    std::vector<std::int64_t> ids_;
};

TEST_F(TrendCommand, PrintsThePointsTheLimitsAndTheRuleThatFires) {
    const clitest::CliResult run = Cli({"trend", "wine"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json out = Json::parse(run.out);
    // Twenty-one points remain: the twenty alternating ones and the 14. The beer point and the
    // unaccepted one are left out.
    ASSERT_EQ(out["points"].size(), 21u);
    EXPECT_EQ(out["points"][20]["id"], ids_.back());
    EXPECT_EQ(out["points"][20]["coefficient"], 14.0);
    EXPECT_EQ(out["points"][4]["limits"], nullptr) << "four points before it";
    // The centre is the mean of ten 10s and ten 11s, which is 10.5.
    EXPECT_DOUBLE_EQ(out["points"][20]["limits"]["centre"].get<double>(), 10.5);
    EXPECT_DOUBLE_EQ(out["points"][20]["limits"]["action"][1].get<double>(), 10.5 + 3 / 1.128);
    // The limits rest on the twenty points that came before the last one.
    EXPECT_EQ(out["limits"]["basis"], 20);
    // Exactly one rule fires: the last point, above the action limit.
    EXPECT_EQ(out["rules"], Json::parse(R"([{"rule": "beyond-action", "index": 20, "id": )" +
                                        std::to_string(ids_.back()) + R"(, "side": "above"}])"));
}

TEST_F(TrendCommand, DrawsThePictureAndRefusesWhatItCannotDo) {
    const std::string png = home_.Dir().Path() + "/trend.png";
    const clitest::CliResult drawn = Cli({"trend", "wine", "--png", png, "--size", "400x200"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    // The PNG's stored width and height match the --size given.
    EXPECT_EQ(clitest::PngSize(fixtures::ReadFileBytes(png)), (std::pair<std::uint32_t, std::uint32_t>{400, 200}));

    // An unknown method is not an error: it gives no points and null limits.
    const clitest::CliResult none = Cli({"trend", "vodka"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(Json::parse(none.out)["limits"], nullptr) << "no points, no limits";
    EXPECT_EQ(Cli({"trend"}).status, 2);
    // --size without --png is a usage error.
    EXPECT_EQ(Cli({"trend", "wine", "--size", "400x200"}).status, 2);

    // A register under a plain file can be neither opened nor made.
    home_.WriteMachineHive(fixtures::RegisterHive(png + "/register.sqlite"));
    const clitest::CliResult unreachable = Cli({"trend", "wine"});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_NE(unreachable.err.find("cannot open the register"), std::string::npos) << unreachable.err;
}

}  // namespace
