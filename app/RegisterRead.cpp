/*
 * Supports ReadRegister with a counter of reads in flight and a check that skips opening an absent
 * SQLite register with no audit trail.
 */
#include "app/RegisterRead.h"

#include "core/AuditLog.h"

#include <filesystem>
#include <system_error>

std::atomic<int>& RegisterReadsInFlight() {
    static std::atomic<int> reads{0};
    return reads;
}

bool NothingRecordedYet() {
    const core::RegisterLocation location = core::ConfiguredRegisterLocation();
    if (location.backend != core::RegisterLocation::Backend::Sqlite) return false;
    std::error_code error;
    // A filesystem error counts as the file existing, so any doubt leads to a real open.
    const bool noRegister = !location.target.empty() && !std::filesystem::exists(location.target, error) && !error;
    const bool noTrail = !std::filesystem::exists(core::AuditLogPath(), error) && !error;
    return noRegister && noTrail;
}
