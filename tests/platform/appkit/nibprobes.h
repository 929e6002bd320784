// Nib objects for the loader's tests: a plain object and a view that write every step the
// loader takes with them (made, coder, property, outlet, attribute, awake) into one journal,
// so a test can read the loading order back.
#pragma once

#include "platform/appkit/nibloader.h"
#include "platform/appkit/nibsupport.h"
#include "platform/appkit/registration.h"
#include "platform/appkit/view.h"
#include "platform/foundation/keyvalue.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nibtest {

// An entry keeps the bare address of the object that took the step, for telling objects apart. It
// owns nothing and can outlast the object, so compare the pointer but don't follow it.
struct JournalEntry {
    const platform::Object* object;
    std::string step;
};

// The static sits in an inline function, so every source file that includes this header shares one
// vector, built on the first call. Nothing here empties it: entries from earlier tests stay in
// front unless a test clears it or remembers the size it started from.
inline std::vector<JournalEntry>& journal() {
    static std::vector<JournalEntry> entries;
    return entries;
}

// A plain nib object: inspector property "title", runtime attributes "itemName", "count",
// "ratio", "flag", "note", outlets "partner" (any object) and "peer" (a probe only), the
// action "changed:".
class Probe : public platform::Object, public platform::NibAwaking {
public:
    Probe() { journal().push_back({this, "init"}); }
    std::string className() const override { return "NibTestProbe"; }

    void setTitle(std::string title) {
        title_ = std::move(title);
        journal().push_back({this, "property title"});
    }
    // Samples the partner at the moment of the call, so the flag tells whether the outlet was
    // connected before this attribute arrived. A partner that has already been destroyed counts as
    // not set, and a second call overwrites the answer.
    void setItemName(std::string name) {
        itemName_ = std::move(name);
        partnerSetBeforeAttribute_ = !partner_.expired();
        journal().push_back({this, "attribute itemName"});
    }
    // The partner is held weakly, so two probes that point at each other don't keep each other
    // alive. The superview is looked at only when the partner is a view; for another object or
    // null the flag keeps its old value, while the journal still gets its entry.
    void setPartner(std::shared_ptr<platform::Object> partner) {
        partner_ = partner;
        if (auto view = std::dynamic_pointer_cast<platform::NSView>(partner)) {
            partnerHadSuperview_ = view->superview() != nullptr;
        }
        journal().push_back({this, "outlet partner"});
    }
    // Tells whether the name had arrived by now; an empty name looks the same as one never set.
    void awakeFromNib() override {
        awakeSawItemName_ = !itemName_.empty();
        journal().push_back({this, "awake"});
    }
    void changed(const std::shared_ptr<platform::Object>&) { ++actions; }

    std::string title_;
    std::string itemName_;
    std::weak_ptr<platform::Object> partner_;
    std::weak_ptr<Probe> peer_;
    long long count = 0;
    double ratio = 0.0;
    bool flag = false;
    // Starts as a real string so that a nil written by a nib (no value) can be told from a
    // property nobody touched ("unset").
    std::optional<std::string> note = std::string("unset");
    bool partnerSetBeforeAttribute_ = false;
    bool partnerHadSuperview_ = false;
    bool awakeSawItemName_ = false;
    int actions = 0;
};

// A view that records its coder initialiser (and what the coder offered) and its awake.
class ProbeView : public platform::NSView {
public:
    ProbeView() { journal().push_back({this, "init"}); }
    std::string className() const override { return "NibTestProbeView"; }
    void initWithCoder(platform::NSCoder& coder) override {
        coderHadFrame = coder.containsValueForKey("frame");
        // With a coder of another kind the cast gives null and external stays empty, while the
        // coder entry is still written.
        if (auto* decoder = dynamic_cast<platform::NibDecoder*>(&coder)) {
            external = decoder->externalObject("capsDB");
        }
        journal().push_back({this, "coder"});
    }
    void awakeFromNib() override { journal().push_back({this, "awake"}); }
    void setItemName(std::string name) {
        itemName = std::move(name);
        journal().push_back({this, "attribute itemName"});
    }

    bool coderHadFrame = false;
    std::shared_ptr<platform::Object> external;
    std::string itemName;
};

// A class registered only under the system's prefix.
class Prefixed : public platform::Object {
public:
    std::string className() const override { return "QZ52M7K4_CLS_NibTestPrefixed"; }
};

// The registrars are function statics: the first call registers the classes and later calls do
// nothing, so a fixture may call this before each test.
inline void registerProbes() {
    using namespace platform;
    static const ClassRegistrar probe([] {
        ClassDescription d;
        d.name = "NibTestProbe";
        d.baseName = RootClassName;
        d.factory = factoryOf<Probe>();
        // The setters for title, itemName and partner go through member functions and leave a
        // journal entry; those for peer, count, ratio, flag and note write the field directly and
        // leave none. A test of loading order can't look for these five. The cast in count makes
        // the getter return the same type its setter takes, as long long and int64_t may be
        // different types.
        d.properties = {
            property<Probe>(
                "title", [](const Probe& p) { return p.title_; }, &Probe::setTitle),
            property<Probe>(
                "itemName", [](const Probe& p) { return p.itemName_; }, &Probe::setItemName),
            property<Probe>(
                "partner", [](const Probe& p) { return p.partner_.lock(); },
                [](Probe& p, std::shared_ptr<Object> o) { p.setPartner(std::move(o)); }),
            property<Probe>(
                "peer", [](const Probe& p) { return p.peer_.lock(); },
                [](Probe& p, std::shared_ptr<Probe> o) { p.peer_ = o; }),
            property<Probe>(
                "count", [](const Probe& p) { return static_cast<std::int64_t>(p.count); },
                [](Probe& p, std::int64_t n) { p.count = n; }),
            property<Probe>(
                "ratio", [](const Probe& p) { return p.ratio; },
                [](Probe& p, double r) { p.ratio = r; }),
            property<Probe>(
                "flag", [](const Probe& p) { return p.flag; },
                [](Probe& p, bool f) { p.flag = f; }),
            property<Probe>(
                "note", [](const Probe& p) { return p.note; },
                [](Probe& p, std::optional<std::string> n) { p.note = std::move(n); }),
        };
        d.actions = {action<Probe>("changed:", &Probe::changed)};
        return d;
    }());
    static const ClassRegistrar view([] {
        ClassDescription d;
        d.name = "NibTestProbeView";
        d.baseName = "NSView";
        d.factory = factoryOf<ProbeView>();
        d.properties = {property<ProbeView>(
            "itemName", [](const ProbeView& v) { return v.itemName; }, &ProbeView::setItemName)};
        return d;
    }());
    static const ClassRegistrar prefixed([] {
        ClassDescription d;
        d.name = "QZ52M7K4_CLS_NibTestPrefixed";
        d.baseName = RootClassName;
        d.factory = factoryOf<Prefixed>();
        return d;
    }());
}

} // namespace nibtest
