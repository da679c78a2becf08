/*
 * Feeds short byte strings to vireo::sniff_content_type and checks which media type, if any, comes
 * back. Each case passes through the local sniff helper, which presents the text as raw bytes. One
 * table holds openings that must give an exact type, and the other holds near misses that must
 * give an empty result, so together they pin both sides of each HTML rule.
 */
#include "core/assets/sniff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::optional<std::string_view> sniff(std::string_view text) {
    return vireo::sniff_content_type({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

using namespace std::string_view_literals;

// The sv suffix keeps the zero bytes inside a signature, where a plain literal would end at the
// first one: "\0asm" would become empty. The literals before "ELF" and "ftyp" are split because E
// and f are hex digits and would be read into the preceding \x escape. Both RIFF rows start alike,
// so only the bytes after the size field tell image/webp from audio/wav.
TEST(Sniff, RecognisesSignaturesAndHtmlOpenings) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, "image/png"},
        {"\xff\xd8\xff\xe0\0\x10JFIF"sv, "image/jpeg"},
        {"GIF89a\1\0\1\0"sv, "image/gif"},
        {"RIFF\x24\0\0\0WEBPVP8 "sv, "image/webp"},
        {"RIFF\x24\0\0\0WAVEfmt "sv, "audio/wav"},
        {"BM\x36\0\0\0"sv, "image/bmp"},
        {"\0\0\1\0\1\0\x20\x20"sv, "image/vnd.microsoft.icon"},
        {"%PDF-1.7\n"sv, "application/pdf"},
        {"PK\3\4\x14\0"sv, "application/zip"},
        {"\x1f\x8b\x08\0"sv, "application/gzip"},
        {"\0asm\1\0\0\0"sv, "application/wasm"},
        {"wOFF\0\1\0\0"sv, "font/woff"},
        {"wOF2\0\1\0\0"sv, "font/woff2"},
        {"\0\1\0\0\0\x10\0\x80"sv, "font/ttf"},
        {"OTTO\0\x0b\0\x80"sv, "font/otf"},
        {"ID3\4\0\0\0\0"sv, "audio/mpeg"},
        {"OggS\0\2\0\0"sv, "audio/ogg"},
        {"\0\0\0\x20"
         "ftypisom\0\0\2\0"sv,
         "video/mp4"},
        {"\x1a\x45\xdf\xa3\x9f\x42\x86\x81"sv, "video/webm"},
        {"MZ\x90\0\3\0"sv, "application/vnd.microsoft.portable-executable"},
        {"\x7f"
         "ELF\2\1\1\0"sv,
         "application/x-elf"},
        // HTML: leading whitespace skipped, case ignored, a space or '>' must follow.
        {"<!doctype html>\r\n<html>"sv, "text/html"},
        {"<!DOCTYPE HTML >"sv, "text/html"},
        {" \t\r\n\f<html lang=\"en\">"sv, "text/html"},
        {"<HeAd>"sv, "text/html"},
        {"<script type=module>"sv, "text/html"},
        {"<iframe src=x>"sv, "text/html"},
        {"<h1>Title</h1>"sv, "text/html"},
        {"<div>"sv, "text/html"},
        {"<font size=2>"sv, "text/html"},
        {"<table>"sv, "text/html"},
        {"<a href=x>"sv, "text/html"},
        {"<style>"sv, "text/html"},
        {"<title>"sv, "text/html"},
        {"<b>bold</b>"sv, "text/html"},
        {"<body>"sv, "text/html"},
        {"<br>"sv, "text/html"},
        {"<p>text"sv, "text/html"},
        {"<!-- comment -->"sv, "text/html"},
        {"\n<?xml version=\"1.0\"?>"sv, "text/xml"},
        {"#!/bin/sh\n"sv, "text/x-shellscript"},
    };
    for (const auto& [bytes, type] : cases) {
        const auto sniffed = sniff(bytes);
        // Must stop the test here, since the next line dereferences the result and that is
        // undefined for an empty optional.
        ASSERT_TRUE(sniffed.has_value()) << type;
        EXPECT_EQ(*sniffed, type);
    }
}

// None of these strings contains a zero byte, so plain literals keep their full length.
TEST(Sniff, LeavesOtherTextUnrecognised) {
    const std::vector<std::string_view> cases = {
        "",
        "<",
        "<html",     // nothing after the tag name
        "<htmlx>",   // not a tag-terminating byte
        "<html\t>",  // a tab does not terminate the tag
        "<br/>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\">",
        "<?XML version=\"1.0\"?>",  // the XML opening is case-sensitive
        " #!/bin/sh",               // the shell opening must come first
        "body { color: red; }",
        "console.log(\"<html>\");",
        "\xEF\xBB\xBFplain text with a BOM",
        "plain words",
    };
    for (std::string_view text : cases) {
        const auto sniffed = sniff(text);
        // value_or lets the message print the type that was wrongly found.
        EXPECT_FALSE(sniffed.has_value()) << "'" << text << "' -> " << sniffed.value_or("");
    }
}

}  // namespace
