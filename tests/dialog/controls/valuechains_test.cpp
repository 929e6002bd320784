// Tests of the value chains: conditions and their grammar, firing on the source and on a
// condition's item, bidirectional daemons from the bundle list, controllers with several
// destinations, a reference item and sign inversion, and chains that never settle.
#include "controls_testsupport.h"
#include "dialog/controls/valuechains.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using qztest::ControlsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tests set an item, let the chains react, and check two things: the values left in the items
// and the recorder's list of announced items, whose order shows which write caused which.
class ValueChainsTest : public ControlsTest {
protected:
    // Several destinations are given in one text, separated by semicolons. No expressions means no
    // condition, and an empty refitem means no reference item.
    std::shared_ptr<ValueChainController> controller(const std::string& source,
                                                     const std::string& dest,
                                                     std::optional<std::string> expressions,
                                                     bool minus = false,
                                                     const std::string& refitem = "") {
        auto made = std::make_shared<ValueChainController>();
        made->setSourceName(source);
        made->setDestName(dest);
        made->setExpressionsText(std::move(expressions));
        made->setMinus(minus);
        made->setRefitem(refitem);
        // Waking comes last, so that the chain starts with its source, destinations and conditions
        // already set.
        made->awakeFromNib();
        return made;
    }
};

TEST_F(ValueChainsTest, DaemonsOfTheBundleListComeInFileOrderWithTheReverseOfABidirectionalOne) {
    const auto daemons = ValueChainDaemon::activateDaemonsWithBundle(bundle.get(), db);
    // This must be fatal, since the lines below index the three daemons. The reverse daemon
    // directly follows its forward one.
    ASSERT_EQ(daemons.size(), 3u);
    EXPECT_EQ(daemons[0]->sourceName() + ">" + daemons[0]->destName(), "chain_d>chain_e");
    EXPECT_EQ(daemons[1]->sourceName() + ">" + daemons[1]->destName(), "chain_a>chain_b");
    EXPECT_EQ(daemons[2]->sourceName() + ">" + daemons[2]->destName(), "chain_b>chain_a");
    EXPECT_FALSE(daemons[0]->minus());

    // Entries that are no chains are left out, each said in the log; the rest are made.
    const platform::Bundle bad(qztest::controlsFixture("badchains"));
    const auto kept = ValueChainDaemon::activateDaemonsWithBundle(&bad, db);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->sourceName(), "chain_d");
    for (const char* entry : {"entry 1 ", "entry 2 ", "entry 3 "}) {
        EXPECT_THAT(log_.text(), HasSubstr(std::string(entry) + "of the value chain list"));
    }

    const platform::Bundle empty(qztest::controlsFixture("no-such-bundle"));
    // A bundle that does not exist gives an empty list and no failure.
    EXPECT_TRUE(ValueChainDaemon::activateDaemonsWithBundle(&empty, db).empty());
}

TEST_F(ValueChainsTest, AChainCopiesWhileItsConditionHoldsAndFiresOnTheConditionsItemToo) {
    const auto daemons = ValueChainDaemon::activateDaemonsWithBundle(bundle.get(), db);
    ASSERT_TRUE(set("chain_d", "first"));
    // The condition does not hold yet, so the change of the source is not copied.
    EXPECT_EQ(value("chain_e"), "");
    ASSERT_TRUE(set("chain_c", "on"));
    // Only the condition's item changed, yet the value waiting in the source is copied now.
    EXPECT_EQ(value("chain_e"), "first");
    ASSERT_TRUE(set("chain_d", "second"));
    EXPECT_EQ(value("chain_e"), "second");
    // The first "chain_d" stands alone because the condition failed; each later trigger is
    // followed by the "chain_e" it wrote.
    EXPECT_THAT(recorder->lists,
                ElementsAre("chain_d", "chain_c", "chain_e", "chain_d", "chain_e"));
}

TEST_F(ValueChainsTest, ABidirectionalPairWritesTheOtherSideOnceAndEndsOnTheEqualValue) {
    const auto daemons = ValueChainDaemon::activateDaemonsWithBundle(bundle.get(), db);
    ASSERT_TRUE(set("chain_a", "5"));
    EXPECT_EQ(value("chain_b"), "5");
    // Writing 5 to chain_b fires the reverse chain, which finds 5 already in chain_a. An equal
    // value announces nothing, and that ends the loop.
    EXPECT_THAT(recorder->lists, ElementsAre("chain_a", "chain_b"));
}

TEST_F(ValueChainsTest, ARangeSourceIsCopiedAsItsNumberAndNegatedWithMinus) {
    const auto chain = controller("chain_a", "chain_b", std::nullopt, true);
    ASSERT_TRUE(set("chain_a", "125"));
    EXPECT_EQ(value("chain_b"), "-125");
    // The negated value can also be asked for directly, without a change of the source.
    EXPECT_EQ(chain->createValue()->stringValue(), "-125");
}

TEST_F(ValueChainsTest, AControllerWritesEachDestinationThenItsReferenceItem) {
    const auto chain = controller("chain_a", "chain_d;chain_e", std::nullopt, false, "copies_ref");
    EXPECT_THAT(chain->destNameArray(), ElementsAre("chain_d", "chain_e"));
    ASSERT_TRUE(set("chain_a", "7"));
    EXPECT_EQ(value("chain_d"), "7");
    EXPECT_EQ(value("chain_e"), "7");
    EXPECT_EQ(value("copies_ref"), "7");
    // The second write of the reference item finds an equal value and announces nothing.
    EXPECT_THAT(recorder->lists, ElementsAre("chain_a", "chain_d", "copies_ref", "chain_e"));
}

TEST_F(ValueChainsTest, ConditionTextsFollowTheConditionGrammar) {
    struct Case {
        // Spaces around name, operator and value are trimmed, but a tab stays part of the name.
        std::string text;
        // An empty third part is a valid condition, as in "chain_d ==", while a text without an
        // operator gives no result at all.
        std::optional<std::vector<std::string>> parts;
    };
    const std::vector<Case> cases = {
        {"  chain_c  ==  on  ", std::vector<std::string>{"chain_c", "==", "on"}},
        {"chain_c!=off", std::vector<std::string>{"chain_c", "!=", "off"}},
        {"chain_c\t==on", std::vector<std::string>{"chain_c\t", "==", "on"}},
        {"chain_d ==", std::vector<std::string>{"chain_d", "==", ""}},
        {"no operator", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QVValueChain::QV_parseUserExpressionStr(c.text), c.parts) << c.text;
    }
    EXPECT_EQ(QVValueChain::QV_parseUserExpressionStr(std::nullopt), std::nullopt);

    struct Holds {
        // Conditions are separated by commas and all must hold: in "chain_c == on,chain_d != " the
        // first does, but chain_d is empty, so the whole fails. A text that is no condition does
        // not block the chain.
        std::string expressions;
        bool holds;
    };
    ASSERT_TRUE(set("chain_c", "on"));
    const std::vector<Holds> holds = {
        {" chain_c == on ", true},
        {"chain_c == off", false},
        {"chain_c\t== on", false}, // the tab belongs to the name: no such item
        {"chain_c\t!= on", true},  // ... so "!=" holds
        {"chain_d ==", true},      // empty value: holds while the item is empty
        {"chain_c == on,chain_d != ", false},
        {"not a condition", true},
    };
    for (const auto& h : holds) {
        EXPECT_EQ(controller("chain_a", "chain_b", h.expressions)->QV_confirmUserExpressions(),
                  h.holds)
            << h.expressions;
    }
    EXPECT_TRUE(controller("chain_a", "chain_b", std::nullopt)->QV_confirmUserExpressions());
}

TEST_F(ValueChainsTest, ChainsThatNeverAgreeStopAtTheBoundAndFireAgainOnTheNextChange) {
    // b = -a and a = b: the values chase each other for ever without the bound.
    const auto negate = controller("chain_a", "chain_b", std::nullopt, true);
    const auto copy = controller("chain_b", "chain_a", std::nullopt);
    ASSERT_TRUE(set("chain_a", "5"));
    const auto lists = recorder->lists.size();
    // The limits allow up to two announcements for each round plus the one of the first change,
    // and require at least one for each round.
    EXPECT_LE(lists, 2u * QVValueChain::MaxRoundsPerChange + 1);
    EXPECT_GE(lists, static_cast<std::size_t>(QVValueChain::MaxRoundsPerChange));
    EXPECT_THAT(log_.text(), HasSubstr("without settling"));

    // Clearing the list makes the next count cover the second change alone. More than two entries
    // show that the bound stopped one change and did not switch the chains off.
    recorder->lists.clear();
    ASSERT_TRUE(set("chain_a", "9"));
    EXPECT_GT(recorder->lists.size(), 2u);
    // The sign depends on the round at which the bound cuts in, so only the magnitude is checked.
    EXPECT_EQ(std::abs(std::stoi(value("chain_b"))), 9);
}

} // namespace
} // namespace qz
