// Tests of the job-options builder: what the options hold and in which order, and that the
// option text reads back through cupsParseOptions with every awkward value as it was.
#include "platform/printing/joboptions.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using namespace platform;

// The options of a text as cupsParseOptions reads them, name to value.
std::map<std::string, std::string> parsed(const std::string& text) {
    // Given a count of 0, cupsParseOptions builds a new array and hands it back through this
    // pointer, so there is nothing to pass in.
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(text.c_str(), 0, &options);
    std::map<std::string, std::string> result;
    for (int i = 0; i < count; ++i) {
        result[options[i].name] = options[i].value;
    }
    // The names and values belong to the array; the map has its own copies by now and stays valid
    // after the array is freed.
    cupsFreeOptions(count, options);
    return result;
}

TEST(JobOptionsText, EveryValueReadsBackThroughCupsParseOptions) {
    const std::vector<std::string> values = {
        "plain",
        "two words",
        "  leading and trailing  ",
        "it's",
        "say \"hi\"",
        "back\\slash",
        "trailing\\",
        "a,b,c",
        "{braces}",
        "unbalanced {",
        "tab\there",
        "line\nbreak",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
        "",
        "=equals=",
        "'\"\\ ,{}'",
    };
    PMPrintSettings settings;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The index in the key, QZvalue0 to QZvalue15, keeps the values apart and lets a failure
        // be traced to its entry in the list.
        ASSERT_EQ(
            PMPrintSettingsSetValue(&settings, "QZvalue" + std::to_string(i), values[i], false),
            kPMNoError);
    }
    // Without a page format or PPD, only the settings contribute options, so the count at the end
    // can be exact.
    const std::string text = jobOptionsText(buildJobOptions(&settings, nullptr, nullptr));
    const auto back = parsed(text);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto found = back.find("QZvalue" + std::to_string(i));
        ASSERT_NE(found, back.end()) << i << " in " << text;
        EXPECT_EQ(found->second, values[i]) << "value " << i << " in " << text;
    }
    // Sixteen values plus two make 18. A value broken at an unescaped blank would leave its tail
    // behind as an extra option name and raise the count.
    EXPECT_EQ(back.size(), values.size() + 2) << "and copies and collate: " << text;
}

TEST(JobOptionsText, KeysThatCannotBeOptionNamesAreLeftOut) {
    PMPrintSettings settings;
    for (const char* bad : {"with blank", "a=b", "quote'd", "back\\slash", "brace{", "tab\t"}) {
        EXPECT_FALSE(isJobOptionName(bad)) << bad;
        // The settings accept these keys without complaint; it is the building of the options that
        // drops them.
        ASSERT_EQ(PMPrintSettingsSetValue(&settings, bad, "x", false), kPMNoError);
    }
    ASSERT_EQ(PMPrintSettingsSetValue(&settings, "good", "y", false), kPMNoError);
    // The explicit length of 3 keeps the NUL byte inside the string, where a plain literal would
    // end at "a". The key itself is a usable name, so here the value is the reason the option is
    // left out.
    ASSERT_EQ(PMPrintSettingsSetValue(&settings, "nul", std::string("a\0b", 3), false), kPMNoError);
    const auto options = buildJobOptions(&settings, nullptr, nullptr);
    const auto back = parsed(jobOptionsText(options));
    EXPECT_EQ(back, (std::map<std::string, std::string>{
                        {"good", "y"}, {"copies", "1"}, {"collate", "true"}}));
}

TEST(JobOptions, MarkedChoicesSettingsAndPageFormatInThatOrderLaterWinning) {
    const std::string path = std::string(QZ_FIXTURES_DIR) + "/rig/rig-test.ppd";
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    ASSERT_NE(ppd, nullptr);
    ppdMarkDefaults(ppd);
    // Marks a choice other than the default None, so that the None set in the settings below can
    // be seen to win over the PPD.
    ppdMarkOption(ppd, "QZFinisher", "Staple");

    PMPrintSettings settings;
    ASSERT_EQ(PMPrintSettingsSetValue(&settings, "QZFinisher", "None", false), kPMNoError);
    ASSERT_EQ(PMPrintSettingsSetValue(&settings, "QZItem", "v", false), kPMNoError);
    ASSERT_EQ(PMSetCopies(&settings, 3, false), kPMNoError);
    ASSERT_EQ(PMSetCollate(&settings, false), kPMNoError);
    PMPageFormat format;
    ASSERT_EQ(PMSetOrientation(&format, kPMReverseLandscape, false), kPMNoError);
    format.setPaper(std::make_shared<PMPaper>(612, 792, "Letter", "US Letter"));

    const auto options = buildJobOptions(&settings, &format, ppd);
    // Compares the list itself and not the parsed map, since a map sorts by name and would hide
    // the order.
    std::vector<std::string> lines;
    for (const auto& option : options) {
        lines.push_back(option.name + "=" + option.value);
    }
    // The marks give PageSize=A4 and QZFinisher=Staple. The settings turn Staple into None where
    // it stands and add QZItem, copies and collate; the page format then turns A4 into Letter and
    // adds the orientation. An overridden option keeps its first position.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"PageSize=Letter", "QZFinisher=None", "QZItem=v",
                                        "copies=3", "collate=false", "orientation-requested=5"}))
        << "the page format's paper replaces the marked PageSize in its place";
    ppdClose(ppd);

    // Each orientation has its own IPP value; a paper without PPD name is a custom size.
    const std::vector<std::pair<PMOrientation, std::string>> orientations = {
        {kPMPortrait, "3"},
        {kPMLandscape, "4"},
        {kPMReverseLandscape, "5"},
        {kPMReversePortrait, "6"}};
    for (const auto& [orientation, ipp] : orientations) {
        PMPageFormat custom;
        ASSERT_EQ(PMSetOrientation(&custom, orientation, false), kPMNoError);
        // The fraction is kept and a whole number gets no decimals, so 300.5 by 600 becomes
        // Custom.300.5x600.
        custom.setPaper(std::make_shared<PMPaper>(300.5, 600));
        const auto back = parsed(jobOptionsText(buildJobOptions(nullptr, &custom, nullptr)));
        EXPECT_EQ(back.at("orientation-requested"), ipp);
        EXPECT_EQ(back.at("PageSize"), "Custom.300.5x600");
    }
}

TEST(JobOptions, ThePrintingManagerCallUsesThePrintersDialogPPD) {
    PMPrintSettings settings;
    std::string text;
    // The settings and the output are valid here, so the missing printer alone causes the refusal.
    EXPECT_EQ(PMPrintSettingsToOptionsWithPrinterAndPageFormat(&settings, nullptr, nullptr, &text),
              kPMInvalidParameter);
    const std::string path = std::string(QZ_FIXTURES_DIR) + "/rig/rig-test.ppd";
    // ppdClose as the deleter closes the file once both this test and the printer have let go of
    // it.
    std::shared_ptr<ppd_file_t> ppd(ppdOpenFile(path.c_str()), ppdClose);
    ASSERT_NE(ppd, nullptr);
    ppdMarkDefaults(ppd.get());
    // Building the option text sends nothing, so the printer can do without a command sender.
    PMPrinter printer("q", nullptr, ppd);
    ASSERT_EQ(PMPrintSettingsToOptionsWithPrinterAndPageFormat(&settings, &printer, nullptr, &text),
              kPMNoError);
    // The settings are empty, so both values can only come from the defaults marked in the
    // printer's PPD.
    EXPECT_EQ(parsed(text).at("QZFinisher"), "None");
    EXPECT_EQ(parsed(text).at("PageSize"), "A4");
}

} // namespace

#pragma GCC diagnostic pop
