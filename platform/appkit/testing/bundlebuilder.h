// Bundles for test fixtures: a scratch folder laid out as a resource bundle (Info.plist,
// resources at the top, nibs, language folders with nibs and strings tables), removed with
// everything in it when the builder goes.
#pragma once

#include "platform/foundation/bundle.h"
#include "platform/foundation/plist.h"
#include "tests/rig/tempfolder.h"

#include <map>
#include <memory>
#include <string>

namespace platform::testing {

class BundleBuilder {
public:
    // A new empty bundle folder; throws qz::rig::RigError when it cannot be made.
    explicit BundleBuilder(const std::string& name = "TestBundle");

    // The bundle folder.
    const std::string& path() const { return folder_.path(); }

    // Sets an Info.plist entry (CFBundleName is the builder's name unless set).
    BundleBuilder& info(const std::string& key, PropertyList value);
    // Writes a file at `relativePath` (folders made as needed; no "..").
    BundleBuilder& file(const std::string& relativePath, const std::string& contents);
    // Writes the nib `name`.nib at the top, or in `<language>.lproj/` when a language is given.
    BundleBuilder& nib(const std::string& name, const std::string& text,
                       const std::string& language = "");
    // Writes a strings table in `<language>.lproj/<table>.strings`.
    BundleBuilder& strings(const std::string& language, const std::string& table,
                           const std::map<std::string, std::string>& entries);
    // Writes a property list as `<name>.plist` at the top.
    BundleBuilder& plist(const std::string& name, const PropertyList& value);

    // Writes Info.plist and answers the bundle of the folder.
    std::shared_ptr<Bundle> bundle();

private:
    qz::rig::TempFolder folder_;
    PropertyListDictionary info_;
};

} // namespace platform::testing
