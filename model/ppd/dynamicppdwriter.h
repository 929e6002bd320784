// Sends a property list to the queue for storing under a private PPD keyword: the
// "<VendorCommandPrefix>.StoreUserPresets" command job that capsquery turns into PPD lines.
#pragma once

#include "model/ppd/ppdhandle.h"
#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class PMPrinter;
}

namespace qz {

class PPD;

// Job title of the store command unless the caller gives its own.
inline constexpr const char* kUpdatePPDJobTitle = "Update PPD";

// Writer of dynamic PPD keys through command jobs. The PPD it holds is required but not used.
class DynamicPPDWriter : public platform::Object {
public:
    // A writer over the wrapper; nullptr for a null wrapper.
    static std::shared_ptr<DynamicPPDWriter> writerWithPPDObject(std::shared_ptr<PPD> ppd);
    // A writer over the handle (wrapped first); nullptr for a null handle.
    static std::shared_ptr<DynamicPPDWriter> writerWithPPDFile(ppd_file_t* ppdFile);
    explicit DynamicPPDWriter(std::shared_ptr<PPD> ppd);

    std::string className() const override { return "QZ52M7K4_CLS_DynamicPPDWriter"; }
    const std::shared_ptr<PPD>& ppdObject() const { return ppdObject_; }

    // "<VendorCommandPrefix>.StoreUserPresets " + key + "\n" + the XML property list; nullopt
    // (written to the driver log) when the key is not one of userStoredPPDKeys() (presetkey.h)
    // or the value cannot be serialised.
    static std::optional<std::string>
    QV_commandStringWithPPDKey(const std::string& key, const platform::PropertyList& propertyList);

    // Builds the command text and sends it to the printer's queue with the job title; true
    // only when printer, text and title are all present and the send succeeded, else false
    // with nothing sent.
    [[nodiscard]] bool writePPDForPPDKey(const std::string& key,
                                         const platform::PropertyList& propertyList,
                                         const std::string& jobTitle,
                                         const std::shared_ptr<platform::PMPrinter>& printer) const;
    // The same with the job title "Update PPD".
    [[nodiscard]] bool writePPDForPPDKey(const std::string& key,
                                         const platform::PropertyList& propertyList,
                                         const std::shared_ptr<platform::PMPrinter>& printer) const;

private:
    std::shared_ptr<PPD> ppdObject_;
};

} // namespace qz
