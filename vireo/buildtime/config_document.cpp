// Reading the configuration document. Every key is checked: an unknown key,
// a wrong type or an invalid value is an error naming the key's path, so a
// typo cannot silently fall back to a default.
#include "buildtime/config_document.hpp"

#include <initializer_list>
#include <optional>
#include <set>
#include <vector>

#include "buildtime/json_reader.hpp"
#include "vireo/url.hpp"
#include "buildtime/window_reader.hpp"

namespace vireo::buildtime {
namespace {

using Json = nlohmann::json;
using vireo::fail;
using vireo::Result;

// The root object has an empty path, so its keys stand bare: "" and "app" give "app", while "app"
// and "windows" give "app.windows".
std::string join(std::string_view path, std::string_view key) {
    return path.empty() ? std::string(key) : std::string(path) + "." + std::string(key);
}

// `found` is described in the message, so callers pass the offending value itself and not the
// object around it.
vireo::Error invalid(std::string_view path, std::string_view expected, const Json& found) {
    return fail("invalid value for \"" + std::string(path) + "\": expected " + std::string(expected) + ", found " +
                vireo::describe_json(found));
}

// An object whose keys must all be among `keys`. `path` names it in errors.
class Object {
public:
    // Missing and null sections both open as an empty object, so callers can read every field and
    // get the fallbacks without testing for the section first. Unknown keys are refused here,
    // once, and the getters then check only types. The Object keeps a pointer to the JSON, not a
    // copy, so the value has to outlive it.
    static Result<Object> open(const Json* value, std::string path, std::initializer_list<std::string_view> keys) {
        // Static because the returned Object still points at it after open has returned.
        static const Json kEmpty = Json::object();
        if (!value || value->is_null()) return Object(kEmpty, std::move(path));
        if (!value->is_object()) return invalid(path, "an object", *value);
        for (const auto& [key, v] : value->items()) {
            bool known = false;
            for (auto k : keys) known = known || k == key;
            if (!known) return fail("unknown key \"" + join(path, key) + "\"");
        }
        return Object(*value, std::move(path));
    }

    // Gives nullptr only for a missing key; a JSON null is returned as a value. Each caller
    // decides what null means: text and texts treat it as absent, while flag reports it as a wrong
    // type.
    const Json* find(std::string_view key) const {
        auto it = value_->find(std::string(key));
        return it == value_->end() ? nullptr : &*it;
    }
    std::string path(std::string_view key) const { return join(path_, key); }

    Result<bool> flag(std::string_view key, bool fallback) const {
        const Json* v = find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) return invalid(path(key), "true or false", *v);
        return v->get<bool>();
    }

    // An empty string is a value and differs from an absent one, so a caller that needs some text
    // has to test for emptiness itself, as read_package does for the name.
    Result<std::optional<std::string>> text(std::string_view key) const {
        const Json* v = find(key);
        if (!v || v->is_null()) return std::optional<std::string>{};
        if (!v->is_string()) return invalid(path(key), "a string", *v);
        return std::optional<std::string>{v->get<std::string>()};
    }

    Result<std::vector<std::string>> texts(std::string_view key) const {
        const Json* v = find(key);
        if (!v || v->is_null()) return std::vector<std::string>{};
        return string_list(*v, path(key));
    }

    // Static so that it also serves values that have no key in an Object, such as the sources of
    // one policy directive. One wrong item fails the whole list, and the message describes the
    // array rather than the item.
    static Result<std::vector<std::string>> string_list(const Json& v, const std::string& where) {
        if (!v.is_array()) return invalid(where, "an array of strings", v);
        std::vector<std::string> out;
        for (const auto& item : v) {
            if (!item.is_string()) return invalid(where, "an array of strings", v);
            out.push_back(item.get<std::string>());
        }
        return out;
    }

private:
    Object(const Json& value, std::string path) : value_(&value), path_(std::move(path)) {}
    const Json* value_;
    std::string path_;
};

// Runs `step`; on failure returns its error from the enclosing function.
#define TRY(var, expr)                                    \
    auto var##_result = (expr);                           \
    if (!var##_result) return fail(var##_result.error()); \
    auto var = std::move(var##_result).value()

// Replaces `placeholder` with `text` in every string; true if it occurred.
bool substitute(Json& value, std::string_view placeholder, std::string_view text) {
    bool used = false;
    if (value.is_string()) {
        auto& s = value.get_ref<std::string&>();
        // The search goes on behind the inserted text, so a replacement that contains the
        // placeholder is not expanded again and the loop ends.
        for (auto at = s.find(placeholder); at != std::string::npos; at = s.find(placeholder, at + text.size())) {
            s.replace(at, placeholder.size(), text);
            used = true;
        }
    } else if (value.is_structured()) {
        // The call stands to the left of ||. The other way round, short-circuiting would skip the
        // remaining items after the first hit and leave their placeholders in place. The loop
        // visits values only, so object keys are not rewritten.
        for (auto& item : value) used = substitute(item, placeholder, text) || used;
    }
    return used;
}

// Wants at least two non-empty parts of ASCII letters, digits and '-': "com.example.app" counts
// three and passes, "app" counts one and fails.
bool reverse_domain(std::string_view id) {
    size_t parts = 0;
    size_t start = 0;
    // With <= a trailing dot is noticed: for "com." start becomes 4, equal to the size, and the
    // empty part found there is refused. An empty id fails in the same way on the first round.
    while (start <= id.size()) {
        const auto dot = id.find('.', start);
        const auto part = id.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty()) return false;
        for (char c : part) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            if (!ok) return false;
        }
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts >= 2;
}

// A string gives a Csp that holds the policy text, an object one that holds a map of directives,
// and missing or null gives no policy at all.
Result<std::optional<vireo::Csp>> read_csp(const Object& security, std::string_view key) {
    const Json* v = security.find(key);
    if (!v || v->is_null()) return std::optional<vireo::Csp>{};
    if (v->is_string()) return std::optional<vireo::Csp>{vireo::Csp{v->get<std::string>()}};
    if (!v->is_object()) return invalid(security.path(key), "a policy string or an object of directives", *v);
    std::map<std::string, std::vector<std::string>> directives;
    for (const auto& [name, sources] : v->items()) {
        if (sources.is_string()) {
            // A directive written as a single string becomes a list with that one element; it is
            // not split at spaces.
            directives[name] = {sources.get<std::string>()};
            continue;
        }
        TRY(list, Object::string_list(sources, security.path(key) + "." + name));
        directives[name] = std::move(list);
    }
    return std::optional<vireo::Csp>{vireo::Csp{std::move(directives)}};
}

Result<vireo::SecurityConfig> read_security(const Object& app) {
    TRY(s, Object::open(app.find("security"), app.path("security"),
                        {"csp", "devCsp", "freezePrototype", "disablePolicyRewrite", "fileAccess", "pattern",
                         "capabilities", "headers"}));
    vireo::SecurityConfig out;
    TRY(csp, read_csp(s, "csp"));
    TRY(dev_csp, read_csp(s, "devCsp"));
    out.csp = std::move(csp);
    out.dev_csp = std::move(dev_csp);
    TRY(freeze, s.flag("freezePrototype", false));
    out.freeze_prototype = freeze;

    // Accepts a boolean or a list of names. Whatever is not a boolean goes to string_list, so null
    // is an error here, while a missing key means false.
    if (const Json* v = s.find("disablePolicyRewrite"); v && !v->is_boolean()) {
        TRY(names, Object::string_list(*v, s.path("disablePolicyRewrite")));
        out.disable_policy_rewrite = std::move(names);
    } else {
        out.disable_policy_rewrite = v ? v->get<bool>() : false;
    }

    // Without "fileAccess" this opens as an empty object, and the two reads below give false and
    // an empty scope.
    TRY(files, Object::open(s.find("fileAccess"), s.path("fileAccess"), {"enable", "scope"}));
    TRY(enable, files.flag("enable", false));
    TRY(scope, files.texts("scope"));
    out.file_access = {enable, std::move(scope)};

    // A missing key and "plain" both leave isolation_dir untouched. Other values have to be an
    // object with a string under "isolation"; null opens as an empty object and so fails the test
    // on dir.
    if (const Json* v = s.find("pattern"); v && !(v->is_string() && *v == "plain")) {
        TRY(pattern, Object::open(v, s.path("pattern"), {"isolation"}));
        const Json* dir = pattern.find("isolation");
        if (!dir || !dir->is_string()) return invalid(s.path("pattern"), "\"plain\" or {\"isolation\": directory}", *v);
        out.isolation_dir = dir->get<std::string>();
    }

    TRY(capabilities, s.texts("capabilities"));
    out.capabilities = std::move(capabilities);

    if (const Json* v = s.find("headers"); v && !v->is_null()) {
        if (!v->is_object()) return invalid(s.path("headers"), "an object of header names and values", *v);
        std::vector<std::pair<std::string, std::string>> headers;
        // nlohmann::json keeps object keys sorted, so the headers come out ordered by name and not
        // as the document lists them.
        for (const auto& [name, value] : v->items()) {
            if (!value.is_string()) return invalid(s.path("headers") + "." + name, "a string", value);
            headers.emplace_back(name, value.get<std::string>());
        }
        out.headers = std::move(headers);
    }
    return out;
}

Result<std::optional<vireo::TrayIconConfig>> read_tray(const Object& app) {
    const Json* v = app.find("trayIcon");
    if (!v || v->is_null()) return std::optional<vireo::TrayIconConfig>{};
    TRY(t, Object::open(v, app.path("trayIcon"), {"iconPath", "id", "tooltip"}));
    TRY(icon, t.text("iconPath"));
    // The path is needed only once a tray icon is described: an empty object fails here, whereas
    // null or a missing "trayIcon" simply means there is none.
    if (!icon) return fail("missing \"" + t.path("iconPath") + "\"");
    TRY(id, t.text("id"));
    TRY(tooltip, t.text("tooltip"));
    return std::optional<vireo::TrayIconConfig>{vireo::TrayIconConfig{*icon, id, tooltip}};
}

Result<vireo::AppConfig> read_app(const Object& root) {
    TRY(a,
        Object::open(root.find("app"), "app",
                     {"windows", "security", "trayIcon", "globalScriptApi", "macosPrivateApi", "registerLinuxAppId"}));
    vireo::AppConfig out;
    if (const Json* windows = a.find("windows")) {
        if (!windows->is_array()) return invalid(a.path("windows"), "an array of window descriptions", *windows);
        std::set<std::string> labels;
        for (size_t i = 0; i < windows->size(); ++i) {
            // Each window goes back to text because window_from_json takes JSON text. Its message
            // gets the index in front, so a problem in the second window is reported under
            // app.windows[1].
            auto window = vireo::window_from_json((*windows)[i].dump());
            if (!window) return fail(a.path("windows") + "[" + std::to_string(i) + "]: " + window.error());
            // Labels have to be unique within the document. The set takes its own copy, so the
            // window can still be moved into the list afterwards.
            if (!labels.insert(window->label).second)
                return fail(a.path("windows") + "[" + std::to_string(i) + "]: a second window labelled \"" +
                            window->label + "\"");
            out.windows.push_back(std::move(window).value());
        }
    }
    TRY(security, read_security(a));
    out.security = std::move(security);
    TRY(tray, read_tray(a));
    out.tray_icon = std::move(tray);
    TRY(global, a.flag("globalScriptApi", false));
    TRY(macos, a.flag("macosPrivateApi", false));
    TRY(linux_id, a.flag("registerLinuxAppId", false));
    out.global_script_api = global;
    out.macos_private_api_use = macos;
    out.register_linux_app_id = linux_id;
    return out;
}

Result<vireo::Url> read_url(const Json& v, const std::string& path) {
    if (!v.is_string()) return invalid(path, "an absolute URL", v);
    auto url = vireo::Url::parse(v.get_ref<const std::string&>());
    if (!url) return fail("invalid value for \"" + path + "\": " + url.error());
    return url;
}

Result<vireo::BuildConfig> read_build(const Object& root) {
    TRY(b, Object::open(root.find("build"), "build",
                        {"frontendDist", "devUrl", "devSetupCommand", "buildSetupCommand", "packageSetupCommand",
                         "features", "watchedFolders"}));
    vireo::BuildConfig out;
    if (const Json* v = b.find("frontendDist"); v && !v->is_null()) {
        // An http(s) address, a directory, or a list of files.
        if (v->is_array()) {
            TRY(files, Object::string_list(*v, b.path("frontendDist")));
            out.frontend_location = std::move(files);
        } else if (!v->is_string()) {
            return invalid(b.path("frontendDist"), "an address, a directory or a list of files", *v);
        } else if (auto url = vireo::Url::parse(v->get<std::string>());
                   url && (url->scheme == "http" || url->scheme == "https")) {
            // Only http and https count as addresses. Text that does not parse, or that parses
            // with some other scheme, is taken as a directory by the next branch.
            out.frontend_location = std::move(url).value();
        } else {
            out.frontend_location = v->get<std::string>();
        }
    }
    // There is no directory reading to fall back on here, so unlike "frontendDist" a text that
    // does not parse as a URL is an error.
    if (const Json* v = b.find("devUrl"); v && !v->is_null()) {
        TRY(url, read_url(*v, b.path("devUrl")));
        out.dev_address = std::move(url);
    }
    TRY(dev, b.text("devSetupCommand"));
    TRY(build, b.text("buildSetupCommand"));
    TRY(package, b.text("packageSetupCommand"));
    TRY(features, b.texts("features"));
    TRY(watched, b.texts("watchedFolders"));
    out.dev_setup_command = std::move(dev);
    out.build_setup_command = std::move(build);
    out.package_setup_command = std::move(package);
    out.features = std::move(features);
    out.watched_folders = std::move(watched);
    return out;
}

// Completes the Document that read_document has begun and hands it back. This section is required:
// a missing key fails at once, and null, which opens as an empty object, fails at the name.
Result<Document> read_package(const Object& root, Document doc) {
    const Json* v = root.find("package");
    if (!v) return fail("missing \"package\"");
    TRY(p, Object::open(v, "package", {"name", "version", "authors", "description", "libraryName"}));
    TRY(name, p.text("name"));
    TRY(version, p.text("version"));
    TRY(authors, p.text("authors"));
    TRY(description, p.text("description"));
    TRY(library, p.text("libraryName"));
    if (!name || name->empty()) return fail("missing \"package.name\"");
    if (!version) return fail("missing \"package.version\"");
    auto semver = vireo::SemVer::parse(*version);
    if (!semver) return fail("invalid value for \"package.version\": " + semver.error());
    doc.package.name = *name;
    doc.package.version = *semver;
    doc.package.authors = authors.value_or("");
    doc.package.description = description.value_or("");
    // Without "libraryName" the package name is used exactly as written.
    doc.package.library_name = library.value_or(*name);
    // Keeps the version text as written beside the parsed form in doc.package.version.
    doc.package_version = *version;
    return doc;
}

}  // namespace

// Parses, replaces the placeholders, then reads the sections one by one, stopping at the first
// error. Replacement works on the parsed tree before the keys are looked at, so a placeholder may
// stand in any string value, and what it turns into passes the same checks as text written there
// directly.
Result<Document> read_document(std::string_view json, const BuildValues& values) {
    const std::string_view app_url = values.app_url;
    auto parsed = vireo::parse_json_strict(json);
    if (!parsed) return fail(parsed.error());
    Json root_value = std::move(parsed).value();

    std::string url_text;
    // An empty address means none was given. That becomes an error only if the document turns out
    // to use the placeholder.
    if (!app_url.empty()) {
        auto url = vireo::Url::parse(app_url);
        if (!url) return fail("--app-url: " + url.error());
        // Only scheme, host and possibly a port can remain. A path below the root, a query, a
        // fragment or user information is refused.
        if (url->scheme != "https" || url->path != "/" || !url->query.empty() || !url->fragment.empty() ||
            !url->userinfo.empty())
            return fail("--app-url must be an absolute https URL whose path is \"/\", not \"" + std::string(app_url) +
                        "\"");
        url_text = url->text;
    }
    // Runs even without an address, because the return value is how a use of the placeholder is
    // found out. The strings emptied on the way do not matter, as the function then fails.
    if (substitute(root_value, kAppUrlPlaceholder, url_text) && url_text.empty())
        return fail("the document uses " + std::string(kAppUrlPlaceholder) + " but no --app-url was given");
    // The version is put in as given. Where it ends up in "version" or "package.version", the
    // SemVer checks further down judge the result.
    if (substitute(root_value, kVersionPlaceholder, values.version) && values.version.empty())
        return fail("the document uses " + std::string(kVersionPlaceholder) + " but no --version was given");

    // Object::open would accept null as an empty object, so a document that is just null has to be
    // caught before root is opened.
    if (!root_value.is_object())
        return fail("the document must be a JSON object, found " + vireo::describe_json(root_value));
    TRY(root, Object::open(&root_value, "",
                           {"$schema", "productName", "version", "identifier", "mainBinaryName", "app", "build",
                            "packaging", "extensions", "package"}));

    Document doc;
    vireo::Config& c = doc.config;
    TRY(schema, root.text("$schema"));
    TRY(product, root.text("productName"));
    TRY(version, root.text("version"));
    TRY(identifier, root.text("identifier"));
    TRY(binary, root.text("mainBinaryName"));
    // "version" may be left out, but if present it has to parse. Only the text is stored, the
    // parsed form being dropped.
    if (version) {
        if (auto v = vireo::SemVer::parse(*version); !v) return fail("invalid value for \"version\": " + v.error());
    }
    if (!identifier) return fail("missing \"identifier\"");
    // Has to precede the move into c.identifier below, after which the text could no longer be
    // examined.
    if (!reverse_domain(*identifier))
        return invalid("identifier", "a reverse-domain name such as \"com.example.app\"", root_value["identifier"]);
    c.schema_ref = std::move(schema);
    c.product_name = std::move(product);
    c.version = std::move(version);
    c.identifier = std::move(*identifier);
    c.main_binary_name = std::move(binary);

    TRY(app, read_app(root));
    c.app = std::move(app);
    TRY(build, read_build(root));
    c.build = std::move(build);

    TRY(packaging, Object::open(root.find("packaging"), "packaging", {"icon"}));
    TRY(icons, packaging.texts("icon"));
    c.packaging.icon = std::move(icons);

    if (const Json* ext = root.find("extensions"); ext && !ext->is_null()) {
        if (!ext->is_object()) return invalid("extensions", "an object", *ext);
        // Extension names are free, so no key list applies to them. Each value is stored as
        // serialised JSON under its name.
        for (const auto& [name, value] : ext->items()) c.extensions[name] = value.dump();
    }
    // Comes last because doc is moved away here; c refers to its config and must not be used
    // afterwards.
    return read_package(root, std::move(doc));
}

#undef TRY

}  // namespace vireo::buildtime
