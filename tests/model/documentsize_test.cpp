// Tests of the document size on a real PPD opened with libcups and an in-memory host: the
// paper of the page format with its failures, the sizes that size keywords name, the character
// scale and the fitted preview rectangle, including sizes the PPD does not define.
#include "context_testsupport.h"
#include "model/database/capsdb.h"
#include "model/units/documentsize.h"
#include "model/database/metadata.h"
#include "platform/printing/hostcallback.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using platform::MemoryHostCallback;
using platform::PMPaper;
using qz::DocumentSize;
using qz::Metadata;
using qz::Rect;

class DocumentSizeTest : public qztest::ContextTest {
protected:
    DocumentSizeTest() : ppd_(qztest::contextFixture("context-plain.ppd")) {}

    void SetUp() override {
        ContextTest::SetUp();
        host_ = std::make_shared<MemoryHostCallback>();
        host_->setPpdFile(ppd_.file());
        db_ = std::make_shared<qz::CapsDB>();
        Metadata::sharedInstance()->initWithCapsDB(db_, host_, testBundle(), ppd_.ppd(), nullptr,
                                                   nullptr);
    }

    DocumentSize& size() { return *Metadata::sharedInstance()->documentSize(); }

    void addSizeItems(const char* documentSize, const char* orientation) {
        db_->addItem(qztest::pickOne("documentsize", {documentSize}));
        db_->addItem(qztest::pickOne("orientation", {orientation}));
    }

    qztest::OpenedPPD ppd_;
    std::shared_ptr<MemoryHostCallback> host_;
    std::shared_ptr<qz::CapsDB> db_;
};

TEST_F(DocumentSizeTest, PaperOfThePageFormatInPointsAndMillimetres) {
    host_->pageFormat()->setPaper(std::make_shared<PMPaper>(595.276, 841.89, "A4"));
    size().loadPaperSize();
    EXPECT_DOUBLE_EQ(size().ptWidth(), 595.276);
    EXPECT_DOUBLE_EQ(size().ptLength(), 841.89);
    EXPECT_EQ(size().mmWidth(), 210.0);
    EXPECT_EQ(size().mmLength(), 297.0);
}

TEST_F(DocumentSizeTest, MillimetresRoundHalvesAwayFromZero) {
    // 7.086614173228347 pt is exactly 2.5 mm in double precision, 12.755905511811024 pt exactly
    // 4.5 mm: halves go away from zero (3, 5, -3), not to the even neighbour (2, 4, -2). Either
    // side of a half, one ten-thousandth of a point decides.
    const struct {
        double points;
        double mm;
    } cases[] = {{7.086614173228347, 3.0},
                 {12.755905511811024, 5.0},
                 {-7.086614173228347, -3.0},
                 {-12.755905511811024, -5.0},
                 {7.0866, 2.0},
                 {7.0867, 3.0},
                 {612.0, 216.0},
                 {0.0, 0.0},
                 {-7.0867, -3.0}};
    for (const auto& c : cases) {
        size().setPaperSize({c.points, c.points});
        EXPECT_EQ(size().mmWidth(), c.mm) << c.points;
        EXPECT_EQ(size().mmLength(), c.mm) << c.points;
    }
}

TEST_F(DocumentSizeTest, FailingHostCallsGiveZeroSize) {
    const auto zeroAfter = [this](const char* what) {
        size().setPaperSize({100.0, 200.0});
        size().loadPaperSize();
        EXPECT_EQ(size().ptWidth(), 0.0) << what;
        EXPECT_EQ(size().ptLength(), 0.0) << what;
        EXPECT_EQ(size().mmWidth(), 0.0) << what;
    };
    zeroAfter("page format without paper");

    host_->pageFormat()->setPaper(std::make_shared<PMPaper>(595.0, 842.0));
    host_->printSession()->setValidationStatus(platform::kPMInvalidPageFormat);
    zeroAfter("page format that does not validate");

    host_->printSession()->setValidationStatus(platform::kPMNoError);
    host_->setPrintSession(nullptr);
    zeroAfter("no print session");

    host_->setPrintSession(std::make_shared<platform::PMPrintSession>());
    host_->pageFormat()->setPaper(
        std::make_shared<PMPaper>(std::numeric_limits<double>::quiet_NaN(), 842.0));
    zeroAfter("a paper width that is not a number");

    Metadata::sharedInstance()->initWithCapsDB(db_, nullptr, nullptr, nullptr, nullptr, nullptr);
    zeroAfter("no host at all");
}

TEST_F(DocumentSizeTest, SizeKeywordsNameMediaSizesOfTheHostsPPD) {
    size().setPaperSize({283.0, 419.0});
    const struct {
        const char* keyword;
        double width;
        double length;
    } cases[] = {
        {"A4", 595.0, 842.0},              // media size, not the imageable area
        {"Letter", 612.0, 792.0},          //
        {"a4", 595.0, 842.0},              // the vocabulary's lower-case keyword
        {"custompapersize", 283.0, 419.0}, // the document's own size
        {"custompapersize3", 0.0, 0.0},    // a custom size the PPD does not define
        {"B5", 0.0, 0.0},                  //
        {"", 0.0, 0.0},                    //
    };
    for (const auto& c : cases) {
        const qz::Size found = size().ppdSizeWithDocumentSize(c.keyword);
        EXPECT_EQ(found.width, c.width) << c.keyword;
        EXPECT_EQ(found.height, c.length) << c.keyword;
    }
    host_->setPpdFile(nullptr);
    EXPECT_EQ(size().ppdSizeWithDocumentSize("A4").width, 0.0) << "host without PPD";
}

TEST_F(DocumentSizeTest, CharacterScaleFollowsTheDocumentSizeItem) {
    addSizeItems("A4", "portrait");
    EXPECT_DOUBLE_EQ(size().previewCharacterScale(),
                     std::sqrt(500990 / 483890.0) * 5.421562393505914); // 595 x 842

    db_->updateItem(qztest::pickOne("documentsize", {"custompapersize"}));
    size().setPaperSize({100.5, 100.9}); // 10140.45 square points truncate to 10140
    EXPECT_DOUBLE_EQ(size().previewCharacterScale(),
                     std::sqrt(10140 / 483890.0) * 5.421562393505914);
}

TEST_F(DocumentSizeTest, CharacterScaleOfAnUnknownSizeIsZeroNotNaN) {
    for (const char* keyword : {"custompapersize3", "nosuchsize"}) {
        db_->removeAllItems();
        addSizeItems(keyword, "portrait");
        const double scale = size().previewCharacterScale();
        EXPECT_FALSE(std::isnan(scale)) << keyword;
        EXPECT_EQ(scale, 0.0) << keyword;
    }
    db_->removeAllItems();
    EXPECT_EQ(size().previewCharacterScale(), 0.0) << "no documentsize item";
    addSizeItems("custompapersize", "portrait");
    size().setPaperSize({std::numeric_limits<double>::infinity(), 10.0});
    EXPECT_EQ(size().previewCharacterScale(), 0.0) << "an infinite custom size";
}

struct PreviewCase {
    const char* documentSize; // nullptr: no documentsize item
    const char* orientation;
    Rect input;
    Rect expected;
};

class PreviewRectTest : public DocumentSizeTest,
                        public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewRectTest, FitsTheDocumentsAspectIntoTheRectangle) {
    const PreviewCase& c = GetParam();
    if (c.documentSize != nullptr) {
        addSizeItems(c.documentSize, c.orientation);
    } else {
        db_->addItem(qztest::pickOne("orientation", {c.orientation}));
    }
    const Rect fitted = size().calcScalingPreviewRect(c.input);
    EXPECT_NEAR(fitted.x, c.expected.x, 1e-9);
    EXPECT_NEAR(fitted.y, c.expected.y, 1e-9);
    EXPECT_NEAR(fitted.width, c.expected.width, 1e-9);
    EXPECT_NEAR(fitted.height, c.expected.height, 1e-9);
}

const double kS3 = 100.0 / std::sqrt(3.0);  // aspect 2 in a 100 x 100 square
const double kS15 = 100.0 / std::sqrt(1.5); // aspect 0.5 in a 100 x 100 square
const double kSDefault = 100.0 / std::sqrt(1.4142857142857144 + 1.0);

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewRectTest,
    ::testing::Values(
        // Tall (300 x 600): aspect 2; portrait stands it up, any other orientation lays it down.
        PreviewCase{"Tall",
                    "portrait",
                    {0, 0, 100, 100},
                    {(100 - kS3) / 2, (100 - 2 * kS3) / 2, kS3, 2 * kS3}},
        PreviewCase{"Tall",
                    "landscape",
                    {10, 20, 100, 100},
                    {10 + (100 - 2 * kS3) / 2, 20 + (100 - kS3) / 2, 2 * kS3, kS3}},
        // Wide (600 x 300): aspect 0.5.
        PreviewCase{"Wide",
                    "portrait",
                    {0, 0, 100, 100},
                    {(100 - kS15 / 2) / 2, (100 - kS15) / 2, kS15 / 2, kS15}},
        PreviewCase{"Wide",
                    "landscape",
                    {0, 0, 100, 100},
                    {(100 - kS15) / 2, (100 - kS15 / 2) / 2, kS15, kS15 / 2}},
        // The shorter side of the input is the base: a 200 x 100 input uses 100.
        PreviewCase{"Tall",
                    "portrait",
                    {0, 0, 200, 100},
                    {(200 - kS3) / 2, (100 - 2 * kS3) / 2, kS3, 2 * kS3}},
        // Aspect equal to the input's: the input itself.
        PreviewCase{"Tall", "portrait", {5, 6, 50, 100}, {5, 6, 50, 100}},
        // No documentsize item: the default aspect.
        PreviewCase{nullptr,
                    "portrait",
                    {0, 0, 100, 100},
                    {(100 - kSDefault) / 2, (100 - 1.4142857142857144 * kSDefault) / 2, kSDefault,
                     1.4142857142857144 * kSDefault}},
        // Sizes without an aspect and inputs without area: the input itself, never NaN.
        PreviewCase{"custompapersize3", "portrait", {1, 2, 100, 100}, {1, 2, 100, 100}},
        PreviewCase{"nosuchsize", "landscape", {1, 2, 100, 100}, {1, 2, 100, 100}},
        PreviewCase{"custompapersize", "portrait", {1, 2, 100, 100}, {1, 2, 100, 100}},
        PreviewCase{"Tall", "portrait", {1, 2, 0, 100}, {1, 2, 0, 100}},
        PreviewCase{"Tall", "portrait", {1, 2, 100, 0}, {1, 2, 100, 0}}));

} // namespace
