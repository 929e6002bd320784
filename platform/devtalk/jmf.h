// Our JMF library (namespace devtalk): builds the SubmitQueueEntry command the filter sends with
// each job and the KnownDevices queries of the device query, and reads the printer's JMF answers.
// Documents use the JDF namespace "http://www.CIP4.org/JDFSchema_1_1", version 1.3; the printer's
// capabilities arrive as Response/DeviceList/DeviceInfo/Device/DeviceCap (see devicecap.h).
#pragma once

#include "platform/devtalk/tqexception.h"

#include <memory>
#include <string>
#include <vector>

struct _xmlNode;

namespace devtalk {

inline constexpr const char* kJdfNamespace = "http://www.CIP4.org/JDFSchema_1_1";
inline constexpr const char* kJmfVersion = "1.3";
// The sender id every JMF we write carries unless the caller sets another.
inline constexpr const char* kDefaultSenderId = "JMFClient";

namespace detail {
struct JmfDocument;
}

// Names one attribute of a JMF object for the lookups; toString gives its name.
class JmfAttrCharacteristics {
public:
    enum class Id { SenderId, Messages, DevInfos, DeviceCap, DevId };
    constexpr JmfAttrCharacteristics(Id id, const char* name) : id_(id), name_(name) {}
    Id id() const { return id_; }
    // The descriptor's name, for logs.
    std::string toString() const { return name_; }

private:
    Id id_;
    const char* name_;
};

// Kinds of JMF messages that this library tells apart; everything else is UNKNOWN.
enum class EMsgType : int {
    UNKNOWN = 0,
    COMMAND_SUBMIT_NEW_JOB = 1, // Command of type SubmitQueueEntry
    QUERY_DEV_CAP = 2,          // Query of type KnownDevices asking for capabilities
    QUERY_DEV_IDS = 3,          // Query of type KnownDevices asking for the device ids
    RESPONSE_DEV_QUERY = 4,     // Response of type KnownDevices
};

class JmfObject;

// Iterator over the values of one attribute of a JMF object.
class TqAttribute {
public:
    virtual ~TqAttribute() = default;
    // True while next has a value to give.
    [[nodiscard]] virtual bool hasNext() const = 0;
    // The next value; throws xercesc::NoSuchElementException past the last one. The value
    // belongs to the object it was looked up on (or to this attribute) and lives as long as it.
    virtual JmfObject* next() = 0;
    // The descriptor of this attribute.
    virtual const JmfAttrCharacteristics& getCharacteristics() const = 0;
};

// An attribute with its values: made by the caller from a descriptor and a text (for
// addAttribute), or answered by a lookup.
class JmfAttribute : public TqAttribute {
public:
    // One text value; the text is checked when the attribute is added to an object.
    JmfAttribute(const JmfAttrCharacteristics& characteristics, const std::string& text);
    ~JmfAttribute() override;
    [[nodiscard]] bool hasNext() const override;
    JmfObject* next() override;
    const JmfAttrCharacteristics& getCharacteristics() const override;
    // The text it was made from ("" for a looked-up attribute).
    const std::string& text() const { return text_; }

    // Used by the lookups: values that belong to document, kept alive by this attribute.
    JmfAttribute(const JmfAttrCharacteristics& characteristics,
                 std::shared_ptr<detail::JmfDocument> document, std::vector<JmfObject*> values);

private:
    const JmfAttrCharacteristics* characteristics_;
    std::string text_;
    std::shared_ptr<detail::JmfDocument> document_;
    std::vector<std::unique_ptr<JmfObject>> owned_;
    std::vector<JmfObject*> values_;
    std::size_t position_ = 0;
};

// Base of everything in a JMF document.
class JmfObject {
public:
    virtual ~JmfObject() = default;
    // Adds an attribute, taking it over; throws TqRuntimeException when the object does not
    // carry that attribute or its text cannot travel in the document.
    virtual void addAttribute(std::unique_ptr<JmfAttribute> attribute);
    // The values of an attribute, or nullptr when the object has none.
    virtual std::unique_ptr<JmfAttribute>
    getAttribute(const JmfAttrCharacteristics& characteristics) const;
    // The XML text of the object (an element with the namespaces it needs, or the whole
    // document for a Jmf); throws TqRuntimeException when the XML library fails.
    virtual std::string toStr() const = 0;
};

// A text value (sender id, device id, a DeviceCap element's XML text).
class JmfText : public JmfObject {
public:
    explicit JmfText(std::string text) : text_(std::move(text)) {}
    std::string toStr() const override { return text_; }

private:
    std::string text_;
};

// One message element (Command, Query, Response, ...) of a JMF document.
class JmfMessage : public JmfObject {
public:
    ~JmfMessage() override;
    // What kind of message this is.
    EMsgType getMessageType() const { return type_; }
    std::string toStr() const override;

    // Library use: a message element of document.
    JmfMessage(detail::JmfDocument* document, _xmlNode* element, EMsgType type,
               std::shared_ptr<detail::JmfDocument> ownDocument = nullptr);
    _xmlNode* element() const { return element_; }
    // Library use: hands the message's own document to the Jmf that takes the message over.
    std::shared_ptr<detail::JmfDocument> takeOwnDocument() { return std::move(ownDocument_); }

protected:
    detail::JmfDocument* document_;
    _xmlNode* element_;

private:
    EMsgType type_;
    std::shared_ptr<detail::JmfDocument> ownDocument_;
};

// A KnownDevices response; its DEV_INFOS attribute gives the DeviceInfo elements.
class JmfResponseDevQueryMsg : public JmfMessage {
public:
    static const JmfAttrCharacteristics DEV_INFOS;
    using JmfMessage::JmfMessage;
    std::unique_ptr<JmfAttribute>
    getAttribute(const JmfAttrCharacteristics& characteristics) const override;
};

// One DeviceInfo of a KnownDevices response: DEVICE_CAP gives the XML text of each
// Device/DeviceCap, DEV_ID each Device/@DeviceID.
class JmfDevInfo : public JmfObject {
public:
    static const JmfAttrCharacteristics DEVICE_CAP;
    static const JmfAttrCharacteristics DEV_ID;
    JmfDevInfo(detail::JmfDocument* document, _xmlNode* element)
        : document_(document), element_(element) {}
    std::unique_ptr<JmfAttribute>
    getAttribute(const JmfAttrCharacteristics& characteristics) const override;
    std::string toStr() const override;

private:
    detail::JmfDocument* document_;
    _xmlNode* element_;
};

// A whole JMF document: SENDER_ID is its SenderID, MESSAGES its message elements.
class Jmf : public JmfObject {
public:
    static const JmfAttrCharacteristics SENDER_ID;
    static const JmfAttrCharacteristics MESSAGES;
    explicit Jmf(std::shared_ptr<detail::JmfDocument> document);
    ~Jmf() override;
    void addAttribute(std::unique_ptr<JmfAttribute> attribute) override;
    std::unique_ptr<JmfAttribute>
    getAttribute(const JmfAttrCharacteristics& characteristics) const override;
    // The document with its XML declaration.
    std::string toStr() const override;

private:
    std::shared_ptr<detail::JmfDocument> document_;
};

// Builds messages and JMF documents; the caller owns what it gets.
class JmfFactory {
public:
    // deviceAddress names the printer the messages go to (kept for the caller's logs).
    explicit JmfFactory(std::string deviceAddress);
    const std::string& deviceAddress() const { return deviceAddress_; }

    // Command of type SubmitQueueEntry whose QueueSubmissionParams/@URL is jobReference;
    // throws TqRuntimeException for an empty, over-long or non-UTF-8 reference.
    std::unique_ptr<JmfMessage> newMessageCommandSubmitNewJob(const std::string& jobReference);
    // KnownDevices query asking for the device capabilities of every device.
    std::unique_ptr<JmfMessage> newMessageQueryDevCap();
    // KnownDevices query asking for the capabilities of one device; throws TqRuntimeException
    // for an id that is empty, over 63 characters or holds line ends or tabs.
    std::unique_ptr<JmfMessage> newMessageQueryDevCap(const std::string& deviceId);
    // KnownDevices query asking for the devices' ids.
    std::unique_ptr<JmfMessage> newMessageQueryDevIDs();
    // A JMF document (SenderID "JMFClient") holding message, which it takes over; throws
    // TqRuntimeException when message is null.
    std::unique_ptr<Jmf> newJmf(std::unique_ptr<JmfMessage> message);
    // The JMF document of a response text, or nullptr when the text does not parse as a JMF
    // document (the reason goes to the driver log). No network, entities or DTDs are used.
    std::unique_ptr<Jmf> newJmf(const std::string& responseText);

private:
    std::string deviceAddress_;
};

} // namespace devtalk
