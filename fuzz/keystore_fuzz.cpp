// Fuzz target of the private PPD keyword store reader: the input is the stored value (after a
// first byte that says how the chain is kept), compressed and Base64-encoded as capsquery's
// writer does it, cut into the chunk lines of a queue's PPD, read back with libcups, joined,
// decoded, inflated and parsed as a property list, as the dialog and the filter read a PPD; the
// same chain stored as the permanent values goes through their reader into the settings
// database. An intact chain reads back to exactly the stored bytes.
// fuzz-deps: qzmodel qzfoundation qzresourcepaths
#include "fuzz/storedppdsupport.h"
#include "model/database/capsdb.h"
#include "model/items/commonitem.h"
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/permanentvaluesstore.h"
#include "model/ppd/ppd.h"
#include "model/ppd/qvppdupdater.h"
#include "qz/resourcepaths.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// How the chain of chunk lines is kept in the PPD.
enum class Chain { Intact, WrongCount, NoTerminator, ChunkMissing, ChunkDamaged, Count };

// The "PPD: " status lines of the encoded text under key, as capsquery's writer prints them,
// changed as the chain form says.
std::string statusLines(const std::string& key, const std::string& encoded, Chain chain) {
    std::vector<std::string> chunks;
    for (std::size_t start = 0; start < encoded.size(); start += qz::kPPDChunkLength) {
        chunks.push_back(encoded.substr(start, qz::kPPDChunkLength));
    }
    const std::size_t count = chunks.size();
    if (chain == Chain::ChunkDamaged && !chunks.empty()) {
        chunks[count / 2][chunks[count / 2].size() / 2] = '*';
    }
    std::string lines;
    for (std::size_t i = 0; i < count; ++i) {
        if (chain != Chain::ChunkMissing || i != count / 2) {
            lines += "PPD: " + key + "." + std::to_string(i) + "=" + chunks[i] + "\n";
        }
    }
    if (chain != Chain::NoTerminator) {
        lines += "PPD: " + key + "." + std::to_string(count) + "=\n";
    }
    lines += "PPD: " + key +
             ".num=" + std::to_string(chain == Chain::WrongCount ? count + 1 : count) + "\n";
    return lines;
}

bool sameBytes(const qz::DynamicPPDReader::Data& data, std::string_view bytes) {
    return data.size() == bytes.size() &&
           std::string_view(reinterpret_cast<const char*>(data.data()), data.size()) == bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto chain = static_cast<Chain>(data[0] % static_cast<unsigned>(Chain::Count));
    const std::string_view stored(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string encoded = qz::QVPPDUpdater::encodedText(stored);

    // The decoder on its own gives back what the writer encoded.
    const auto inflated =
        qz::DynamicPPDReader::decompressByteData(qz::DynamicPPDReader::decodeBase64String(encoded));
    if (!inflated || !sameBytes(*inflated, stored)) {
        __builtin_trap();
    }
    (void)platform::propertyListFromData(stored);

    const std::string lines =
        statusLines("QZFuzz", encoded, chain) + statusLines(qz::kPSDValuesKey, encoded, chain);
    ppd_file_t* ppd = qzfuzz::openPPD(qzfuzz::kSmallPPD, qzfuzz::ppdLinesOfStatusLines(lines));
    if (ppd == nullptr) {
        __builtin_trap();
    }
    {
        const auto wrapper = qz::PPD::ppdWithPPDStruct(ppd);
        const qz::DynamicPPDReader reader(wrapper);
        const auto read = reader.dataForPPDKey("QZFuzz");
        if (chain == Chain::Intact && (!read || !sameBytes(*read, stored))) {
            __builtin_trap();
        }
        (void)reader.dictionaryForPPDKey("QZFuzz");
        (void)reader.arrayForPPDKey("QZFuzz");

        // The permanent values reader hands what it finds to a database of the listed items.
        static const std::string list =
            std::string(qz::BundlePlistsDir) + "/permanent_psditems.plist";
        const qz::PSDValuePPDStore values(wrapper, list);
        (void)values.QV_loadPSDKeyValue();
        qz::CapsDB db;
        for (const char* name : {"pmc_onlist", "pmc_offlist"}) {
            db.addItem(qz::CommonItem::commonItemWithName(name, qz::Value::valueWithString(""),
                                                          true, false, 1));
        }
        values.loadValuesToCapsDB(db);
    }
    ppdClose(ppd);
    return 0;
}
