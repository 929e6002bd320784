// The Printing Manager's dialog objects and their calls: papers (size in points, PPD name,
// localised name), the page format (paper and orientation, with its XML data representation),
// the print session, and the print settings (values by key, copies, collate).
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"
#include "platform/printing/printingmanager.h"

#include <cups/ppd.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Orientation of a page format.
using PMOrientation = int;
inline constexpr PMOrientation kPMPortrait = 1;
inline constexpr PMOrientation kPMLandscape = 2;
inline constexpr PMOrientation kPMReversePortrait = 3;
inline constexpr PMOrientation kPMReverseLandscape = 4;

// Data formats of PMPageFormatCreateDataRepresentation: both XML forms are an XML property list.
inline constexpr int kPMDataFormatXMLDefault = 0;
inline constexpr int kPMDataFormatXMLMinimal = 1;

// A paper of the page format: its size in points and the PPD "PageSize" keyword when it has one.
class PMPaper : public Object {
public:
    PMPaper(double width, double height, std::optional<std::string> ppdPaperName = std::nullopt,
            std::string localizedName = "");
    std::string className() const override { return "PMPaper"; }

    double width() const { return width_; }
    double height() const { return height_; }
    const std::optional<std::string>& ppdPaperName() const { return ppdPaperName_; }
    const std::string& localizedName() const { return localizedName_; }

private:
    double width_;
    double height_;
    std::optional<std::string> ppdPaperName_;
    std::string localizedName_;
};

// The page format of the dialog: the chosen paper (none until one is set) and the orientation.
class PMPageFormat : public Object {
public:
    std::string className() const override { return "PMPageFormat"; }
    const std::shared_ptr<PMPaper>& paper() const { return paper_; }
    void setPaper(std::shared_ptr<PMPaper> paper) { paper_ = std::move(paper); }
    PMOrientation orientation() const { return orientation_; }
    void setOrientation(PMOrientation orientation) { orientation_ = orientation; }

private:
    std::shared_ptr<PMPaper> paper_;
    PMOrientation orientation_ = kPMPortrait;
};

// The print session; validating a page format against it answers its validation status.
class PMPrintSession : public Object {
public:
    std::string className() const override { return "PMPrintSession"; }
    // What validating a page format answers (kPMNoError unless told otherwise).
    PMStatus validationStatus() const { return validationStatus_; }
    void setValidationStatus(PMStatus status) { validationStatus_ = status; }

private:
    PMStatus validationStatus_ = kPMNoError;
};

// The print settings of the dialog: key to text value, each with its locked flag; the copy
// count and the collate flag.
class PMPrintSettings : public Object {
public:
    struct Entry {
        std::string value;
        bool locked = false;
    };
    std::string className() const override { return "PMPrintSettings"; }
    const std::map<std::string, Entry>& entries() const { return entries_; }
    std::map<std::string, Entry>& entries() { return entries_; }
    unsigned copies() const { return copies_; }
    void setCopies(unsigned copies) { copies_ = copies; }
    bool collate() const { return collate_; }
    void setCollate(bool collate) { collate_ = collate; }

private:
    std::map<std::string, Entry> entries_;
    unsigned copies_ = 1;
    bool collate_ = true;
};

// Checks the page format against the session; kPMInvalidParameter for a missing object, the
// session's validation status otherwise, kPMInvalidPageFormat for a page format without paper.
PMStatus PMSessionValidatePageFormat(const PMPrintSession* session, const PMPageFormat* pageFormat,
                                     bool* changed);
// The page format's paper; kPMInvalidParameter without a page format, kPMInvalidPageFormat
// without a paper (the output is then reset).
PMStatus PMGetPageFormatPaper(const PMPageFormat* pageFormat, std::shared_ptr<PMPaper>* paper);
// The paper's width or height in points; kPMInvalidParameter without a paper (output 0).
PMStatus PMPaperGetWidth(const PMPaper* paper, double* width);
PMStatus PMPaperGetHeight(const PMPaper* paper, double* height);
// The paper's PPD keyword; kPMInvalidParameter without a paper, kPMKeyNotFound when it has none.
PMStatus PMPaperGetPPDPaperName(const PMPaper* paper, std::string* name);
// The paper's name as the dialog shows it for the printer: its localised name, else its PPD
// keyword, else "<w> x <h> pt"; kPMInvalidParameter without a paper.
PMStatus PMPaperCreateLocalizedName(const PMPaper* paper, const PMPrinter* printer,
                                    std::string* name);
// The papers of the printer's dialog PPD, one per page size in PPD order, each with its
// "PageSize" keyword and the choice's text as localised name; kPMInvalidParameter without a
// printer, kPMKeyNotFound when the printer has no dialog PPD.
PMStatus PMPrinterGetPaperList(const PMPrinter* printer,
                               std::vector<std::shared_ptr<PMPaper>>* papers);
// The papers of an open PPD as PMPrinterGetPaperList answers them (empty for nullptr).
std::vector<std::shared_ptr<PMPaper>> papersOfPPD(ppd_file_t* ppd);

// The page format's orientation; kPMInvalidParameter without a page format.
PMStatus PMGetOrientation(const PMPageFormat* pageFormat, PMOrientation* orientation);
// Sets one of the four orientations; kPMInvalidParameter for another value or no page format.
PMStatus PMSetOrientation(PMPageFormat* pageFormat, PMOrientation orientation, bool locked);
// The page format as an XML property list (paper name, size, PPD keyword, orientation);
// kPMInvalidParameter without a page format or for a data format other than the two XML ones.
PMStatus PMPageFormatCreateDataRepresentation(const PMPageFormat* pageFormat, std::string* data,
                                              int dataFormat);
// A new page format read back from its data representation; kPMInvalidParameter when the data
// is not one (nothing is made then).
PMStatus PMPageFormatCreateWithDataRepresentation(const std::string& data,
                                                  std::shared_ptr<PMPageFormat>* pageFormat);

// The value of a key; nullopt without settings or value.
std::optional<std::string> PMPrintSettingsGetValue(const PMPrintSettings* settings,
                                                   const std::string& key);
// Sets the value of a key; kPMInvalidParameter without settings or with an empty key.
PMStatus PMPrintSettingsSetValue(PMPrintSettings* settings, const std::string& key,
                                 const std::string& value, bool locked);
// New empty print settings (one copy, collated).
PMStatus PMCreatePrintSettings(std::shared_ptr<PMPrintSettings>* settings);
// Makes destination a copy of source (values, copies, collate); kPMInvalidParameter for a
// missing object.
PMStatus PMCopyPrintSettings(const PMPrintSettings* source, PMPrintSettings* destination);
// The settings as a dictionary: every key with its text value, "copies" (integer) and
// "collate" (boolean); kPMInvalidParameter without settings.
PMStatus PMPrintSettingsCopyAsDictionary(const PMPrintSettings* settings,
                                         PropertyListDictionary* dictionary);
// The copy count; kPMInvalidParameter without settings.
PMStatus PMGetCopies(const PMPrintSettings* settings, unsigned* copies);
// Sets the copy count (at least 1); kPMInvalidParameter for 0 or without settings.
PMStatus PMSetCopies(PMPrintSettings* settings, unsigned copies, bool locked);
// The collate flag; kPMInvalidParameter without settings.
PMStatus PMGetCollate(const PMPrintSettings* settings, bool* collate);
// Sets the collate flag; kPMInvalidParameter without settings.
PMStatus PMSetCollate(PMPrintSettings* settings, bool collate);

} // namespace platform
