// The nib loader: the six steps in their order (objects made, properties and tree, connections,
// runtime attributes, awake in document order, the owner's outlets last), what the loaded
// instance answers, the bundle lookup, and broken nibs with the message each one gives.
#include "platform/appkit/nibloader.h"
#include "platform/appkit/testing/bundlebuilder.h"
#include "tests/platform/appkit/nibprobes.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using nibtest::journal;
using nibtest::Probe;
using nibtest::ProbeView;
using ::testing::HasSubstr;

// Loads nibs given as text and reads back what the probes wrote into the shared journal. The owner
// is made here and not by the nib, so tests can tell the caller's object from those the loader
// makes.
class NibLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the nib texts name the probe classes, which the loader must be able
        // to find.
        nibtest::registerProbes();
        journal().clear();
        owner = std::make_shared<Probe>();
        // Making a probe writes to the journal as well, so it is cleared once more after the owner
        // is made. Otherwise the first line of a test would not be the first step of its nib.
        journal().clear();
    }

    std::shared_ptr<NibInstance> load(const std::string& text, std::string& error,
                                      NibLoadOptions options = {}) {
        // Puts the fixture's owner in when the caller names none. The options are a copy, so the
        // caller's stay as they were and this extra reference to the owner ends with the call.
        if (options.owner == nullptr) {
            options.owner = owner;
        }
        return NibLoader::loadNibText(text, "Test", nullptr, options, error);
    }

    // The journal as "id step" lines, ids taken from the instance (the owner is "owner").
    std::vector<std::string> steps(const NibInstance& nib,
                                   const std::vector<std::string>& ids) const {
        std::vector<std::string> lines;
        for (const auto& entry : journal()) {
            // An entry whose object matches none of the ids keeps the name "?" instead of being
            // dropped, so positions in the list still equal positions in the journal.
            std::string name = "?";
            for (const std::string& id : ids) {
                // Objects are matched by address. The instance also answers for the id of a
                // placeholder, which is how the owner's lines get their name.
                if (nib.object(id).get() == entry.object) {
                    name = id;
                }
            }
            lines.push_back(name + " " + entry.step);
        }
        return lines;
    }

    std::shared_ptr<Probe> owner;
};

// Where a line stands in the journal; -1 when it is missing.
long indexOf(const std::vector<std::string>& lines, const std::string& line) {
    auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

// The outlet of "a" points forward to "child", which comes later in the document and inside
// another tree, while that of "b" points back. The owner's outlet is written before that of "b"
// and must still be connected after it, so the order in the text alone does not give the expected
// result.
const char* const kOrderNib = R"(<nib version="1">
  <placeholder id="owner"/>
  <object id="a" class="NibTestProbe" title="first">
    <attributes><attr key="itemName" type="string">duplex</attr></attributes>
    <outlet property="partner" destination="child"/>
  </object>
  <view id="root" class="NibTestProbeView" frame="0 0 480 320">
    <subviews>
      <view id="child" class="NibTestProbeView" frame="20 20 100 20">
        <attributes><attr key="itemName" type="string">staple</attr></attributes>
      </view>
    </subviews>
  </view>
  <object id="b" class="NibTestProbe" title="second"/>
  <connections>
    <outlet source="owner" property="partner" destination="root"/>
    <outlet source="b" property="partner" destination="a"/>
  </connections>
</nib>)";

TEST_F(NibLoaderTest, RunsTheSixStepsInOrder) {
    std::string error;
    auto nib = load(kOrderNib, error);
    ASSERT_NE(nib, nullptr) << error;
    const auto lines = steps(*nib, {"owner", "a", "root", "child", "b"});

    // (1) every object made in document order, views through their coder initialiser.
    const std::vector<std::string> made(lines.begin(), lines.begin() + 7);
    // Two plain objects give one line each and two views give two, "init" and then "coder", six in
    // all. The seventh line is already the first property, so no object is made after properties
    // begin.
    EXPECT_EQ(made, (std::vector<std::string>{"a init", "root init", "root coder", "child init",
                                              "child coder", "b init", "a property title"}));
    // (2) properties before (3) outlets before (4) runtime attributes before (5) awake.
    EXPECT_LT(indexOf(lines, "b property title"), indexOf(lines, "a outlet partner"));
    // Each comparison takes the entry written last for one step and the one written first for the
    // next: "b" has the last outlet apart from the owner's, "a" the first runtime attribute. The
    // steps thus run over the whole nib, not object by object.
    EXPECT_LT(indexOf(lines, "b outlet partner"), indexOf(lines, "a attribute itemName"));
    EXPECT_LT(indexOf(lines, "child attribute itemName"), indexOf(lines, "a awake"));
    // (5) awake in document order, (6) the owner's outlets after every awake.
    const long awakeA = indexOf(lines, "a awake");
    // The fixed distances of 1 to 4 leave no room for another entry between the awake calls, or
    // between the last of them and the owner's outlet.
    EXPECT_EQ(indexOf(lines, "root awake"), awakeA + 1);
    EXPECT_EQ(indexOf(lines, "child awake"), awakeA + 2);
    EXPECT_EQ(indexOf(lines, "b awake"), awakeA + 3);
    EXPECT_EQ(indexOf(lines, "owner outlet partner"), awakeA + 4);
    EXPECT_EQ(indexOf(lines, "owner awake"), -1) << "the owner is not an object of the nib";
}

// Checks the same order from the inside: the probe records what it found at the moment of each
// step, and the test reads those flags after the load.
TEST_F(NibLoaderTest, EachStepFindsWhatTheStepsBeforeItDid) {
    std::string error;
    auto nib = load(kOrderNib, error);
    ASSERT_NE(nib, nullptr) << error;
    auto a = nib->objectAs<Probe>("a");
    auto root = nib->view<ProbeView>("root");
    auto child = nib->view<ProbeView>("child");
    // Both the lookup and the class must fit, since a null pointer here would be followed in the
    // checks below.
    ASSERT_TRUE(a && root && child);
    // The partner of "a" is "child", a subview of "root", so it can have a superview at this point
    // only if the tree is complete before outlets are connected.
    EXPECT_TRUE(a->partnerHadSuperview_) << "the view tree is built before outlets";
    EXPECT_TRUE(a->partnerSetBeforeAttribute_) << "runtime attributes come after outlets";
    EXPECT_TRUE(a->awakeSawItemName_) << "awake comes after runtime attributes";
    EXPECT_EQ(child->superview(), root);
    EXPECT_EQ(child->frame().size.width, 100);
    EXPECT_TRUE(root->coderHadFrame);
    // The probe holds its partner weakly, so the lock succeeds only while the nib instance keeps
    // the view alive.
    EXPECT_EQ(owner->partner_.lock(), root);
    EXPECT_EQ(a->title_, "first");
    EXPECT_EQ(child->itemName, "staple");
}

// Awake follows the document, whichever way round the objects are written.
TEST_F(NibLoaderTest, AwakesInDocumentOrder) {
    // The same three ids appear in both directions. Waking them by id would pass the first case
    // and fail the second, which expects "z awake" first.
    const struct {
        const char* text;
        std::vector<std::string> order;
    } cases[] = {
        {R"(<nib version="1"><object id="x" class="NibTestProbe"/><object id="y" class="NibTestProbe"/>
             <object id="z" class="NibTestProbe"/></nib>)",
         {"x awake", "y awake", "z awake"}},
        {R"(<nib version="1"><object id="z" class="NibTestProbe"/><object id="y" class="NibTestProbe"/>
             <object id="x" class="NibTestProbe"/></nib>)",
         {"z awake", "y awake", "x awake"}},
    };
    for (const auto& c : cases) {
        // Each load adds to the same journal, so without this the second case would still hold the
        // lines of the first.
        journal().clear();
        std::string error;
        auto nib = load(c.text, error);
        ASSERT_NE(nib, nullptr) << error;
        std::vector<std::string> awakes;
        for (const auto& line : steps(*nib, {"x", "y", "z"})) {
            // Keeps the awake lines only; the lines of the steps before them are of no interest
            // here.
            if (line.find("awake") != std::string::npos) {
                awakes.push_back(line);
            }
        }
        EXPECT_EQ(awakes, c.order);
    }
}

// Covers the four types of runtime attribute. The type "number" has to serve both a whole number,
// 42, and a fraction, 0.25, and "YES" has to be read as true.
TEST_F(NibLoaderTest, RuntimeAttributesTakeTheirTypes) {
    std::string error;
    auto nib = load(R"(<nib version="1"><object id="p" class="NibTestProbe"><attributes>
        <attr key="count" type="number">42</attr>
        <attr key="ratio" type="number">0.25</attr>
        <attr key="flag" type="boolean">YES</attr>
        <attr key="itemName" type="string"> two words </attr>
        <attr key="note" type="nil"/>
      </attributes></object></nib>)",
                    error);
    ASSERT_NE(nib, nullptr) << error;
    auto p = nib->objectAs<Probe>("p");
    EXPECT_EQ(p->count, 42);
    EXPECT_DOUBLE_EQ(p->ratio, 0.25);
    EXPECT_TRUE(p->flag);
    // The spaces around the text belong to the value, so the loader must not trim strings.
    EXPECT_EQ(p->itemName_, " two words ");
    EXPECT_FALSE(p->note.has_value());
}

TEST_F(NibLoaderTest, TheInstanceOwnsItsObjectsButNotTheOwner) {
    std::string error;
    auto nib = load(kOrderNib, error);
    ASSERT_NE(nib, nullptr) << error;
    // Held weakly, so that the test itself does not keep the object alive and the last check can
    // see it go.
    std::weak_ptr<Object> a = nib->object("a");
    // The three are "a", "root" and "b". The view "child" belongs to its superview, and the
    // owner's placeholder is not counted, as the loader did not make it.
    ASSERT_EQ(nib->topLevelObjects().size(), 3u);
    EXPECT_EQ(nib->topLevelObjects()[0], nib->object("a"));
    EXPECT_EQ(nib->object("owner"), owner);
    // A lookup with the wrong class answers null, just like an unknown id, so null alone does not
    // say that the id is missing.
    EXPECT_EQ(nib->view<ProbeView>("a"), nullptr) << "of another class";
    EXPECT_EQ(nib->object("nosuch"), nullptr);
    std::weak_ptr<Probe> weakOwner = owner;
    // Drops the fixture's reference. The owner must go at once, although the nib still exists and
    // has an outlet connected from it.
    owner.reset();
    EXPECT_TRUE(weakOwner.expired()) << "the nib does not keep its owner";
    EXPECT_FALSE(a.expired());
    // Releasing the instance must free its objects, so nothing else, not even "b" with "a" as its
    // partner, may hold them strongly.
    nib.reset();
    EXPECT_TRUE(a.expired());
}

TEST_F(NibLoaderTest, PlaceholdersAndCodersSeeTheCallersObjects) {
    auto database = std::make_shared<Probe>();
    NibLoadOptions options;
    // The key equals the id of the placeholder in the nib. The one object passed here must reach
    // both the view while it is decoded and the outlet that names the placeholder as its
    // destination.
    options.externalObjects["capsDB"] = database;
    std::string error;
    auto nib = load(R"(<nib version="1"><placeholder id="capsDB"/>
        <view id="v" class="NibTestProbeView"/>
        <object id="p" class="NibTestProbe"><outlet property="partner" destination="capsDB"/></object>
      </nib>)",
                    error, options);
    ASSERT_NE(nib, nullptr) << error;
    EXPECT_EQ(nib->view<ProbeView>("v")->external, database);
    EXPECT_EQ(nib->objectAs<Probe>("p")->partner_.lock(), database);
}

TEST_F(NibLoaderTest, ClassesAreTriedWithTheSystemPrefix) {
    std::string error;
    auto nib = load(R"(<nib version="1"><object id="p" class="NibTestPrefixed"/></nib>)", error);
    ASSERT_NE(nib, nullptr) << error;
    // The nib writes only "NibTestPrefixed"; the longer name shows that the loader found the class
    // with the prefix put in front.
    EXPECT_EQ(nib->object("p")->className(), "QZ52M7K4_CLS_NibTestPrefixed");
}

TEST_F(NibLoaderTest, TheOwnersOutletsTakeObjectsOfTheNib) {
    std::string error;
    auto nib = load(R"(<nib version="1"><placeholder id="owner"/>
        <object id="p" class="NibTestProbe"/>
        <connections><outlet source="owner" property="peer" destination="p"/></connections>
      </nib>)",
                    error);
    ASSERT_NE(nib, nullptr) << error;
    // The destination is made by the nib and held weakly by the owner, so the lock works because
    // the instance is still in scope.
    EXPECT_EQ(owner->peer_.lock(), nib->object("p"));
}

// Broken nibs: the load fails and the message names the nib, the object and the name.
TEST_F(NibLoaderTest, BrokenNibsFailWithAMessage) {
    // The filler alone has the length of the limit, and the tags around it push the text past it.
    // It is an XML comment in a well-formed nib, so size is the only ground for refusal.
    const std::string tooLarge =
        "<nib version=\"1\"><!--" + std::string(MaxNibBytes, 'x') + "--></nib>";
    // Each text has one fault, and the message must name it. Both DOCTYPE cases expect the same
    // words, because the declaration itself is refused and not what its entities would expand to.
    const struct {
        const char* what;
        // A string and not a pointer, because the text of the "too large" case is built at run
        // time.
        std::string text;
        std::string message;
    } cases[] = {
        {"unknown class", R"(<nib version="1"><object id="x" class="NoSuchClass"/></nib>)",
         R"(nib "Test": object "x": unknown class "NoSuchClass")"},
        {"unknown inspector key",
         R"(<nib version="1"><object id="x" class="NibTestProbe" colour="red"/></nib>)",
         R"(nib "Test": object "x": unknown key "colour")"},
        {"refused inspector value",
         R"(<nib version="1"><view id="v" class="NSView" frame="1 2"/></nib>)",
         R"(nib "Test": object "v": the key "frame" refuses "1 2")"},
        {"owner outlet of the wrong class",
         R"(<nib version="1"><placeholder id="owner"/><view id="v" class="NSView"/>
              <connections><outlet source="owner" property="peer" destination="v"/></connections></nib>)",
         R"(nib "Test": object "owner": the outlet "peer" cannot take object "v")"},
        {"subview of an object",
         R"(<nib version="1"><view id="v" class="NibTestProbe"><subviews><view id="s" class="NSView"/>
              </subviews></view></nib>)",
         R"(nib "Test": object "s": a subview and its superview must both be views)"},
        {"child an object does not take",
         R"(<nib version="1"><view id="v" class="NSView"><cell id="c" class="NibTestProbe"/></view></nib>)",
         R"(nib "Test": object "v": the class "NSView" takes no <cell>)"},
        {"unknown runtime attribute",
         R"(<nib version="1"><object id="x" class="NibTestProbe"><attributes>
              <attr key="nosuch" type="string">a</attr></attributes></object></nib>)",
         R"(nib "Test": object "x": unknown key "nosuch")"},
        {"unknown outlet",
         R"(<nib version="1"><placeholder id="owner"/><object id="x" class="NibTestProbe"/>
              <connections><outlet source="owner" property="nosuch" destination="x"/></connections></nib>)",
         R"(nib "Test": object "owner": unknown outlet "nosuch")"},
        {"outlet of the wrong class",
         R"(<nib version="1"><view id="v" class="NibTestProbeView"/><object id="x" class="NibTestProbe">
              <outlet property="peer" destination="v"/></object></nib>)",
         R"(nib "Test": object "x": the outlet "peer" cannot take object "v")"},
        {"unknown destination",
         R"(<nib version="1"><object id="x" class="NibTestProbe"><outlet property="peer" destination="gone"/></object></nib>)",
         R"(object "x": the outlet "peer" names the unknown object "gone")"},
        {"unknown action",
         R"(<nib version="1"><placeholder id="owner"/><object id="x" class="NibTestProbe"/>
              <connections><action source="x" selector="nosuch:" target="owner"/></connections></nib>)",
         R"(nib "Test": object "x": unknown action "nosuch:" of object "owner")"},
        {"unknown binding",
         R"(<nib version="1"><object id="x" class="NibTestProbe"/><object id="y" class="NibTestProbe"/>
              <connections><binding source="x" property="nosuch" destination="y" keyPath="title"/></connections></nib>)",
         R"(nib "Test": object "x": the binding "nosuch" to "title" fails)"},
        {"owner of another class",
         R"(<nib version="1"><placeholder id="owner" class="NSView"/></nib>)",
         R"(nib "Test": object "owner": the object passed is of class "NibTestProbe", not "NSView")"},
        {"missing placeholder object", R"(<nib version="1"><placeholder id="capsDB"/></nib>)",
         R"(nib "Test": object "capsDB": no object was passed for the placeholder)"},
        {"malformed XML", R"(<nib version="1"><object id="x" class="NibTestProbe"></nib>)",
         R"(nib "Test" is not well-formed XML (line 1)"},
        {"DOCTYPE with entities",
         R"(<?xml version="1.0"?><!DOCTYPE nib [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>
              <nib version="1"><object id="x" class="NibTestProbe" title="&b;"/></nib>)",
         R"(nib "Test": a document type declaration is not accepted)"},
        {"external entity",
         R"(<?xml version="1.0"?><!DOCTYPE nib [<!ENTITY e SYSTEM "file:///etc/passwd">]>
              <nib version="1"><object id="x" class="NibTestProbe"><attributes>
              <attr key="itemName" type="string">&e;</attr></attributes></object></nib>)",
         R"(nib "Test": a document type declaration is not accepted)"},
        {"too large", tooLarge, R"(nib "Test" is too large)"},
        {"unknown element", R"(<nib version="1"><widget id="x"/></nib>)",
         R"(nib "Test", line 1: <widget> cannot stand at the top of a nib)"},
        {"duplicate id",
         R"(<nib version="1"><object id="x" class="NibTestProbe"/><object id="x" class="NibTestProbe"/></nib>)",
         R"(the id "x" is used twice)"},
        {"attribute of unknown type",
         R"(<nib version="1"><object id="x" class="NibTestProbe"><attributes>
              <attr key="count" type="color">red</attr></attributes></object></nib>)",
         R"(the attribute "count" has the unknown type "color")"},
        {"boolean that is none",
         R"(<nib version="1"><object id="x" class="NibTestProbe"><attributes>
              <attr key="flag" type="boolean">maybe</attr></attributes></object></nib>)",
         R"(the value "maybe" of "flag" is not a boolean)"},
        {"number that is none",
         R"(<nib version="1"><object id="x" class="NibTestProbe"><attributes>
              <attr key="count" type="number">12abc</attr></attributes></object></nib>)",
         R"(the value "12abc" of "count" is not a number)"},
        {"unknown version", R"(<nib version="2"/>)", R"(nib version "2" is not known)"},
        {"object without class", R"(<nib version="1"><object id="x"/></nib>)",
         R"(object "x" needs a class)"},
    };
    for (const auto& c : cases) {
        journal().clear();
        std::string error;
        // A broken nib must give null and not a half-built instance, so callers can rely on the
        // pointer alone and read the error only for its text.
        EXPECT_EQ(load(c.text, error), nullptr) << c.what;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.what;
        EXPECT_THAT(error, ::testing::Not(HasSubstr("root:"))) << c.what;
    }
}

TEST_F(NibLoaderTest, NibsAreFoundThroughTheBundle) {
    // "Top" is put in twice, once without a language and once under "en", with different titles to
    // tell them apart. "Localised" exists only under "en".
    platform::testing::BundleBuilder builder;
    builder
        .nib("Top", R"(<nib version="1"><object id="p" class="NibTestProbe" title="top"/></nib>)")
        .nib("Top", R"(<nib version="1"><object id="p" class="NibTestProbe" title="en"/></nib>)",
             "en")
        .nib("Localised",
             R"(<nib version="1"><object id="p" class="NibTestProbe" title="english"/></nib>)",
             "en");
    std::shared_ptr<const Bundle> bundle = builder.bundle();
    // No owner is set, as none of these nibs has a placeholder for one.
    NibLoadOptions options;
    std::string error;
    auto top = NibLoader::loadNibNamed("Top", bundle, options, error);
    ASSERT_NE(top, nullptr) << error;
    // With both present, the nib without a language wins; "en" as the title would mean that the
    // localised one was taken.
    EXPECT_EQ(top->objectAs<Probe>("p")->title_, "top");
    auto localised = NibLoader::loadNibNamed("Localised", bundle, options, error);
    ASSERT_NE(localised, nullptr) << error;
    // When there is no nib without a language, the lookup goes on to the "en" one. The nib keeps
    // the plain name it was asked for.
    EXPECT_EQ(localised->objectAs<Probe>("p")->title_, "english");
    EXPECT_EQ(localised->nibName(), "Localised");

    // The first three names are refused for their form, even though a nib called "Top" exists
    // under "en". "Missing" has a proper name and fails only in the search; its expected text
    // stops before the part that depends on the bundle.
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"../Top", R"(nib "../Top": a nib name holds no "/" or "..")"},
        {"en.lproj/Top", R"(nib "en.lproj/Top": a nib name holds no "/" or "..")"},
        {"..", R"(nib "..": a nib name holds no "/" or "..")"},
        {"Missing", R"(nib "Missing": no such nib in )"},
    };
    for (const auto& r : refused) {
        // The bundle and options are those that loaded two nibs just before, so only the name can
        // cause the refusal.
        EXPECT_EQ(NibLoader::loadNibNamed(r.name, bundle, options, error), nullptr) << r.name;
        EXPECT_THAT(error, HasSubstr(r.message)) << r.name;
    }
}

} // namespace
