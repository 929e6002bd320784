// The two SNMP subtrees of the printer maker that capsquery walks during auto-configuration:
// the installed options and the generic function types, built from the build constant
// SnmpEnterpriseNumber. The test printer's SNMP agent serves the same OIDs.
#pragma once

#include <string>

namespace qz {

// Suffixes of the walked subtrees below ".1.3.6.1.4.1." + SnmpEnterpriseNumber.
inline constexpr const char* InstalledOptionsOidSuffix = ".3.2.1.2.11.2.1.2";
inline constexpr const char* GenericFunctionTypeOidSuffix = ".3.2.1.2.28.1.1.2";

// ".1.3.6.1.4.1." + SnmpEnterpriseNumber.
std::string enterpriseOid();
// The installed-options OID: one octet string per installed unit below it (33 characters with
// a three-digit enterprise number).
std::string installedOptionsOid();
// The generic-function-type OID: below it, ".<n>" for the generic function n = 1..9 holds one
// byte "0", "1" or "2" (33 characters with a three-digit enterprise number).
std::string genericFunctionTypeOid();

} // namespace qz
