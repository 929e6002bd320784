// A module for the registry test: loaded with dlopen like the dialog plug-in, it registers its
// principal class from its own source into the host's registry.
#include "platform/foundation/classregistry.h"
#include "platform/foundation/keyvalue.h"

namespace {

class ModulePrincipal : public platform::Object {
public:
    std::string className() const override { return "QZModulePrincipal"; }
    std::string greeting() const { return "hello from the module"; }
};

const platform::ClassRegistrar registrar(platform::ClassDescription{
    "QZModulePrincipal",
    platform::RootClassName,
    platform::factoryOf<ModulePrincipal>(),
    {platform::readOnlyProperty<ModulePrincipal>("greeting", &ModulePrincipal::greeting)},
    {},
    {}});

} // namespace
