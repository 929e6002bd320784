// Support of the fuzz targets on the job road: the reference queue's PPD is opened once and every
// input's job context is marked on it afresh, the queue's settings database is built once and
// every input gets a database reset to it, and the filter bundle's key lists are read once, so
// that an input costs what the job's own steps cost and not the reading of the PPD, the
// definition files and the bundle.
#pragma once

#include "filter/capsdbwrapper.h"
#include "filter/jobinfo.h"
#include "filter/jobticketinfo.h"
#include "model/database/capsdb.h"
#include "qz/resourcepaths.h"

#include <cups/ppd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qzfuzz {

// The reference PPD, opened on first use and kept open for the whole process. Traps when it
// does not open.
inline ppd_file_t* referencePPD() {
    static ppd_file_t* const ppd = [] {
        ppd_file_t* opened = ppdOpenFile(qz::ReferencePpdPath);
        if (opened == nullptr) {
            __builtin_trap();
        }
        return opened;
    }();
    return ppd;
}

// The job context of the filter arguments (queue job-id user title copies options [file]) on
// the reference PPD. Traps when there is none.
inline std::shared_ptr<qz::JobInfo> referenceJob(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    auto job = qz::JobInfo::createJobInfoWithPPD(static_cast<int>(argv.size()), argv.data(),
                                                 referencePPD());
    if (!job) {
        __builtin_trap();
    }
    return job;
}

// The reference queue's database, built on first use exactly as a job builds it (the PPD's
// definition folder and model). Traps when it cannot be built.
inline const qz::CapsDB& referenceCapsDB() {
    static const std::shared_ptr<qz::CapsDB> reference = [] {
        std::shared_ptr<qz::CapsDB> db =
            qz::CapsDBWrapper::wrapperWithPPD(referencePPD())->capsDB();
        if (!db || db->count() == 0) {
            __builtin_trap();
        }
        return db;
    }();
    return *reference;
}

// The database of one input, holding the items of the reference database: made once as a copy of
// it, and reset before every later input by putting back a copy of each reference item that the
// last job changed (most items a job leaves alone, and copying all of them costs more than the
// job's own steps). The last input's ticket data must be gone.
inline std::shared_ptr<qz::CapsDB> referenceCapsDBCopy() {
    const qz::CapsDB& reference = referenceCapsDB();
    static const std::shared_ptr<qz::CapsDB> working = [&reference] {
        auto copy = std::make_shared<qz::CapsDB>();
        for (const auto& item : reference.itemList()) {
            copy->addItem(item);
        }
        return copy;
    }();
    static bool used = false;
    if (std::exchange(used, true)) {
        for (const std::string& name : reference.psdItemDict().keyList()) {
            const qz::PSDItemPtr original = reference.psdItemDict().objectForKey(name);
            const qz::PSDItemPtr current = working->psdItemDict().objectForKey(name);
            // isEqual leaves out whether a rule constrains the item; the reset puts that back too.
            if (!current || !current->isEqual(original.get()) ||
                current->isConstrained() != original->isConstrained()) {
                working->updateItem(original->copy());
            }
        }
    }
    return working;
}

// The filter bundle folder of the source tree (the two access key lists).
inline const std::string& filterBundlePath() {
    static const std::string path =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "resources" / "filter")
            .string();
    return path;
}

// The ticket data of the job on a copy of the reference database, with the bundle's key lists
// read on first use; nullptr when the ticket data cannot be made, as for the filter.
inline std::shared_ptr<job_ticket_generator::JobTicketInfoIF>
referenceTicketData(const qz::JobInfo& job) {
    static const auto keyLists =
        job_ticket_generator::JobTicketInfo::loadAccessKeyLists(filterBundlePath());
    return job_ticket_generator::newJobTicketInfo(job, filterBundlePath(), referenceCapsDBCopy(),
                                                  keyLists);
}

} // namespace qzfuzz
