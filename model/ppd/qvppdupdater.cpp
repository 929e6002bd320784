// Encoding of the dynamic PPD keys (Boost.Iostreams zlib, APR-util Base64) and their status
// lines, formatted with the same positional placeholders as the scheduler-facing table.
#include "model/ppd/qvppdupdater.h"

#include "base/driverlog.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/presetkey.h"

#include <apr_base64.h>
#include <boost/format.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <iostream>
#include <vector>

namespace qz {

namespace {

namespace io = boost::iostreams;

// The status lines, as the scheduler reads them.
constexpr const char* kChunkLine = "PPD: %1%.%2%=%3%";
// The number in the terminator is the index after the last chunk, with nothing behind the equals
// sign. Three chunks numbered 0 to 2 are thus followed by an empty entry numbered 3.
constexpr const char* kTerminatorLine = "PPD: %1%.%2%=";
// The count covers the chunks only and leaves the terminator out, so it equals the number printed
// in the terminator line.
constexpr const char* kCountLine = "PPD: %1%.num=%2%";

// Returns a complete zlib stream, which has some bytes even for empty input because the header and
// checksum are written regardless.
std::string compressed(std::string_view bytes) {
    io::zlib_params params;
    params.level = io::zlib::default_compression;
    params.method = io::zlib::deflated;
    params.window_bits = 15;
    params.mem_level = 8;
    params.strategy = io::zlib::default_strategy;
    // Keeps the zlib header and the closing checksum around the deflate data; with true the result
    // would be a raw deflate stream.
    params.noheader = false;
    std::string output;
    {
        // The inner block matters: the compressor writes its last bytes only when the stream is
        // closed, which its destructor does here. Returning from inside the block could hand back
        // a truncated stream.
        io::filtering_ostream out;
        // The filter has to be pushed before the device, because pushing the device completes the
        // chain and makes the stream ready for writing.
        out.push(io::zlib_compressor(params));
        out.push(io::back_inserter(output));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return output;
}

// A key as it may appear in an error line: printable ASCII only, at most 64 characters.
std::string printableKey(const std::string& key) {
    // Cuts first and then replaces byte by byte, so a character of several UTF-8 bytes becomes
    // several question marks. A space and a line feed are replaced too: "a b" is shown as "a?b",
    // and a key cannot start a new status line.
    std::string shown;
    for (char c : key.substr(0, 64)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte > 0x20 && byte < 0x7f ? c : '?';
    }
    return shown;
}

} // namespace

QVPPDUpdater::QVPPDUpdater() : out_(std::cerr) {}

// Only a reference is kept, so the stream must outlive the updater.
QVPPDUpdater::QVPPDUpdater(std::ostream& statusOut) : out_(statusOut) {}

// The value is serialised before the key is looked at, so a value that cannot be written is
// reported even when the key would be refused as well.
bool QVPPDUpdater::updatePPDWithNameAndValue(const std::string& key,
                                             const platform::PropertyList& value) {
    writeLog(LogLevel::Full, "BEGIN %s", "QVPPDUpdater::updatePPDWithNameAndValue");
    std::optional<std::string> xml = platform::propertyListToXML(value);
    if (!xml) {
        // The key has not been checked at this point, which is why it goes through printableKey.
        out_ << "ERROR: The value for " << printableKey(key)
             << " cannot be written as a property list\n"
             << std::flush;
        return false;
    }
    return updatePPDWithNameAndData(key, *xml);
}

bool QVPPDUpdater::refuseKey(const std::string& key) {
    out_ << "ERROR: Refusing to store a property list under the PPD keyword \"" << printableKey(key)
         << "\"\n"
         << std::flush;
    writeLog(LogLevel::Full, "QVPPDUpdater: refused key \"%s\"", printableKey(key).c_str());
    return false;
}

// A key has to pass two tests: the narrower user list here, then the general storable test that
// updatePPDWithNameAndData applies to all callers.
bool QVPPDUpdater::updatePPDWithUserKeyAndData(const std::string& key, std::string_view data) {
    writeLog(LogLevel::Full, "BEGIN %s", "QVPPDUpdater::updatePPDWithUserKeyAndData");
    if (!isUserStorablePPDKey(key)) {
        return refuseKey(key);
    }
    return updatePPDWithNameAndData(key, data);
}

// All checks come before the first "PPD: " line, so a refused value never leaves part of a key
// behind in the output.
bool QVPPDUpdater::updatePPDWithNameAndData(const std::string& key, std::string_view data) {
    writeLog(LogLevel::Full, "BEGIN %s", "QVPPDUpdater::updatePPDWithNameAndData");
    if (!isStorablePPDKey(key)) {
        return refuseKey(key);
    }
    // Without a NUL, find gives npos and substr keeps the whole view. The UTF-8 and size checks
    // below therefore apply only to the bytes that are stored.
    const std::string_view text = data.substr(0, data.find('\0'));
    if (!isWellFormedUtf8(text)) {
        out_ << "ERROR: The property list for " << key << " is not UTF-8 text\n" << std::flush;
        return false;
    }
    // The limit is on the text before compression, not on the length of the Base64 form.
    if (text.size() > kMaxInflatedPPDValue) {
        out_ << "ERROR: The property list for " << key << " is larger than " << kMaxInflatedPPDValue
             << " bytes\n"
             << std::flush;
        return false;
    }
    const std::string encoded = encodedText(text);
    std::size_t index = 0;
    // For 450 encoded characters the starts are 0, 200 and 400, giving chunks 0, 1 and 2 of 200,
    // 200 and 50 characters; substr shortens the last one. The index is declared outside the loop
    // because it ends as the chunk count, here 3.
    for (std::size_t start = 0; start < encoded.size(); start += kPPDChunkLength, ++index) {
        out_ << boost::format(kChunkLine) % key % index % encoded.substr(start, kPPDChunkLength)
             << '\n'
             << std::flush;
    }
    out_ << boost::format(kTerminatorLine) % key % index << '\n' << std::flush;
    out_ << boost::format(kCountLine) % key % index << '\n' << std::flush;
    writeLog(LogLevel::Full, "END %s", "QVPPDUpdater::updatePPDWithNameAndData");
    return true;
}

std::string QVPPDUpdater::encodedText(std::string_view bytes) {
    const std::string zipped = compressed(bytes);
    // The length from APR includes room for the closing NUL: 30 zipped bytes need 41 characters,
    // 40 of text and one NUL. Building the string from the pointer below stops at that NUL and
    // leaves it out.
    std::vector<char> base64(
        static_cast<std::size_t>(apr_base64_encode_len(static_cast<int>(zipped.size()))));
    apr_base64_encode_binary(base64.data(), reinterpret_cast<const unsigned char*>(zipped.data()),
                             static_cast<int>(zipped.size()));
    return std::string(base64.data());
}

// Decodes each sequence to its code point and then checks the value, since a correct bit pattern
// alone does not rule out overlong forms or surrogates. Empty input is well formed.
bool isWellFormedUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            cp = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            cp = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            // A lead from 0x80 to 0xc1 is a stray continuation byte or could only start an
            // overlong form, and one above 0xf4 would go beyond the last code point.
            return false;
        }
        // The sequence would run past the end; this test also keeps the loop below inside the
        // view.
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: for e2 82 ac the value goes from 0x2 to 0x82
            // to 0x20ac.
            cp = (cp << 6) | (next & 0x3f);
        }
        const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // Examples of what is caught here: e0 80 80 gives 0, below the minimum of 0x800; ed a0 80
        // gives the surrogate 0xd800; f4 90 80 80 gives 0x110000.
        if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace qz
