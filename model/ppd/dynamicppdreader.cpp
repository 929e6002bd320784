// Joining, Base64 decoding (APR-util) and inflating (Boost.Iostreams zlib) of the dynamic PPD
// keys, then property-list parsing. The stored form is described in dynamicppdreader.h.
#include "model/ppd/dynamicppdreader.h"

#include "model/ppd/ppd.h"

#include <apr_base64.h>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <cstdio>
#include <string_view>
#include <zlib.h>

namespace qz {

namespace {

namespace io = boost::iostreams;

const char* zlibMessage(int code) {
    const char* text = zError(code);
    return text != nullptr && *text != '\0' ? text : "???";
}

// '=' is left out on purpose, so that padding ends the valid prefix in decodeBase64String just as
// a stray byte does.
bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

} // namespace

std::shared_ptr<DynamicPPDReader> DynamicPPDReader::readerWithPPD(ppd_file_t* ppdFile) {
    return std::make_shared<DynamicPPDReader>(PPD::ppdWithPPDStruct(ppdFile));
}

std::shared_ptr<DynamicPPDReader> DynamicPPDReader::readerWithPPDObject(std::shared_ptr<PPD> ppd) {
    return std::make_shared<DynamicPPDReader>(std::move(ppd));
}

DynamicPPDReader::DynamicPPDReader(std::shared_ptr<PPD> ppd) : ppd_(std::move(ppd)) {}

std::optional<std::string> DynamicPPDReader::QV_combinedPPDValueForKey(const std::string& key,
                                                                       const PPD& ppd) {
    std::string result;
    for (unsigned long index = 0;; ++index) {
        std::optional<std::string> chunk = ppd.ppdValueForKey(key + "." + std::to_string(index));
        // A gap before the terminator drops what was joined so far, since part of a compressed
        // stream is of no use. With "AB", "CD" and "" the result is "ABCD"; without the "" it is
        // nullopt.
        if (!chunk) {
            return std::nullopt;
        }
        // An empty first chunk is a valid end too: the result is then an empty string, not
        // nullopt.
        if (chunk->empty()) {
            return result;
        }
        result += *chunk;
    }
}

DynamicPPDReader::Data DynamicPPDReader::decodeBase64String(const std::string& text) {
    // APR stops at the first byte outside the alphabet too; cutting there first keeps its
    // length computation and its decoding on the same prefix.
    std::size_t valid = 0;
    while (valid < text.size() && isBase64Character(text[valid])) {
        ++valid;
    }
    const std::string prefix = text.substr(0, valid);
    // The length call gives an upper bound for the buffer; the decode call returns the true count.
    // "QUI=" is cut to "QUI" and decodes to the two bytes "AB".
    Data bytes(static_cast<std::size_t>(apr_base64_decode_len(prefix.c_str())));
    const int length =
        apr_base64_decode_binary(reinterpret_cast<unsigned char*>(bytes.data()), prefix.c_str());
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return bytes;
}

std::optional<DynamicPPDReader::Data> DynamicPPDReader::decompressByteData(const Data& data) {
    Data output;
    // Twice the input is only a first guess at the size, and the cap keeps a large input from
    // reserving more than the output may ever hold.
    output.reserve(std::min<std::size_t>(data.size() * 2, kMaxInflatedPPDValue));
    io::filtering_istream in;
    try {
        // The filter must go in before the source, because pushing a source completes the chain.
        // The source refers to the bytes without copying them, so data must outlive the stream.
        in.push(io::zlib_decompressor());
        in.push(io::array_source(reinterpret_cast<const char*>(data.data()), data.size()));
    } catch (const io::zlib_error& error) {
        std::fprintf(stderr, "ERROR: inflateInit: %s\n", zlibMessage(error.error()));
        return std::nullopt;
    }
    // By default an istream catches an exception thrown while reading and just sets badbit, which
    // would make a corrupt stream look like a normal end. With badbit in the mask the exception
    // reaches the handlers below.
    in.exceptions(std::ios::badbit);
    try {
        char window[1024];
        for (;;) {
            // A short read sets eofbit and failbit, which are not in the mask, so the last part
            // still arrives through gcount(). 2500 bytes come as 1024, 1024 and 452, and the next
            // read gives 0 and ends the loop.
            in.read(window, sizeof window);
            const std::streamsize filled = in.gcount();
            if (filled <= 0) {
                break;
            }
            // The running total is tested before the insert, because a small input can inflate to
            // a huge output. Exactly kMaxInflatedPPDValue bytes pass; one more discards everything
            // instead of returning a cut value.
            if (output.size() + static_cast<std::size_t>(filled) > kMaxInflatedPPDValue) {
                std::fprintf(stderr, "ERROR: inflate: data larger than %zu bytes\n",
                             kMaxInflatedPPDValue);
                return std::nullopt;
            }
            output.insert(output.end(), window, window + filled);
        }
    } catch (const io::zlib_error& error) {
        std::fprintf(stderr, "ERROR: inflate: %s\n", zlibMessage(error.error()));
        return std::nullopt;
    } catch (const std::exception&) {
        // A stream that ends before the zlib trailer.
        std::fprintf(stderr, "ERROR: inflate: %s\n", zlibMessage(Z_BUF_ERROR));
        return std::nullopt;
    }
    return output;
}

std::optional<DynamicPPDReader::Data>
DynamicPPDReader::dataForPPDKey(const std::string& key) const {
    if (!ppd_) {
        return std::nullopt;
    }
    std::optional<std::string> joined = QV_combinedPPDValueForKey(key, *ppd_);
    if (!joined) {
        return std::nullopt;
    }
    return decompressByteData(decodeBase64String(*joined));
}

std::optional<platform::PropertyList>
DynamicPPDReader::arrayForPPDKey(const std::string& key) const {
    std::optional<Data> data = dataForPPDKey(key);
    if (!data) {
        return std::nullopt;
    }
    return platform::propertyListFromData(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

std::optional<platform::PropertyList>
DynamicPPDReader::dictionaryForPPDKey(const std::string& key) const {
    return arrayForPPDKey(key);
}

// Filters on "media-id" alone and copies the entry whole. An entry with a wrong type under another
// key is kept here, while MediaCatalogEntry::fromPropertyList refuses it.
platform::PropertyList::Array DynamicPPDReader::validMediaCatalog() const {
    platform::PropertyList::Array valid;
    std::optional<platform::PropertyList> stored = arrayForPPDKey("QZMedia");
    if (!stored || stored->array() == nullptr) {
        return valid;
    }
    for (const platform::PropertyList& entry : *stored->array()) {
        const platform::PropertyList::Dictionary* fields = entry.dictionary();
        // An entry that is not a dictionary gives null here as well, so the one condition below
        // drops it without a message.
        const platform::PropertyList* mediaId = fields ? fields->find("media-id") : nullptr;
        if (mediaId != nullptr && mediaId->string() != nullptr && !mediaId->string()->empty()) {
            valid.push_back(entry);
        }
    }
    return valid;
}

} // namespace qz
