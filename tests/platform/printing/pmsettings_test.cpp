// Tests of the Printing Manager calls on the dialog's own objects: copies and collate, the four
// orientations, creating and copying print settings and copying them as a dictionary, the page
// format's data representation, papers of a PPD with their names, and release.
#include "platform/printing/pmsettings.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using namespace platform;

// Checks that what is put into settings, page formats and papers comes out again, either through
// the matching getter or through a copy, a dictionary or an XML text. Results come back through
// output pointers while the return value carries the status, so the tests look at both. The
// objects are local to each test and nothing is shared between them. A missing object is answered
// with kPMInvalidParameter, which differs from the code for an object that merely lacks the thing
// asked for.
TEST(PrintSettingsCalls, CopiesAndCollateWithTheirFailures) {
    std::shared_ptr<PMPrintSettings> settings;
    ASSERT_EQ(PMCreatePrintSettings(&settings), kPMNoError);
    // Both variables start at values other than the defaults, so the 1 and the true below must
    // have been written by the getters.
    unsigned copies = 0;
    bool collate = false;
    ASSERT_EQ(PMGetCopies(settings.get(), &copies), kPMNoError);
    ASSERT_EQ(PMGetCollate(settings.get(), &collate), kPMNoError);
    EXPECT_EQ(copies, 1u);
    EXPECT_TRUE(collate);
    EXPECT_EQ(PMSetCopies(settings.get(), 7, false), kPMNoError);
    EXPECT_EQ(PMSetCollate(settings.get(), false), kPMNoError);
    EXPECT_EQ(PMSetCopies(settings.get(), 0, false), kPMInvalidParameter);
    ASSERT_EQ(PMGetCopies(settings.get(), &copies), kPMNoError);
    ASSERT_EQ(PMGetCollate(settings.get(), &collate), kPMNoError);
    EXPECT_EQ(copies, 7u) << "a refused count changes nothing";
    EXPECT_FALSE(collate);
    EXPECT_EQ(PMGetCopies(nullptr, &copies), kPMInvalidParameter);
    EXPECT_EQ(PMGetCollate(nullptr, &collate), kPMInvalidParameter);
    EXPECT_EQ(PMSetCollate(nullptr, true), kPMInvalidParameter);
    EXPECT_EQ(PMCreatePrintSettings(nullptr), kPMInvalidParameter);
}

TEST(PrintSettingsCalls, CopyAndCopyAsDictionary) {
    PMPrintSettings source;
    ASSERT_EQ(PMPrintSettingsSetValue(&source, "InputSlot", "Tray2", false), kPMNoError);
    // An entry with an empty value is still an entry: it has to survive the copy and appear in the
    // dictionary.
    ASSERT_EQ(PMPrintSettingsSetValue(&source, "QZsecret", "", true), kPMNoError);
    ASSERT_EQ(PMSetCopies(&source, 2, false), kPMNoError);
    ASSERT_EQ(PMSetCollate(&source, false), kPMNoError);
    PMPrintSettings copy;
    ASSERT_EQ(PMPrintSettingsSetValue(&copy, "stale", "x", false), kPMNoError);
    ASSERT_EQ(PMCopyPrintSettings(&source, &copy), kPMNoError);
    EXPECT_EQ(PMPrintSettingsGetValue(&copy, "stale"), std::nullopt) << "a copy, not a merge";
    EXPECT_EQ(PMPrintSettingsGetValue(&copy, "InputSlot"), "Tray2");
    EXPECT_EQ(copy.copies(), 2u);
    EXPECT_FALSE(copy.collate());
    // Source and target are the same object here; a copy that emptied its target before reading
    // would lose InputSlot.
    ASSERT_EQ(PMCopyPrintSettings(&copy, &copy), kPMNoError);
    EXPECT_EQ(PMPrintSettingsGetValue(&copy, "InputSlot"), "Tray2");
    EXPECT_EQ(PMCopyPrintSettings(nullptr, &copy), kPMInvalidParameter);
    EXPECT_EQ(PMCopyPrintSettings(&source, nullptr), kPMInvalidParameter);

    PropertyListDictionary dictionary;
    ASSERT_EQ(PMPrintSettingsCopyAsDictionary(&copy, &dictionary), kPMNoError);
    // Copies and collate join the keyed entries as a number and a boolean, not as text, and the
    // lock on QZsecret leaves no trace in the result.
    EXPECT_EQ(dictionary,
              (PropertyListDictionary{
                  {"InputSlot", "Tray2"}, {"QZsecret", ""}, {"copies", 2}, {"collate", false}}));
    EXPECT_EQ(PMPrintSettingsCopyAsDictionary(nullptr, &dictionary), kPMInvalidParameter);
}

TEST(PageFormatCalls, AllFourOrientationsRoundTripThroughTheDataRepresentation) {
    for (const PMOrientation orientation :
         {kPMPortrait, kPMLandscape, kPMReversePortrait, kPMReverseLandscape}) {
        PMPageFormat format;
        format.setPaper(std::make_shared<PMPaper>(595, 842, "A4", "A4 (ISO)"));
        ASSERT_EQ(PMSetOrientation(&format, orientation, false), kPMNoError);
        std::string data;
        ASSERT_EQ(PMPageFormatCreateDataRepresentation(&format, &data, kPMDataFormatXMLMinimal),
                  kPMNoError);
        // The text is read into a new object, and the checks below look only at that one, so
        // whatever they find must have travelled through the data.
        std::shared_ptr<PMPageFormat> back;
        ASSERT_EQ(PMPageFormatCreateWithDataRepresentation(data, &back), kPMNoError) << data;
        // 0 is not a valid orientation, as the refused values further down show, so it cannot pass
        // for a result.
        PMOrientation read = 0;
        ASSERT_EQ(PMGetOrientation(back.get(), &read), kPMNoError);
        EXPECT_EQ(read, orientation);
        ASSERT_NE(back->paper(), nullptr);
        EXPECT_EQ(back->paper()->width(), 595);
        EXPECT_EQ(back->paper()->height(), 842);
        EXPECT_EQ(back->paper()->ppdPaperName(), "A4");
        EXPECT_EQ(back->paper()->localizedName(), "A4 (ISO)");
    }
    PMPageFormat format;
    for (const PMOrientation bad : {0, 5, -1}) {
        EXPECT_EQ(PMSetOrientation(&format, bad, false), kPMInvalidParameter) << bad;
    }
    PMOrientation read = 0;
    ASSERT_EQ(PMGetOrientation(&format, &read), kPMNoError);
    // Portrait is the starting orientation, and the three refused values have left it alone.
    EXPECT_EQ(read, kPMPortrait);
    EXPECT_EQ(PMGetOrientation(nullptr, &read), kPMInvalidParameter);

    // A page format without paper reads back without paper; bad data makes nothing.
    std::string data;
    ASSERT_EQ(PMPageFormatCreateDataRepresentation(&format, &data, kPMDataFormatXMLDefault),
              kPMNoError);
    std::shared_ptr<PMPageFormat> back;
    ASSERT_EQ(PMPageFormatCreateWithDataRepresentation(data, &back), kPMNoError);
    EXPECT_EQ(back->paper(), nullptr);
    // An unsupported format number is refused even though the page format and the output are both
    // valid.
    EXPECT_EQ(PMPageFormatCreateDataRepresentation(&format, &data, 2), kPMInvalidParameter);
    std::shared_ptr<PMPageFormat> none;
    // The data fails in different ways: no XML at all, an array where a dictionary is needed, an
    // orientation out of range, a number too large for an integer, and a fraction. The range has
    // to be checked before converting 1e300, and 2.5 must be refused instead of cut down to a
    // whole number.
    for (const std::string& bad :
         {std::string("not xml"), std::string("<plist><array/></plist>"),
          std::string("<plist version=\"1.0\"><dict><key>orientation</key><integer>9</integer>"
                      "</dict></plist>"),
          std::string("<plist version=\"1.0\"><dict><key>orientation</key><real>1e300</real>"
                      "</dict></plist>"),
          std::string("<plist version=\"1.0\"><dict><key>orientation</key><real>2.5</real>"
                      "</dict></plist>")}) {
        EXPECT_EQ(PMPageFormatCreateWithDataRepresentation(bad, &none), kPMInvalidParameter);
        // The same pointer serves every round, so an object made from any of the bad texts would
        // show up here.
        EXPECT_EQ(none, nullptr);
    }
}

TEST(PaperCalls, PapersOfAPPDWithTheirNamesAndLocalizedNames) {
    const std::string path = std::string(QZ_FIXTURES_DIR) + "/context/context-plain.ppd";
    std::shared_ptr<ppd_file_t> ppd(ppdOpenFile(path.c_str()), ppdClose);
    ASSERT_NE(ppd, nullptr);
    PMPrinter printer("q", nullptr, ppd);
    std::vector<std::shared_ptr<PMPaper>> papers;
    // No defaults have been marked in this PPD: the list holds the sizes it defines, whatever is
    // chosen.
    ASSERT_EQ(PMPrinterGetPaperList(&printer, &papers), kPMNoError);
    ASSERT_EQ(papers.size(), 4u);
    std::string name;
    ASSERT_EQ(PMPaperGetPPDPaperName(papers[1].get(), &name), kPMNoError);
    EXPECT_EQ(name, "Letter");
    ASSERT_EQ(PMPaperCreateLocalizedName(papers[1].get(), &printer, &name), kPMNoError);
    EXPECT_EQ(name, "US Letter");
    // Sizes are in points, 72 to the inch: Letter is 8.5 by 11 inches, so 8.5 x 72 = 612 and 11 x
    // 72 = 792.
    EXPECT_EQ(papers[1]->width(), 612);
    EXPECT_EQ(papers[1]->height(), 792);

    PMPrinter noPPD("q", nullptr);
    // The printer exists but has no PPD to take papers from, hence a different code than for the
    // null printer on the next line.
    EXPECT_EQ(PMPrinterGetPaperList(&noPPD, &papers), kPMKeyNotFound);
    EXPECT_EQ(PMPrinterGetPaperList(nullptr, &papers), kPMInvalidParameter);

    // The displayed name falls back in steps: the localized name, then the PPD name, then the
    // size. This paper has neither name, so 300 and 400.5 become "300 x 400.5 pt", and no printer
    // is needed for that.
    const PMPaper custom(300, 400.5);
    ASSERT_EQ(PMPaperCreateLocalizedName(&custom, nullptr, &name), kPMNoError);
    EXPECT_EQ(name, "300 x 400.5 pt");
    // Has a PPD name but no localized one, so the middle step of the fallback answers.
    const PMPaper named(300, 400, "Odd");
    ASSERT_EQ(PMPaperCreateLocalizedName(&named, nullptr, &name), kPMNoError);
    EXPECT_EQ(name, "Odd");
    EXPECT_EQ(PMPaperCreateLocalizedName(nullptr, nullptr, &name), kPMInvalidParameter);
}

TEST(ReleaseCall, LetsGoOfTheReference) {
    auto settings = std::make_shared<PMPrintSettings>();
    // A weak pointer does not keep the settings alive, so it can tell whether the release dropped
    // the only owner.
    std::weak_ptr<PMPrintSettings> watch = settings;
    EXPECT_EQ(PMRelease(settings), kPMNoError);
    EXPECT_TRUE(watch.expired());
    // The first call also cleared the caller's own pointer, so a second release finds null and is
    // refused instead of releasing twice.
    EXPECT_EQ(PMRelease(settings), kPMInvalidParameter);
}

} // namespace

#pragma GCC diagnostic pop
