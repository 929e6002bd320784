// The JMF messages and documents of our JMF library: the builders of the SubmitQueueEntry
// command and the KnownDevices queries, and the lookups on parsed KnownDevices responses.
#include "platform/devtalk/jmf.h"

#include "platform/devtalk/xmlsupport.h"
#include "platform/foundation/loghook.h"

#include <cstdio>
#include <ctime>
#include <libxml/parser.h>
#include <uuid/uuid.h>

namespace devtalk {

// Builds JMF commands and queries as libxml2 trees and reads received ones through lookups on thin
// wrapper objects. A builder makes a document around one message element with newSkeleton, and
// finishMessage returns a message that owns that document. JmfFactory::newJmf then moves the
// ownership around: the Jmf holds the document, and the document holds the message. In the other
// direction, a parsed response is read step by step with getAttribute, from Jmf to message to
// JmfDevInfo to text. Messages and device infos hold only plain pointers into the document, so
// something else has to keep it alive, such as the Jmf or a looked-up JmfAttribute.
const JmfAttrCharacteristics Jmf::SENDER_ID{JmfAttrCharacteristics::Id::SenderId, "Jmf::SENDER_ID"};
const JmfAttrCharacteristics Jmf::MESSAGES{JmfAttrCharacteristics::Id::Messages, "Jmf::MESSAGES"};
const JmfAttrCharacteristics JmfResponseDevQueryMsg::DEV_INFOS{JmfAttrCharacteristics::Id::DevInfos,
                                                               "JmfResponseDevQueryMsg::DEV_INFOS"};
const JmfAttrCharacteristics JmfDevInfo::DEVICE_CAP{JmfAttrCharacteristics::Id::DeviceCap,
                                                    "JmfDevInfo::DEVICE_CAP"};
const JmfAttrCharacteristics JmfDevInfo::DEV_ID{JmfAttrCharacteristics::Id::DevId,
                                                "JmfDevInfo::DEV_ID"};

namespace {

constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kMessageElements[] = {"Command", "Query",       "Response",
                                            "Signal",  "Acknowledge", "Registration"};

// Only the pointer type changes, nothing is converted. libxml2 expects UTF-8, so the text passed
// in has to be UTF-8 already.
const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// Gives the local time with its distance from UTC.
std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // tm_gmtoff is in seconds, so this is the offset in minutes. The sign is printed on its own
    // and the parts are taken from the absolute value: -12600 seconds gives -210 minutes and
    // prints as -03:30.
    const long offset = parts.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return text;
}

// The prefix makes the id start with a letter; a bare UUID may start with a digit, which an XML ID
// must not do.
std::string newMessageId() {
    uuid_t id;
    uuid_generate(id);
    // 36 characters of UUID text and the closing null.
    char text[37];
    uuid_unparse_lower(id, text);
    return std::string("QZ_") + text;
}

// Being noreturn, it lets the callers use a pointer after its null check without a further branch.
[[noreturn]] void xmlFailure() {
    throw TqRuntimeException(TqRuntimeException::kXmlFailure, "the XML library failed");
}

// Classifies by element name and Type together, since KnownDevices occurs both as a Query and as a
// Response. A KnownDevices query counts as a capability query when at least one DeviceFilter child
// asks for "Capability"; with other details or no filter it counts as an id query.
EMsgType typeOfMessage(const xmlNode* element) {
    std::string type;
    static_cast<void>(detail::attributeValue(element, "Type", type)); // absent: empty
    if (detail::isElement(element, kJdfNamespace, "Response") && type == "KnownDevices") {
        return EMsgType::RESPONSE_DEV_QUERY;
    }
    if (detail::isElement(element, kJdfNamespace, "Command") && type == "SubmitQueueEntry") {
        return EMsgType::COMMAND_SUBMIT_NEW_JOB;
    }
    if (detail::isElement(element, kJdfNamespace, "Query") && type == "KnownDevices") {
        for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
            std::string details;
            if (detail::isElement(child, kJdfNamespace, "DeviceFilter") &&
                detail::attributeValue(child, "DeviceDetails", details) &&
                details == "Capability") {
                return EMsgType::QUERY_DEV_CAP;
            }
        }
        return EMsgType::QUERY_DEV_IDS;
    }
    return EMsgType::UNKNOWN;
}

// The namespace has to match as well as the name, so a "Query" element from another namespace is
// not a message.
bool isMessageElement(const xmlNode* node) {
    for (const char* name : kMessageElements) {
        if (detail::isElement(node, kJdfNamespace, name)) {
            return true;
        }
    }
    return false;
}

// The class follows the message type because JmfResponseDevQueryMsg can answer DEV_INFOS, while a
// plain JmfMessage answers every lookup with nullptr. The wrappers made here get no document of
// their own, so newJmf refuses to take them over.
JmfObject* wrapMessage(detail::JmfDocument* document, xmlNode* element) {
    return document->wrapper(element, [&]() -> std::unique_ptr<JmfObject> {
        const EMsgType type = typeOfMessage(element);
        if (type == EMsgType::RESPONSE_DEV_QUERY) {
            return std::make_unique<JmfResponseDevQueryMsg>(document, element, type);
        }
        return std::make_unique<JmfMessage>(document, element, type);
    });
}

// An empty result becomes nullptr, so an attribute that a lookup returns has at least one value.
// shared_from_this makes the attribute a co-owner of the document, which keeps the plain value
// pointers valid even after the Jmf is gone. It needs a document that is already held by a
// shared_ptr.
std::unique_ptr<JmfAttribute> lookupResult(const JmfAttrCharacteristics& characteristics,
                                           detail::JmfDocument* document,
                                           std::vector<JmfObject*> values) {
    if (values.empty()) {
        return nullptr;
    }
    return std::make_unique<JmfAttribute>(characteristics, document->shared_from_this(),
                                          std::move(values));
}

// A new JMF document (root with namespaces, sender id, time stamp and version) whose one
// message element is name with Type type and xsi:type xsiType.
struct Skeleton {
    std::shared_ptr<detail::JmfDocument> document;
    // Points into the tree of document and must not be used after that is gone.
    xmlNodePtr message;
};

Skeleton newSkeleton(const char* name, const char* type, const char* xsiType) {
    detail::ensureXmlLibraries();
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    if (doc == nullptr) {
        xmlFailure();
    }
    auto document = std::make_shared<detail::JmfDocument>(doc);
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, X("JMF"), nullptr);
    if (root == nullptr) {
        xmlFailure();
    }
    xmlDocSetRootElement(doc, root);
    // A null prefix declares the JDF namespace as the default one, so the elements are written
    // without a prefix.
    xmlNsPtr jdf = xmlNewNs(root, X(kJdfNamespace), nullptr);
    xmlNsPtr xsi = xmlNewNs(root, X(kXsiNamespace), X("xsi"));
    if (jdf == nullptr || xsi == nullptr) {
        xmlFailure();
    }
    // A namespace can only be declared on a node that exists, so the root is created without one
    // and put into it here. Declaring it alone would leave the JMF element outside the namespace.
    xmlSetNs(root, jdf);
    xmlNewProp(root, X("SenderID"), X(kDefaultSenderId));
    xmlNewProp(root, X("TimeStamp"), X(timeStamp().c_str()));
    xmlNewProp(root, X("Version"), X(kJmfVersion));
    xmlNodePtr message = xmlNewChild(root, jdf, X(name), nullptr);
    if (message == nullptr) {
        xmlFailure();
    }
    xmlNewProp(message, X("ID"), X(newMessageId().c_str()));
    xmlNewProp(message, X("Type"), X(type));
    // The type attribute needs the xsi namespace; the other attributes are plain ones without a
    // namespace.
    xmlNewNsProp(message, xsi, X("type"), X(xsiType));
    return {document, message};
}

// The message gets the document twice: as a plain pointer for its work and as a shared_ptr that
// owns it. The plain pointer goes on working after takeOwnDocument has moved the ownership to a
// Jmf.
std::unique_ptr<JmfMessage> finishMessage(Skeleton skeleton, EMsgType type) {
    auto* raw = skeleton.document.get();
    return std::make_unique<JmfMessage>(raw, skeleton.message, type, std::move(skeleton.document));
}

// Builds all the KnownDevices queries. A null deviceId asks about every device; otherwise a Device
// child in the filter narrows the query to that one. The id is copied into the tree, so the
// pointer is needed only during the call.
std::unique_ptr<JmfMessage> knownDevicesQuery(const char* details, const std::string* deviceId) {
    Skeleton skeleton = newSkeleton("Query", "KnownDevices", "QueryKnownDevices");
    xmlNodePtr filter =
        xmlNewChild(skeleton.message, skeleton.message->ns, X("DeviceFilter"), nullptr);
    if (filter == nullptr) {
        xmlFailure();
    }
    xmlNewProp(filter, X("DeviceDetails"), X(details));
    if (deviceId != nullptr) {
        xmlNodePtr device = xmlNewChild(filter, filter->ns, X("Device"), nullptr);
        if (device == nullptr) {
            xmlFailure();
        }
        xmlNewProp(device, X("DeviceID"), X(deviceId->c_str()));
    }
    // The kind follows from the arguments: "Capability" starts with C and gives QUERY_DEV_CAP,
    // "Brief" without a device id gives QUERY_DEV_IDS. A new details word starting with C would be
    // taken for a capability query, so this has to stay in step with typeOfMessage.
    return finishMessage(std::move(skeleton), deviceId != nullptr || details[0] == 'C'
                                                  ? EMsgType::QUERY_DEV_CAP
                                                  : EMsgType::QUERY_DEV_IDS);
}

} // namespace

// Keeps the address of the descriptor, not a copy, so the descriptor has to outlive the attribute.
// The static ones such as Jmf::SENDER_ID do.
JmfAttribute::JmfAttribute(const JmfAttrCharacteristics& characteristics, const std::string& text)
    : characteristics_(&characteristics), text_(text) {
    // The text is also wrapped as an object, so that next works on a caller-made attribute as it
    // does on a looked-up one. owned_ keeps the object alive and values_ only points to it.
    owned_.push_back(std::make_unique<JmfText>(text));
    values_.push_back(owned_.back().get());
}

JmfAttribute::JmfAttribute(const JmfAttrCharacteristics& characteristics,
                           std::shared_ptr<detail::JmfDocument> document,
                           std::vector<JmfObject*> values)
    : characteristics_(&characteristics), document_(std::move(document)),
      values_(std::move(values)) {}

JmfAttribute::~JmfAttribute() = default;

bool JmfAttribute::hasNext() const {
    return position_ < values_.size();
}

JmfObject* JmfAttribute::next() {
    if (position_ >= values_.size()) {
        detail::throwNoSuchElement();
    }
    // The position only moves forward and nothing resets it, so an attribute can be read through
    // once; a second pass needs a new lookup.
    return values_[position_++];
}

const JmfAttrCharacteristics& JmfAttribute::getCharacteristics() const {
    return *characteristics_;
}

// The refusal for objects that take no attributes; overrides also call it for attributes they do
// not know. The attribute was taken by value, so it is destroyed when this throws and the caller
// does not get it back. A null one is reported as "(none)".
void JmfObject::addAttribute(std::unique_ptr<JmfAttribute> attribute) {
    throw TqRuntimeException(
        TqRuntimeException::kUnsupportedAttribute,
        "this object carries no attribute " +
            (attribute ? attribute->getCharacteristics().toString() : std::string("(none)")));
}

std::unique_ptr<JmfAttribute> JmfObject::getAttribute(const JmfAttrCharacteristics&) const {
    return nullptr;
}

// ownDocument is set for messages from the builders and stays null for messages wrapped from a
// document that is already owned elsewhere.
JmfMessage::JmfMessage(detail::JmfDocument* document, _xmlNode* element, EMsgType type,
                       std::shared_ptr<detail::JmfDocument> ownDocument)
    : document_(document), element_(element), type_(type), ownDocument_(std::move(ownDocument)) {}

JmfMessage::~JmfMessage() = default;

std::string JmfMessage::toStr() const {
    return detail::elementText(element_);
}

// Goes through Response/DeviceList/DeviceInfo and joins the entries of all DeviceList elements
// into one list in document order.
std::unique_ptr<JmfAttribute>
JmfResponseDevQueryMsg::getAttribute(const JmfAttrCharacteristics& characteristics) const {
    if (characteristics.id() != JmfAttrCharacteristics::Id::DevInfos) {
        return nullptr;
    }
    std::vector<JmfObject*> values;
    for (xmlNode* list = element_->children; list != nullptr; list = list->next) {
        if (!detail::isElement(list, kJdfNamespace, "DeviceList")) {
            continue;
        }
        for (xmlNode* info = list->children; info != nullptr; info = info->next) {
            if (detail::isElement(info, kJdfNamespace, "DeviceInfo")) {
                values.push_back(document_->wrapper(
                    info, [&] { return std::make_unique<JmfDevInfo>(document_, info); }));
            }
        }
    }
    return lookupResult(characteristics, document_, std::move(values));
}

std::unique_ptr<JmfAttribute>
JmfDevInfo::getAttribute(const JmfAttrCharacteristics& characteristics) const {
    // Both supported lookups share the walk over the Device elements; other descriptors leave here
    // with nullptr before any of it.
    const bool caps = characteristics.id() == JmfAttrCharacteristics::Id::DeviceCap;
    if (!caps && characteristics.id() != JmfAttrCharacteristics::Id::DevId) {
        return nullptr;
    }
    std::vector<JmfObject*> values;
    for (xmlNode* device = element_->children; device != nullptr; device = device->next) {
        if (!detail::isElement(device, kJdfNamespace, "Device")) {
            continue;
        }
        if (!caps) {
            std::string id;
            // A Device without a DeviceID adds nothing, so the n-th id does not have to belong to
            // the n-th Device.
            if (detail::attributeValue(device, "DeviceID", id)) {
                values.push_back(document_->text(id));
            }
            continue;
        }
        for (xmlNode* cap = device->children; cap != nullptr; cap = cap->next) {
            if (detail::isElement(cap, kJdfNamespace, "DeviceCap")) {
                // The value is the XML text of the element, not a wrapper, which is the form
                // DeviceCapFactory::newDeviceCap takes once the texts are joined.
                values.push_back(document_->text(detail::elementText(cap)));
            }
        }
    }
    return lookupResult(characteristics, document_, std::move(values));
}

std::string JmfDevInfo::toStr() const {
    return detail::elementText(element_);
}

Jmf::Jmf(std::shared_ptr<detail::JmfDocument> document) : document_(std::move(document)) {}

Jmf::~Jmf() = default;

void Jmf::addAttribute(std::unique_ptr<JmfAttribute> attribute) {
    if (!attribute ||
        attribute->getCharacteristics().id() != JmfAttrCharacteristics::Id::SenderId) {
        // This call always throws, so the code below can rely on a non-null SENDER_ID attribute.
        JmfObject::addAttribute(std::move(attribute));
    }
    // The text is checked before the tree is touched, so a refused id leaves the old SenderID in
    // place.
    detail::checkAttributeText(attribute->text(), "SenderID", 63, true);
    xmlNodePtr root = xmlDocGetRootElement(document_->doc);
    // xmlSetProp replaces an existing value, here the default that newSkeleton wrote, whereas
    // xmlNewProp would add a second SenderID.
    if (xmlSetProp(root, X("SenderID"), X(attribute->text().c_str())) == nullptr) {
        xmlFailure();
    }
}

// A descriptor this class does not know leaves the list empty and so ends in nullptr, the same
// answer as for a document without messages.
std::unique_ptr<JmfAttribute>
Jmf::getAttribute(const JmfAttrCharacteristics& characteristics) const {
    xmlNodePtr root = xmlDocGetRootElement(document_->doc);
    std::vector<JmfObject*> values;
    if (characteristics.id() == JmfAttrCharacteristics::Id::SenderId) {
        std::string sender;
        if (detail::attributeValue(root, "SenderID", sender)) {
            values.push_back(document_->text(sender));
        }
    } else if (characteristics.id() == JmfAttrCharacteristics::Id::Messages) {
        // The children of the root also include white space and other nodes, which
        // isMessageElement filters out.
        for (xmlNode* child = root->children; child != nullptr; child = child->next) {
            if (isMessageElement(child)) {
                values.push_back(wrapMessage(document_.get(), child));
            }
        }
    }
    return lookupResult(characteristics, document_.get(), std::move(values));
}

std::string Jmf::toStr() const {
    xmlChar* text = nullptr;
    int length = 0;
    // The function reports failure only by leaving text null. On success the buffer belongs to the
    // caller, so it is copied with its given length and released with xmlFree.
    xmlDocDumpMemoryEnc(document_->doc, &text, &length, "UTF-8");
    if (text == nullptr) {
        xmlFailure();
    }
    std::string result(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    xmlFree(text);
    return result;
}

JmfFactory::JmfFactory(std::string deviceAddress) : deviceAddress_(std::move(deviceAddress)) {
    detail::ensureXmlLibraries();
}

std::unique_ptr<JmfMessage>
JmfFactory::newMessageCommandSubmitNewJob(const std::string& jobReference) {
    // Checked before anything is built; the limit for the reference is 4095, much more than the 63
    // for ids.
    detail::checkAttributeText(jobReference, "job reference", 4095, true);
    Skeleton skeleton = newSkeleton("Command", "SubmitQueueEntry", "CommandSubmitQueueEntry");
    xmlNodePtr params =
        xmlNewChild(skeleton.message, skeleton.message->ns, X("QueueSubmissionParams"), nullptr);
    // xmlNewProp takes the plain text and escaping happens when the tree is written out, so an
    // ampersand in the reference must not be escaped beforehand.
    if (params == nullptr || xmlNewProp(params, X("URL"), X(jobReference.c_str())) == nullptr) {
        xmlFailure();
    }
    return finishMessage(std::move(skeleton), EMsgType::COMMAND_SUBMIT_NEW_JOB);
}

std::unique_ptr<JmfMessage> JmfFactory::newMessageQueryDevCap() {
    return knownDevicesQuery("Capability", nullptr);
}

std::unique_ptr<JmfMessage> JmfFactory::newMessageQueryDevCap(const std::string& deviceId) {
    detail::checkAttributeText(deviceId, "device id", 63, true);
    return knownDevicesQuery("Capability", &deviceId);
}

std::unique_ptr<JmfMessage> JmfFactory::newMessageQueryDevIDs() {
    return knownDevicesQuery("Brief", nullptr);
}

// Turns a built message into a complete document. The caller gives up the message but can still
// reach it through the MESSAGES lookup on the result.
std::unique_ptr<Jmf> JmfFactory::newJmf(std::unique_ptr<JmfMessage> message) {
    if (!message) {
        throw TqRuntimeException(TqRuntimeException::kInvalidArgument, "newJmf: no message");
    }
    // Moving the document out leaves the message without one, which is also how a message that has
    // been used before, or was looked up in a Jmf, is recognised below.
    std::shared_ptr<detail::JmfDocument> document = message->takeOwnDocument();
    if (!document) {
        throw TqRuntimeException(TqRuntimeException::kInvalidArgument,
                                 "newJmf: the message already belongs to a JMF");
    }
    xmlNodePtr root = xmlDocGetRootElement(document->doc);
    // Replaces the time from newSkeleton, so the stamp tells when the document was completed, not
    // when the message was built.
    xmlSetProp(root, X("TimeStamp"), X(timeStamp().c_str()));
    xmlNode* element = message->element();
    // Enters the message under its element while the pointer is still at hand; after the move
    // below, message is null.
    document->wrappers.emplace(element, message.get());
    // The document now owns the message. This makes no ownership cycle, because the message gave
    // up its shared_ptr above and keeps only a plain pointer back.
    document->arena.push_back(std::move(message));
    return std::make_unique<Jmf>(std::move(document));
}

std::unique_ptr<Jmf> JmfFactory::newJmf(const std::string& responseText) {
    xmlDocPtr doc = detail::parseUntrustedXml(responseText, "newJmf");
    if (doc == nullptr) {
        return nullptr;
    }
    if (!detail::isElement(xmlDocGetRootElement(doc), kJdfNamespace, "JMF")) {
        platform::logMessage(platform::LogLevel::Full,
                             "newJmf: the document is not a JMF in \"%s\"", kJdfNamespace);
        // No JmfDocument has taken the tree over yet, so it has to be freed by hand on this path.
        xmlFreeDoc(doc);
        return nullptr;
    }
    // Only the root has been checked so far; the messages inside are classified when MESSAGES is
    // looked up.
    return std::make_unique<Jmf>(std::make_shared<detail::JmfDocument>(doc));
}

} // namespace devtalk
