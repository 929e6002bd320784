// The help manager's requests to open a book: recorded in order with their anchor (or none) and
// book, and forgotten by the test reset.
#include "platform/printing/helpregistry.h"

#include <gtest/gtest.h>

namespace {

TEST(HelpManager, RecordsEveryRequestToOpenABook) {
    auto manager = platform::HelpManager::sharedHelpManager();
    manager->clearForTesting();
    manager->openHelpAnchor(std::string("duplex"), "Printer Help");
    manager->openHelpAnchor(std::nullopt, "Printer Help");
    const auto opened = manager->openedAnchors();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].anchor, "duplex");
    EXPECT_EQ(opened[0].bookName, "Printer Help");
    EXPECT_FALSE(opened[1].anchor.has_value());
    manager->clearForTesting();
    EXPECT_TRUE(manager->openedAnchors().empty());
}

} // namespace
