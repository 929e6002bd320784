// Driver settings given as job options travel through the filter's ticket data and the ticket
// generator into their standard JDF homes on a reference queue with its units installed; a
// choice the queue cannot do reaches the ticket as the item's neutral choice.
#include "filter/jobinfo.h"
#include "filter/jobticketinfo.h"
#include "filter_testsupport.h"
#include "platform/tqg/job.h"
#include "tests/platform/devtalk/schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kBundle = std::string(QZ_SOURCE_DIR) + "/resources/filter";

// The installable options of the reference PPD this queue has: stapler, folder, ring binder and
// a 2/3-hole punch, but no booklet finisher.
const std::vector<std::pair<std::string, std::string>> kInstalled = {
    {"QZAccFinStpl", "on"},
    {"QZAccFolding", "on"},
    {"QZAccRingBinder", "on"},
    {"QZPunchUnit", "2and3holestypeus"},
};

class JobTicketHomesTest : public qztest::FilterJobTest {
protected:
    void SetUp() override {
        FilterJobTest::SetUp();
        std::vector<std::string> lines;
        std::vector<std::string> drop;
        for (const auto& [keyword, choice] : kInstalled) {
            drop.push_back("*Default" + keyword + ":");
            lines.push_back("*Default" + keyword + ": " + choice);
        }
        qztest::writeFileText(ppdPath(), qztest::referencePPDText(lines, drop));
    }

    // The JDF ticket of a job with these options; "" when something failed.
    std::string ticketFor(const std::string& options) {
        auto args = qztest::jobArgs(options, "alice", "Report", "1");
        const auto job = qz::JobInfo::createJobInfo(args.argc(), args.argv());
        EXPECT_NE(job, nullptr);
        if (!job) {
            return {};
        }
        const auto info = job_ticket_generator::newJobTicketInfo(*job, kBundle);
        EXPECT_NE(info, nullptr);
        if (!info) {
            return {};
        }
        job_ticket_generator::Job generator;
        char* text = nullptr;
        EXPECT_EQ(generator.createJobTicket(&text, info.get(), nullptr, nullptr, false),
                  job_ticket_generator::kJobTicketOk);
        return text == nullptr ? std::string() : std::string(text);
    }
};

TEST_F(JobTicketHomesTest, DriverItemOptionsReachTheirStandardHomes) {
    struct Case {
        const char* options;
        std::vector<std::string> present; // texts the ticket holds
        std::vector<std::string> absent;  // texts it must not hold
    } cases[] = {
        {"staple=topleftslant",
         {"StitchType=\"Corner\" NumberOfStitches=\"1\" ReferenceEdge=\"Left\" Angle=\"45\""},
         {}},
        {"staple=2atcenter", // no booklet finisher: the neutral choice, no stitching
         {"<qz:Setting Key=\"staple\" Value=\"off\"/>"},
         {"<StitchingParams"}},
        {"duplex=shortedgetoporleft",
         {"Sides=\"TwoSidedFlipX\"", "<qz:Setting Key=\"duplex\" Value=\"shortedgetoporleft\"/>"},
         {}},
        {"punch=3attop", {"HoleType=\"R3-generic\" HoleReferenceEdge=\"Top\""}, {}},
        {"fold=leftzfold", {"FoldCatalog=\"F6-7\""}, {}},
        {"layout=4pagepersheet", {"NumberUp=\"2 2\""}, {}},
        {"documentsize=a3", {"<Media Class=\"Consumable\"", "Dimension=\"841.89 1190.55\""}, {}},
        {"finishingtype=ringbind",
         {"Types=\"LayoutPreparation DigitalPrinting RingBinding\"",
          "<RingBindingParams Class=\"Parameter\""},
         {}},
    };
    for (const Case& c : cases) {
        const std::string text = ticketFor(c.options);
        ASSERT_FALSE(text.empty()) << c.options;
        EXPECT_EQ(qztest::schemaErrors(text), "") << c.options;
        for (const std::string& expected : c.present) {
            EXPECT_THAT(text, HasSubstr(expected)) << c.options;
        }
        for (const std::string& unexpected : c.absent) {
            EXPECT_THAT(text, Not(HasSubstr(unexpected))) << c.options;
        }
    }
}

} // namespace
