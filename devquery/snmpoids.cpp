// The walked OIDs, assembled from the build constant once per call.
#include "devquery/snmpoids.h"

#include "qz/buildconstants.h"

namespace qz {

std::string enterpriseOid() {
    return std::string(".1.3.6.1.4.1.") + SnmpEnterpriseNumber;
}

std::string installedOptionsOid() {
    return enterpriseOid() + InstalledOptionsOidSuffix;
}

std::string genericFunctionTypeOid() {
    return enterpriseOid() + GenericFunctionTypeOidSuffix;
}

} // namespace qz
