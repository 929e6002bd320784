// The error type of our JMF and device-capability library, with a numeric code that the callers
// write to the driver log.
#pragma once

#include <stdexcept>
#include <string>

namespace devtalk {

// Raised by the message builders and lookups when an argument cannot go into a JMF document or
// an operation does not apply; getCode tells which.
class TqRuntimeException : public std::runtime_error {
public:
    enum Code : int {
        kInvalidArgument = 1, // a text that cannot travel in the JMF (empty, too long, bad UTF-8)
        kUnsupportedAttribute = 2, // an attribute the object does not carry
        kXmlFailure = 3,           // the XML library could not build or write the document
        kLibraryStartFailure = 4,  // the XML library could not be initialised
    };
    TqRuntimeException(int code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    // The code of the failure (one of Code).
    int getCode() const { return code_; }

private:
    int code_;
};

} // namespace devtalk
