// The settings model's one view of the queue's PPD above the CUPS calls: keyword values, page
// sizes and the installable options. It wraps a CUPS PPD handle that somebody else opened.
#pragma once

#include "model/ppd/ppdhandle.h"
#include "platform/foundation/object.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class PreDefinedSize;

// Non-owning wrapper of a CUPS PPD handle: never opens, marks or closes it; the handle must
// outlive the wrapper. Several wrappers of one handle share no state. Nothing is cached.
class PPD : public platform::Object {
public:
    // A new wrapper of the handle (any handle is accepted without a test).
    static std::shared_ptr<PPD> ppdWithPPDStruct(ppd_file_t* ppdFile);
    explicit PPD(ppd_file_t* ppdFile);

    std::string className() const override { return "PPD"; }

    ppd_file_t* ppdFile() const { return ppdFile_; }
    void setPpdFile(ppd_file_t* ppdFile) { ppdFile_ = ppdFile; }

    // The value of the first attribute with that main keyword, whatever its option keyword;
    // nullopt when there is none (or when the wrapper holds no handle).
    std::optional<std::string> ppdValueForKey(const std::string& key) const;

    // One size per "PageSize" choice in choice order, sized by the imageable area in
    // milli-points; choices without a page-size record are skipped; empty without "PageSize".
    std::vector<std::shared_ptr<PreDefinedSize>> paperSizes() const;

    // Option keywords of the installable-options group in group order; empty when none.
    std::vector<std::string> installableOptions() const;

private:
    ppd_file_t* ppdFile_;
};

// The first top-level group named "InstallableOptions" in any letter case, in file order;
// nullptr when there is none (subgroups are not searched).
ppd_group_t* installableOptionsGroup(ppd_file_t* ppdFile);

} // namespace qz
