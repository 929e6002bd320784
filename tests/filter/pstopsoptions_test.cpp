// Tests of pstops' options: values quoted so that cupsParseOptions reads each one back whole,
// and which options pstops gets on the reference queue (the PPD choices of the settled items,
// and only the standard options no item carries).
#include "filter/pstopsoptions.h"
#include "qz/resourcepaths.h"
#include "tests/rig/libcupsleaks.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// Both tests take option text through libcups and compare the whole result, so a lost, split or
// extra option shows up as a difference. The first builds text from name and value pairs and
// parses it back with cupsParseOptions. The second goes the other way: it parses a job's options,
// marks them in the reference PPD, and passes both to pstopsOptions with the settled choices. One
// open PPD and one option map serve all its cases, so the marks are set anew for each.
TEST(PstopsOptions, QuotedValuesReadBackWhole) {
    const std::string values[] = {
        "A4",         "double thick", "a\"b",    "back\\slash", "it's",       "{braced}",
        "",           "tab\there",    "1-3,5",   "trailing ",   " leading",   "x=y z",
        "\"quoted\"", "new\nline",    "ünïcode", "'single'",    "semi;colon", "a b\\\" c",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // The second option stands guard behind the value: a quote that closes too early or runs
        // on would split or swallow it, and the count would no longer be 2.
        const std::string text = qz::pstopsOptionText({{"page-border", value}, {"next", "1"}});
        cups_option_t* options = nullptr;
        const int count = cupsParseOptions(text.c_str(), 0, &options);
        ASSERT_EQ(count, 2) << text;
        const char* read = cupsGetOption("page-border", count, options);
        EXPECT_EQ(read != nullptr ? std::string(read) : "<none>", value) << text;
        EXPECT_STREQ(cupsGetOption("next", count, options), "1") << text;
        cupsFreeOptions(count, options);
    }
    EXPECT_EQ(qz::quotedOptionValue("A4"), "A4");
    EXPECT_EQ(qz::quotedOptionValue("double thick"), "\"double thick\"");
    EXPECT_EQ(qz::pstopsOptionText({}), "");
}

TEST(PstopsOptions, PstopsGetsTheTicketsChoicesAndOnlyTheOptionsNoItemCarries) {
    ppd_file_t* ppd = ppdOpenFile(qz::ReferencePpdPath);
    ASSERT_NE(ppd, nullptr);
    const qz::OptionMap map = qz::OptionMap::mapWithPPD(ppd);
    // A space follows every pair, the last one too, so a case can append to this text and still
    // match exactly.
    const std::string defaults = "PageSize=A4 InputSlot=Auto MediaType=Plain Duplex=None "
                                 "ColorModel=CMYK OutputBin=PrinterDefault ";
    struct Case {
        const char* options;
        std::map<std::string, std::string> settled;
        std::string expected;
    };
    // An option missing from the expected text is one pstops must not get: number-up=2 is dropped
    // while number-up=6 passes with its layout, and documentsize=8k leaves no PageSize at all.
    const Case cases[] = {
        {"", {}, defaults},
        {"number-up=2 orientation-requested=4 mirror=true page-ranges=1-2", {}, defaults},
        {"number-up=6 number-up-layout=btlr page-set=even page-border='double thick'",
         {},
         defaults + "page-set=even page-border=\"double thick\" number-up=6 "
                    "number-up-layout=btlr "},
        {"mirror=on orientation-requested=7", {}, defaults + "orientation-requested=7 "},
        {"sides=two-sided-long-edge media=A3,tray-2 print-color-mode=monochrome",
         {},
         "PageSize=A3 InputSlot=Tray2 MediaType=Plain Duplex=DuplexNoTumble ColorModel=Gray "
         "OutputBin=PrinterDefault "},
        {"duplex=shortedgetoporleft documentsize=8k",
         {},
         "InputSlot=Auto MediaType=Plain Duplex=DuplexTumble ColorModel=CMYK "
         "OutputBin=PrinterDefault "},
        // What the settings database settled on wins over the options (a constraint moved it);
        // items it leaves out are read from the options.
        {"Duplex=DuplexNoTumble",
         {{"duplex", "off"}, {"documentsize", "sra3"}},
         "PageSize=SRA3 InputSlot=Auto MediaType=Plain Duplex=None ColorModel=CMYK "
         "OutputBin=PrinterDefault "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        cups_option_t* options = nullptr;
        const int count = cupsParseOptions(c.options, 0, &options);
        // Defaults come first, since a choice marked by the case before would otherwise carry over
        // into this one.
        ppdMarkDefaults(ppd);
        cupsMarkOptions(ppd, count, options);
        const qz::JobOptions job{count, options, ppd};
        EXPECT_EQ(qz::pstopsOptionText(qz::pstopsOptions(map, job, c.settled)), c.expected);
        // The job was made from this array, so it is freed only once the text is built.
        cupsFreeOptions(count, options);
    }
    ppdClose(ppd);
}

} // namespace
