// The build's values in the configuration document: ${VERSION} takes the
// project's version (the one version source), ${APP_URL} the product's
// address; a placeholder without its value is an error, not an empty text.
#include "buildtime/config_document.hpp"

#include <gtest/gtest.h>

namespace vireo::buildtime {
namespace {

constexpr std::string_view kDocument = R"({
  "version": "${VERSION}",
  "identifier": "com.example.app",
  "app": {"windows": [{"url": "${APP_URL}"}]},
  "package": {"name": "app", "version": "${VERSION}"}
})";

TEST(ConfigDocument, BuildValuesReplaceThePlaceholders) {
    const auto doc = read_document(kDocument, {"https://app.example/", "2.3.4-rc.1"});
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->config.version, "2.3.4-rc.1");
    EXPECT_EQ(doc->package_version, "2.3.4-rc.1");
    EXPECT_EQ(doc->config.app.windows.at(0).url.text, "https://app.example/");
}

TEST(ConfigDocument, PlaceholderWithoutItsValueOrABadValueFails) {
    struct Case {
        BuildValues values;
        std::string_view error;  // a part of the message
    };
    const Case cases[] = {
        {{"https://app.example/", ""}, "the document uses ${VERSION} but no --version was given"},
        {{"", "1.0.0"}, "the document uses ${APP_URL} but no --app-url was given"},
        {{"https://app.example/", "1.0"}, "invalid value for \"version\""},
    };
    for (const Case& c : cases) {
        const auto doc = read_document(kDocument, c.values);
        ASSERT_FALSE(doc) << c.error;
        EXPECT_NE(doc.error().find(c.error), std::string::npos) << doc.error();
    }
}

}  // namespace
}  // namespace vireo::buildtime
