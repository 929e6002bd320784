// Checks the reference queue PPD as CUPS sees it: cupstestppd passes it, the private keywords
// name the definition folder and model, the stored conversion map decodes and names real
// installable options, and the filters route PostScript and command jobs.
#include "qz/resourcepaths.h"
#include "qz/vocabulary.h"

#include <array>
#include <cctype>
#include <cstdio>
// libcups marks its PPD API deprecated; this driver is a PPD driver and reads PPDs through it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <plist/plist.h>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

// Deleter for the Ppd alias. A unique_ptr does not call its deleter on null, so a failed open
// needs no special handling. Attributes, options, choices and sizes found through the PPD belong
// to it, so they must not be used once the Ppd is gone.
struct PpdClose {
    void operator()(ppd_file_t* p) const { ppdClose(p); }
};
using Ppd = std::unique_ptr<ppd_file_t, PpdClose>;

Ppd openPpd(const char* path) {
    return Ppd(ppdOpenFile(path));
}

// A null spec lets ppdFindAttr match whatever option keyword the attribute carries. A missing
// attribute and one without a value both come back as an empty string, so callers cannot tell them
// apart here.
std::string attrValue(ppd_file_t* ppd, const std::string& keyword) {
    ppd_attr_t* a = ppdFindAttr(ppd, keyword.c_str(), nullptr);
    return a && a->value ? a->value : std::string();
}

// Collects six bits per character and emits a byte once eight or more are waiting. For "TWE=", T
// (19) and W (22) give 12 bits: byte 77 'M' goes out and 4 bits stay. E (4) makes 10 bits: byte 97
// 'a' goes out, 2 bits stay, and '=' ends the loop with "Ma".
std::string decodeBase64(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const auto at = alphabet.find(c);
        // The first character outside the alphabet ends decoding. That handles the padding, but a
        // space or line break inside the text would cut the result short as well.
        if (at == std::string::npos)
            break;
        // Bits already emitted are left in place: they shift out of the unsigned value harmlessly,
        // and the 0xff mask below hides the rest.
        bits = (bits << 6) | static_cast<unsigned>(at);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

// Expects a zlib stream and returns its text only if the end of the stream was reached. Damaged,
// truncated or empty input gives an empty string, not a partial result.
std::string inflateAll(const std::string& data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    std::array<char, 1024> window;
    int rc = Z_OK;
    // Z_OK means that inflate made progress and may have more to give, so it gets an emptied
    // window again. If the input runs out before the end marker, inflate can make no progress and
    // returns Z_BUF_ERROR, which ends the loop.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(window.data());
        z.avail_out = window.size();
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is the space left unused, so the difference is the number of bytes this pass
        // wrote.
        out.append(window.data(), window.size() - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// The chunks of a stored private keyword, up to the empty one that ends the chain.
std::vector<std::string> storedChunks(ppd_file_t* ppd, const std::string& key, bool& ended) {
    std::vector<std::string> chunks;
    ended = false;
    // Chunks are looked up as key.0, key.1 and so on. Only an empty chunk sets ended; a gap in the
    // numbering or reaching 1000 chunks returns what was found with ended still false, so a caller
    // can tell a broken chain from a complete one.
    for (int i = 0; i < 1000; ++i) {
        ppd_attr_t* a = ppdFindAttr(ppd, (key + "." + std::to_string(i)).c_str(), nullptr);
        if (!a)
            return chunks;
        const std::string value = a->value ? a->value : "";
        if (value.empty()) {
            ended = true;
            return chunks;
        }
        chunks.push_back(value);
    }
    return chunks;
}

// Joins the chunks, then decodes, inflates and parses them as an XML property list. The joining
// comes first because one compressed stream runs across all the chunks. A failure at any stage
// gives an empty map, so callers need to test only for that.
std::map<std::string, std::string> storedDictionary(ppd_file_t* ppd, const std::string& key) {
    bool ended = false;
    std::string joined;
    for (const auto& c : storedChunks(ppd, key, ended))
        joined += c;
    const std::string xml = inflateAll(decodeBase64(joined));
    std::map<std::string, std::string> out;
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    // root starts as null, so a failed parse shows here. A list that parses but is not a
    // dictionary still has to be freed.
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        if (root)
            plist_free(root);
        return out;
    }
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root, &it);
    char* k = nullptr;
    plist_t v = nullptr;
    // The key is a copy that the caller must free, while the value stays owned by the tree. A null
    // key marks the end of the dictionary.
    for (plist_dict_next_item(root, it, &k, &v); k; plist_dict_next_item(root, it, &k, &v)) {
        char* s = nullptr;
        if (plist_get_node_type(v) == PLIST_STRING)
            plist_get_string_val(v, &s);
        // A value that is not a string is stored as empty text, so its key stays visible to the
        // caller's checks. Freeing the null s in that case does nothing.
        out[k] = s ? s : "";
        free(s);
        free(k);
        k = nullptr;
    }
    free(it);
    plist_free(root);
    return out;
}

// Runs the command through the shell and returns its standard output; error output is included
// only if the command redirects it. status is the wait status from pclose, where 0 means a normal
// exit with code 0, or -1 if the pipe could not be opened.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    std::array<char, 512> buf;
    // A line longer than 511 characters arrives in several pieces, which the appending puts back
    // together.
    while (fgets(buf.data(), buf.size(), p))
        out += buf.data();
    status = pclose(p);
    return out;
}

TEST(ReferencePpd, PassesCupstestppdWithoutWarnings) {
    int status = 0;
    const std::string tool = run("command -v cupstestppd", status);
    ASSERT_EQ(status, 0) << "cupstestppd not found";
    // The driver's filters live in ServerBin/filter once installed; a scratch root holds stand-ins
    // so that the check of the *cupsFilter programs looks at this PPD and not at the install.
    const fs::path root = fs::path(QZ_BINARY_DIR) / "tests/resources/cupstestppd-root";
    // relative_path() drops the leading slash. Appending an absolute path with / would discard
    // root and point at the real system folder.
    const fs::path filters = root / fs::path(qz::CupsServerBin).relative_path() / "filter";
    fs::create_directories(filters);
    for (const char* name : {"jobenvelope", "capsquery"}) {
        std::ofstream(filters / name) << "#!/bin/sh\nexit 0\n";
        // A file made by ofstream has no execute bits, so they are added here. The stream is a
        // temporary and is already closed at this point.
        fs::permissions(filters / name, fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
    }
    const std::string out =
        run("cupstestppd -R '" + root.string() + "' '" + qz::ReferencePpdPath + "' 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(": PASS"), std::string::npos) << out;
    // Only warnings about the driver's private keywords would be acceptable; there are none.
    std::size_t at = 0;
    // Each warning is cut out from "WARN" to the end of its line. On a last line without a newline
    // the length becomes very large and substr stops at the end of the text. Moving at forward by
    // one keeps the search from finding the same match again.
    while ((at = out.find("WARN", at)) != std::string::npos) {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        EXPECT_NE(line.find("QZ"), std::string::npos) << line;
        ++at;
    }
}

TEST(ReferencePpd, NamesTheDefinitionFolderAndModel) {
    Ppd ppd = openPpd(qz::ReferencePpdPath);
    ASSERT_TRUE(ppd);
    EXPECT_EQ(attrValue(ppd.get(), "QZPsdDirectory"), qz::ReferencePsdDir);
    EXPECT_EQ(attrValue(ppd.get(), "QZPsdModelName"), qz::ReferenceModelId);
    // Having the right folder name is not enough: the definition file must also be there.
    EXPECT_TRUE(fs::exists(fs::path(qz::ReferencePsdDir) / "mac_original.psd"));
    EXPECT_FALSE(attrValue(ppd.get(), "FileVersion").empty());
    EXPECT_TRUE(ppd->color_device);
    EXPECT_EQ(ppd->language_level, 3);

    Ppd installed = openPpd(qz::InstalledPpdPath);
    if (installed) { // present only after cmake --install
        EXPECT_EQ(attrValue(installed.get(), "QZPsdDirectory"), qz::InstalledPsdDir);
    }
}

TEST(ReferencePpd, RoutesPostScriptAndCommandJobsToTheDriversFilters) {
    Ppd ppd = openPpd(qz::ReferencePpdPath);
    ASSERT_TRUE(ppd);
    std::map<std::string, std::string> route;
    for (int i = 0; i < ppd->num_filters; ++i) {
        char type[256], program[1024];
        int cost = 0;
        // A filter line holds type, cost and program, as in "application/postscript 0
        // jobenvelope". The widths are one less than the buffer sizes to leave room for the
        // terminating null. Fewer than three fields stop the test before program is read.
        ASSERT_EQ(sscanf(ppd->filters[i], "%255s%d%1023s", type, &cost, program), 3);
        route[type] = program;
    }
    // A type without a route reads as an empty string here, so it fails the comparison like a
    // wrong program would.
    EXPECT_EQ(route["application/postscript"], "jobenvelope");
    EXPECT_EQ(route["application/vnd.cups-command"], "capsquery");
}

TEST(ReferencePpd, ConversionMapIsStoredInChunksAndNamesInstallableOptions) {
    Ppd ppd = openPpd(qz::ReferencePpdPath);
    ASSERT_TRUE(ppd);
    bool ended = false;
    const auto chunks = storedChunks(ppd.get(), "QZPsdPpdConversionMap", ended);
    // Has to stop the test when empty, since back() below needs at least one chunk.
    ASSERT_FALSE(chunks.empty());
    EXPECT_TRUE(ended) << "the chain has no empty chunk at its end";
    // Every chunk but the last must be full. A text of 450 characters, for example, is stored as
    // 200, 200 and 50, with "3" under ".num"; the empty chunk at the end is not counted.
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].size(), 200u) << "chunk " << i;
    EXPECT_LE(chunks.back().size(), 200u);
    EXPECT_EQ(attrValue(ppd.get(), "QZPsdPpdConversionMap.num"), std::to_string(chunks.size()));

    const auto map = storedDictionary(ppd.get(), "QZPsdPpdConversionMap");
    ASSERT_FALSE(map.empty()) << "the stored map does not decode";
    // Maps each item to the values it may take. Looking up an unknown item creates an empty set,
    // so the count() checks below fail for it.
    std::map<std::string, std::set<std::string>> vocabulary;
    for (const auto& e : qz::vocabulary::allEntries())
        if (e.kind == qz::vocabulary::EntryKind::Choice)
            vocabulary[e.item].insert(e.value);
    std::set<std::string> installable;
    for (int g = 0; g < ppd->num_groups; ++g)
        if (!strcasecmp(ppd->groups[g].name, "InstallableOptions"))
            for (int o = 0; o < ppd->groups[g].num_options; ++o)
                installable.insert(ppd->groups[g].options[o].keyword);
    ASSERT_FALSE(installable.empty());
    for (const auto& [item, keyword] : map) {
        SCOPED_TRACE(item + " -> " + keyword);
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(keyword.rfind("QZ", 0), 0u) << "PPD defaults apply only to private keywords";
        ppd_option_t* option = ppdFindOption(ppd.get(), keyword.c_str());
        ASSERT_NE(option, nullptr);
        // The option's choices are item values; the first is the "not installed" state that the
        // auto-configuration falls back to.
        for (int c = 0; c < option->num_choices; ++c)
            EXPECT_TRUE(vocabulary[item].count(option->choices[c].choice))
                << option->choices[c].choice;
        EXPECT_TRUE(std::string(option->choices[0].choice) == "off" ||
                    std::string(option->choices[0].choice) == "none");
        EXPECT_TRUE(vocabulary[item].count(option->defchoice));
    }
    // The loop above goes from the map to the PPD; this one goes back, so an installable option
    // that no item maps to is found too.
    for (const auto& keyword : installable) {
        bool mapped = false;
        for (const auto& entry : map)
            mapped = mapped || entry.second == keyword;
        EXPECT_TRUE(mapped) << keyword << " is no settings item";
    }
}

TEST(ReferencePpd, InstalledOptionAttributesSelectExistingChoices) {
    Ppd ppd = openPpd(qz::ReferencePpdPath);
    ASSERT_TRUE(ppd);
    int count = 0;
    // ppdFindNextAttr continues from a position kept inside the PPD by ppdFindAttr, so no other
    // attribute lookup on this PPD may be put into the loop body.
    for (ppd_attr_t* a = ppdFindAttr(ppd.get(), "QZOIDInstallableOptions", nullptr); a;
         a = ppdFindNextAttr(ppd.get(), "QZOIDInstallableOptions", nullptr), ++count) {
        const std::string value = a->value ? a->value : "";
        // The value has the form keyword=choice and is split at the first '='. Without the '='
        // there is nothing to look up, so the test stops.
        const auto eq = value.find('=');
        ASSERT_NE(eq, std::string::npos) << value;
        ASSERT_NE(a->spec[0], '\0');
        ppd_option_t* option = ppdFindOption(ppd.get(), value.substr(0, eq).c_str());
        ASSERT_NE(option, nullptr) << value;
        EXPECT_NE(ppdFindChoice(option, value.substr(eq + 1).c_str()), nullptr) << value;
    }
    // Without a minimum, a PPD that had lost these attributes would pass with the loop never run.
    EXPECT_GE(count, 14);
}

TEST(ReferencePpd, NoAttributeShadowsASettingsItem) {
    // The filter takes a PPD attribute named like an item as that item's job value.
    Ppd ppd = openPpd(qz::ReferencePpdPath);
    ASSERT_TRUE(ppd);
    // Choice entries are skipped, because only the names of items may not appear as attributes.
    for (const auto& e : qz::vocabulary::allEntries()) {
        if (e.kind == qz::vocabulary::EntryKind::Item) {
            EXPECT_EQ(ppdFindAttr(ppd.get(), e.item, nullptr), nullptr) << e.item;
        }
    }
}

TEST(ReferencePpd, ImageableAreasLieInsideTheirPapers) {
    Ppd ppd = openPpd(qz::ReferencePpdPath);
    ASSERT_TRUE(ppd);
    ASSERT_GE(ppd->num_sizes, 10);
    for (int i = 0; i < ppd->num_sizes; ++i) {
        // Sizes are in points, measured from the lower left corner of the page. The strict
        // comparisons demand a margin on all four sides: on a 612 point wide page, left 12 and
        // right 600 pass, while right 612 fails.
        const ppd_size_t& s = ppd->sizes[i];
        SCOPED_TRACE(s.name);
        EXPECT_GT(s.left, 0);
        EXPECT_GT(s.bottom, 0);
        EXPECT_LT(s.left, s.right);
        EXPECT_LT(s.bottom, s.top);
        EXPECT_LT(s.right, s.width);
        EXPECT_LT(s.top, s.length);
    }
    EXPECT_NE(ppdPageSize(ppd.get(), "A4"), nullptr);
    EXPECT_NE(ppdPageSize(ppd.get(), "Letter"), nullptr);
}

} // namespace
