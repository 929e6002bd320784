// The auto-configuration steps: SNMP walks for installed options and generic function types,
// then the colour profiles, special toner, halftones and media catalog of the device
// capabilities, each stored through the private PPD keyword store's status lines.
#include "devquery/autoconfigure.h"

// The PPD calls are libcups's PPD API, which libcups marks as deprecated; this driver is a PPD
// driver and keeps using it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "base/driverlog.h"
#include "base/stopsignals.h"
#include "devquery/devcapmanager.h"
#include "devquery/mediacatalog.h"
#include "devquery/snmpoids.h"
#include "model/ppd/ppd.h"

#include <algorithm>
#include <boost/format.hpp>
#include <cstring>
#include <map>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace qz {

// Each name is used both to look up a capability and as its key in the stored QZColorProfile
// dictionary, and finding one also makes the capabilities count as known. Keep the array size
// equal to the number of names: a larger size would leave null pointers at the end, which the
// loops would pass on.
const std::array<const char*, 26> kColorProfileCapabilityNames = {
    "job-color-profile-input-cmyk",
    "job-color-profile-input-cmyk-image",
    "job-color-profile-input-cmyk-line-art",
    "job-color-profile-input-cmyk-smooth-shades",
    "job-color-profile-input-cmyk-text",
    "job-color-profile-input-gray",
    "job-color-profile-input-gray-image",
    "job-color-profile-input-gray-line-art",
    "job-color-profile-input-gray-smooth-shades",
    "job-color-profile-input-gray-text",
    "job-color-profile-input-rgb",
    "job-color-profile-input-rgb-image",
    "job-color-profile-input-rgb-line-art",
    "job-color-profile-input-rgb-smooth-shades",
    "job-color-profile-input-rgb-text",
    "job-color-profile-reference-output",
    "job-color-profile-output-back",
    "job-color-profile-output-front",
    "job-color-profile-output-image-back",
    "job-color-profile-output-image-front",
    "job-color-profile-output-line-art-back",
    "job-color-profile-output-line-art-front",
    "job-color-profile-output-smooth-shades-back",
    "job-color-profile-output-smooth-shades-front",
    "job-color-profile-output-text-back",
    "job-color-profile-output-text-front",
};

namespace {

using platform::PropertyList;

// This text and the next are only log prefixes and parts of exception messages; nothing ties them
// to the real declarations.
constexpr const char* kInstallableSignature =
    "int QVAutoConfigure::updateInstallableOptions() const";
constexpr const char* kGenericSignature = "int QVAutoConfigure::updateGenericFunctionType() const";
constexpr std::size_t kAutoConfigureBlock = 2048;

// The capabilities outside the colour profiles that the steps read.
constexpr std::array<const char*, 3> kOtherKnownCapabilityNames = {
    "color-plane-name",
    "job-screenings",
    "job-media",
};

// A failure that ends the auto-configuration: what() is the driver log's text; reason is the
// text of the "ERROR: " line for CUPS, or "" when the failing step printed its own.
struct AutoConfigureFailure : std::runtime_error {
    // The two texts go to different readers: logText becomes what() for the driver log, while why
    // is printed by autoconfigure on the status stream.
    AutoConfigureFailure(const char* logText, std::string why)
        : std::runtime_error(logText), reason(std::move(why)) {}
    std::string reason;
};

// True when the capabilities hold at least one that the steps read.
bool holdsKnownCapability(const devtalk::DeviceCap& devCaps) {
    // One hit is enough. The check matters because updateColorProfiles stores its dictionary even
    // when empty and updateSpecialTonerName falls back to "unknown", so capabilities without a
    // single known name would otherwise replace stored values.
    for (const char* name : kColorProfileCapabilityNames) {
        if (devCaps.get(name) != nullptr) {
            return true;
        }
    }
    for (const char* name : kOtherKnownCapabilityNames) {
        if (devCaps.get(name) != nullptr) {
            return true;
        }
    }
    return false;
}

// An empty text counts as blank too, since the search then finds nothing either.
bool isBlankText(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// What a walk collects; the callbacks only see this.
struct InstalledOptionsWalk {
    // The OID the walk starts from; the callbacks compare each reported OID with it. The struct is
    // a local of the method that walks and is handed over as the context pointer, so it is valid
    // only while that method runs.
    std::string oid;
    std::vector<std::string> values;
};

struct GenericFunctionWalk {
    std::string oid;
    // Slot i belongs to the OID that ends in i + 1, so the array must have nine entries before the
    // walk starts.
    PropertyList::Array slots;
};

// A null capability gives an empty array rather than an error, which the callers rely on. Sorting
// makes the result independent of the order in which the device lists its values; duplicates are
// kept.
PropertyList::Array sortedValueNames(const devtalk::CapAttribute* capability) {
    std::vector<std::string> names;
    if (capability != nullptr) {
        for (const devtalk::LocalizedString& value : capability->getValues()) {
            names.push_back(value.getName());
        }
    }
    std::sort(names.begin(), names.end());
    return PropertyList::Array(names.begin(), names.end());
}

// The parts of a text split at "=", empty parts left out.
std::vector<std::string> nonEmptyParts(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With "A==B" the loop takes "A" at 0, finds an empty part at 2, takes "B" at 3 and stops with
    // start at 5. Running while start equals the size is harmless for a trailing "=": the part
    // found there is empty and is dropped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('=', start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// A PPD option or choice keyword as a status line can carry it: printable ASCII without the
// characters that end or quote a keyword ("=" is the separator already).
bool isPPDKeywordText(const std::string& text) {
    // The empty text is refused explicitly because all_of is true for an empty range. Bytes from
    // 0x80 up fail the range test whether char is signed, and they are negative, or unsigned, and
    // they are above 0x7f.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > ' ' && c < 0x7f && std::strchr(":/\"'\\{}", c) == nullptr;
    });
}

std::string walkError(const char* signature, cups_sc_status_t status) {
    return std::string(signature) + ": snmp error " + std::to_string(static_cast<int>(status));
}

// Appends a readable form for the log, calling itself for nested values. A dictionary with the key
// a and the array of "x" and "y" becomes {a = ("x", "y"); }. Quotes inside strings are not
// escaped, so the result is not meant to be parsed again; kinds other than text, array, dictionary
// and integer appear as <value>.
void describeInto(const PropertyList& value, std::string& out) {
    if (const std::string* text = value.string()) {
        out += "\"" + *text + "\"";
    } else if (const PropertyList::Array* items = value.array()) {
        out += "(";
        for (std::size_t i = 0; i < items->size(); ++i) {
            out += i == 0 ? "" : ", ";
            describeInto((*items)[i], out);
        }
        out += ")";
    } else if (const PropertyList::Dictionary* entries = value.dictionary()) {
        out += "{";
        for (const auto& [key, item] : *entries) {
            out += key + " = ";
            describeInto(item, out);
            out += "; ";
        }
        out += "}";
    } else if (auto integer = value.integer()) {
        out += std::to_string(*integer);
    } else {
        out += "<value>";
    }
}

} // namespace

std::string describePropertyList(const PropertyList& value) {
    std::string out;
    describeInto(value, out);
    return out;
}

// The updater and this object write to the same stream, so stored values and "ERROR: " lines come
// out in one sequence, and the stream must outlive the object. ppd and walker may both be null:
// updateInstallableOptions reports a missing PPD, and a missing walker is treated as a failed
// walk.
QVAutoConfigure::QVAutoConfigure(ppd_file_t* ppd, std::shared_ptr<SNMPWalker> walker,
                                 std::ostream& statusOut)
    : m_updater(std::make_shared<QVPPDUpdater>(statusOut)), m_ppd(ppd), walker_(std::move(walker)),
      statusOut_(statusOut) {
    writeLog(LogLevel::Full, "%s", "QVAutoConfigure");
}

QVAutoConfigure::~QVAutoConfigure() {
    writeLog(LogLevel::Full, "%s", "~QVAutoConfigure");
}

// Reads the whole capabilities text, runs the two SNMP steps, then parses the text and stores the
// four capability values. The SNMP steps and the parse must succeed, otherwise the answer is 1.
// Status lines already written by the SNMP steps are not taken back when the parse fails
// afterwards. A null file acts like an empty text.
int QVAutoConfigure::autoconfigure(cups_file_t* file) {
    writeLog(LogLevel::Full, "BEGIN %s", "autoconfigure");
    int result = 1;
    try {
        // One byte more than the cap is enough to refuse the text.
        std::string text;
        std::vector<char> block(kAutoConfigureBlock);
        ssize_t count = 0;
        // The size is tested before each read, so the text can pass the cap by at most one block
        // of 2048 bytes. A text of exactly the cap is still accepted: one more read is tried and
        // finds the end.
        while (file != nullptr && text.size() <= kMaxDevCapsBytes &&
               (count = cupsFileRead(file, block.data(), block.size())) > 0) {
            text.append(block.data(), static_cast<std::size_t>(count));
        }
        // Tested after the read and before the first step, so a job stopped by then writes no
        // configuration, and a text cut short is not taken for the device's answer. This method
        // does not test the flag again later.
        if (isCanceled()) {
            throw AutoConfigureFailure("The job has been canceled",
                                       "The auto-configuration was canceled");
        }
        if (text.size() > kMaxDevCapsBytes) {
            throw AutoConfigureFailure("The device capabilities are too large",
                                       "The device capabilities are larger than " +
                                           std::to_string(kMaxDevCapsBytes) + " bytes");
        }
        // The reason is empty because this step writes its own "ERROR: " lines; a second one here
        // would only repeat the failure.
        if (updateInstallableOptions() != 0) {
            throw AutoConfigureFailure("Failed to update Installable Options", "");
        }
        if (updateGenericFunctionType() != 0) {
            throw AutoConfigureFailure("Failed to update Generic Function type", "");
        }
        const std::unique_ptr<devtalk::DeviceCap> devCaps =
            devtalk::DeviceCapFactory().newDeviceCap(text);
        // A blank text means that nothing came from the printer, any other text that it could not
        // be parsed; the two get different messages for the user.
        if (!devCaps) {
            throw AutoConfigureFailure("Failed to obtain devCaps",
                                       isBlankText(text)
                                           ? "The printer gave no device capabilities"
                                           : "The device capabilities cannot be read");
        }
        if (!holdsKnownCapability(*devCaps)) {
            throw AutoConfigureFailure(
                "The device capabilities hold no capability of this driver",
                "The device capabilities hold none of this printer's capabilities");
        }
        // Each update logs its own failure; one that fails leaves the others to be written.
        static_cast<void>(updateColorProfiles(*devCaps));
        static_cast<void>(updateSpecialTonerName(*devCaps));
        static_cast<void>(updateScreenings(*devCaps));
        static_cast<void>(updateMedia(*devCaps));
        result = 0;
    } catch (const AutoConfigureFailure& failure) {
        writeLog(LogLevel::Full, "%s: %s", "autoconfigure", failure.what());
        if (!failure.reason.empty()) {
            statusOut_ << "ERROR: " << failure.reason << "\n" << std::flush;
        }
        result = 1;
    } catch (const std::exception& error) {
        // This handler has to follow the one for AutoConfigureFailure, which is also a
        // std::exception: in the other order it would catch both, and the separate reason text
        // would be lost.
        writeLog(LogLevel::Full, "%s: %s", "autoconfigure", error.what());
        statusOut_ << "ERROR: The auto-configuration failed: " << error.what() << "\n"
                   << std::flush;
        result = 1;
    }
    writeLog(LogLevel::Full, "END %s %d", "autoconfigure", result);
    return result;
}

// Builds a table of option and choice, first from the PPD's own group and then from what the
// printer reports, and prints it as "PPD: Default" lines. Printing starts only after each reported
// value has been resolved, so a malformed attribute ends the step before any default is changed.
int QVAutoConfigure::updateInstallableOptions() const {
    writeLog(LogLevel::Light, "BEGIN %s", "updateInstallableOptions");
    ppd_group_t* group = m_ppd != nullptr ? installableOptionsGroup(m_ppd) : nullptr;
    if (group == nullptr) {
        statusOut_ << (m_ppd == nullptr ? "ERROR: No PPD to configure\n"
                                        : "ERROR: The PPD has no InstallableOptions group\n")
                   << std::flush;
        return 1;
    }
    // Each option starts with its first choice, so an option the printer does not report falls
    // back to that choice instead of keeping an earlier setting. The map also prints the options
    // in keyword order, whatever order the printer reports them in.
    std::map<std::string, std::string> choices;
    for (int i = 0; i < group->num_options; ++i) {
        const ppd_option_t& option = group->options[i];
        // An option without choices has no element 0 to read and is left out.
        if (option.num_choices > 0) {
            choices[option.keyword] = option.choices[0].choice;
        }
    }
    int result = 0;
    try {
        InstalledOptionsWalk walk{installedOptionsOid(), {}};
        // Without a walker the status is "not implemented", which takes the same failure path as a
        // walk that went wrong.
        const cups_sc_status_t status =
            walker_
                ? walker_->walk(walk.oid, kSNMPWalkTimeout, updateInstallableOptionsCallback, &walk)
                : CUPS_SC_STATUS_NOT_IMPLEMENTED;
        if (status != CUPS_SC_STATUS_OK) {
            reportWalkFailure("installed options", status);
            // Caught at the end of this method, where it becomes result 1; the table is not
            // printed in that case.
            throw std::runtime_error(walkError(kInstallableSignature, status));
        }
        for (const std::string& reported : walk.values) {
            // The reported value is the attribute's spec. If the printer reports X1 and the PPD
            // has *QZOIDInstallableOptions X1: "Finisher=FS1", the parts are Finisher and FS1 and
            // the line printed is PPD: DefaultFinisher=FS1.
            ppd_attr_t* attr = ppdFindAttr(m_ppd, "QZOIDInstallableOptions", reported.c_str());
            if (attr == nullptr || attr->value == nullptr) {
                writeLog(LogLevel::Light,
                         "WARNING: %s: Not supported option. Missing PPD attribute \"*%s %s\".",
                         kInstallableSignature, "QZOIDInstallableOptions", reported.c_str());
                // A value the PPD does not know is not an error: the other options are still
                // configured.
                continue;
            }
            // Parts after the second are ignored. Blanks around "=" are not trimmed, so "Finisher
            // = FS1" fails the keyword test below.
            const std::vector<std::string> parts = nonEmptyParts(attr->value);
            // A part that is no keyword (blanks, control characters or a line break from a
            // multi-line value) would end the status line early or start another one.
            if (parts.size() < 2 || !isPPDKeywordText(parts[0]) || !isPPDKeywordText(parts[1])) {
                writeLog(LogLevel::Light, "ERROR: %s: Invalid format \"*%s %s: %s\"",
                         kInstallableSignature, attr->name, attr->spec, attr->value);
                statusOut_ << "ERROR: The PPD attribute *" << attr->name << " " << attr->spec
                           << " names no option and choice\n"
                           << std::flush;
                return 1;
            }
            // Replaces the first choice set above. When two reported values name the same option,
            // the later one wins.
            choices[parts[0]] = parts[1];
            writeLog(LogLevel::Full, "update options[%s] = %s", parts[0].c_str(), parts[1].c_str());
        }
        for (const auto& [keyword, choice] : choices) {
            // CUPS takes a "PPD:" line on a filter's status stream as a request to change that
            // keyword in the queue's PPD, so each line must hold exactly one keyword and value.
            statusOut_ << boost::format("PPD: Default%1%=%2%") % keyword % choice << "\n"
                       << std::flush;
            writeLog(LogLevel::Full, "PPD: Default%s=%s", keyword.c_str(), choice.c_str());
        }
    } catch (const std::exception& error) {
        writeLog(LogLevel::Full, "%s: %s", kInstallableSignature, error.what());
        result = 1;
    }
    writeLog(LogLevel::Light, "END %s: %d", "updateInstallableOptions", result);
    return result;
}

void QVAutoConfigure::updateInstallableOptionsCallback(const char* oid, const char* data,
                                                       int length, void* context) {
    // The level is tested first so that the value is copied only when it will be logged. The copy
    // uses length, because data is not assumed to end in a null character.
    if (currentLogLevel() == LogLevel::Full) {
        const std::string value = data != nullptr && length > 0
                                      ? std::string(data, static_cast<std::size_t>(length))
                                      : std::string();
        writeLog(LogLevel::Full, "BEGIN %s: %s, %s, %d, %p", "updateInstallableOptionsCallback",
                 oid != nullptr ? oid : "", value.c_str(), length, context);
    }
    auto* walk = static_cast<InstalledOptionsWalk*>(context);
    // Entries whose OID does not begin with the walked one are dropped, as are null data and
    // negative lengths. A length of 0 is kept as an empty value.
    if (walk != nullptr && oid != nullptr && data != nullptr && length >= 0 &&
        std::strncmp(oid, walk->oid.c_str(), walk->oid.size()) == 0) {
        walk->values.emplace_back(data, static_cast<std::size_t>(length));
    }
    writeLog(LogLevel::Full, "END %s", "updateInstallableOptionsCallback");
}

int QVAutoConfigure::updateGenericFunctionType() const {
    writeLog(LogLevel::Light, "BEGIN %s", "updateGenericFunctionType");
    int result = 0;
    try {
        // The nine slots start as "0", so a position the printer does not report is stored as "0"
        // and the stored array has nine entries whatever the walk returns.
        GenericFunctionWalk walk{genericFunctionTypeOid(), PropertyList::Array(9, "0")};
        const cups_sc_status_t status =
            walker_ ? walker_->walk(walk.oid, kSNMPWalkTimeout,
                                    updateGenericFunctionSNMPWalkCallback, &walk)
                    : CUPS_SC_STATUS_NOT_IMPLEMENTED;
        if (status != CUPS_SC_STATUS_OK) {
            reportWalkFailure("generic function types", status);
            // Leaves before the store below, so after a failed walk no array of mere "0" defaults
            // is written.
            throw std::runtime_error(walkError(kGenericSignature, status));
        }
        const PropertyList value(walk.slots);
        if (!store("QZGenericFunctionType", value)) {
            throw std::runtime_error(std::string(kGenericSignature) +
                                     ": the generic function types cannot be stored");
        }
        writeLog(LogLevel::Full, "%s: genericFunctionArray = %s", kGenericSignature,
                 describePropertyList(value).c_str());
    } catch (const std::exception& error) {
        writeLog(LogLevel::Full, "%s: %s", kGenericSignature, error.what());
        result = 1;
    }
    writeLog(LogLevel::Light, "END %s: %d", "updateGenericFunctionType", result);
    return result;
}

void QVAutoConfigure::updateGenericFunctionSNMPWalkCallback(const char* oid, const char* data,
                                                            int length, void* context) {
    if (currentLogLevel() == LogLevel::Full) {
        const std::string value = data != nullptr && length > 0
                                      ? std::string(data, static_cast<std::size_t>(length))
                                      : std::string();
        writeLog(LogLevel::Full, "BEGIN %s: %s, %s, %d, %p",
                 "updateGenericFunctionSNMPWalkCallback", oid != nullptr ? oid : "", value.c_str(),
                 length, context);
    }
    auto* walk = static_cast<GenericFunctionWalk*>(context);
    // Accepts one-byte values directly below the walked OID. The length test allows exactly a dot
    // and one character more, so an entry ending in .10 is refused instead of being taken for .1.
    if (walk != nullptr && oid != nullptr && data != nullptr && length == 1 &&
        std::strlen(oid) == walk->oid.size() + 2 &&
        std::strncmp(oid, walk->oid.c_str(), walk->oid.size()) == 0 &&
        oid[walk->oid.size()] == '.') {
        const char digit = oid[walk->oid.size() + 1];
        const char type = data[0];
        // The digit test keeps the index below within 0 to 8; a "0" would give -1. For example, an
        // OID ending in .3 with the value "2" sets slot 2 to "2", while other values leave the
        // slot unchanged.
        if (digit >= '1' && digit <= '9' && (type == '0' || type == '1' || type == '2')) {
            walk->slots[static_cast<std::size_t>(digit - '1')] = std::string(1, type);
        }
    }
    writeLog(LogLevel::Full, "END %s", "updateGenericFunctionSNMPWalkCallback");
}

// A capability the device lacks gets no key, while one reported without values gets an empty
// array, so the stored dictionary keeps the two cases apart.
int QVAutoConfigure::updateColorProfiles(const devtalk::DeviceCap& devCaps) const {
    writeLog(LogLevel::Light, "BEGIN %s: %p", "updateColorProfiles",
             static_cast<const void*>(&devCaps));
    PropertyList::Dictionary profiles;
    for (const char* name : kColorProfileCapabilityNames) {
        if (const devtalk::CapAttribute* capability = devCaps.get(name)) {
            profiles.set(name, sortedValueNames(capability));
        }
    }
    const PropertyList value(profiles);
    writeLog(LogLevel::Full, "%s: colorProfileDict = %s", "updateColorProfiles",
             describePropertyList(value).c_str());
    const int result = store("QZColorProfile", value) ? 0 : 1;
    writeLog(LogLevel::Light, "END %s: %d", "updateColorProfiles", result);
    return result;
}

int QVAutoConfigure::updateSpecialTonerName(const devtalk::DeviceCap& devCaps) const {
    writeLog(LogLevel::Light, "BEGIN %s: %p", "updateSpecialTonerName",
             static_cast<const void*>(&devCaps));
    static const std::array<std::pair<const char*, const char*>, 3> kToners = {{
        {"Torva High Gloss Clear", "torvahighglossclear"},
        {"Torva White", "torvawhite"},
        {"Torva Other", "torvaother"},
    }};
    // Device names must match the table exactly, including letter case. One failed store makes the
    // result 1 but does not stop the loop.
    int result = 0;
    try {
        std::vector<std::string> names;
        if (const devtalk::CapAttribute* planes = devCaps.get("color-plane-name")) {
            for (const devtalk::LocalizedString& value : planes->getValues()) {
                names.push_back(value.getName());
            }
        }
        bool matched = false;
        for (const std::string& name : names) {
            for (const auto& [deviceName, tonerName] : kToners) {
                if (name == deviceName) {
                    matched = true;
                    if (!store("QZSpecialTonerName", PropertyList::Array{tonerName})) {
                        result = 1;
                    }
                }
            }
        }
        // Reached without a match also when the device has no color-plane-name at all; "unknown"
        // is stored in both cases.
        if (!matched && !store("QZSpecialTonerName", PropertyList::Array{"unknown"})) {
            result = 1;
        }
        writeLog(LogLevel::Full, "%s: colorPlane = %s", "updateSpecialTonerName",
                 describePropertyList(PropertyList::Array(names.begin(), names.end())).c_str());
    } catch (...) {
        // Whatever is thrown ends here as result 1, so autoconfigure goes on to the halftones and
        // the media.
        writeLog(LogLevel::Full, "ERROR %s", "updateSpecialTonerName");
        result = 1;
    }
    writeLog(LogLevel::Light, "END %s: %d", "updateSpecialTonerName", result);
    return result;
}

int QVAutoConfigure::updateScreenings(const devtalk::DeviceCap& devCaps) const {
    writeLog(LogLevel::Light, "BEGIN %s: %p", "updateScreenings",
             static_cast<const void*>(&devCaps));
    const devtalk::CapAttribute* screenings = devCaps.get("job-screenings");
    // Returns before the store, so a device that does not report the capability does not overwrite
    // the halftones with an empty list.
    if (screenings == nullptr) {
        writeLog(LogLevel::Full,
                 "%s: the device reports no job-screenings; halftones left as they are",
                 "updateScreenings");
        writeLog(LogLevel::Light, "END %s: %d", "updateScreenings", 1);
        return 1;
    }
    PropertyList::Array halftones;
    for (const devtalk::CapAttribute* type :
         screenings->getChildCapabilities("screening-object-types")) {
        // Adds one inner array per object type, in the device's order. The type's name is not
        // stored, so position alone tells the types apart; a type without a screening-family still
        // adds an empty array and keeps the later ones in place. Families B and A for the first
        // type and none for the second give (("A", "B"), ()).
        halftones.emplace_back(sortedValueNames(type->getChildCapability("screening-family")));
    }
    const PropertyList value(halftones);
    writeLog(LogLevel::Full, "%s: screeningDict = %s", "updateScreenings",
             describePropertyList(value).c_str());
    const int result = store("QZHalftone", value) ? 0 : 1;
    writeLog(LogLevel::Light, "END %s: %d", "updateScreenings", result);
    return result;
}

int QVAutoConfigure::updateMedia(const devtalk::DeviceCap& devCaps) const {
    writeLog(LogLevel::Light, "BEGIN %s: %p", "updateMedia", static_cast<const void*>(&devCaps));
    const devtalk::CapAttribute* jobMedia = devCaps.get("job-media");
    // As with the halftones, a missing capability returns 1 without storing, which keeps the
    // catalog already there.
    if (jobMedia == nullptr) {
        writeLog(LogLevel::Full, "%s: the device reports no job-media; media catalog left as it is",
                 "updateMedia");
        writeLog(LogLevel::Light, "END %s: %d", "updateMedia", 1);
        return 1;
    }
    writeLog(LogLevel::Light, "get JOB_MEDIA from dev cap success");
    const PropertyList value(mediaCatalog(*jobMedia));
    // The description is an argument and would be built before writeLog could test the level; the
    // check here spares turning the whole catalog into text when it is not logged.
    if (currentLogLevel() == LogLevel::Full) {
        writeLog(LogLevel::Full, "%s: mediaDict = %s", "updateMedia",
                 describePropertyList(value).c_str());
    }
    const int result = store(kMediaCatalogPPDKey, value) ? 0 : 1;
    writeLog(LogLevel::Light, "END %s: %d", "updateMedia", result);
    return result;
}

std::string QVAutoConfigure::stringValue(tqapi::TqMedia* media, const std::string& name) {
    return mediaAttributeValue(media, name);
}

// what is placed inside the sentence, so it must be a plural noun such as "installed options". The
// number is the cups_sc_status_t value, the same one walkError puts into the driver log.
void QVAutoConfigure::reportWalkFailure(const char* what, cups_sc_status_t status) const {
    statusOut_ << "ERROR: The printer's " << what << " cannot be read over SNMP (status "
               << static_cast<int>(status) << ")\n"
               << std::flush;
}

// The values for the private store pass through here, and false means that the updater did not
// write one. Callers turn false into result 1 or an exception, so it must not be dropped silently.
bool QVAutoConfigure::store(const std::string& key, const PropertyList& value) const {
    return m_updater->updatePPDWithNameAndValue(key, value);
}

} // namespace qz
