// A stand-in desktop settings portal on a test's private session bus: it
// answers the appearance "color-scheme" with the value the test sets and
// signals changes as the desktop's portal does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace e2e {

class SettingsPortal {
public:
    // Owns org.freedesktop.portal.Desktop on the bus at `address`, answering
    // ReadOne and Read with `color_scheme` (1 dark, 2 light, 0 none);
    // `version` 1 serves only Read, as older portals do.
    SettingsPortal(const std::string& address, uint32_t color_scheme, int version = 2);
    ~SettingsPortal();
    SettingsPortal(const SettingsPortal&) = delete;
    SettingsPortal& operator=(const SettingsPortal&) = delete;

    bool ready() const noexcept;
    // Changes the value and emits SettingChanged for it.
    void set_color_scheme(uint32_t color_scheme);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace e2e
