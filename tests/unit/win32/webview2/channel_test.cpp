// The WebView2 backend's portable pieces: the engine's start arguments and
// the page channel's message formats.
#include "win32/webview2/arguments.hpp"
#include "win32/webview2/channel.hpp"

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

TEST(WebView2Channel, PageMessagesAreReadOrIgnored) {
    auto bridge = parse_page_message(R"({"id":"1f.2a:7","message":"{\"cmd\":\"greet\"}","bytes":null})");
    ASSERT_TRUE(std::holds_alternative<BridgeMessage>(bridge));
    EXPECT_EQ(std::get<BridgeMessage>(bridge).id, "1f.2a:7");
    EXPECT_EQ(std::get<BridgeMessage>(bridge).json, R"({"cmd":"greet"})");
    EXPECT_FALSE(std::get<BridgeMessage>(bridge).bytes);

    auto binary = parse_page_message(R"({"id":"a:0","message":"{}","bytes":"AQID"})");
    ASSERT_TRUE(std::holds_alternative<BridgeMessage>(binary));
    EXPECT_EQ(std::get<BridgeMessage>(binary).bytes, (std::vector<uint8_t>{1, 2, 3}));

    auto evaluated = parse_page_message(R"({"eval":"00ff","ok":true,"value":{"a":[1,"x"]}})");
    ASSERT_TRUE(std::holds_alternative<EvaluationReply>(evaluated));
    EXPECT_EQ(std::get<EvaluationReply>(evaluated).nonce, "00ff");
    EXPECT_TRUE(std::get<EvaluationReply>(evaluated).ok);
    EXPECT_EQ(std::get<EvaluationReply>(evaluated).json, R"({"a":[1,"x"]})");

    for (const char* other : {
             "", "hello", "[1,2]",
             R"({"id":3,"message":"{}"})",             // id must be text
             R"({"id":"a:0"})",                        // no message
             R"({"id":"a:0","message":{"cmd":"x"}})",  // message must be text
             R"({"id":"a:0","message":"{}","bytes":"*"})", R"({"id":"a:0","message":"{}","bytes":[1]})",
             R"({"eval":"n","value":1})",  // no ok
         })
        EXPECT_TRUE(std::holds_alternative<std::monostate>(parse_page_message(other))) << other;
}

TEST(WebView2Channel, RepliesCarryTheValueAsText) {
    const std::string value = R"({"greeting":"Hello, \"A\"!\n"})";
    auto reply = nlohmann::json::parse(bridge_reply("k:1", true, value));
    EXPECT_EQ(reply, (nlohmann::json{{"id", "k:1"}, {"ok", true}, {"json", value}}));

    auto error = nlohmann::json::parse(bridge_reply("k:2", false, R"("Command x not found")"));
    EXPECT_EQ(error["ok"], false);
    EXPECT_EQ(nlohmann::json::parse(error["json"].get<std::string>()), "Command x not found");
}

TEST(WebView2Channel, EvaluationScriptCarriesBodyAndNonce) {
    std::string script = evaluation_script("return 1 + 1;", "c0ffee");
    EXPECT_NE(script.find("var nonce = \"c0ffee\";"), std::string::npos);
    EXPECT_NE(script.find("(async function () {\nreturn 1 + 1;\n  })()"), std::string::npos);
    EXPECT_EQ(top_frame_only("x();"), "if (window.top === window) {\nx();\n}\n");
}

}  // namespace
