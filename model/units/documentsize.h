// The document's paper size as the print dialog's page format gives it, in points with
// millimetre views, the size a "documentsize" value names, and the two helpers of the previews
// (character scale and the fitted preview rectangle).
#pragma once

#include "platform/foundation/object.h"

#include <string>

namespace qz {

// A width and a height (points unless said otherwise).
struct Size {
    double width = 0.0;
    double height = 0.0;
};

// A rectangle: origin and size.
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// Millimetres per point (25.4 / 72).
inline constexpr double kMillimetresPerPoint = 0.35277777777777775;

// Paper size of the document; created by the shared context, which it reads for the host
// callback and the settings database.
class DocumentSize : public platform::Object {
public:
    // Zero size.
    DocumentSize() = default;

    std::string className() const override { return "QZ52M7K4_CLS_DocumentSize"; }

    Size paperSize() const { return paperSize_; }
    void setPaperSize(Size size) { paperSize_ = size; }

    // Takes the paper of the host's page format (validated against its print session); zero
    // size when there is no host, validation or getting the paper fails, or the host's size
    // is not a finite number.
    void loadPaperSize();

    double ptWidth() const { return paperSize_.width; }
    double ptLength() const { return paperSize_.height; }
    // Point values in millimetres rounded to whole numbers (halves away from zero).
    double mmWidth() const;
    double mmLength() const;

    // Width and length in points: the document's own size for "custompapersize", else the
    // media size of the PPD page size of that keyword; zero size when the host's PPD has none.
    Size ppdSizeWithDocumentSize(const std::string& sizeKeyword) const;
    // sqrt(T / 483890) x 5.421562393505914 with T the whole-point area of the size that the
    // item "documentsize" names; 0 when that size is unknown.
    double previewCharacterScale() const;
    // The rectangle of the document's aspect fitted and centred in the given one, lying as the
    // item "orientation" says; the input itself when the aspect or the input has no usable size.
    Rect calcScalingPreviewRect(Rect rect) const;

private:
    Size paperSize_;
};

} // namespace qz
