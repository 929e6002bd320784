// The one process-wide context of the dialog plug-in and the maintenance application: the
// settings database, the host callback, the bundle, the PPD, the special-pages and media-catalog
// models, the document size, the panels' shared cache and the observers kept alive with it.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Bundle;
class HostCallback;
} // namespace platform

namespace qz {

class CapsDB;
class DocumentSize;
class PPD;
// The special-pages list of the job and the media catalog of the queue; their subsystems define
// them, the context only holds them.
class SPModel;
class MCModel;

// Cache shared by the panels (the preset controllers keep their data sets under their keyword).
using UserSettingsStore = platform::PropertyListDictionary;
// Objects that nobody else holds but that must live as long as the dialog (observers).
using DaemonList = std::vector<std::shared_ptr<platform::Object>>;

// The shared context: one instance per process, created on first use and never freed. Its
// fields are replaced only by initWithCapsDB; everything but creation runs on the main thread.
class Metadata : public platform::Object {
public:
    Metadata(const Metadata&) = delete;
    Metadata& operator=(const Metadata&) = delete;

    // The instance; the first call (under a lock) creates it with the driver's own bundle.
    static std::shared_ptr<Metadata> sharedInstance();
    // Allocating a context answers the shared instance.
    static std::shared_ptr<Metadata> alloc() { return sharedInstance(); }
    // Keeps the six objects (any may be null) and creates a new document size, a new empty
    // cache and a new empty observer list, replacing everything held before; answers the
    // instance.
    std::shared_ptr<Metadata> initWithCapsDB(std::shared_ptr<CapsDB> capsDB,
                                             std::shared_ptr<platform::HostCallback> callback,
                                             std::shared_ptr<platform::Bundle> bundle,
                                             std::shared_ptr<PPD> ppdObject,
                                             std::shared_ptr<SPModel> specialPagesModel,
                                             std::shared_ptr<MCModel> mediaCatalogModel);
    // Copying answers the instance itself.
    std::shared_ptr<Metadata> copy() const { return sharedInstance(); }

    std::string className() const override { return "QZ52M7K4_CLS_Metadata"; }

    // Readers; all but bundle answer nullptr until the context is initialised.
    const std::shared_ptr<CapsDB>& capsDB() const { return capsDB_; }
    const std::shared_ptr<platform::HostCallback>& callback() const { return callback_; }
    const std::shared_ptr<platform::Bundle>& bundle() const { return bundle_; }
    const std::shared_ptr<PPD>& ppdObject() const { return ppdObject_; }
    const std::shared_ptr<SPModel>& specialPagesModel() const { return specialPagesModel_; }
    const std::shared_ptr<MCModel>& mediaCatalogModel() const { return mediaCatalogModel_; }
    const std::shared_ptr<DocumentSize>& documentSize() const { return documentSize_; }
    const std::shared_ptr<UserSettingsStore>& userSettingsStore() const {
        return userSettingsStore_;
    }
    const std::shared_ptr<DaemonList>& anyDaemons() const { return anyDaemons_; }

    // The bundle that holds the driver's resources (the installed data folder).
    static std::shared_ptr<platform::Bundle> driverBundle();

    // Test seam: puts the instance back to its just-created state (only the bundle set).
    static void resetSharedInstanceForTesting();

private:
    Metadata();
    void clear();

    std::shared_ptr<CapsDB> capsDB_;
    std::shared_ptr<platform::HostCallback> callback_;
    std::shared_ptr<platform::Bundle> bundle_;
    std::shared_ptr<PPD> ppdObject_;
    std::shared_ptr<SPModel> specialPagesModel_;
    std::shared_ptr<MCModel> mediaCatalogModel_;
    std::shared_ptr<DocumentSize> documentSize_;
    std::shared_ptr<UserSettingsStore> userSettingsStore_;
    std::shared_ptr<DaemonList> anyDaemons_;
};

} // namespace qz
