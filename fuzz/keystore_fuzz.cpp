// Fuzz target of the private PPD keyword store reader: the input is cut into PPD chunk lines
// (one per input line) of a real PPD, read back with libcups, joined, Base64-decoded, inflated
// and parsed as a property list, as the dialog and the filter read a queue's PPD.
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/ppd.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cups/ppd.h>
#include <string>
#include <unistd.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

const char kHeader[] = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                       "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                       "*PCFileName: \"FUZZ.PPD\"\n*Manufacturer: \"Fuzz\"\n*Product: \"(Fuzz)\"\n"
                       "*ModelName: \"Fuzz\"\n*ShortNickName: \"Fuzz\"\n*NickName: \"Fuzz\"\n";

// Only Base64 characters and "=" reach a chunk, as the scheduler's status lines carry them;
// everything else ends the line.
std::string chunkLines(const std::uint8_t* data, std::size_t size) {
    std::string lines;
    std::string chunk;
    int index = 0;
    auto flush = [&]() {
        lines += "*QZFuzz." + std::to_string(index++) + ": " + chunk + "\n";
        chunk.clear();
    };
    for (std::size_t i = 0; i < size && index < 100000; ++i) {
        const char c = static_cast<char>(data[i]);
        const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
        if (base64) {
            chunk += c;
        } else if (c == '\n') {
            flush();
        }
    }
    if (!chunk.empty()) {
        flush();
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader also decodes directly, without a PPD.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<qz::DynamicPPDReader::Data> inflated =
        qz::DynamicPPDReader::decompressByteData(qz::DynamicPPDReader::decodeBase64String(text));
    if (inflated) {
        platform::propertyListFromData(
            std::string_view(reinterpret_cast<const char*>(inflated->data()), inflated->size()));
    }

    char path[] = "/tmp/qz-keystore-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return 0;
    }
    const std::string ppdText = kHeader + chunkLines(data, size);
    const bool written =
        write(fd, ppdText.data(), ppdText.size()) == static_cast<ssize_t>(ppdText.size());
    close(fd);
    ppd_file_t* ppd = written ? ppdOpenFile(path) : nullptr;
    unlink(path);
    if (ppd != nullptr) {
        auto reader = qz::DynamicPPDReader::readerWithPPD(ppd);
        reader->dictionaryForPPDKey("QZFuzz");
        ppdClose(ppd);
    }
    return 0;
}
