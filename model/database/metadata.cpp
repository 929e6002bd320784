// The shared context's single instance and its one initialiser.
#include "model/database/metadata.h"

#include "model/database/capsdb.h"
#include "model/units/documentsize.h"
#include "model/ppd/ppd.h"
#include "platform/foundation/bundle.h"
#include "platform/printing/hostcallback.h"
#include "qz/buildconstants.h"

#include <mutex>

namespace qz {

namespace {

// A plain pointer, so no destructor runs on it at process exit and code running that late can
// still reach the context. It is null until the first sharedInstance call.
std::shared_ptr<Metadata>* sharedHolder = nullptr;
std::once_flag sharedOnce;

} // namespace

Metadata::Metadata() = default;

// The once flag lets exactly one caller create the instance, while callers arriving at the same
// moment wait until the bundle is set too. The result is a further owner of the same object, not a
// copy.
std::shared_ptr<Metadata> Metadata::sharedInstance() {
    std::call_once(sharedOnce, [] {
        // Never destroyed: the context lives as long as the process.
        sharedHolder = new std::shared_ptr<Metadata>(new Metadata());
        (*sharedHolder)->bundle_ = driverBundle();
    });
    return *sharedHolder;
}

std::shared_ptr<platform::Bundle> Metadata::driverBundle() {
    return std::make_shared<platform::Bundle>(InstalledDataDir);
}

std::shared_ptr<Metadata> Metadata::initWithCapsDB(std::shared_ptr<CapsDB> capsDB,
                                                   std::shared_ptr<platform::HostCallback> callback,
                                                   std::shared_ptr<platform::Bundle> bundle,
                                                   std::shared_ptr<PPD> ppdObject,
                                                   std::shared_ptr<SPModel> specialPagesModel,
                                                   std::shared_ptr<MCModel> mediaCatalogModel) {
    capsDB_ = std::move(capsDB);
    callback_ = std::move(callback);
    bundle_ = std::move(bundle);
    ppdObject_ = std::move(ppdObject);
    specialPagesModel_ = std::move(specialPagesModel);
    mediaCatalogModel_ = std::move(mediaCatalogModel);
    // These three are made anew on each call, so no cached panel data carries over. Replacing the
    // old list also drops its hold on the observers; since the notifier refers to them weakly,
    // those held nowhere else stop receiving changes.
    documentSize_ = std::make_shared<DocumentSize>();
    userSettingsStore_ = std::make_shared<UserSettingsStore>();
    anyDaemons_ = std::make_shared<DaemonList>();
    return sharedInstance();
}

void Metadata::clear() {
    capsDB_.reset();
    callback_.reset();
    ppdObject_.reset();
    specialPagesModel_.reset();
    mediaCatalogModel_.reset();
    documentSize_.reset();
    userSettingsStore_.reset();
    anyDaemons_.reset();
    // The bundle is replaced instead of emptied, because its reader must answer an object even
    // before initWithCapsDB.
    bundle_ = driverBundle();
}

void Metadata::resetSharedInstanceForTesting() {
    sharedInstance()->clear();
}

} // namespace qz
