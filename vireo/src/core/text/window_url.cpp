// Classifying a window's configured address.
//
// A text is a URL when it parses as an absolute URL whose scheme has at least
// two characters: a one-letter "scheme" is a Windows drive ("C:/app/x"), and
// such a text, like "index.html" or "/x", names a path inside the app-local
// origin. A text such as "C:\x" is not a URL at all (backslash), so it is a
// path too.
#include <string>

#include "vireo/config.hpp"

namespace vireo {

WindowUrl WindowUrl::classify(std::string_view text) {
    if (auto url = Url::parse(text); url && url->scheme.size() > 1) {
        const bool external = url->scheme == "http" || url->scheme == "https";
        WindowUrl out;
        out.kind = external ? Kind::External : Kind::CustomScheme;
        out.text = url->text;
        out.url = std::move(url).value();
        return out;
    }
    WindowUrl out;
    out.kind = Kind::App;
    out.text = std::string(text);
    return out;
}

}  // namespace vireo
