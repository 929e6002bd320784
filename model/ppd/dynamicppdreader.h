// Reads the property lists that the driver keeps in the queue's PPD under private keywords
// ("dynamic PPD keys"): the media catalog, halftones, custom papers, presets, the item-to-option
// map. capsquery's QVPPDUpdater writes them; the dialog, the filter and the tools read them here.
//
// Stored form of a key K (the reading this code and every writer of it follow, including the
// generated lines of the shipped PPDs):
//   1. the value serialised as an XML property list (version 1.0, UTF-8, libplist's layout);
//   2. those bytes, up to a first NUL if any, compressed as one zlib stream (RFC 1950 header and
//      Adler-32 trailer; level -1 i.e. 6, deflate, window bits 15, memory level 8, default
//      strategy);
//   3. the compressed bytes as standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks);
//   4. the Base64 text cut into chunks of exactly 200 characters, the last one 1 to 200;
//   5. with n chunks, PPD lines "*K.0: <chunk 0>" ... "*K.<n-1>: <chunk n-1>", then the empty
//      terminator "*K.<n>: " and the count "*K.num: <n>" (indexes decimal, no leading zeros;
//      values unquoted, as the scheduler writes "PPD: K.i=value" status lines into the PPD).
//      A quoted empty value ("") reads the same as the empty terminator.
// Readers join K.0, K.1, ... until the first empty value; a missing K.i before that breaks the
// whole chain (nothing is read). K.num is never read. Chunks beyond the terminator (left by an
// older, longer value) are ignored. Inflated data is capped at 16 MiB.
#pragma once

#include "model/ppd/ppdhandle.h"
#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class PPD;

// Largest inflated size of one dynamic PPD key (16 MiB of XML).
inline constexpr std::size_t kMaxInflatedPPDValue = 16u * 1024u * 1024u;

// Reader of the dynamic PPD keys of one PPD. Nothing is cached: every call reads the chunks
// through the PPD handle again.
class DynamicPPDReader : public platform::Object {
public:
    using Data = std::vector<std::uint8_t>;

    // A reader over a PPD handle (wrapped in a new PPD) or over a wrapper.
    static std::shared_ptr<DynamicPPDReader> readerWithPPD(ppd_file_t* ppdFile);
    static std::shared_ptr<DynamicPPDReader> readerWithPPDObject(std::shared_ptr<PPD> ppd);
    explicit DynamicPPDReader(std::shared_ptr<PPD> ppd);

    std::string className() const override { return "QZ52M7K4_CLS_DynamicPPDReader"; }

    const std::shared_ptr<PPD>& ppd() const { return ppd_; }
    void setPpd(std::shared_ptr<PPD> ppd) { ppd_ = std::move(ppd); }

    // The chunks K.0, K.1, ... joined up to the first empty one; nullopt when K.0 or any chunk
    // before the empty one is missing.
    static std::optional<std::string> QV_combinedPPDValueForKey(const std::string& key,
                                                                const PPD& ppd);
    // The text's bytes decoded as standard Base64; decoding stops at the first character
    // outside the alphabet (so at "=" padding or any stray byte). Never fails.
    static Data decodeBase64String(const std::string& text);
    // The zlib stream inflated; nullopt (with "ERROR: inflate...: <reason>" on standard error)
    // when the stream is corrupt, truncated, or inflates beyond kMaxInflatedPPDValue.
    static std::optional<Data> decompressByteData(const Data& data);

    // Joined, decoded and inflated; nullopt when the chain is absent or broken or the data
    // does not inflate.
    std::optional<Data> dataForPPDKey(const std::string& key) const;
    // The stored property list, of whatever type (callers check it); nullopt when there is no
    // data or it does not parse. The two names differ only in what the caller expects.
    std::optional<platform::PropertyList> arrayForPPDKey(const std::string& key) const;
    std::optional<platform::PropertyList> dictionaryForPPDKey(const std::string& key) const;

    // The entries of the "QZMedia" array whose "media-id" is a non-empty string, in stored
    // order; empty when the key is absent or does not hold an array.
    platform::PropertyList::Array validMediaCatalog() const;

private:
    std::shared_ptr<PPD> ppd_;
};

} // namespace qz
