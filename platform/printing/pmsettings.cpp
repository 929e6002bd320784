// The Printing Manager calls on the dialog's papers, page format, session and print settings.
#include "platform/printing/pmsettings.h"

#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Keys of the page format's data representation.
constexpr const char* kPaperKey = "paper";
// These keys are shared by the writing and the reading call below. Renaming one makes data saved
// earlier unreadable or drops part of it: without the width or height key the paper is refused,
// while a missing name or PPD keyword is just left empty.
constexpr const char* kPaperNameKey = "name";
constexpr const char* kPaperWidthKey = "width";
constexpr const char* kPaperHeightKey = "height";
constexpr const char* kPaperPPDNameKey = "ppdPaperName";
constexpr const char* kOrientationKey = "orientation";

// Relies on the four constants being consecutive, 1 to 4.
bool isOrientation(PMOrientation orientation) {
    return orientation >= kPMPortrait && orientation <= kPMReverseLandscape;
}

// A number of a dictionary, integer or real; nullopt when absent or not a number.
std::optional<double> numberOf(const PropertyListDictionary& dictionary, const char* key) {
    const PropertyList* value = dictionary.find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Both number kinds are accepted, so a width written as the integer 612 reads the same as the
    // real 612.0.
    if (auto real = value->real()) {
        return real;
    }
    if (auto integer = value->integer()) {
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

} // namespace

PMPaper::PMPaper(double width, double height, std::optional<std::string> ppdPaperName,
                 std::string localizedName)
    : width_(width), height_(height), ppdPaperName_(std::move(ppdPaperName)),
      localizedName_(std::move(localizedName)) {}

PMStatus PMSessionValidatePageFormat(const PMPrintSession* session, const PMPageFormat* pageFormat,
                                     bool* changed) {
    // Set before any check, so the caller finds false on the error paths too. No path sets it to
    // true, as the page format is const here and is never adjusted.
    if (changed != nullptr) {
        *changed = false;
    }
    if (session == nullptr || pageFormat == nullptr) {
        return kPMInvalidParameter;
    }
    // The session's own status comes before the paper check: a session with an error answers that
    // error even for a page format without paper.
    if (session->validationStatus() != kPMNoError) {
        return session->validationStatus();
    }
    return pageFormat->paper() ? kPMNoError : kPMInvalidPageFormat;
}

PMStatus PMGetPageFormatPaper(const PMPageFormat* pageFormat, std::shared_ptr<PMPaper>* paper) {
    if (paper == nullptr) {
        return kPMInvalidParameter;
    }
    // Cleared before the remaining checks, so a caller that reuses its pointer is not left with
    // the paper of an earlier call when this one fails.
    paper->reset();
    if (pageFormat == nullptr) {
        return kPMInvalidParameter;
    }
    if (!pageFormat->paper()) {
        return kPMInvalidPageFormat;
    }
    *paper = pageFormat->paper();
    return kPMNoError;
}

PMStatus PMPaperGetWidth(const PMPaper* paper, double* width) {
    if (width == nullptr) {
        return kPMInvalidParameter;
    }
    *width = paper != nullptr ? paper->width() : 0.0;
    return paper != nullptr ? kPMNoError : kPMInvalidParameter;
}

PMStatus PMPaperGetHeight(const PMPaper* paper, double* height) {
    if (height == nullptr) {
        return kPMInvalidParameter;
    }
    *height = paper != nullptr ? paper->height() : 0.0;
    return paper != nullptr ? kPMNoError : kPMInvalidParameter;
}

PMStatus PMPaperGetPPDPaperName(const PMPaper* paper, std::string* name) {
    if (paper == nullptr || name == nullptr) {
        return kPMInvalidParameter;
    }
    // The output keeps its old text in this case, so callers must look at the status and not at
    // the string.
    if (!paper->ppdPaperName()) {
        return kPMKeyNotFound;
    }
    *name = *paper->ppdPaperName();
    return kPMNoError;
}

PMStatus PMPaperCreateLocalizedName(const PMPaper* paper, const PMPrinter* /*printer*/,
                                    std::string* name) {
    if (paper == nullptr || name == nullptr) {
        return kPMInvalidParameter;
    }
    if (!paper->localizedName().empty()) {
        *name = paper->localizedName();
    } else if (paper->ppdPaperName()) {
        *name = *paper->ppdPaperName();
    } else {
        char text[64];
        // For example "595.276 x 841.89 pt". The numbers have at most six significant digits,
        // which keeps the text well within the buffer.
        std::snprintf(text, sizeof(text), "%g x %g pt", paper->width(), paper->height());
        *name = text;
    }
    return kPMNoError;
}

std::vector<std::shared_ptr<PMPaper>> papersOfPPD(ppd_file_t* ppd) {
    std::vector<std::shared_ptr<PMPaper>> papers;
    if (ppd == nullptr) {
        return papers;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ppd_option_t* pageSize = ppdFindOption(ppd, "PageSize");
    for (int i = 0; i < ppd->num_sizes; ++i) {
        const ppd_size_t& size = ppd->sizes[i];
        // "Custom" stands for a size the user enters and has no fixed measurements to offer as a
        // paper.
        if (std::string_view(size.name) == "Custom") {
            continue;
        }
        // The size table holds the measurements and the PageSize option holds the readable text,
        // matched by keyword. Without a matching choice the keyword itself serves as the localised
        // name.
        const ppd_choice_t* choice = ppdFindChoice(pageSize, size.name);
        // The PPD's length is the paper's height. The names are copied into strings, so the papers
        // may outlive the PPD they came from.
        papers.push_back(std::make_shared<PMPaper>(size.width, size.length, size.name,
                                                   choice != nullptr ? choice->text : size.name));
    }
#pragma GCC diagnostic pop
    return papers;
}

PMStatus PMPrinterGetPaperList(const PMPrinter* printer,
                               std::vector<std::shared_ptr<PMPaper>>* papers) {
    if (printer == nullptr || papers == nullptr) {
        return kPMInvalidParameter;
    }
    // Having no PPD is told apart from a PPD without sizes, which succeeds with an empty list.
    if (!printer->dialogPPD()) {
        return kPMKeyNotFound;
    }
    *papers = papersOfPPD(printer->dialogPPD().get());
    return kPMNoError;
}

PMStatus PMGetOrientation(const PMPageFormat* pageFormat, PMOrientation* orientation) {
    if (pageFormat == nullptr || orientation == nullptr) {
        return kPMInvalidParameter;
    }
    *orientation = pageFormat->orientation();
    return kPMNoError;
}

PMStatus PMSetOrientation(PMPageFormat* pageFormat, PMOrientation orientation, bool /*locked*/) {
    // The range is checked here because setOrientation stores any number. The locked argument has
    // no effect.
    if (pageFormat == nullptr || !isOrientation(orientation)) {
        return kPMInvalidParameter;
    }
    pageFormat->setOrientation(orientation);
    return kPMNoError;
}

PMStatus PMPageFormatCreateDataRepresentation(const PMPageFormat* pageFormat, std::string* data,
                                              int dataFormat) {
    // The two accepted formats produce the same XML; the argument is only checked.
    if (pageFormat == nullptr || data == nullptr ||
        (dataFormat != kPMDataFormatXMLDefault && dataFormat != kPMDataFormatXMLMinimal)) {
        return kPMInvalidParameter;
    }
    PropertyListDictionary root;
    // A page format without a paper is written without the paper key, and the reading call accepts
    // that.
    if (const auto& paper = pageFormat->paper()) {
        // The status of the next call can be ignored since both pointers it checks are set. The
        // name it gives may be a fallback: a 612 by 792 paper with neither name nor keyword is
        // saved as "612 x 792 pt" and has that text as its localised name when read back.
        std::string name;
        (void)PMPaperCreateLocalizedName(paper.get(), nullptr, &name);
        PropertyListDictionary entry{{kPaperNameKey, name},
                                     {kPaperWidthKey, paper->width()},
                                     {kPaperHeightKey, paper->height()}};
        // Written only when present, so that a paper without a keyword comes back without one
        // rather than with an empty one.
        if (paper->ppdPaperName()) {
            entry.set(kPaperPPDNameKey, *paper->ppdPaperName());
        }
        root.set(kPaperKey, std::move(entry));
    }
    root.set(kOrientationKey, pageFormat->orientation());
    auto xml = propertyListToXML(PropertyList(std::move(root)));
    if (!xml) {
        return kPMInvalidParameter;
    }
    *data = std::move(*xml);
    return kPMNoError;
}

PMStatus PMPageFormatCreateWithDataRepresentation(const std::string& data,
                                                  std::shared_ptr<PMPageFormat>* pageFormat) {
    if (pageFormat == nullptr) {
        return kPMInvalidParameter;
    }
    const auto plist = propertyListFromXML(data);
    // Null both when the text does not parse and when its top value is not a dictionary.
    const PropertyListDictionary* root = plist ? plist->dictionary() : nullptr;
    if (root == nullptr) {
        return kPMInvalidParameter;
    }
    // Filled locally and handed over only at the end, so a failure at any step leaves the caller's
    // page format as it was.
    auto format = std::make_shared<PMPageFormat>();
    // Range-checked before the conversion: a huge or non-finite number is no orientation.
    const auto orientation = numberOf(*root, kOrientationKey);
    // The range test is negated so that NaN, for which every comparison is false, is refused as
    // well. The floor test then refuses fractions: 2.5 fails, while 2.0 is taken as landscape.
    if (!orientation || !(*orientation >= kPMPortrait && *orientation <= kPMReverseLandscape) ||
        *orientation != std::floor(*orientation)) {
        return kPMInvalidParameter;
    }
    format->setOrientation(static_cast<PMOrientation>(*orientation));
    // The paper may be absent, but one that is there must be complete; a damaged paper fails the
    // whole call instead of giving a page format without one.
    if (const PropertyList* paper = root->find(kPaperKey)) {
        const PropertyListDictionary* entry = paper->dictionary();
        // When the paper is not a dictionary, entry is null and both sizes become nullopt, so the
        // test below also guards the later uses of entry.
        const auto width = entry ? numberOf(*entry, kPaperWidthKey) : std::nullopt;
        const auto height = entry ? numberOf(*entry, kPaperHeightKey) : std::nullopt;
        if (!width || !height || !std::isfinite(*width) || !std::isfinite(*height)) {
            return kPMInvalidParameter;
        }
        // A keyword that is missing or not text counts as none; the job options then describe the
        // paper by its custom size.
        std::optional<std::string> ppdName;
        if (const PropertyList* value = entry->find(kPaperPPDNameKey); value && value->string()) {
            ppdName = *value->string();
        }
        const PropertyList* name = entry->find(kPaperNameKey);
        format->setPaper(std::make_shared<PMPaper>(*width, *height, ppdName,
                                                   name && name->string() ? *name->string() : ""));
    }
    *pageFormat = std::move(format);
    return kPMNoError;
}

std::optional<std::string> PMPrintSettingsGetValue(const PMPrintSettings* settings,
                                                   const std::string& key) {
    if (settings == nullptr) {
        return std::nullopt;
    }
    // Looks up with find so that asking for an unknown key does not add it. An entry with an empty
    // value still answers a string, not nullopt.
    const auto found = settings->entries().find(key);
    if (found == settings->entries().end()) {
        return std::nullopt;
    }
    return found->second.value;
}

PMStatus PMPrintSettingsSetValue(PMPrintSettings* settings, const std::string& key,
                                 const std::string& value, bool locked) {
    if (settings == nullptr || key.empty()) {
        return kPMInvalidParameter;
    }
    // Replaces the whole entry: a key set earlier with locked true and now with false ends up
    // unlocked. Copies and collate have their own fields, which this call does not change even for
    // the keys "copies" and "collate".
    settings->entries()[key] = PMPrintSettings::Entry{value, locked};
    return kPMNoError;
}

PMStatus PMCreatePrintSettings(std::shared_ptr<PMPrintSettings>* settings) {
    if (settings == nullptr) {
        return kPMInvalidParameter;
    }
    *settings = std::make_shared<PMPrintSettings>();
    return kPMNoError;
}

PMStatus PMCopyPrintSettings(const PMPrintSettings* source, PMPrintSettings* destination) {
    if (source == nullptr || destination == nullptr) {
        return kPMInvalidParameter;
    }
    // Copying settings onto themselves succeeds and changes nothing. Otherwise the destination's
    // entries are replaced, not merged, and the locked flags come along.
    if (source != destination) {
        destination->entries() = source->entries();
        destination->setCopies(source->copies());
        destination->setCollate(source->collate());
    }
    return kPMNoError;
}

PMStatus PMPrintSettingsCopyAsDictionary(const PMPrintSettings* settings,
                                         PropertyListDictionary* dictionary) {
    if (settings == nullptr || dictionary == nullptr) {
        return kPMInvalidParameter;
    }
    // Collected apart and moved out at the end, so whatever the caller's dictionary held before is
    // gone. The locked flags are not carried over.
    PropertyListDictionary result;
    for (const auto& [key, entry] : settings->entries()) {
        result.set(key, entry.value);
    }
    // The 64-bit integer holds every unsigned count without a change of sign.
    result.set("copies", static_cast<std::int64_t>(settings->copies()));
    result.set("collate", settings->collate());
    *dictionary = std::move(result);
    return kPMNoError;
}

PMStatus PMGetCopies(const PMPrintSettings* settings, unsigned* copies) {
    if (settings == nullptr || copies == nullptr) {
        return kPMInvalidParameter;
    }
    *copies = settings->copies();
    return kPMNoError;
}

PMStatus PMSetCopies(PMPrintSettings* settings, unsigned copies, bool /*locked*/) {
    // The minimum of one copy is kept here, not in setCopies, so code that calls the setter
    // directly must check for 0 itself.
    if (settings == nullptr || copies == 0) {
        return kPMInvalidParameter;
    }
    settings->setCopies(copies);
    return kPMNoError;
}

PMStatus PMGetCollate(const PMPrintSettings* settings, bool* collate) {
    if (settings == nullptr || collate == nullptr) {
        return kPMInvalidParameter;
    }
    *collate = settings->collate();
    return kPMNoError;
}

PMStatus PMSetCollate(PMPrintSettings* settings, bool collate) {
    if (settings == nullptr) {
        return kPMInvalidParameter;
    }
    settings->setCollate(collate);
    return kPMNoError;
}

} // namespace platform
