// Benchmarks of the settings database: building it from the reference printer's definitions and
// PPD beside libcups opening and marking the same PPD, and one value change with its constraint
// pass and notification on the full database.
#include "model/database/capsdb.h"
#include "model/items/pickoneitem.h"
#include "model/ppd/ppd.h"
#include "qz/resourcepaths.h"

#include <benchmark/benchmark.h>
#include <cups/ppd.h>
#include <memory>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// The reference PPD, opened once for the benchmarks that need it.
struct ReferencePPD {
    // When the PPD cannot be opened, file stays null and directory and model stay empty; a key the
    // PPD lacks also gives an empty text. The benchmarks test file before they use the other two.
    ReferencePPD() : file(ppdOpenFile(qz::ReferencePpdPath)) {
        if (file != nullptr) {
            auto wrapper = qz::PPD::ppdWithPPDStruct(file);
            directory = wrapper->ppdValueForKey("QZPsdDirectory").value_or("");
            model = wrapper->ppdValueForKey("QZPsdModelName").value_or("");
        }
    }
    ~ReferencePPD() {
        if (file != nullptr) {
            ppdClose(file);
        }
    }
    ppd_file_t* file;
    std::string directory;
    std::string model;
};

// The object is made on the first call and lives until the process ends. Both callers fetch it
// before their timed loops, so opening the PPD is not part of their figures.
ReferencePPD& referencePPD() {
    static ReferencePPD ppd;
    return ppd;
}

void BM_PPDOpenAndMarkDefaults(benchmark::State& state) {
    for (auto _ : state) {
        // The file is opened anew in each pass because marking changes the loaded structure; the
        // close counts towards the measured time too.
        ppd_file_t* ppd = ppdOpenFile(qz::ReferencePpdPath);
        if (ppd == nullptr) {
            // SkipWithError marks the run as failed but does not leave the loop, hence the break.
            state.SkipWithError("reference PPD missing");
            break;
        }
        ppdMarkDefaults(ppd);
        benchmark::DoNotOptimize(ppd->num_groups);
        ppdClose(ppd);
    }
}
BENCHMARK(BM_PPDOpenAndMarkDefaults)->Unit(benchmark::kMillisecond);

void BM_BuildCapsDBFromReference(benchmark::State& state) {
    auto& ppd = referencePPD();
    if (ppd.file == nullptr) {
        state.SkipWithError("reference PPD missing");
        return;
    }
    size_t count = 0;
    for (auto _ : state) {
        // The PPD is already open here, so a pass covers building the database, counting its items
        // and releasing it at the end of the scope.
        auto db = qz::CapsDB::capsDBWithDirectory(ppd.directory, ppd.file, ppd.model);
        count = db->count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(BM_BuildCapsDBFromReference)->Unit(benchmark::kMillisecond);

// Counts the lists it receives, as a bound control would refresh itself.
class CountingObserver : public platform::Object {
public:
    std::string className() const override { return "QZ52M7K4_CLS_QVPopUpButton"; }
    void itemsChanged(const qz::PSDItemList& items) { received += items.size(); }
    size_t received = 0;
};

// Building the database, registering the observer and searching for a usable item all happen
// before the timed loop, which then does nothing but switch one item between two values.
void BM_SetValueOnFullDatabase(benchmark::State& state) {
    auto& ppd = referencePPD();
    if (ppd.file == nullptr) {
        state.SkipWithError("reference PPD missing");
        return;
    }
    auto db = qz::CapsDB::capsDBWithDirectory(ppd.directory, ppd.file, ppd.model);
    auto observer = std::make_shared<CountingObserver>();
    db->addItemObserver(observer, &CountingObserver::itemsChanged);
    // A pick-one item with two choices that are both available now.
    std::string name;
    qz::ValuePtr first;
    qz::ValuePtr second;
    for (const auto& item : db->itemList()) {
        auto pickOne = std::dynamic_pointer_cast<qz::PickOneItem>(item);
        if (!pickOne || pickOne->isConstrained()) {
            continue;
        }
        std::vector<qz::ValuePtr> open;
        for (const auto& element : pickOne->elementList()) {
            if (!element->isConstrained()) {
                open.push_back(element->value());
            }
        }
        // Both choices must be accepted by setValue before the item is used. The order matters:
        // open[1] is tried first and open[0] last, so the item is left on open[0], which becomes
        // first.
        if (open.size() >= 2 && db->setValue(open[1], item->name()) &&
            db->setValue(open[0], item->name())) {
            name = item->name();
            first = open[0];
            second = open[1];
            break;
        }
    }
    if (name.empty()) {
        state.SkipWithError("no pick-one item with two open choices");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        // The first pass turns flip to true and sets second while the item holds first; the next
        // sets first again. Each pass therefore asks for a value other than the one set before it,
        // not for a repeat.
        flip = !flip;
        benchmark::DoNotOptimize(db->setValue(flip ? second : first, name));
    }
    state.counters["items"] = static_cast<double>(db->count());
    state.SetLabel(name);
}
BENCHMARK(BM_SetValueOnFullDatabase)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
