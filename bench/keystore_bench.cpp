// Benchmarks of the private PPD keyword store: encoding a 1 MB property list into its stored
// form and decoding it again, beside raw zlib compression of the same XML bytes.
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/qvppdupdater.h"
#include "platform/foundation/plist.h"

#include <benchmark/benchmark.h>
#include <sstream>
#include <string>
#include <zlib.h>

namespace {

using platform::PropertyList;

// An array of media-like entries whose XML form is about 1 MB.
const std::string& megabyteXML() {
    // The lambda runs once, on the first call, and the static keeps its result. The benchmarks
    // below fetch the text before their timed loops, so building it is not measured.
    static const std::string xml = [] {
        PropertyList::Array entries;
        std::string text;
        // The size is known only after converting the whole array, so it is taken at i = 0, 256,
        // 512 and so on; converting after each entry would repeat the work for a growing array.
        // The text can thus pass 1024 * 1024 bytes by up to 255 entries before the loop ends.
        for (int i = 0; text.size() < 1024 * 1024; ++i) {
            PropertyList::Dictionary entry;
            entry.set("media-id", "media-" + std::to_string(i));
            entry.set("media-name", "Coated Gloss " + std::to_string(i % 97) + " gsm");
            // Weights run from 80 to 299 and names repeat after 97 entries, while the id differs
            // each time, so entries are alike but not identical.
            entry.set("media-weight", PropertyList(80 + i % 220));
            entry.set("media-color", i % 3 == 0 ? "white" : "ivory");
            entries.push_back(PropertyList(entry));
            if (i % 256 == 0) {
                text = platform::propertyListToXML(PropertyList(entries)).value_or("");
            }
        }
        return platform::propertyListToXML(PropertyList(entries)).value_or("");
    }();
    return xml;
}

void BM_StoreEncode(benchmark::State& state) {
    const auto plist = platform::propertyListFromXML(megabyteXML());
    if (!plist) {
        state.SkipWithError("property list did not read");
        return;
    }
    for (auto _ : state) {
        // A new stream for each pass keeps the output of earlier passes from piling up.
        std::ostringstream out;
        qz::QVPPDUpdater updater(out);
        benchmark::DoNotOptimize(updater.updatePPDWithNameAndValue("QZMedia", *plist));
    }
    // The rate counts XML bytes, not stored bytes, as in the other benchmarks here, so their
    // figures can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabyteXML().size()));
}
BENCHMARK(BM_StoreEncode)->Unit(benchmark::kMillisecond);

void BM_StoreDecode(benchmark::State& state) {
    const std::string encoded = qz::QVPPDUpdater::encodedText(megabyteXML());
    for (auto _ : state) {
        // The stored form is undone from the outside in: base64 text to compressed bytes, then to
        // XML bytes. The parse below reads them through a string_view, so bytes must stay alive
        // until it is done.
        auto bytes = qz::DynamicPPDReader::decompressByteData(
            qz::DynamicPPDReader::decodeBase64String(encoded));
        if (!bytes) {
            state.SkipWithError("stored form did not decode");
            break;
        }
        auto plist = platform::propertyListFromXML(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        benchmark::DoNotOptimize(plist);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabyteXML().size()));
}
BENCHMARK(BM_StoreDecode)->Unit(benchmark::kMillisecond);

void BM_RawZlibCompress(benchmark::State& state) {
    const std::string& xml = megabyteXML();
    std::string out(compressBound(xml.size()), '\0');
    for (auto _ : state) {
        // compress2 takes size as the room in the buffer and overwrites it with the length
        // produced, so it is set again in each pass. compressBound covers the worst case for this
        // input length.
        uLongf size = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(xml.data()), xml.size(), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_RawZlibCompress)->Unit(benchmark::kMillisecond);

void BM_RawZlibUncompress(benchmark::State& state) {
    const std::string& xml = megabyteXML();
    std::string compressed(compressBound(xml.size()), '\0');
    uLongf compressedSize = compressed.size();
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
              reinterpret_cast<const Bytef*>(xml.data()), xml.size(), Z_DEFAULT_COMPRESSION);
    // uncompress needs a buffer for the full result, and the XML's own length is exactly that. On
    // the input side compressedSize now holds the real length, which can be less than the
    // buffer's.
    std::string out(xml.size(), '\0');
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(compressed.data()), compressedSize);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_RawZlibUncompress)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
