// The built-in `image` command group (images held as resources of the
// calling window) and the `resources` group that closes them.
#pragma once

#include "core/models/resources.hpp"
#include "vireo/plugin.hpp"

namespace vireo {

class ImageGroup final : public Plugin {
public:
    explicit ImageGroup(ResourceTable& resources) : resources_(resources) {}
    std::string_view name() const override { return "image"; }
    // new {rgba, width, height}, from_bytes {bytes} or a bytes payload,
    // from_path {path} -> resource id; rgba {rid} -> array of bytes;
    // size {rid} -> {width, height}.
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    ResourceTable& resources_;
};

class ResourcesGroup final : public Plugin {
public:
    explicit ResourcesGroup(ResourceTable& resources) : resources_(resources) {}
    std::string_view name() const override { return "resources"; }
    // close {rid} -> null.
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    ResourceTable& resources_;
};

// Checks an RGBA picture of width x height (overflow-safe) into an image.
Result<Image> image_from_rgba(std::vector<uint8_t> rgba, uint64_t width, uint64_t height);

}  // namespace vireo
