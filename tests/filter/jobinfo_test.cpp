// Tests of the filter's job context on the reference queue PPD: where a settings item's value is
// looked up in the job's options, the fields taken from argv and the PPD, orientation, the host
// part in debug mode, the ticket file clean-up and secrets kept out of the log.
#include "base/driverlog.h"
#include "filter/jobinfo.h"
#include "filter_testsupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using qztest::FilterArgs;
using qztest::ScopedEnv;
using qztest::ScratchFolder;

// Each test gets its own scratch folders and environment: PPD names a queue file in folder_, and
// the driver caches variable points at caches_, where the tests put the ini file and read the log.
// SetUp fills in the reference PPD, a test may then replace it, and create() runs the real
// factory, which finds the PPD through the environment at that moment. A changed PPD therefore has
// to be written before create().
class JobInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log level outlives a single test, so it is reset on both sides: a level loaded by
        // one test must not decide what the next one logs.
        qz::resetLogLevelForTesting();
        writePPD(qztest::referencePPDText());
    }
    void TearDown() override { qz::resetLogLevelForTesting(); }

    void writePPD(const std::string& text) { qztest::writeFileText(ppdPath(), text); }
    std::string ppdPath() const { return folder_.file("queue.ppd"); }

    // The argument object is taken by value and ends with this call, while the tests go on reading
    // names and options from the result, so the context must not depend on it afterwards.
    std::shared_ptr<qz::JobInfo> create(FilterArgs args) {
        return qz::JobInfo::createJobInfo(args.argc(), args.argv());
    }

    // Declaration order matters: the two environment members below are initialised from these
    // folders (ppdEnv_ through ppdPath()), so the folders must be constructed first and are
    // destroyed last.
    ScratchFolder folder_;
    ScratchFolder caches_;
    ScopedEnv ppdEnv_{"PPD", ppdPath()};
    ScopedEnv cachesEnv_{qz::kDriverCachesDirVariable, caches_.path().string()};
};

// One lookup: the job's option string, the settings item asked for and the value wanted. The name
// becomes the suffix of the generated test, so it must be unique and made of characters GoogleTest
// accepts there.
struct LookupCase {
    const char* name;
    const char* options;
    const char* item;
    const char* expected; // nullptr: the job gives none
};

// punchunit has the PPD keyword QZPunchUnit in the reference map; duplex has none.
const LookupCase kLookupCases[] = {
    {"PpdKeywordFirst", "QZPunchUnit=2holes punchunit=4holes", "punchunit", "2holes"},
    {"ItemNameAfterPpdKeyword", "punchunit=4holes", "punchunit", "4holes"},
    {"PrintSettingsKeyNotTriedWithPpdKeyword",
     "com.quorvane.printer.setting.punchunit=3holes punchunit=4holes", "punchunit", "4holes"},
    {"PrintSettingsKeyOnlyOneGiven", "com.quorvane.printer.setting.punchunit=3holes", "punchunit",
     nullptr},
    {"PrintSettingsKeyFirstWithoutPpdKeyword", "com.quorvane.printer.setting.duplex=on duplex=off",
     "duplex", "on"},
    {"ItemNameWithoutPpdKeyword", "duplex=off", "duplex", "off"},
    {"NamesCompareWithoutCase", "qzpunchunit=2holes", "punchunit", "2holes"},
    {"ItemNameWithoutCase", "DUPLEX=off", "duplex", "off"},
    {"PrintSettingsKeyWithoutCase", "COM.Quorvane.Printer.Setting.duplex=on duplex=off", "duplex",
     "on"},
    {"NoneGiven", "copies=2", "duplex", nullptr},
    {"EmptyValueIsAValue", "duplex=''", "duplex", ""},
};

class JobInfoLookupTest : public JobInfoTest, public ::testing::WithParamInterface<LookupCase> {};

// An item with a PPD keyword is looked up by that keyword, then by its own name, and its prefixed
// settings key is ignored. An item without one is looked up by the prefixed key, then by its own
// name. So with both prefixed and plain options given, punchunit yields the plain 4holes, but
// duplex yields the prefixed "on".
TEST_P(JobInfoLookupTest, FindsTheValueWhereThePrecedenceSays) {
    const LookupCase& c = GetParam();
    auto info = create(qztest::jobArgs(c.options));
    ASSERT_NE(info, nullptr);
    const char* value = info->getCupsOption(std::string(c.item));
    if (c.expected == nullptr) {
        EXPECT_EQ(value, nullptr);
        // The wide overload has no null to return: an absent option and one given as '' both come
        // back as empty text. Only the narrow overload tells them apart.
        EXPECT_EQ(info->getCupsOption(std::wstring(c.item, c.item + std::strlen(c.item))), L"");
    } else {
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, c.expected);
        const std::string expected(c.expected);
        // Widening char by char is right only for ASCII, which holds for the whole case table;
        // other text has its own test below.
        EXPECT_EQ(info->getCupsOption(std::wstring(c.item, c.item + std::strlen(c.item))),
                  std::wstring(expected.begin(), expected.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Lookups, JobInfoLookupTest, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobInfoTest, WideLookupCarriesNonAsciiText) {
    // The quotes keep the space inside the value. The two UTF-8 bytes c3 bc must decode to the
    // single character U+00FC, not widen into two.
    auto info = create(qztest::jobArgs("pjp_jobname_text='Bericht \xc3\xbc'"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getCupsOption(std::wstring(L"pjp_jobname_text")), L"Bericht \u00fc");
}

TEST_F(JobInfoTest, FieldsComeFromArgvAndThePPD) {
    auto info = create(FilterArgs(
        {"qpc7100", "42", "alice", "My Report", "007", "Duplex=DuplexNoTumble", "/tmp/job.ps"}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->queueName(), "qpc7100");
    EXPECT_EQ(info->jobId(), "42");
    EXPECT_EQ(info->user(), "alice");
    EXPECT_EQ(info->title(), "My Report");
    // Copies stay the text that was passed; turning them into a number would lose the leading
    // zeros.
    EXPECT_EQ(info->copies(), "007");
    EXPECT_EQ(info->fileName(), "/tmp/job.ps");
    EXPECT_EQ(info->ticketFileName(), "");
    EXPECT_EQ(info->driverVersion(), "1.0.0");
    EXPECT_EQ(info->modelName(), "Quorvane PressColor C7100");
    // Zero-filled and passed one byte short, so the name stays terminated even if gethostname
    // truncates it.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(info->hostName(), host);
    EXPECT_EQ(info->optionCount(), 1);
    ASSERT_NE(info->ppd(), nullptr);
    ASSERT_NE(info->keyConversion(), nullptr);
    EXPECT_EQ(info->keyConversion()->ppdKeyForPsdKey("punchunit"), "QZPunchUnit");
    // The item duplex has no keyword in the map although the PPD has a Duplex option; a missing
    // mapping is answered with empty text in both directions.
    EXPECT_EQ(info->keyConversion()->ppdKeyForPsdKey("duplex"), "");
    EXPECT_EQ(info->keyConversion()->psdKeyForPpdKey("QZPunchUnit"), "punchunit");
    EXPECT_EQ(info->keyConversion()->psdKeyForPpdKey("Nothing"), "");
    EXPECT_TRUE(info->keyConversion()->isPPDKey("QZPunchUnit"));
    EXPECT_EQ(info->keyConversion()->pmprintsettingsKeyForPsdKey("duplex"),
              "com.quorvane.printer.setting.duplex");
    EXPECT_TRUE(info->keyConversion()->isPmprintsettingsKey("com.quorvane.printer.setting.x"));
    EXPECT_EQ(
        info->keyConversion()->psdKeyForPmprintsettingsKey("com.quorvane.printer.setting.duplex"),
        "duplex");
    info->setTicketFileName("/tmp/ticket");
    EXPECT_EQ(info->ticketFileName(), "/tmp/ticket");
}

TEST_F(JobInfoTest, SixArgumentsGiveNoFileName) {
    auto info = create(qztest::jobArgs(""));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileName(), "");
    EXPECT_EQ(info->optionCount(), 0);
}

// Defaults have to be marked before the job's options, or they would overwrite its choices. Duplex
// shows the job's value winning, ColorModel a default that the job left alone.
TEST_F(JobInfoTest, ThePPDIsMarkedWithDefaultsThenTheJobsChoices) {
    auto info = create(qztest::jobArgs("Duplex=DuplexTumble"));
    ASSERT_NE(info, nullptr);
    ppd_choice_t* duplex = ppdFindMarkedChoice(info->ppd(), "Duplex");
    ASSERT_NE(duplex, nullptr);
    EXPECT_STREQ(duplex->choice, "DuplexTumble");
    ppd_choice_t* color = ppdFindMarkedChoice(info->ppd(), "ColorModel");
    ASSERT_NE(color, nullptr);
    EXPECT_STREQ(color->choice, "CMYK");
}

// Many jobs on one handle (as the fuzz targets run them): each starts from the PPD's defaults,
// so no choice of an earlier job stays marked, and the handle stays open after every context.
TEST_F(JobInfoTest, JobsOnACallersPPDStartFromItsDefaultsAndLeaveItOpen) {
    ppd_file_t* ppd = ppdOpenFile(ppdPath().c_str());
    ASSERT_NE(ppd, nullptr);
    // The empty job in the middle is the one that would expose a DuplexTumble left marked by the
    // first; it must see the default, None.
    for (const char* options : {"Duplex=DuplexTumble", "", "Duplex=DuplexTumble"}) {
        SCOPED_TRACE(options);
        FilterArgs args = qztest::jobArgs(options);
        auto info = qz::JobInfo::createJobInfoWithPPD(args.argc(), args.argv(), ppd);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->ppd(), ppd);
        ppd_choice_t* duplex = ppdFindMarkedChoice(ppd, "Duplex");
        ASSERT_NE(duplex, nullptr);
        EXPECT_STREQ(duplex->choice, *options != '\0' ? "DuplexTumble" : "None");
    }
    // Still open and readable once the contexts are gone.
    EXPECT_NE(ppdFindOption(ppd, "Duplex"), nullptr);
    ppdClose(ppd);
    FilterArgs args = qztest::jobArgs("");
    // A null handle gives no context, with no fallback to the PPD variable, which still names a
    // valid file here.
    EXPECT_EQ(qz::JobInfo::createJobInfoWithPPD(args.argc(), args.argv(), nullptr), nullptr);
}

TEST_F(JobInfoTest, MissingFileVersionAndModelNameGiveEmptyTexts) {
    writePPD(qztest::referencePPDText({}, {"*FileVersion:", "*ModelName:"}));
    auto info = create(qztest::jobArgs(""));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->driverVersion(), "");
    EXPECT_EQ(info->modelName(), "");
}

// An unset variable, a path without a file and a file that is no PPD all give null. Each block
// ends its override before the next one starts.
TEST_F(JobInfoTest, NoPPDGivesNoContext) {
    {
        ScopedEnv unset("PPD", std::nullopt);
        EXPECT_EQ(create(qztest::jobArgs("")), nullptr);
    }
    {
        ScopedEnv missing("PPD", folder_.file("missing.ppd"));
        EXPECT_EQ(create(qztest::jobArgs("")), nullptr);
    }
    {
        qztest::writeFileText(folder_.file("junk.ppd"), "this is not a PPD\n");
        ScopedEnv junk("PPD", folder_.file("junk.ppd"));
        EXPECT_EQ(create(qztest::jobArgs("")), nullptr);
    }
}

// Five arguments, counting the program name, are one short of the minimum. The result is a context
// without a PPD, not null, so a non-null pointer alone does not prove that ppd() can be used.
TEST_F(JobInfoTest, TooFewArgumentsGiveAnEmptyContextThatAnswersSafely) {
    auto info = create(FilterArgs({"qpc7100", "42", "alice", "t", "1"}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ppd(), nullptr);
    EXPECT_EQ(info->getCupsOption(std::string("duplex")), nullptr);
    EXPECT_EQ(info->jobOrientation(), "portrait");
}

struct OrientationCase {
    const char* options;
    const char* expected;
};

class JobInfoOrientationTest : public JobInfoTest,
                               public ::testing::WithParamInterface<OrientationCase> {};

// Either option is enough for landscape: a landscape option that is not negated, or
// orientation-requested 4 or 5. Neither cancels the other, so "landscape orientation-requested=3"
// stays landscape. CUPS option parsing turns nolandscape into landscape=false.
TEST_P(JobInfoOrientationTest, ReadsLandscapeAndOrientationRequested) {
    auto info = create(qztest::jobArgs(GetParam().options));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->jobOrientation(), GetParam().expected) << GetParam().options;
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, JobInfoOrientationTest,
    ::testing::Values(OrientationCase{"", "portrait"}, OrientationCase{"landscape", "landscape"},
                      OrientationCase{"landscape=yes", "landscape"},
                      OrientationCase{"nolandscape", "portrait"},
                      OrientationCase{"landscape=false", "portrait"},
                      OrientationCase{"landscape=off", "portrait"},
                      OrientationCase{"orientation-requested=4", "landscape"},
                      OrientationCase{"orientation-requested=5", "landscape"},
                      OrientationCase{"orientation-requested=3", "portrait"},
                      OrientationCase{"orientation-requested=6", "portrait"},
                      OrientationCase{"nolandscape orientation-requested=4", "landscape"},
                      OrientationCase{"landscape orientation-requested=3", "landscape"}));

TEST_F(JobInfoTest, DebugModeEmptiesTheHostPartAtEveryCall) {
    auto info = create(qztest::jobArgs(""));
    ASSERT_NE(info, nullptr);
    // With an empty host name the debug result below could not be told from the normal one.
    ASSERT_FALSE(info->hostName().empty());
    EXPECT_EQ(info->contentIDHost(), info->hostName());
    // The ini file appears and disappears during the life of one context, with no reload call
    // between, so contentIDHost() cannot keep an earlier answer.
    qztest::writeFileText(caches_.file("QuorvaneDrv.ini"), "level = SOMETHING\n");
    EXPECT_EQ(info->contentIDHost(), "");
    std::filesystem::remove(caches_.file("QuorvaneDrv.ini"));
    EXPECT_EQ(info->contentIDHost(), info->hostName());
}

TEST_F(JobInfoTest, CleanEnvironmentRemovesTheTicketFileAndAlwaysSucceeds) {
    auto info = create(qztest::jobArgs(""));
    ASSERT_NE(info, nullptr);
    const std::string ticket = folder_.file("ticket.jdf");
    qztest::writeFileText(ticket, "<JDF/>");
    info->setTicketFileName(ticket);
    // False is the success answer here. It stays false when the file is already gone and when no
    // ticket name is set, so repeating the clean-up is harmless.
    EXPECT_FALSE(info->cleanEnvironment());
    EXPECT_FALSE(std::filesystem::exists(ticket));
    EXPECT_FALSE(info->cleanEnvironment());
    info->setTicketFileName("");
    EXPECT_FALSE(info->cleanEnvironment());
}

TEST_F(JobInfoTest, FullLogDumpsOptionsButNeverASecret) {
    qztest::writeFileText(caches_.file("QuorvaneDrv.ini"), "level=FULL\n");
    // The level must be loaded after the ini file is written and before the context is created,
    // because the options are dumped to the log during the test's later calls.
    qz::loadLogLevel();
    auto info = create(qztest::jobArgs("duplex=off loginpassword=hunter2 "
                                       "com.quorvane.printer.setting.mailpassword=s3cr3t"));
    ASSERT_NE(info, nullptr);
    // This lookup is needed for its log line: the job really gets the password, while the log may
    // show only the option's name.
    ASSERT_NE(info->getCupsOption(std::string("loginpassword")), nullptr);
    const std::string log = qztest::fileText(caches_.file("QuorvaneDrv.log"));
    EXPECT_NE(log.find("  cupsOptions:  (duplex, off)"), std::string::npos) << log;
    // The searched text stops after the comma, so the test does not fix what is logged in place of
    // the value.
    EXPECT_NE(log.find("\tgetCupsOption:\t(loginpassword, "), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    // This password came under the prefixed settings key, so hiding values has to work for that
    // spelling as well as for the plain item name.
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
}

} // namespace
