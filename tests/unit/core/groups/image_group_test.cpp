// The `image` and `resources` groups: images made from RGBA, decoded from
// PNG and ICO data (the platform's decoder), held per window under ids that
// are never reused, and closed.
#include <gtest/gtest.h>

#include "core/groups/image_group.hpp"
#include "support/reply_sink.hpp"

namespace vireo {
namespace {

using testing::RecordingSink;

// A 2x1 PNG: one opaque red pixel, one half-transparent blue one (RGBA8).
const std::vector<uint8_t> kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00,
    0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x42, 0x0D, 0x00, 0x0F, 0x7A, 0x03,
    0x7E, 0x6A, 0x81, 0x31, 0xE1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class ImageGroupTest : public ::testing::Test {
protected:
    ImageGroupTest()
        : context_(Config{}, PackageInfo{}, PermissionTable{}, AssetTable{}, std::nullopt),
          images_(resources_),
          closer_(resources_) {}

    testing::Recorded call(Plugin& group, std::string_view command, Payload args, std::string window = "main") {
        auto sink = std::make_shared<RecordingSink>();
        Invoke invoke{std::string(command), std::move(args), window, window, {}, {}, Reply(sink)};
        EXPECT_TRUE(group.handle(command, invoke, CommandEnv{context_})) << command;
        return sink->answers.empty() ? testing::Recorded{false, "no answer"} : sink->answers.at(0);
    }

    Context context_;
    ResourceTable resources_;
    ImageGroup images_;
    ResourcesGroup closer_;
};

TEST_F(ImageGroupTest, MakesReadsAndClosesImagesPerWindow) {
    auto made = call(images_, "new", Json{{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}});
    ASSERT_TRUE(made.ok) << made.value;
    const Json rid = made.value;
    EXPECT_EQ(call(images_, "size", Json{{"rid", rid}}).value, (Json{{"width", 2}, {"height", 1}}));
    EXPECT_EQ(call(images_, "rgba", Json{{"rid", rid}}).value, Json::binary({1, 2, 3, 4, 5, 6, 7, 8}));
    // Another window has a table of its own.
    EXPECT_EQ(call(images_, "size", Json{{"rid", rid}}, "other").value, "unknown resource id " + rid.dump());

    EXPECT_EQ(call(closer_, "close", Json{{"rid", rid}}).value, nullptr);
    EXPECT_EQ(call(images_, "size", Json{{"rid", rid}}).value, "unknown resource id " + rid.dump());
    EXPECT_EQ(call(closer_, "close", Json{{"rid", rid}}).value, "unknown resource id " + rid.dump());
    // Ids are never reused.
    auto next = call(images_, "new", Json{{"rgba", {0, 0, 0, 0}}, {"width", 1}, {"height", 1}});
    EXPECT_GT(next.value.get<uint64_t>(), rid.get<uint64_t>());
}

TEST_F(ImageGroupTest, RefusesPicturesWhoseBytesDoNotMatchTheirSize) {
    struct Case {
        Json args;
        std::string error;
    };
    const Case cases[] = {
        {{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, "expected 1 x 1 x 4 bytes of RGBA, got 3"},
        {{{"rgba", Json::array()}, {"width", 2147483648u}, {"height", 2147483648u}},
         "expected 2147483648 x 2147483648 x 4 bytes of RGBA, got 0"},
        {{{"rgba", {1, 2, 3, 4}}, {"width", 0}, {"height", 1}},
         "an image needs a width and a height between 1 and 4294967295"},
        {{{"rgba", {256}}, {"width", 1}, {"height", 1}},
         "invalid args `rgba` for command `new`: invalid value: integer `256`, expected a byte"},
        {{{"rgba", {1, 2, 3, 4}}, {"width", -1}, {"height", 1}},
         "invalid args `width` for command `new`: invalid type: integer `-1`, expected an unsigned integer"},
    };
    for (const Case& c : cases) {
        auto answer = call(images_, "new", c.args);
        EXPECT_FALSE(answer.ok) << c.args;
        EXPECT_EQ(answer.value, c.error) << c.args;
    }
}

TEST_F(ImageGroupTest, DecodesPngAndIconData) {
    // As a bytes payload and as a byte array.
    for (Payload payload : {Payload(kPng), Payload(Json{{"bytes", kPng}})}) {
        auto made = call(images_, "from_bytes", payload);
        ASSERT_TRUE(made.ok) << made.value;
        EXPECT_EQ(call(images_, "rgba", Json{{"rid", made.value}}).value,
                  Json::binary({255, 0, 0, 255, 0, 0, 255, 128}));
    }
    // The application's icon file: the largest of its images.
    auto icon = call(images_, "from_path", Json{{"path", std::string(VIREO_ICON_ICO)}});
    ASSERT_TRUE(icon.ok) << icon.value.dump();
    EXPECT_EQ(call(images_, "size", Json{{"rid", icon.value}}).value, (Json{{"width", 256}, {"height", 256}}));

    // Only PNG and ICO reach a decoder, and only pictures within the pixel
    // limit: a GIF the platform could decode, and 29 bytes of PNG declaring
    // 65535 x 65535 (16 GiB of pixels), are refused from their headers.
    const std::vector<uint8_t> gif = {'G', 'I',  'F',  '8',  '9',  'a',  1, 0, 1, 0,    0x80, 0, 0,    0, 0,
                                      0,   0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4, 1, 0, 0,    0,    0, 0x2C, 0, 0,
                                      0,   0,    1,    0,    1,    0,    0, 2, 2, 0x44, 1,    0, 0x3B};
    std::vector<uint8_t> huge(kPng.begin(), kPng.begin() + 29);
    huge[16] = huge[20] = 0, huge[17] = huge[21] = 0, huge[18] = huge[22] = 0xFF, huge[19] = huge[23] = 0xFF;
    EXPECT_EQ(call(images_, "from_bytes", Payload(gif)).value,
              "cannot decode the image: only PNG and ICO images are supported");
    EXPECT_EQ(call(images_, "from_bytes", Payload(huge)).value,
              "cannot decode the image: it is 65535 x 65535 pixels; at most 16777216 pixels are decoded");

    auto garbage = call(images_, "from_bytes", Json{{"bytes", {1, 2, 3}}});
    EXPECT_FALSE(garbage.ok);
    EXPECT_EQ(garbage.value.get<std::string>().rfind("cannot decode the image: ", 0), 0u) << garbage.value;
    auto missing = call(images_, "from_path", Json{{"path", "/no/such/image.png"}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value.get<std::string>().rfind("cannot read /no/such/image.png: ", 0), 0u) << missing.value;
}

}  // namespace
}  // namespace vireo
