// The WebView2 page channel: its document-start script and the messages it
// exchanges with the backend (formats in channel.hpp).
#include "channel.hpp"

#include <nlohmann/json.hpp>

#include "core/text/base64.hpp"
#include "core/bridge/json_depth.hpp"

namespace vireo::wv2 {
namespace {

using Json = nlohmann::json;

// Everything the channel relies on is captured before any page script runs.
// Envelopes are prototype-less objects, so a page's Object.prototype.toJSON
// never sees the bridge message (which carries the per-run key).
constexpr std::string_view kChannelScript = R"JS((function () {
  "use strict";
  if (window.top !== window) return;
  var webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  var post = webview.postMessage.bind(webview);
  var stringify = JSON.stringify;
  var create = Object.create;
  var defineProperty = Object.defineProperty;
  var ArrayBuffer_ = ArrayBuffer;
  var Uint8Array_ = Uint8Array;
  var isView = ArrayBuffer.isView;
  var fromCharCode = String.fromCharCode;
  var charCodeAt = Function.prototype.call.bind(String.prototype.charCodeAt);
  var btoa_ = window.btoa;
  var atob_ = window.atob;
  var words = crypto.getRandomValues(new Uint32Array(2));
  var prefix = words[0].toString(16) + "." + words[1].toString(16) + ":";
  var next = 0;
  var pending = create(null);

  function base64(value) {
    var bytes = value instanceof ArrayBuffer_
      ? new Uint8Array_(value)
      : new Uint8Array_(value.buffer, value.byteOffset, value.byteLength);
    var text = "";
    for (var i = 0; i < bytes.length; i++) text += fromCharCode(bytes[i]);
    return btoa_(text);
  }

  function arrayBuffer(text) {
    var binary = atob_(text);
    var buffer = new ArrayBuffer_(binary.length);
    var bytes = new Uint8Array_(buffer);
    for (var i = 0; i < binary.length; i++) bytes[i] = charCodeAt(binary, i);
    return buffer;
  }

  webview.addEventListener("message", function (event) {
    var data = event.data;
    if (data === null || typeof data !== "object" || typeof data.id !== "string" || typeof data.json !== "string")
      return;
    var callback = pending[data.id];
    if (callback === undefined) return;
    delete pending[data.id];
    // A bytes answer: the value is an ArrayBuffer, passed as a third value.
    if (data.ok === true && typeof data.bytes === "string") callback(true, "null", arrayBuffer(data.bytes));
    else callback(data.ok === true, data.json);
  });

  function channel(json, callback, bytes) {
    if (typeof json !== "string" || typeof callback !== "function") return;
    var envelope = create(null);
    envelope.id = prefix + next++;
    envelope.message = json;
    envelope.bytes = bytes instanceof ArrayBuffer_ || isView(bytes) ? base64(bytes) : null;
    pending[envelope.id] = callback;
    post(stringify(envelope));
  }

  defineProperty(window, "__vireo_channel", { value: channel, configurable: true });
})();
)JS";

// The evaluation's value travels as JSON text in a string field, so the host
// reads it without building a tree of the page's value.
constexpr std::string_view kEvaluationHead = R"JS((function () {
  var webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  var nonce = ")JS";
// Follows the nonce, so its first character closes that string literal. JSON.stringify gives
// undefined for a value such as undefined or a function, which is sent as "null"; a value it
// throws on, such as a cyclic object, turns the reply into a failure. The body is placed after the
// last line here, inside the async function.
constexpr std::string_view kEvaluationMiddle = R"JS(";
  function reply(ok, value) {
    var message = Object.create(null);
    message.eval = nonce;
    message.ok = ok;
    if (ok) {
      try {
        var json = JSON.stringify(value);
        message.json = typeof json === "string" ? json : "null";
      } catch (e) {
        message.ok = false;
        message.error = e instanceof Error ? e.message : String(e);
      }
    } else {
      message.error = String(value);
    }
    webview.postMessage(JSON.stringify(message));
  }
  (async function () {
)JS";
// The leading line break ends a line comment on the body's last line, which would otherwise
// swallow the closing braces. Both outcomes go through reply, a rejection as the error's message
// or, for other thrown values, their string form.
constexpr std::string_view kEvaluationTail = R"JS(
  })().then(function (value) { reply(true, value); },
            function (error) { reply(false, error instanceof Error ? error.message : String(error)); });
})();
)JS";

// Only for the host's own replies, whose depth the host controls.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The string member `key` of `doc`, or nothing.
const std::string* string_member(const Json& doc, const char* key) {
    auto it = doc.find(key);
    // Points into doc, so the result holds only while doc lives unchanged.
    return it != doc.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// The 6-bit value of one base64 character, so 'a' is 26 and '/' is 63. Padding gives -1 as well;
// the decoder has to accept '=' before it asks here.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string channel_script() { return std::string(kChannelScript); }

// The braces make the source's let, const and class declarations local to the block. As in the
// evaluation tail, the line break before the closing brace keeps a trailing line comment from
// hiding it.
std::string top_frame_only(std::string_view source) {
    std::string out = "if (window.top === window) {\n";
    out += source;
    out += "\n}\n";
    return out;
}

// The nonce goes into a quoted JavaScript string unescaped, so it must hold no quote, backslash or
// line break. The body is a list of statements, and its value is what it returns: "return 1 + 1;"
// is answered with json "2".
std::string evaluation_script(std::string_view body, std::string_view nonce) {
    std::string out(kEvaluationHead);
    out += nonce;
    out += kEvaluationMiddle;
    out += body;
    out += kEvaluationTail;
    return out;
}

std::variant<std::monostate, BridgeMessage, EvaluationReply> parse_page_message(
    std::string_view text, const std::function<bool(std::string_view nonce)>& pending) {
    // Any top-level page can post here: nothing deeper than the limit is
    // parsed at all.
    if (!json_depth_within(text)) return {};
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {};

    // The mere presence of "eval" decides the kind: such a message is accepted as an evaluation
    // reply or dropped, and never falls through to be read as a bridge call.
    if (doc.contains("eval")) {
        const std::string* nonce = string_member(doc, "eval");
        // An empty pending function counts as knowing no nonce.
        if (nonce == nullptr || !pending || !pending(*nonce)) return {};
        auto ok = doc.find("ok");
        if (ok == doc.end() || !ok->is_boolean()) return {};
        // The flag picks the one field that is read, so a reply with ok true but only an "error"
        // text is dropped.
        const std::string* value = string_member(doc, ok->get<bool>() ? "json" : "error");
        if (value == nullptr) return {};
        return EvaluationReply{*nonce, ok->get<bool>(), *value};
    }

    auto id = doc.find("id");
    auto message = doc.find("message");
    auto bytes = doc.find("bytes");
    if (id == doc.end() || !id->is_string() || message == doc.end() || !message->is_string()) return {};
    // The message stays JSON text here; only the envelope around it has been parsed.
    BridgeMessage out{id->get<std::string>(), message->get<std::string>(), std::nullopt};
    // Missing and null both mean no payload. An empty string is different: it decodes to a present
    // but empty vector, so a zero-length buffer stays distinct from none.
    if (bytes != doc.end() && !bytes->is_null()) {
        if (!bytes->is_string()) return {};
        out.bytes = base64_decode(bytes->get_ref<const std::string&>());
        // Bad base64 drops the whole message, so a call is never passed on as if it had carried no
        // bytes.
        if (!out.bytes) return {};
    }
    return out;
}

// The id must be the one the page sent, because the script finds the callback by it. The value is
// embedded as a string, so the reply stays one level deep however nested the value is. Invalid
// UTF-8 is replaced by dump rather than thrown on.
std::string bridge_reply(std::string_view id, bool ok, std::string_view value_json) {
    Json reply = {{"id", std::string(id)}, {"ok", ok}, {"json", std::string(value_json)}};
    return dump(reply);
}

std::string bridge_bytes_reply(std::string_view id, std::span<const uint8_t> bytes) {
    // The "json" member is needed although the bytes carry the answer: the page's listener ignores
    // a message in which it is not a string.
    Json reply = {{"id", std::string(id)}, {"ok", true}, {"json", "null"}, {"bytes", base64_encode(bytes)}};
    return dump(reply);
}

// Decodes four characters at a time into a 24-bit group and takes up to three bytes from it. Empty
// text gives an empty vector, not a failure.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    // Counted separately from the last character, so "AB=C" also gets a padding of 1; the position
    // test in the loop then rejects it.
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    std::vector<uint8_t> out;
    // An upper bound: padding makes the result one or two bytes shorter.
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            int v = 0;
            // Accepts '=' only in the final group and only in its last padding places. Elsewhere
            // it reaches sextet and fails the whole text, as in "A===", where padding is 2 and the
            // '=' at index 1 comes too early.
            if (c == '=' && last && j >= 4 - padding) {
                v = 0;
            } else {
                v = sextet(c);
                if (v < 0) return std::nullopt;
            }
            // The first character ends up in the highest bits. "TWE=" has the values 19, 22, 4 and
            // 0, which make 0x4D6100.
            group = group << 6 | static_cast<uint32_t>(v);
        }
        out.push_back(static_cast<uint8_t>(group >> 16));
        // Padding shortens only the last group: two signs leave one byte, one sign leaves two. For
        // 0x4D6100 with one sign, 0x4D and 0x61 are kept and the zero byte is not.
        if (!last || padding < 2) out.push_back(static_cast<uint8_t>(group >> 8 & 0xff));
        if (!last || padding < 1) out.push_back(static_cast<uint8_t>(group & 0xff));
    }
    return out;
}

}  // namespace vireo::wv2
