// Writing the folders and files of a test bundle.
#include "platform/appkit/testing/bundlebuilder.h"

#include <filesystem>
#include <fstream>

namespace platform::testing {

namespace {

// Escapes text for a quoted string in a strings table: `say "hi"` comes out as `say \"hi\"`, and a
// line break becomes a backslash and an n. Other bytes, tabs and UTF-8 sequences among them, pass
// unchanged.
std::string escapedStrings(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (c == '\n') {
            // The loop moves on here, or the raw line break would follow its own escape.
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

BundleBuilder::BundleBuilder(const std::string& name) : folder_("qzbundle") {
    info_.set("CFBundleName", PropertyList(name));
}

BundleBuilder& BundleBuilder::info(const std::string& key, PropertyList value) {
    info_.set(key, std::move(value));
    return *this;
}

BundleBuilder& BundleBuilder::file(const std::string& relativePath, const std::string& contents) {
    const std::filesystem::path relative(relativePath);
    for (const auto& part : relative) {
        // The test is per path component, so `a..b` passes and `a/../b` is refused. An absolute
        // path must be refused too, since joining it to the folder with `/` would drop the folder.
        if (part == ".." || relative.is_absolute()) {
            throw qz::rig::RigError("a bundle file stays inside the bundle: " + relativePath);
        }
    }
    const std::filesystem::path target = std::filesystem::path(folder_.path()) / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << contents;
    // A file that did not open leaves the stream failed, so this test catches that as well.
    if (!out) {
        throw qz::rig::RigError("cannot write " + target.string());
    }
    return *this;
}

BundleBuilder& BundleBuilder::nib(const std::string& name, const std::string& text,
                                  const std::string& language) {
    return file((language.empty() ? std::string() : language + ".lproj/") + name + ".nib", text);
}

BundleBuilder& BundleBuilder::strings(const std::string& language, const std::string& table,
                                      const std::map<std::string, std::string>& entries) {
    std::string text;
    for (const auto& [key, value] : entries) {
        text += "\"" + escapedStrings(key) + "\" = \"" + escapedStrings(value) + "\";\n";
    }
    return file(language + ".lproj/" + table + ".strings", text);
}

BundleBuilder& BundleBuilder::plist(const std::string& name, const PropertyList& value) {
    auto xml = propertyListToXML(value);
    if (!xml) {
        throw qz::rig::RigError("the property list " + name + " cannot be written");
    }
    return file(name + ".plist", *xml);
}

std::shared_ptr<Bundle> BundleBuilder::bundle() {
    // Entries given to info() stay in memory until here; one set later needs another bundle() call
    // to reach the file.
    plist("Info", PropertyList(info_));
    return std::make_shared<Bundle>(folder_.path());
}

} // namespace platform::testing
