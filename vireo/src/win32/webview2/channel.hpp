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
//     (ok, json), as the bridge script expects of every channel. A bytes
//     answer adds "bytes" (base64, `json` is "null"), which the script
//     decodes and passes as a third value, an ArrayBuffer.
// App::evaluate results come back as {"eval", "ok", "json"} (the value as
// JSON text made by the page's own JSON.stringify) or {"eval", "ok": false,
// "error"}. The host never parses a page value into a tree it would walk
// recursively, and refuses any page message nested deeper than
// kMaxJsonDepth before parsing it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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
    std::string json;  // the value as JSON text when ok, else the error's text
};

// Reads one page message; nothing for text that is neither (another
// script's message, or a malformed one), for text nested deeper than
// kMaxJsonDepth, and for an evaluation reply whose nonce `pending` does not
// know (checked before anything else of the reply is read).
std::variant<std::monostate, BridgeMessage, EvaluationReply> parse_page_message(
    std::string_view text, const std::function<bool(std::string_view nonce)>& pending);

// The reply to bridge call `id`: {"id", "ok", "json"}, `value_json` carried
// as text for the bridge script to parse.
std::string bridge_reply(std::string_view id, bool ok, std::string_view value_json);

// The success reply to bridge call `id` whose value is `bytes`:
// {"id", "ok": true, "json": "null", "bytes": base64}.
std::string bridge_bytes_reply(std::string_view id, std::span<const uint8_t> bytes);

// Standard base64 with padding; nothing for any other text.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace vireo::wv2
