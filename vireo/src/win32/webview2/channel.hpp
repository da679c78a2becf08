// The page side of the command bridge on WebView2 and the messages it
// exchanges with the backend. Free of Windows headers.
//
// The bridge script expects a private channel function,
// `window.__vireo_channel(json, callback[, bytes])`, on every top-level
// document (the Linux engine's web-process extension installs it there).
// Here a document-start script that runs before every other one defines it
// over `window.chrome.webview`:
//   page -> host: postMessage(string) of {"id", "message", "bytes"}: `id` a
//     per-document random prefix plus a counter, `message` the bridge's JSON
//     text, `bytes` the binary payload in base64 (postMessage carries only
//     JSON-able values) or null;
//   host -> page: PostWebMessageAsJson {"id", "ok", "json"}, `json` the
//     answer as JSON text; the script calls the matching callback once with
//     (ok, json), as the bridge script expects of every channel.
// App::evaluate results come back the same way as {"eval", "ok", "value"}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vireo::wv2 {

// The script that defines the channel; add it before every other script.
std::string channel_script();

// `source` wrapped so that it runs in top-level documents only (the engine
// injects document-start scripts into frames too).
std::string top_frame_only(std::string_view source);

// `body` run as an async function; its awaited value (or error) is posted
// back as an evaluation reply tagged `nonce`.
std::string evaluation_script(std::string_view body, std::string_view nonce);

struct BridgeMessage {
    std::string id;
    std::string json;
    std::optional<std::vector<uint8_t>> bytes;
};

struct EvaluationReply {
    std::string nonce;
    bool ok = false;
    std::string json;  // the value as JSON text
};

// Reads one page message; nothing for text that is neither (another
// script's message, or a malformed one).
std::variant<std::monostate, BridgeMessage, EvaluationReply> parse_page_message(std::string_view text);

// The reply to bridge call `id`: {"id", "ok", "json"}, `value_json` carried
// as text for the bridge script to parse.
std::string bridge_reply(std::string_view id, bool ok, std::string_view value_json);

// Standard base64 with padding; nothing for any other text.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace vireo::wv2
