// The WebView2 backend's portable pieces: the engine's start arguments and
// the page channel's message formats.
#include "win32/webview2/arguments.hpp"
#include "win32/webview2/channel.hpp"

#include "core/bridge/json_depth.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using namespace vireo::wv2;

TEST(WebView2Arguments, DefaultsProxyAndReplacement) {
    const std::string defaults =
        "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";
    struct Case {
        std::optional<std::string> proxy;
        std::optional<std::string> additional;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, defaults},
        {"http://proxy.example:3128", std::nullopt, defaults + " --proxy-server=http://proxy.example:3128"},
        {"http://Proxy.Example", std::nullopt, defaults + " --proxy-server=http://proxy.example:80"},
        {"socks5://127.0.0.1:9050", std::nullopt, defaults + " --proxy-server=socks5://127.0.0.1:9050"},
        {"socks5://127.0.0.1:9050", "--lang=de", "--lang=de"},
        {std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        vireo::WindowConfig window;
        if (c.proxy) window.proxy_url = vireo::Url::parse(*c.proxy).value();
        window.additional_browser_args = c.additional;
        EXPECT_EQ(browser_arguments(window), c.expected)
            << c.proxy.value_or("-") << " / " << c.additional.value_or("-");
    }
}

TEST(WebView2Channel, Base64DecodesPaddedTextOnly) {
    struct Case {
        std::string text;
        std::optional<std::vector<uint8_t>> bytes;
    };
    const std::vector<Case> cases = {
        {"", std::vector<uint8_t>{}},
        {"AA==", std::vector<uint8_t>{0}},
        {"AAE=", std::vector<uint8_t>{0, 1}},
        {"AAEC", std::vector<uint8_t>{0, 1, 2}},
        {"/+7dzA==", std::vector<uint8_t>{0xff, 0xee, 0xdd, 0xcc}},
        {"AAE", std::nullopt},       // not a multiple of four
        {"A=E=", std::nullopt},      // padding inside
        {"AA==AAAA", std::nullopt},  // padding before the end
        {"AA!=", std::nullopt},      // outside the alphabet
        {"A===", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
}

// `[[...]]`, `depth` arrays inside one another.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Page messages with evaluation "c0ffee" awaited.
auto parse(std::string_view text) {
    return parse_page_message(text, [](std::string_view nonce) { return nonce == "c0ffee"; });
}

TEST(WebView2Channel, PageMessagesAreReadOrIgnored) {
    auto bridge = parse(R"({"id":"1f.2a:7","message":"{\"cmd\":\"greet\"}","bytes":null})");
    ASSERT_TRUE(std::holds_alternative<BridgeMessage>(bridge));
    EXPECT_EQ(std::get<BridgeMessage>(bridge).id, "1f.2a:7");
    EXPECT_EQ(std::get<BridgeMessage>(bridge).json, R"({"cmd":"greet"})");
    EXPECT_FALSE(std::get<BridgeMessage>(bridge).bytes);

    auto binary = parse(R"({"id":"a:0","message":"{}","bytes":"AQID"})");
    ASSERT_TRUE(std::holds_alternative<BridgeMessage>(binary));
    EXPECT_EQ(std::get<BridgeMessage>(binary).bytes, (std::vector<uint8_t>{1, 2, 3}));

    for (const char* other : {
             "",
             "hello",
             "[1,2]",
             R"({"id":3,"message":"{}"})",             // id must be text
             R"({"id":"a:0"})",                        // no message
             R"({"id":"a:0","message":{"cmd":"x"}})",  // message must be text
             R"({"id":"a:0","message":"{}","bytes":"*"})",
             R"({"id":"a:0","message":"{}","bytes":[1]})",
         })
        EXPECT_TRUE(std::holds_alternative<std::monostate>(parse(other))) << other;
}

// The value comes as the page's own JSON text, read only for an awaited
// nonce; an error as its text.
TEST(WebView2Channel, EvaluationRepliesCarryTextForAwaitedNonces) {
    struct Case {
        std::string text;
        std::optional<EvaluationReply> reply;
    };
    const std::vector<Case> cases = {
        {R"({"eval":"c0ffee","ok":true,"json":"{\"a\":[1,\"x\"]}"})",
         EvaluationReply{"c0ffee", true, R"({"a":[1,"x"]})"}},
        {R"({"eval":"c0ffee","ok":false,"error":"boom"})", EvaluationReply{"c0ffee", false, "boom"}},
        // The value's text is passed on unread, however deep.
        {R"({"eval":"c0ffee","ok":true,"json":")" + nested(1000) + "\"}",
         EvaluationReply{"c0ffee", true, nested(1000)}},
        {R"({"eval":"beef","ok":true,"json":"1"})", std::nullopt},   // not awaited
        {R"({"eval":"c0ffee","ok":true,"value":1})", std::nullopt},  // a value, not its text
        {R"({"eval":"c0ffee","ok":true,"error":"x"})", std::nullopt},
        {R"({"eval":"c0ffee","ok":false,"json":"1"})", std::nullopt},
        {R"({"eval":"c0ffee","json":"1"})", std::nullopt},  // no ok
        {R"({"eval":1,"ok":true,"json":"1"})", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.text);
        if (!c.reply) {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(parsed)) << c.text;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<EvaluationReply>(parsed)) << c.text;
        const auto& reply = std::get<EvaluationReply>(parsed);
        EXPECT_EQ(reply.nonce, c.reply->nonce) << c.text;
        EXPECT_EQ(reply.ok, c.reply->ok) << c.text;
        EXPECT_EQ(reply.json, c.reply->json) << c.text;
    }
}

// Any top-level page can post: text nested past the limit is refused before
// it is parsed, whatever it claims to be, and a reply for a nonce nobody
// awaits is never looked into.
TEST(WebView2Channel, PageMessagesNestedTooDeeplyAreRefused) {
    const size_t limit = vireo::kMaxJsonDepth;
    struct Case {
        std::string text;
        bool read;
    };
    auto bridge = [](size_t depth) {  // the envelope is one level
        return R"({"id":"a:0","message":"{}","bytes":null,"x":)" + nested(depth - 1) + "}";
    };
    auto evaluation = [](std::string_view nonce, size_t depth) {
        return R"({"eval":")" + std::string(nonce) + R"(","ok":true,"json":"1","x":)" + nested(depth - 1) + "}";
    };
    const std::vector<Case> cases = {
        {bridge(limit), true},
        {bridge(limit + 1), false},
        {bridge(200000), false},
        {evaluation("c0ffee", limit), true},
        {evaluation("c0ffee", limit + 1), false},
        {evaluation("c0ffee", 200000), false},
        // The former reply form, a deep value for an unknown nonce.
        {R"({"eval":"beef","ok":true,"value":)" + nested(200000) + "}", false},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.text);
        EXPECT_EQ(!std::holds_alternative<std::monostate>(parsed), c.read) << c.text.substr(0, 80);
    }
}

TEST(WebView2Channel, RepliesCarryTheValueAsText) {
    const std::string value = R"({"greeting":"Hello, \"A\"!\n"})";
    auto reply = nlohmann::json::parse(bridge_reply("k:1", true, value));
    EXPECT_EQ(reply, (nlohmann::json{{"id", "k:1"}, {"ok", true}, {"json", value}}));

    auto error = nlohmann::json::parse(bridge_reply("k:2", false, R"("Command x not found")"));
    EXPECT_EQ(error["ok"], false);
    EXPECT_EQ(nlohmann::json::parse(error["json"].get<std::string>()), "Command x not found");
}

// A bytes answer: "bytes" in base64 beside a "null" value, for every
// padding length.
TEST(WebView2Channel, BytesRepliesCarryBase64) {
    const std::vector<std::vector<uint8_t>> cases = {{}, {0}, {0, 1}, {0xff, 0xee, 0xdd}, {1, 2, 3, 4}};
    for (const auto& bytes : cases) {
        auto reply = nlohmann::json::parse(bridge_bytes_reply("k:3", bytes));
        ASSERT_TRUE(reply["bytes"].is_string());
        EXPECT_EQ(base64_decode(reply["bytes"].get<std::string>()), bytes) << reply.dump();
        reply.erase("bytes");
        EXPECT_EQ(reply, (nlohmann::json{{"id", "k:3"}, {"ok", true}, {"json", "null"}}));
    }
    EXPECT_EQ(nlohmann::json::parse(bridge_bytes_reply("k:4", std::vector<uint8_t>{1, 2, 3, 4}))["bytes"], "AQIDBA==");
}

TEST(WebView2Channel, EvaluationScriptCarriesBodyAndNonce) {
    std::string script = evaluation_script("return 1 + 1;", "c0ffee");
    EXPECT_NE(script.find("var nonce = \"c0ffee\";"), std::string::npos);
    EXPECT_NE(script.find("(async function () {\nreturn 1 + 1;\n  })()"), std::string::npos);
    EXPECT_EQ(top_frame_only("x();"), "if (window.top === window) {\nx();\n}\n");
}

}  // namespace
