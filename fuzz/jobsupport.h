// Support of the fuzz targets on the job road: the reference queue's PPD is opened once and every
// input's job context is marked on it afresh, and the queue's settings database is built once
// and every input gets a copy of its own, so that an input costs what the job's own steps cost
// and not the reading of the PPD and the definition files.
#pragma once

#include "filter/capsdbwrapper.h"
#include "filter/jobinfo.h"
#include "model/database/capsdb.h"
#include "qz/resourcepaths.h"

#include <cups/ppd.h>
#include <memory>
#include <string>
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

// A new database holding copies of the items of the reference queue's database, which is built
// on first use exactly as a job builds it (the PPD's definition folder and model). Traps when
// the reference database cannot be built.
inline std::shared_ptr<qz::CapsDB> referenceCapsDBCopy() {
    static const std::shared_ptr<qz::CapsDB> reference = [] {
        std::shared_ptr<qz::CapsDB> db =
            qz::CapsDBWrapper::wrapperWithPPD(referencePPD())->capsDB();
        if (!db || db->count() == 0) {
            __builtin_trap();
        }
        return db;
    }();
    auto copy = std::make_shared<qz::CapsDB>();
    for (const auto& item : reference->itemList()) {
        copy->addItem(item);
    }
    return copy;
}

} // namespace qzfuzz
