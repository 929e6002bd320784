// Tests of the queue's own host callback over the in-memory printing system: the PPD fetched
// once and kept open while the callback or the printer lives, PPD choice requests with their
// refusals and the refusal policy, "PageSize" setting the page format's paper, and the panels
// told of granted choices with the re-entrancy guard.
#include "platform/printing/hostcallback.h"
#include "tests/rig/filetext.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using namespace platform;

std::string rigPpdText() {
    return qz::rig::fileText(std::string(QZ_FIXTURES_DIR) + "/rig/rig-test.ppd");
}

class CupsHostCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd = std::make_shared<MemoryCommandSender>();
        backEnd->setQueue("office", {"socket://127.0.0.1:9100", rigPpdText(), {}});
        std::string error;
        host = CupsHostCallback::open("office", backEnd, &error);
        ASSERT_NE(host, nullptr) << error;
    }

    std::string marked(const char* key) const {
        const ppd_choice_t* choice = ppdFindMarkedChoice(host->ppdFile(), key);
        return choice != nullptr ? choice->choice : "";
    }

    std::shared_ptr<MemoryCommandSender> backEnd;
    std::shared_ptr<CupsHostCallback> host;
};

TEST_F(CupsHostCallbackTest, OpensTheQueuesPPDWithItsDefaultsAndTheDefaultPaper) {
    EXPECT_EQ(marked("PageSize"), "A4");
    EXPECT_EQ(marked("QZFinisher"), "None");
    ASSERT_NE(host->pageFormat()->paper(), nullptr);
    EXPECT_EQ(host->pageFormat()->paper()->ppdPaperName(), "A4");
    EXPECT_EQ(host->pageFormat()->paper()->width(), 595);
    EXPECT_EQ(host->papers().size(), 2u);
    ASSERT_NE(host->PMPrinter(), nullptr);
    EXPECT_EQ(PMPrinterGetID(host->PMPrinter().get()), "office");
    EXPECT_EQ(host->PMPrinter()->dialogPPD().get(), host->ppdFile()) << "one PPD per dialog";
    EXPECT_NE(host->printSession(), nullptr);
    EXPECT_NE(host->printSettings(), nullptr);
}

TEST_F(CupsHostCallbackTest, ThePPDStaysOpenWhileThePrinterCanReachIt) {
    std::weak_ptr<ppd_file_t> ppd = host->ppdHandle();
    std::shared_ptr<PMPrinter> printer = host->PMPrinter();
    host.reset();
    ASSERT_FALSE(ppd.expired());
    EXPECT_STREQ(ppdFindMarkedChoice(printer->dialogPPD().get(), "PageSize")->choice, "A4");
    printer.reset();
    EXPECT_TRUE(ppd.expired());
}

TEST_F(CupsHostCallbackTest, ChoiceRequestsAreRefusedForWhatThePPDLacksAndByPolicy) {
    struct Case {
        const char* key;
        const char* choice;
        bool granted;
        const char* markedAfter;
    };
    std::vector<std::string> refusedByPolicy;
    host->setRefusalPolicy([&](const std::string& key, const std::string& choice) {
        if (choice == "Staple") {
            refusedByPolicy.push_back(key + "=" + choice);
            return true;
        }
        return false;
    });
    const std::vector<Case> cases = {
        {"NoSuchOption", "A4", false, ""},      {"PageSize", "B5", false, "A4"},
        {"PageSize", "", false, "A4"},          {"QZFinisher", "Staple", false, "None"},
        {"PageSize", "Letter", true, "Letter"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host->willChangePPDOptionKeyValue(c.key, c.choice), c.granted)
            << c.key << "=" << c.choice;
        if (*c.markedAfter != '\0') {
            EXPECT_EQ(marked(c.key), c.markedAfter) << c.key << "=" << c.choice;
        }
    }
    EXPECT_EQ(refusedByPolicy, std::vector<std::string>{"QZFinisher=Staple"});
    ASSERT_NE(host->pageFormat()->paper(), nullptr);
    EXPECT_EQ(host->pageFormat()->paper()->ppdPaperName(), "Letter");
    EXPECT_EQ(host->pageFormat()->paper()->width(), 612);
    EXPECT_EQ(host->pageFormat()->paper()->localizedName(), "US Letter");
    host->setRefusalPolicy(nullptr);
    EXPECT_TRUE(host->willChangePPDOptionKeyValue("QZFinisher", "Staple"));
    EXPECT_EQ(marked("QZFinisher"), "Staple");
}

TEST(CupsHostCallbackOpen, FailuresSayWhy) {
    auto backEnd = std::make_shared<MemoryCommandSender>();
    backEnd->setQueue("broken", {"", "this is no PPD\n", {}});
    backEnd->setQueue("empty", {"", "", {}});
    for (const char* queue : {"a/b", "missing", "broken", "empty"}) {
        std::string error;
        EXPECT_EQ(CupsHostCallback::open(queue, backEnd, &error), nullptr) << queue;
        EXPECT_FALSE(error.empty()) << queue;
    }
}

// A panel's PPD side that records what it is told and may ask for a choice in return.
class RecordingPanel : public PPDOptionObserver {
public:
    RecordingPanel(std::string name, std::vector<std::string> keys, std::vector<std::string>& log)
        : name_(std::move(name)), keys_(std::move(keys)), log_(log) {}
    std::vector<std::string> supportedPPDOptionKeys() override { return keys_; }
    void PPDOptionKeyValueDidChange(const std::string& key, const std::string& choice) override {
        log_.push_back(name_ + " " + key + "=" + choice);
        if (reaction) {
            reaction();
        }
    }
    std::function<void()> reaction;

private:
    std::string name_;
    std::vector<std::string> keys_;
    std::vector<std::string>& log_;
};

TEST_F(CupsHostCallbackTest, GrantedChoicesAreToldToOtherSupportingPanelsNeverBackToTheCaller) {
    std::vector<std::string> log;
    auto alpha = std::make_shared<RecordingPanel>(
        "Alpha", std::vector<std::string>{"PageSize", "QZFinisher"}, log);
    auto beta = std::make_shared<RecordingPanel>("Beta", std::vector<std::string>{"PageSize"}, log);
    auto gamma = std::make_shared<RecordingPanel>("Gamma", std::vector<std::string>{}, log);
    host->observers().setObservers({alpha, beta, gamma});

    // Outside any panel call every supporting panel hears of it, in panel order.
    ASSERT_TRUE(host->willChangePPDOptionKeyValue("PageSize", "Letter"));
    EXPECT_EQ(log, (std::vector<std::string>{"Alpha PageSize=Letter", "Beta PageSize=Letter"}));

    // Alpha's own call asks; Beta, told, asks for a choice that Alpha supports: Alpha's call
    // is still running, so it hears neither; Beta does not hear of its own request either.
    log.clear();
    beta->reaction = [&] {
        EXPECT_TRUE(host->willChangePPDOptionKeyValue("QZFinisher", "Staple"));
        EXPECT_TRUE(host->willChangePPDOptionKeyValue("PageSize", "A4"));
    };
    {
        const PPDOptionObservers::BusyScope call(host->observers(), alpha.get());
        ASSERT_TRUE(host->willChangePPDOptionKeyValue("PageSize", "Letter"));
    }
    EXPECT_EQ(log, std::vector<std::string>{"Beta PageSize=Letter"});
    EXPECT_EQ(marked("QZFinisher"), "Staple");
    EXPECT_EQ(marked("PageSize"), "A4");

    // A refused choice is told to nobody; a panel the host let go is skipped.
    log.clear();
    beta->reaction = nullptr;
    EXPECT_FALSE(host->willChangePPDOptionKeyValue("PageSize", "B5"));
    alpha.reset();
    ASSERT_TRUE(host->willChangePPDOptionKeyValue("PageSize", "Letter"));
    EXPECT_EQ(log, std::vector<std::string>{"Beta PageSize=Letter"});
}

} // namespace

#pragma GCC diagnostic pop
