// The one check of the private PPD keywords under which command jobs may store property lists:
// the syntax every stored keyword has, and the list of keywords that the driver's own writers
// store through StoreUserPresets. The writer refuses to send, and capsquery's updater refuses to
// print, any other key.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace qz {

// Longest key name after the "QZ" prefix.
inline constexpr std::size_t kMaxStoredKeyTail = 30;

// The private keywords of the preset groups' custom data sets (the preset controllers' PPD
// keywords): watermark, colour and special-toner presets.
inline constexpr const char* kWatermarkPresetsKey = "QZWatermarkPresets";
inline constexpr const char* kColorPresetsKey = "QZColorPresets";
inline constexpr const char* kSpecialTonerPresetsKey = "QZSpecialTonerPresets";

// True when key is "QZ" followed by 1 to 30 ASCII letters or digits; anything else (blanks,
// "=", quotes, full stops, other bytes, over-long names) could rewrite other PPD keywords.
[[nodiscard]] bool isStorablePPDKey(std::string_view key);

// The keywords that command jobs may store (StoreUserPresets): the permanent values (which the
// on/off list editor stores too), the custom paper table and the presets of each group.
std::span<const std::string_view> userStoredPPDKeys();

// True when key is one of userStoredPPDKeys(). Keywords that the PPD's static configuration
// (QZPsdDirectory, QZPsdPpdConversionMap, ...) or the auto-configuration (QZMedia,
// QZColorProfile, ...) own are not: any user who can send a command job could rewrite them.
bool isUserStorablePPDKey(std::string_view key);

} // namespace qz
