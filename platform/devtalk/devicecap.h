// The printer's device capabilities as our JMF library reads them: the text of one or more JDF
// DeviceCap elements (as the device query returns them, joined), whose capability attributes
// travel in the private extension namespace kDevCapNamespace:
//   <qzc:Capability Name="color-plane-name"><qzc:Value>Torva White</qzc:Value>...
//   <qzc:Capability Name="job-screenings"><qzc:Capability Name="screening-object-types">...
//   <qzc:Capability Name="job-media"><qzc:Media>
//       <qzc:Attribute Name="media-weight" Type="I"><qzc:Value>80</qzc:Value></qzc:Attribute>
// Attribute types: "S" text, "I" integer, "D" real; other type names keep their values as text.
// A value that does not read as its attribute's type is left out of it; the others stay.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace devtalk {

inline constexpr const char* kDevCapNamespace = "http://www.quorvane.example/schema/devcap";

// One value of a capability attribute.
class LocalizedString {
public:
    explicit LocalizedString(std::string name) : name_(std::move(name)) {}
    // The value's text.
    const std::string& getName() const { return name_; }

private:
    std::string name_;
};

// One media of the "job-media" capability: its attributes with their typed values, in the
// device's order. libtqapi clones it (platform/tqapi).
class MediaEntry {
public:
    struct Attribute {
        std::string name;
        std::string type;               // "S", "I", "D" or another type name
        std::vector<std::string> texts; // "S" and unknown types
        std::vector<int> integers;      // "I"
        std::vector<double> reals;      // "D"
    };
    explicit MediaEntry(std::vector<Attribute> attributes) : attributes_(std::move(attributes)) {}
    // Every attribute, in document order.
    const std::vector<Attribute>& attributes() const { return attributes_; }
    // The first attribute of that name, or nullptr.
    const Attribute* find(const std::string& name) const;

private:
    std::vector<Attribute> attributes_;
};

// One capability attribute: its values, its child capabilities and its media entries.
class CapAttribute {
public:
    CapAttribute(std::string name, std::vector<LocalizedString> values,
                 std::vector<CapAttribute> children, std::vector<MediaEntry> media);
    const std::string& getName() const { return name_; }
    // The values, in the device's order.
    const std::vector<LocalizedString>& getValues() const { return values_; }
    // The child capabilities of that name, in the device's order (empty when none).
    std::vector<const CapAttribute*> getChildCapabilities(const std::string& name) const;
    // The first child capability of that name, or nullptr.
    const CapAttribute* getChildCapability(const std::string& name) const;
    // The media entries (of "job-media"), in the device's order.
    const std::vector<MediaEntry>& getMediaEntries() const { return media_; }

private:
    std::string name_;
    std::vector<LocalizedString> values_;
    std::vector<CapAttribute> children_;
    std::vector<MediaEntry> media_;
};

// The parsed capabilities of every DeviceCap in the text.
class DeviceCap {
public:
    explicit DeviceCap(std::vector<CapAttribute> capabilities)
        : capabilities_(std::move(capabilities)) {}
    // The first capability of that name, or nullptr.
    const CapAttribute* get(const std::string& name) const;
    const std::vector<CapAttribute>& capabilities() const { return capabilities_; }

private:
    std::vector<CapAttribute> capabilities_;
};

// Parses device-capability texts.
class DeviceCapFactory {
public:
    DeviceCapFactory();
    // The capabilities of the text, or nullptr when it is empty, not well-formed, holds anything
    // but DeviceCap elements at its top, or a capability or media attribute has no name (or a
    // media attribute no type); the reason goes to the driver log. A media value that does not
    // read as its attribute's type (or a real that is not finite) is left out and logged.
    std::unique_ptr<DeviceCap> newDeviceCap(const std::string& text) const;
};

} // namespace devtalk
