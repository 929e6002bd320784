// The property-list value and its XML (libplist) and JSON (nlohmann-json) forms. libplist's
// C nodes live only inside this file; everything else in the system sees PropertyList.
#include "platform/foundation/plist.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <plist/plist.h>

namespace platform {

// ---- dictionary ----------------------------------------------------------------------------

PropertyListDictionary::PropertyListDictionary() = default;
// Goes through set, so a key listed twice keeps its first position and takes the last value.
PropertyListDictionary::PropertyListDictionary(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) {
        set(entry.first, entry.second);
    }
}
PropertyListDictionary::PropertyListDictionary(const PropertyListDictionary&) = default;
PropertyListDictionary::PropertyListDictionary(PropertyListDictionary&&) noexcept = default;
PropertyListDictionary& PropertyListDictionary::operator=(const PropertyListDictionary&) = default;
PropertyListDictionary&
PropertyListDictionary::operator=(PropertyListDictionary&&) noexcept = default;
PropertyListDictionary::~PropertyListDictionary() = default;

// A linear search in insertion order. The pointer refers to the value stored in the dictionary, so
// it must not be used after that entry is erased.
const PropertyList* PropertyListDictionary::find(std::string_view key) const {
    for (const Entry& entry : entries_) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

PropertyList* PropertyListDictionary::find(std::string_view key) {
    // Casting const away is allowed because this overload runs on a non-const dictionary.
    return const_cast<PropertyList*>(std::as_const(*this).find(key));
}

void PropertyListDictionary::set(std::string key, PropertyList value) {
    // An existing key keeps its place and only its value changes; a new key goes to the end. This
    // keeps keys unique, which find and operator== build on.
    if (PropertyList* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

bool PropertyListDictionary::erase(std::string_view key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.first == key; });
    if (it == entries_.end()) {
        return false;
    }
    entries_.erase(it);
    return true;
}

std::vector<std::string> PropertyListDictionary::keys() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        result.push_back(entry.first);
    }
    return result;
}

bool operator==(const PropertyListDictionary& a, const PropertyListDictionary& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Order does not count: {a: 1, b: 2} equals {b: 2, a: 1}. With equal sizes and unique keys,
    // finding each key of a in b with an equal value is enough, so b need not be walked as well.
    for (const auto& [key, value] : a) {
        const PropertyList* other = b.find(key);
        if (other == nullptr || !(*other == value)) {
            return false;
        }
    }
    return true;
}

// ---- value ---------------------------------------------------------------------------------

std::optional<std::int64_t> PropertyList::integer() const {
    if (const auto* number = std::get_if<std::int64_t>(&value_)) {
        return *number;
    }
    return std::nullopt;
}

std::optional<double> PropertyList::real() const {
    // Nothing is converted: a stored integer 3 answers nullopt here, just as a stored 3.0 does in
    // integer().
    if (const auto* number = std::get_if<double>(&value_)) {
        return *number;
    }
    return std::nullopt;
}

std::optional<bool> PropertyList::boolean() const {
    if (const auto* flag = std::get_if<bool>(&value_)) {
        return *flag;
    }
    return std::nullopt;
}

bool operator==(const PropertyList& a, const PropertyList& b) {
    // Values of different types are unequal, so integer 1 differs from real 1.0 and from true.
    return a.value_ == b.value_;
}

// ---- libplist ------------------------------------------------------------------------------

namespace {

// Seconds from 1970-01-01 to the property lists' reference date 2001-01-01 (UTC).
constexpr std::int64_t kReferenceDateOffset = 978307200;

// plist_free releases a node with all its children, so only the root of a tree may be held by a
// PlistNode.
struct PlistNodeFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistNodeFree>;

// For the keys, data buffers and iterators that libplist allocates and leaves to its caller.
struct CFree {
    void operator()(void* p) const { std::free(p); }
};

// Declared ahead because toNode and toContainerNode call each other, one step of depth for each
// container.
PlistNode toNode(const PropertyList& value, int depth);

PlistNode toContainerNode(const PropertyList& value, int depth) {
    // The root has depth 0, so MaxDepth containers may be nested and one more fails. A null from
    // any level makes the whole conversion fail; nodes built so far are freed by their owners on
    // the way out.
    if (depth >= PropertyList::MaxDepth) {
        return nullptr;
    }
    if (const auto* items = value.array()) {
        PlistNode node(plist_new_array());
        for (const PropertyList& item : *items) {
            PlistNode child = toNode(item, depth + 1);
            if (!child) {
                return nullptr;
            }
            // The array takes ownership of the child, so the pointer has to be released; keeping
            // it would free the child twice. The dictionary branch does the same.
            plist_array_append_item(node.get(), child.release());
        }
        return node;
    }
    PlistNode node(plist_new_dict());
    // toNode passes only arrays and dictionaries, so a value that is not an array has a dictionary
    // to dereference here.
    for (const auto& [key, item] : *value.dictionary()) {
        // The key is handed over as a C string, which ends at the first NUL: "a\0b" would be
        // stored as "a" and could replace another entry.
        if (key.find('\0') != std::string::npos) {
            return nullptr;
        }
        PlistNode child = toNode(item, depth + 1);
        if (!child) {
            return nullptr;
        }
        plist_dict_set_item(node.get(), key.c_str(), child.release());
    }
    return node;
}

// The XML form keeps whole seconds; the sub-second part is dropped here (rounded down) rather
// than left to libplist, which rounds it differently on either side of the reference date.
PlistNode toDateNode(const PropertyList::Date& date) {
    using namespace std::chrono;
    // floor goes towards the past also for times before 1970, where a plain cast would go towards
    // zero. Half a second before the reference date is 978307199.5, which becomes 978307199 and,
    // after the subtraction, -1.
    const std::int64_t seconds =
        floor<std::chrono::seconds>(date).time_since_epoch().count() - kReferenceDateOffset;
    // The node takes 32-bit seconds, which reach about 68 years to either side of 2001. A date
    // beyond that fails the conversion instead of wrapping round.
    if (seconds < std::numeric_limits<std::int32_t>::min() ||
        seconds > std::numeric_limits<std::int32_t>::max()) {
        return nullptr;
    }
    return PlistNode(plist_new_date(static_cast<std::int32_t>(seconds), 0));
}

PlistNode toNode(const PropertyList& value, int depth) {
    switch (value.type()) {
    case PropertyList::Type::String: {
        const std::string& text = *value.string();
        // Refused for the same reason as in keys: c_str() would cut the text at the NUL.
        if (text.find('\0') != std::string::npos) {
            return nullptr;
        }
        return PlistNode(plist_new_string(text.c_str()));
    }
    case PropertyList::Type::Integer:
        // A negative number travels as its 64-bit pattern, -1 as 2^64 - 1, and the cast in
        // fromNode turns it back.
        return PlistNode(plist_new_uint(static_cast<std::uint64_t>(*value.integer())));
    case PropertyList::Type::Real:
        return PlistNode(plist_new_real(*value.real()));
    case PropertyList::Type::Boolean:
        return PlistNode(plist_new_bool(*value.boolean() ? 1 : 0));
    case PropertyList::Type::Date:
        return toDateNode(*value.date());
    case PropertyList::Type::Data: {
        const PropertyList::Data& bytes = *value.data();
        // Data goes by pointer and length, so zero bytes inside it are kept.
        return PlistNode(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case PropertyList::Type::Array:
    case PropertyList::Type::Dictionary:
        return toContainerNode(value, depth);
    }
    return nullptr;
}

std::optional<PropertyList> fromNode(plist_t node, int depth);

std::optional<PropertyList> fromArrayNode(plist_t node, int depth) {
    // The same limit as in toContainerNode, so whatever nesting can be read can also be written.
    if (depth >= PropertyList::MaxDepth) {
        return std::nullopt;
    }
    PropertyList::Array items;
    const std::uint32_t count = plist_array_get_size(node);
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The item still belongs to the array node and must not be freed here. A null item is
        // refused by fromNode, and one refused item fails the whole array.
        std::optional<PropertyList> item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
    }
    return PropertyList(std::move(items));
}

std::optional<PropertyList> fromDictNode(plist_t node, int depth) {
    if (depth >= PropertyList::MaxDepth) {
        return std::nullopt;
    }
    PropertyList::Dictionary entries;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    // The iterator is a separate allocation that freeing the node does not cover; the owner
    // releases it on the early returns too.
    std::unique_ptr<void, CFree> iterOwner(iter);
    for (;;) {
        char* rawKey = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &child);
        // Each key is a fresh copy that has to be freed, while the child stays the property of the
        // dictionary node.
        std::unique_ptr<char, CFree> key(rawKey);
        // A null key marks the end of the dictionary and is the only normal way out of the loop.
        if (!key) {
            break;
        }
        if (!child) {
            return std::nullopt;
        }
        std::optional<PropertyList> item = fromNode(child, depth + 1);
        if (!item) {
            return std::nullopt;
        }
        entries.set(key.get(), std::move(*item));
    }
    return PropertyList(std::move(entries));
}

std::optional<PropertyList> fromNode(plist_t node, int depth) {
    if (node == nullptr) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        // Read by pointer and length: libplist's copying accessor aborts on an embedded NUL.
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (text == nullptr) {
            return PropertyList(std::string());
        }
        // Keeps the rule of toNode, which cannot write such a text either.
        if (std::memchr(text, '\0', length) != nullptr) {
            return std::nullopt; // not a text of this system
        }
        return PropertyList(std::string(text, length));
    }
    case PLIST_UINT: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        return PropertyList(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return PropertyList(number);
    }
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return PropertyList(flag != 0);
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // Widened to 64 bits before adding, because 32-bit seconds plus the offset can pass the
        // 32-bit range. One second after the reference date gives 978307201000000 microseconds
        // since 1970.
        const std::int64_t sinceEpoch =
            (static_cast<std::int64_t>(seconds) + kReferenceDateOffset) * 1000000 + micros;
        return PropertyList(PropertyList::Date(std::chrono::microseconds(sinceEpoch)));
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        std::unique_ptr<char, CFree> bytes(raw);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.get());
        // A null buffer is taken as empty data and not as an error.
        return PropertyList(bytes ? PropertyList::Data(begin, begin + length)
                                  : PropertyList::Data());
    }
    case PLIST_ARRAY:
        return fromArrayNode(node, depth);
    case PLIST_DICT:
        return fromDictNode(node, depth);
    // Node types with no counterpart in PropertyList fail the whole document and are not skipped.
    default:
        return std::nullopt;
    }
}

// Skips from text[i] (just after "<" + opener) to the end of a construct ending in `closer`.
std::size_t skipPast(std::string_view text, std::size_t i, std::string_view closer) {
    const std::size_t end = text.find(closer, i);
    // An unclosed construct runs to the end of the text, where the next search finds nothing and
    // the caller's loop stops.
    return end == std::string_view::npos ? text.size() : end + closer.size();
}

// Whether the element nesting of an XML text stays within the limit. A guard in front of
// libplist, whose parser recurses once per level; not a parser: it only counts tags.
bool xmlNestingWithinLimit(std::string_view text, int limit) {
    int depth = 0;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with("<?")) {
            i = skipPast(text, i + 2, "?>");
        } else if (rest.starts_with("<!--")) {
            i = skipPast(text, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = skipPast(text, i + 9, "]]>");
        } else if (rest.starts_with("<!")) {
            // A declaration such as a DOCTYPE may hold further declarations in square brackets. In
            // <!DOCTYPE plist [<!ENTITY a "b">]> the first ">" lies inside the brackets and is
            // passed over; only the last one ends the construct.
            int brackets = 0;
            for (i += 2; i < text.size(); ++i) {
                if (text[i] == '[') {
                    ++brackets;
                } else if (text[i] == ']') {
                    --brackets;
                } else if (text[i] == '>' && brackets <= 0) {
                    break;
                }
            }
            // Steps over the ">". If the text ended first, i is now one past its size, from where
            // find still answers npos.
            ++i;
        } else if (rest.starts_with("</")) {
            --depth;
            i = skipPast(text, i + 2, ">");
        } else {
            const std::size_t close = text.find('>', i + 1);
            if (close == std::string_view::npos) {
                return true; // not well-formed; libplist refuses it
            }
            // The order of the tests matters: a self-closing tag such as <true/> stops at the
            // first and adds no level, since no closing tag will take one away.
            if (text[close - 1] != '/' && ++depth > limit) {
                return false;
            }
            i = close + 1;
        }
    }
    return true;
}

// A big-endian unsigned number of 1 to 8 bytes at offset; nullopt outside the text.
std::optional<std::uint64_t> bigEndianAt(std::string_view bytes, std::uint64_t offset,
                                         unsigned width) {
    // The room left is found by subtraction after the offset is checked, because offset + width
    // could wrap for a huge offset read from the data.
    if (width == 0 || width > 8 || offset > bytes.size() || bytes.size() - offset < width) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        // The bytes 0x01 0x2C give 1 * 256 + 44 = 300. Without the cast to unsigned char, a byte
        // of 0x80 or more could be sign-extended and set all the higher bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// Whether a binary property list holds a string object (ASCII or UTF-16, also a dictionary
// key) with a NUL character. libplist aborts the process when it hands out such a key or UTF-16
// string, and silently cuts an ASCII one; such lists are refused before libplist reads them.
// A list whose trailer or offset table does not fit is left to libplist, which refuses it.
bool binaryStringHoldsNul(std::string_view bytes) {
    constexpr std::size_t kHeader = 8;
    constexpr std::size_t kTrailer = 32;
    // Needed before the trailer is read: a shorter text would make the subtraction below wrap.
    if (bytes.size() < kHeader + kTrailer) {
        return false;
    }
    const std::size_t objectsEnd = bytes.size() - kTrailer;
    const unsigned offsetSize = static_cast<unsigned char>(bytes[objectsEnd + 6]);
    const auto objectCount = bigEndianAt(bytes, objectsEnd + 8, 8);
    const auto tableOffset = bigEndianAt(bytes, objectsEnd + 24, 8);
    // Dividing the room for the table by the entry size avoids a product that could overflow. With
    // objectsEnd 100, a table at 90 and 2-byte offsets, at most 5 objects fit. Past this check
    // each table entry read in the loop lies before the trailer.
    if (offsetSize == 0 || offsetSize > 8 || !objectCount || !tableOffset ||
        *tableOffset > objectsEnd || *objectCount > (objectsEnd - *tableOffset) / offsetSize) {
        return false;
    }
    for (std::uint64_t i = 0; i < *objectCount; ++i) {
        const auto offset = bigEndianAt(bytes, *tableOffset + i * offsetSize, offsetSize);
        if (!offset || *offset >= objectsEnd) {
            continue;
        }
        const auto marker = static_cast<unsigned char>(bytes[*offset]);
        // The upper four bits of the marker give the type and the lower four the length: 0x53 is
        // an ASCII string of 3 characters.
        const unsigned type = marker >> 4;
        if (type != 0x5 && type != 0x6) {
            continue;
        }
        std::uint64_t count = marker & 0x0F;
        std::uint64_t start = *offset + 1;
        // A length nibble of 15 means that the real length follows as an integer object of its
        // own. After 0x5F, the bytes 0x10 0x14 say one byte wide, value 20, and the text starts 3
        // bytes after the marker.
        if (count == 0x0F) {
            if (start >= objectsEnd) {
                continue;
            }
            const auto sizeMarker = static_cast<unsigned char>(bytes[start]);
            // The nibble is an exponent, so the width can come out as large as 32768; bigEndianAt
            // answers nullopt for widths above 8.
            const unsigned width = 1u << (sizeMarker & 0x0F);
            const auto length = bigEndianAt(bytes, start + 1, width);
            if ((sizeMarker >> 4) != 0x1 || !length) {
                continue;
            }
            count = *length;
            start += 1 + width;
        }
        // UTF-16 lengths count two-byte units, not bytes.
        const std::uint64_t unit = type == 0x5 ? 1 : 2;
        // Divides again instead of multiplying, so that a huge count cannot wrap and pass the
        // check. After it, count * unit stays within the objects.
        if (start > objectsEnd || count > (objectsEnd - start) / unit) {
            continue;
        }
        const std::string_view text = bytes.substr(start, count * unit);
        for (std::size_t k = 0; k < text.size(); k += unit) {
            // In UTF-16 a single zero byte is normal, as "A" is 00 41; only a unit with both bytes
            // zero is NUL. Stepping by whole units keeps 01 00 00 41 from matching, where the two
            // zeros belong to different characters.
            if (text[k] == '\0' && (unit == 1 || text[k + 1] == '\0')) {
                return true;
            }
        }
    }
    return false;
}

// Takes ownership of the tree and frees it on return; the result holds copies and does not refer
// to libplist's nodes.
std::optional<PropertyList> fromParsedNode(PlistNode node) {
    if (!node) {
        return std::nullopt;
    }
    return fromNode(node.get(), 0);
}

// ---- JSON ----------------------------------------------------------------------------------

bool jsonNestingWithinLimit(std::string_view text, int limit) {
    int depth = 0;
    // Brackets inside strings do not nest, so ["[["] has depth 1.
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Recurses without counting depth and relies on propertyListFromJSON having checked the nesting
// beforehand.
std::optional<PropertyList> fromJSONValue(const nlohmann::ordered_json& json) {
    using Kind = nlohmann::ordered_json::value_t;
    switch (json.type()) {
    case Kind::string:
        return PropertyList(json.get_ref<const std::string&>());
    case Kind::boolean:
        return PropertyList(json.get<bool>());
    case Kind::number_integer:
        return PropertyList(json.get<std::int64_t>());
    // The parser gives non-negative integers this kind and negative ones number_integer.
    // 9223372036854775807 is the largest accepted; one more is refused, as the cast would make it
    // negative.
    case Kind::number_unsigned: {
        const auto number = json.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return PropertyList(static_cast<std::int64_t>(number));
    }
    case Kind::number_float:
        // A number written with a fraction stays real even when it is whole: 1.0 does not become
        // integer 1.
        return PropertyList(json.get<double>());
    case Kind::array: {
        PropertyList::Array items;
        items.reserve(json.size());
        for (const auto& element : json) {
            std::optional<PropertyList> item = fromJSONValue(element);
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
        }
        return PropertyList(std::move(items));
    }
    case Kind::object: {
        PropertyList::Dictionary entries;
        for (const auto& [key, element] : json.items()) {
            std::optional<PropertyList> item = fromJSONValue(element);
            if (!item) {
                return std::nullopt;
            }
            // ordered_json hands out members in the order of the text, and set keeps that order.
            entries.set(key, std::move(*item));
        }
        return PropertyList(std::move(entries));
    }
    // Includes null, which a PropertyList cannot hold: one null anywhere fails the whole document.
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> propertyListToXML(const PropertyList& value) {
    PlistNode node = toNode(value, 0);
    if (!node) {
        return std::nullopt;
    }
    char* raw = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node.get(), &raw, &length);
    if (raw == nullptr) {
        return std::nullopt;
    }
    // Copied by length before libplist's buffer is released with its own function.
    std::string xml(raw, length);
    plist_to_xml_free(raw);
    return xml;
}

std::optional<PropertyList> propertyListFromXML(std::string_view xml) {
    // The size check protects the cast to 32 bits below. The two extra levels are the <plist>
    // element around the root and a leaf such as <string> within the deepest container, both of
    // which the tag count includes but MaxDepth does not.
    if (xml.empty() || xml.size() > std::numeric_limits<std::uint32_t>::max() ||
        !xmlNestingWithinLimit(xml, PropertyList::MaxDepth + 2)) {
        return std::nullopt;
    }
    // Stays null when libplist refuses the text, which fromParsedNode turns into nullopt; the
    // parser's return value is therefore not needed.
    plist_t raw = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &raw);
    return fromParsedNode(PlistNode(raw));
}

std::optional<PropertyList> propertyListFromData(std::string_view bytes) {
    // The binary signature picks the parser; bytes without it are tried as XML.
    if (bytes.starts_with("bplist00")) {
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max() ||
            binaryStringHoldsNul(bytes)) {
            return std::nullopt;
        }
        plist_t raw = nullptr;
        plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
        return fromParsedNode(PlistNode(raw));
    }
    return propertyListFromXML(bytes);
}

std::optional<PropertyList> propertyListFromJSON(std::string_view json) {
    // Must come before the parse result is converted, since fromJSONValue has no limit of its own.
    if (!jsonNestingWithinLimit(json, PropertyList::MaxDepth)) {
        return std::nullopt;
    }
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which is tested next.
    const nlohmann::ordered_json parsed =
        nlohmann::ordered_json::parse(json.begin(), json.end(), nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return fromJSONValue(parsed);
}

} // namespace platform
