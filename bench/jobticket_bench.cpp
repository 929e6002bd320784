// Benchmarks of the ticket data a print job builds on the reference queue: the job's own steps on
// a settings database and key lists read beforehand (what a caller running many jobs on one PPD
// pays per job), the same with the database and key lists read as one filter run reads them, and
// the JDF written from the ticket data.
// bench-deps: qzfilter
#include "filter/capsdbwrapper.h"
#include "filter/jobinfo.h"
#include "filter/jobticketinfo.h"
#include "model/database/capsdb.h"
#include "platform/tqg/job.h"
#include "qz/resourcepaths.h"

#include <benchmark/benchmark.h>
#include <cups/ppd.h>
#include <memory>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

const std::string kBundle = std::string(QZ_SOURCE_DIR) + "/resources/filter";

// Options of a job that reach the ticket through each road: PPD choices, standard options and
// item names.
constexpr const char* kJobOptions = "media=A4 sides=two-sided-long-edge punchunit=4holes "
                                    "pjp_jobname_text=Report copies=2 ColorModel=Gray";

// The reference PPD, opened once, its settings database, built once, and the bundle's key lists.
struct ReferenceQueue {
    ReferenceQueue()
        : ppd(ppdOpenFile(qz::ReferencePpdPath)),
          keyLists(job_ticket_generator::JobTicketInfo::loadAccessKeyLists(kBundle)) {
        if (ppd != nullptr) {
            database = qz::CapsDBWrapper::wrapperWithPPD(ppd)->capsDB();
        }
    }
    ~ReferenceQueue() {
        if (ppd != nullptr) {
            ppdClose(ppd);
        }
    }
    [[nodiscard]] bool ready() const { return database && database->count() > 0; }

    ppd_file_t* ppd;
    std::shared_ptr<const job_ticket_generator::AccessKeyLists> keyLists;
    std::shared_ptr<qz::CapsDB> database;
};

ReferenceQueue& referenceQueue() {
    static ReferenceQueue queue;
    return queue;
}

std::shared_ptr<qz::JobInfo> referenceJob(ppd_file_t* ppd) {
    const char* argv[] = {"qpc7100", "17", "alice", "Quarterly report", "1", kJobOptions};
    return qz::JobInfo::createJobInfoWithPPD(6, argv, ppd);
}

std::shared_ptr<qz::CapsDB> copyOf(const qz::CapsDB& database) {
    auto copy = std::make_shared<qz::CapsDB>();
    for (const auto& item : database.itemList()) {
        copy->addItem(item);
    }
    return copy;
}

// One job's context and ticket data on a copy of the database built beforehand, with the key
// lists read beforehand; the copy is made outside the timing.
void BM_TicketDataPerJob(benchmark::State& state) {
    auto& queue = referenceQueue();
    if (!queue.ready()) {
        state.SkipWithError("reference queue missing");
        return;
    }
    std::size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = copyOf(*queue.database);
        state.ResumeTiming();
        const auto job = referenceJob(queue.ppd);
        const auto info =
            job_ticket_generator::newJobTicketInfo(*job, kBundle, database, queue.keyLists);
        if (!info) {
            state.SkipWithError("no ticket data");
            break;
        }
        entries =
            std::static_pointer_cast<job_ticket_generator::JobTicketInfo>(info)->ticketMap().size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_TicketDataPerJob)->Unit(benchmark::kMillisecond);

// One filter run's ticket data: the database built from the definitions and the key lists read,
// then the job's steps.
void BM_TicketDataWithDatabaseBuild(benchmark::State& state) {
    auto& queue = referenceQueue();
    if (!queue.ready()) {
        state.SkipWithError("reference queue missing");
        return;
    }
    for (auto _ : state) {
        const auto job = referenceJob(queue.ppd);
        const auto info = job_ticket_generator::newJobTicketInfo(*job, kBundle);
        if (!info) {
            state.SkipWithError("no ticket data");
            break;
        }
        benchmark::DoNotOptimize(info.get());
    }
}
BENCHMARK(BM_TicketDataWithDatabaseBuild)->Unit(benchmark::kMillisecond);

// The JDF ticket written from one job's ticket data.
void BM_JDFFromTicketData(benchmark::State& state) {
    auto& queue = referenceQueue();
    if (!queue.ready()) {
        state.SkipWithError("reference queue missing");
        return;
    }
    const auto job = referenceJob(queue.ppd);
    const auto info =
        job_ticket_generator::newJobTicketInfo(*job, kBundle, copyOf(*queue.database));
    if (!info) {
        state.SkipWithError("no ticket data");
        return;
    }
    for (auto _ : state) {
        job_ticket_generator::Job generator;
        char* text = nullptr;
        if (generator.createJobTicket(&text, info.get(), nullptr, nullptr, false) !=
            job_ticket_generator::kJobTicketOk) {
            state.SkipWithError("no JDF");
            break;
        }
        benchmark::DoNotOptimize(text); // the generator owns the text
    }
}
BENCHMARK(BM_JDFFromTicketData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
