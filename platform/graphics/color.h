// Colours of the toolkit: sRGB components with alpha, the platform's named colours and the
// system colours the driver's views draw with (text, disabled text, highlight, focus ring).
#pragma once

#include <string>

namespace platform {

class NSColor {
public:
    // Opaque black.
    NSColor() = default;
    // Components from 0 to 1 (clamped).
    static NSColor colorWithSRGB(double red, double green, double blue, double alpha = 1.0);
    static NSColor colorWithWhite(double white, double alpha = 1.0);

    static NSColor blackColor() { return colorWithWhite(0); }
    static NSColor whiteColor() { return colorWithWhite(1); }
    static NSColor grayColor() { return colorWithWhite(0.5); }
    static NSColor lightGrayColor() { return colorWithWhite(2.0 / 3.0); }
    static NSColor darkGrayColor() { return colorWithWhite(1.0 / 3.0); }
    static NSColor clearColor() { return colorWithWhite(0, 0); }
    static NSColor redColor() { return colorWithSRGB(1, 0, 0); }
    static NSColor greenColor() { return colorWithSRGB(0, 1, 0); }
    static NSColor blueColor() { return colorWithSRGB(0, 0, 1); }
    static NSColor cyanColor() { return colorWithSRGB(0, 1, 1); }
    static NSColor yellowColor() { return colorWithSRGB(1, 1, 0); }
    static NSColor magentaColor() { return colorWithSRGB(1, 0, 1); }
    static NSColor orangeColor() { return colorWithSRGB(1, 0.5, 0); }
    static NSColor purpleColor() { return colorWithSRGB(0.5, 0, 0.5); }
    static NSColor brownColor() { return colorWithSRGB(0.6, 0.4, 0.2); }

    // System colours (the light appearance).
    static NSColor textColor() { return blackColor(); }
    static NSColor controlTextColor() { return blackColor(); }
    static NSColor disabledControlTextColor() { return colorWithWhite(0, 0.25); }
    static NSColor textBackgroundColor() { return whiteColor(); }
    static NSColor windowBackgroundColor() { return colorWithWhite(0.925); }
    static NSColor controlColor() { return whiteColor(); }
    static NSColor gridColor() { return colorWithWhite(0.8); }
    static NSColor selectedTextColor() { return blackColor(); }
    static NSColor alternateSelectedControlTextColor() { return whiteColor(); }
    static NSColor highlightColor() { return whiteColor(); }
    static NSColor selectedControlColor() { return colorWithSRGB(0.70, 0.84, 1.0); }
    static NSColor alternateSelectedControlColor() { return colorWithSRGB(0.0, 0.39, 0.88); }
    static NSColor keyboardFocusIndicatorColor() { return colorWithSRGB(0.0, 0.40, 0.88, 0.5); }

    // The components in the sRGB colour space.
    double redComponent() const { return red_; }
    double greenComponent() const { return green_; }
    double blueComponent() const { return blue_; }
    double alphaComponent() const { return alpha_; }
    // The colour itself: colours are held in sRGB.
    NSColor colorUsingSRGBColorSpace() const { return *this; }
    // The same colour with another alpha.
    NSColor colorWithAlphaComponent(double alpha) const;
    // Same components.
    bool isEqual(const NSColor& other) const;
    // "sRGB 1 0 0 1" style text for messages and display lists.
    std::string description() const;

private:
    double red_ = 0;
    double green_ = 0;
    double blue_ = 0;
    double alpha_ = 1;
};

} // namespace platform
