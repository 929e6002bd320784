// capsquery's handler of "AutoConfigure": brings the queue's PPD in line with the printer from
// its SNMP data (installed options, generic function types) and the device capabilities that
// follow the directive (colour profiles, special toner, halftones, media catalog).
#pragma once

#include "devquery/snmpwalker.h"
#include "model/ppd/qvppdupdater.h"
#include "platform/devtalk/devicecap.h"
#include "platform/tqapi/tqapi.h"

#include <array>
#include <cups/file.h>
#include <cups/ppd.h>
#include <iosfwd>
#include <memory>
#include <string>

namespace qz {

// Seconds each request of an SNMP walk may wait.
inline constexpr double kSNMPWalkTimeout = 5.0;

// The 26 colour-profile capabilities, in the order they are asked for.
extern const std::array<const char*, 26> kColorProfileCapabilityNames;

// One auto-configuration run on a queue's PPD; made for one directive. Every PPD change is a
// status line on statusOut; the PPD itself is only read.
class QVAutoConfigure {
public:
    // Works on the PPD handle (not owned, may be null), walking SNMP through walker.
    QVAutoConfigure(ppd_file_t* ppd, std::shared_ptr<SNMPWalker> walker, std::ostream& statusOut);
    ~QVAutoConfigure();
    QVAutoConfigure(const QVAutoConfigure&) = delete;
    QVAutoConfigure& operator=(const QVAutoConfigure&) = delete;

    // Reads the capability text from the rest of the file and runs every step; 0 when all ran,
    // 1 (with one "ERROR: " line giving the reason) when the job was cancelled, the text is
    // longer than kMaxDevCapsBytes, the installed options or generic function types could not
    // be updated, the capability text does not parse or holds none of the capabilities the
    // steps read (what was printed before stays).
    [[nodiscard]] int autoconfigure(cups_file_t* file);

    // Prints "PPD: Default<option>=<choice>" for every option of the "InstallableOptions" group:
    // the choice the printer's reported units select, else the option's first choice. 1 when
    // there is no PPD or group, the walk fails, or a QZOIDInstallableOptions value does not
    // split into option and choice (then no PPD line is printed); each failure prints its
    // "ERROR: " line.
    [[nodiscard]] int updateInstallableOptions() const;
    // Stores the nine generic function types under "QZGenericFunctionType"; 1 (with an
    // "ERROR: " line) when the walk fails or the value cannot be stored.
    [[nodiscard]] int updateGenericFunctionType() const;
    // Stores the sorted profile names of each colour-profile capability under
    // "QZColorProfile"; 1 when the value cannot be stored.
    [[nodiscard]] int updateColorProfiles(const devtalk::DeviceCap& devCaps) const;
    // Stores the special toner of "color-plane-name" under "QZSpecialTonerName" ("unknown"
    // when none is named); 1 on failure.
    [[nodiscard]] int updateSpecialTonerName(const devtalk::DeviceCap& devCaps) const;
    // Stores the sorted screening families per screening object type under "QZHalftone"; 1
    // (nothing stored) when the capabilities lack "job-screenings".
    [[nodiscard]] int updateScreenings(const devtalk::DeviceCap& devCaps) const;
    // Stores the media catalog of "job-media" under "QZMedia"; 1 (nothing stored) when the
    // capabilities lack "job-media".
    [[nodiscard]] int updateMedia(const devtalk::DeviceCap& devCaps) const;

    // SNMP walk callbacks; context is the walk's own collector.
    static void updateInstallableOptionsCallback(const char* oid, const char* data, int length,
                                                 void* context);
    static void updateGenericFunctionSNMPWalkCallback(const char* oid, const char* data, int length,
                                                      void* context);
    // The value form of a media attribute ("" when missing or of an unknown type).
    static std::string stringValue(tqapi::TqMedia* media, const std::string& name);

private:
    // Prints the "ERROR: " line of an SNMP walk for what that failed with status.
    void reportWalkFailure(const char* what, cups_sc_status_t status) const;
    [[nodiscard]] bool store(const std::string& key, const platform::PropertyList& value) const;

    std::shared_ptr<QVPPDUpdater> m_updater;
    ppd_file_t* m_ppd;
    std::shared_ptr<SNMPWalker> walker_;
    std::ostream& statusOut_;
};

// A short one-line description of a property list for the driver log.
std::string describePropertyList(const platform::PropertyList& value);

} // namespace qz
