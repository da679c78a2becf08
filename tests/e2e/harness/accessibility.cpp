/*
 * Starts an accessibility registry on a private bus and exchanges JSON lines with a Python reader
 * running against it. The bus comes first, since the reader takes its environment from it at
 * construction. Each request then writes one line and waits for one line back, so answers are
 * matched to requests purely by their order.
 */
#include "accessibility.hpp"

#include <stdexcept>

namespace e2e {

AccessibilityBus::AccessibilityBus() {
    registry_ = std::make_unique<Process>(std::vector<std::string>{"/usr/libexec/at-spi2-registryd"},
                                          std::map<std::string, std::string>{{"AT_SPI_BUS_ADDRESS", bus_.address()}});
    // Readers and applications that come before the registry holds its name
    // are never told of each other.
    const bool registered = wait_until(
        [&] {
            // The question goes to the bus daemon itself, so polling does not depend on the
            // registry answering yet.
            auto owned = run_capture(
                {"dbus-send", "--bus=" + bus_.address(), "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.atspi.Registry"},
                3s);
            return owned && owned->find("boolean true") != std::string::npos;
        },
        10s, 50ms);
    if (!registered)
        throw std::runtime_error("at-spi2-registryd did not take its name within 10 s; stderr: " +
                                 registry_->stderr_text());
}

std::map<std::string, std::string> AccessibilityBus::env() const {
    return {{"AT_SPI_BUS_ADDRESS", bus_.address()}, {"NO_AT_BRIDGE", "0"}};
}

AccessibilityReader::AccessibilityReader(const AccessibilityBus& bus)
    : process_({"/usr/bin/python3", std::string(VIREO_E2E_FIXTURES) + "/a11y_probe.py"}, bus.env()) {
    auto line = process_.read_line(20s);
    // The greeting is searched for the quoted word ready, not parsed as JSON.
    if (!line || line->find("\"ready\"") == std::string::npos)
        throw std::runtime_error("the AT-SPI reader did not start; saw " + line.value_or("nothing") +
                                 "; stderr: " + process_.stderr_text());
}

nlohmann::json AccessibilityReader::request(const nlohmann::json& fields, std::chrono::milliseconds timeout) {
    process_.write_line(fields.dump());
    auto line = process_.read_line(timeout);
    if (!line) return {{"error", "no answer from the AT-SPI reader; stderr: " + process_.stderr_text()}};
    auto answer = nlohmann::json::parse(*line, nullptr, false);
    // With exceptions off, malformed text parses to a discarded value, which is no object either,
    // so both cases end here.
    if (!answer.is_object()) return {{"error", "unreadable answer: " + *line}};
    if (answer.contains("error")) return answer;
    // An answer without a value yields null, since indexing a mutable object adds the missing key.
    return answer["value"];
}

}  // namespace e2e
