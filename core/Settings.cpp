/*
 * Reads and writes the calibration inputs, the chosen method's title and the five level paths as
 * values of the settings section under the current user's application key, and reads single
 * strings from the local machine's copy of that section. LoadSettings and SaveSettings use the
 * same value names, so what one writes the other reads back; LevelValueName turns level index 0 to
 * 4 into the names "1" to "5". ReadMachineString only opens a key for reading and gives ""
 * whenever the key or value cannot be had.
 */
#include "core/Settings.h"

#include "platform/Registry.h"
#include "platform/XTPRegistryManager.h"

#include <optional>

namespace core {

namespace {

// The value that holds the path of level `index`: "1" for the blank up to "5".
std::string LevelValueName(int index) { return std::to_string(index + 1); }

}  // namespace

std::string LoadSettings(Calibration& calibration, platform::SectionReading reading) {
    // `reading` decides whether missing section keys are created (the dialog's load) or only
    // existing ones are read.
    const platform::XTPRegistryManager registry(platform::RootKey::CurrentUser, reading);
    registry.GetDoubleValue(kSettingsSection, "nav", calibration.nav);
    registry.GetDoubleValue(kSettingsSection, "nav2", calibration.nav2);
    registry.GetDoubleValue(kSettingsSection, "dolya", calibration.dolya);
    std::string methodTitle = registry.GetStringValue(kSettingsSection, "mtd", "");
    // Each level path is overwritten, with "" as the default, so a level whose value is missing
    // ends up empty rather than keeping an old path.
    for (int i = 0; i < CalibrationTable::kLevelCount; ++i)
        calibration.table[i].path = registry.GetStringValue(kSettingsSection, LevelValueName(i), "");
    return methodTitle;
}

bool SaveSettings(const Calibration& calibration, std::string_view methodTitle, int* systemError) {
    const platform::XTPRegistryManager registry;
    // Every value is tried, so that one that fails costs no other.
    bool stored = true;
    int firstError = 0;
    // The error is taken only at the first failure, while `stored` is still true; `&=` keeps
    // `stored` false from then on. Example: if "nav2" and then "3" fail, `firstError` holds the
    // reason for "nav2".
    const auto note = [&](bool written) {
        if (!written && stored) firstError = platform::LastHiveWriteError();
        stored &= written;
    };
    note(registry.SetDoubleValue(kSettingsSection, "nav", calibration.nav));
    note(registry.SetDoubleValue(kSettingsSection, "nav2", calibration.nav2));
    note(registry.SetDoubleValue(kSettingsSection, "dolya", calibration.dolya));
    note(registry.SetStringValue(kSettingsSection, "mtd", methodTitle));
    for (int i = 0; i < CalibrationTable::kLevelCount; ++i)
        note(registry.SetStringValue(kSettingsSection, LevelValueName(i), calibration.table[i].path));
    // On success the caller gets 0; on failure the first reason, which may itself be 0 when the
    // platform reports none.
    if (systemError) *systemError = stored ? 0 : firstError;
    return stored;
}

std::string ReadMachineString(const char* valueName) {
    const std::string application = platform::ApplicationKeyPath();
    // Without an application key path there is nothing to open, and the registry is not touched.
    if (application.empty()) return {};
    const std::optional<platform::RegistryKey> key = platform::RegistryKey::Open(
        platform::RootKey::LocalMachine, application + "\\" + kSettingsSection, platform::RegistryKey::Access::Read);
    if (!key) return {};
    std::string text;
    // With "" as the default, `text` stays empty when the value is missing or is not a string.
    platform::ReadRegString(text, *key, valueName, "");
    return text;
}

}  // namespace core
