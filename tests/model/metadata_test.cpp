// Tests of the shared context: one instance for every way of reaching it, only the bundle set
// before the initialiser, and the initialiser replacing everything it creates.
#include "context_testsupport.h"
#include "model/database/capsdb.h"
#include "model/units/documentsize.h"
#include "model/database/metadata.h"
#include "model/ppd/ppd.h"
#include "platform/foundation/bundle.h"
#include "platform/printing/hostcallback.h"
#include "qz/buildconstants.h"

#include <gtest/gtest.h>

// The dialog subsystems define these two; this test program links none of them, so minimal
// stand-ins give the context something to hold.
namespace qz {
// Defining the class here completes the type, which make_shared needs. The tests compare its
// pointer and call nothing on it.
class SPModel : public platform::Object {
public:
    std::string className() const override { return "TestSPModel"; }
};
class MCModel : public platform::Object {
public:
    std::string className() const override { return "TestMCModel"; }
};
} // namespace qz

namespace {

using qz::Metadata;

// The context is shared across the whole program, so an instance initialised by one test is still
// there for the next. The expectations about an uninitialised context hold only if that state is
// cleared between tests.
class MetadataTest : public qztest::ContextTest {};

TEST_F(MetadataTest, EveryWayOfReachingTheContextGivesTheSameInstance) {
    // Holding this pointer for the whole test keeps the object alive, so an equal address below
    // means the same instance and not a new one in reused memory.
    const std::shared_ptr<Metadata> first = Metadata::sharedInstance();
    EXPECT_EQ(first, Metadata::sharedInstance());
    EXPECT_EQ(first, Metadata::alloc());
    EXPECT_EQ(first, first->copy());
    // Six null arguments are enough here, because the check concerns which object the initialiser
    // returns and not what it holds.
    const auto initialised =
        Metadata::alloc()->initWithCapsDB(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(first, initialised);
    EXPECT_EQ(first->className(), "QZ52M7K4_CLS_Metadata");
}

TEST_F(MetadataTest, BeforeInitialisingOnlyTheDriverBundleIsSet) {
    const std::shared_ptr<Metadata> context = Metadata::sharedInstance();
    ASSERT_NE(context->bundle(), nullptr);
    EXPECT_EQ(context->bundle()->bundlePath(), qz::InstalledDataDir);
    EXPECT_EQ(context->capsDB(), nullptr);
    EXPECT_EQ(context->callback(), nullptr);
    EXPECT_EQ(context->ppdObject(), nullptr);
    EXPECT_EQ(context->specialPagesModel(), nullptr);
    EXPECT_EQ(context->mediaCatalogModel(), nullptr);
    EXPECT_EQ(context->documentSize(), nullptr);
    // The store and the observer list are null at this stage, not empty, so code that runs before
    // the initialiser must check the pointer before asking for its contents.
    EXPECT_EQ(context->userSettingsStore(), nullptr);
    EXPECT_EQ(context->anyDaemons(), nullptr);
}

TEST_F(MetadataTest, InitialiserKeepsTheSixObjectsAndCreatesTheRest) {
    auto db = std::make_shared<qz::CapsDB>();
    auto host = std::make_shared<platform::MemoryHostCallback>();
    auto bundle = testBundle();
    // A null PPD struct will do, since the test compares the wrapper's address and reads no option
    // from it.
    auto ppd = qz::PPD::ppdWithPPDStruct(nullptr);
    auto pages = std::make_shared<qz::SPModel>();
    auto catalog = std::make_shared<qz::MCModel>();

    const auto context =
        Metadata::sharedInstance()->initWithCapsDB(db, host, bundle, ppd, pages, catalog);
    // Comparing shared pointers compares addresses, so this and the next five checks would fail if
    // the context stored copies of the objects it was given.
    EXPECT_EQ(context->capsDB(), db);
    EXPECT_EQ(context->callback(), host);
    EXPECT_EQ(context->bundle(), bundle);
    EXPECT_EQ(context->ppdObject(), ppd);
    EXPECT_EQ(context->specialPagesModel(), pages);
    EXPECT_EQ(context->mediaCatalogModel(), catalog);
    ASSERT_NE(context->documentSize(), nullptr);
    EXPECT_EQ(context->documentSize()->ptWidth(), 0.0);
    EXPECT_EQ(context->documentSize()->ptLength(), 0.0);
    ASSERT_NE(context->userSettingsStore(), nullptr);
    EXPECT_TRUE(context->userSettingsStore()->empty());
    ASSERT_NE(context->anyDaemons(), nullptr);
    EXPECT_TRUE(context->anyDaemons()->empty());
}

TEST_F(MetadataTest, ReinitialisingReplacesTheCacheTheObserversAndTheDocumentSize) {
    const auto context = Metadata::sharedInstance()->initWithCapsDB(
        std::make_shared<qz::CapsDB>(), nullptr, testBundle(), nullptr, nullptr, nullptr);
    // These three pointers keep the old objects alive past the second initialisation. Without them
    // a new object could be given a freed address, and the EXPECT_NE checks could fail by chance.
    const auto oldStore = context->userSettingsStore();
    const auto oldDaemons = context->anyDaemons();
    const auto oldSize = context->documentSize();
    // An entry in the old store gives the later empty() check something to detect: a store that
    // was carried over would still hold it.
    oldStore->set("QZWatermarkPresets", platform::PropertyList::Array{"one"});
    auto observer = std::make_shared<qz::CapsDB>();
    std::weak_ptr<qz::CapsDB> watched = observer;
    oldDaemons->push_back(observer);
    // After this reset the list's own reference is the one thing that can keep the observer alive.
    // If the list held weak references, watched would expire here.
    observer.reset();
    EXPECT_FALSE(watched.expired()) << "the observer list keeps its objects alive";

    auto secondDB = std::make_shared<qz::CapsDB>();
    context->initWithCapsDB(secondDB, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(context->capsDB(), secondDB);
    EXPECT_EQ(context->bundle(), nullptr) << "the given bundle (none) replaces the old one";
    EXPECT_NE(context->userSettingsStore(), oldStore);
    EXPECT_TRUE(context->userSettingsStore()->empty());
    EXPECT_NE(context->anyDaemons(), oldDaemons);
    EXPECT_TRUE(context->anyDaemons()->empty());
    EXPECT_NE(context->documentSize(), oldSize);
}

TEST_F(MetadataTest, TestResetGoesBackToTheEmptyContext) {
    // The bundle is passed as null on purpose, so finding the installed data directory after the
    // reset shows that the reset put the bundle back.
    const auto context = Metadata::sharedInstance()->initWithCapsDB(
        std::make_shared<qz::CapsDB>(), std::make_shared<platform::MemoryHostCallback>(), nullptr,
        nullptr, nullptr, nullptr);
    Metadata::resetSharedInstanceForTesting();
    // The reset changes the existing object in place, so code that kept a pointer from before it
    // sees the cleared state too.
    EXPECT_EQ(Metadata::sharedInstance(), context);
    EXPECT_EQ(context->capsDB(), nullptr);
    EXPECT_EQ(context->callback(), nullptr);
    ASSERT_NE(context->bundle(), nullptr);
    EXPECT_EQ(context->bundle()->bundlePath(), qz::InstalledDataDir);
}

} // namespace
