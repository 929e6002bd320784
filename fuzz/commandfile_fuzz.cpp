// Fuzz target of capsquery's command-file parser: the input is a whole command file, run through
// the grammar and every handler (presets, special pages, auto-configuration with a scripted
// SNMP walk) against a small queue PPD, with the status lines kept in memory.
// fuzz-deps: qzdevquery
#include "devquery/commandparser.h"
#include "devquery/snmpoids.h"
#include "devquery/snmpwalker.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each input runs in one private folder that is made at start-up and kept in gFolder, the state
// both entry points share. The initializer stores the PPD there and names the folder's files in
// PPD and TMPDIR, so it has to come before the first input. An input then overwrites the command
// file, is parsed, and has its temporary files cleared so that the next one starts without them.
const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                    "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                    "*PCFileName: \"FUZZ.PPD\"\n*Manufacturer: \"Fuzz\"\n*Product: \"(Fuzz)\"\n"
                    "*ModelName: \"Fuzz\"\n*ShortNickName: \"Fuzz\"\n*NickName: \"Fuzz\"\n"
                    "*OpenGroup: InstallableOptions/Installable Options\n"
                    "*OpenUI *A/A: PickOne\n*DefaultA: X\n*A X/X: \"\"\n*A Y/Y: \"\"\n"
                    "*CloseUI: *A\n*CloseGroup: InstallableOptions\n"
                    "*QZOIDInstallableOptions UnitA: \"A=Y\"\n"
                    "*QZOIDInstallableOptions Broken: \"A=\"\n";

// Reports one installed unit and two generic function types.
class ScriptedWalker : public qz::SNMPWalker {
public:
    cups_sc_status_t walk(const std::string& oid, double, cups_sc_walk_func_t callback,
                          void* context) override {
        // "UnitA" matches the PPD entry whose value is "A=Y"; the entry without a choice, Broken,
        // is not reported. The number after a value is its length without the NUL.
        if (oid == qz::installedOptionsOid()) {
            callback((oid + ".1").c_str(), "UnitA", 5, context);
        } else {
            callback((oid + ".2").c_str(), "1", 1, context);
            callback((oid + ".7").c_str(), "2", 1, context);
        }
        return CUPS_SC_STATUS_OK;
    }
};

std::string gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
    // holds the real path.
    char name[] = "/tmp/qzfuzz-commandfile-XXXXXX";
    gFolder = mkdtemp(name) != nullptr ? name : "/tmp";
    std::ofstream(gFolder + "/queue.ppd") << kPpd;
    std::filesystem::create_directory(gFolder + "/tmp");
    setenv("PPD", (gFolder + "/queue.ppd").c_str(), 1);
    setenv("TMPDIR", (gFolder + "/tmp").c_str(), 1);
    // atexit takes a plain function pointer, so the lambda captures nothing and reaches the folder
    // through gFolder, which was constructed earlier and therefore outlives this handler.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = gFolder + "/command";
    {
        // The inner scope closes the stream, so the bytes are written out before the parser opens
        // the path. Truncation keeps the tail of a longer earlier input out.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostringstream status;
    const char* argv[] = {"capsquery", "1", "user", "title", "1", "", path.c_str()};
    {
        // The count 7 must match argv, which has no closing null pointer.
        qz::QVCommandParser parser(7, argv, {std::make_shared<ScriptedWalker>(), &status});
        const int result = parser.parse();
        if (result < 0 || result > 1000) {
            std::abort();
        }
    }
    std::error_code ignored;
    // The error_code overloads report a failure without throwing.
    for (const auto& entry : std::filesystem::directory_iterator(gFolder + "/tmp", ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
    return 0;
}
