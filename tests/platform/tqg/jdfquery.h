// Test helper: asks a JDF ticket text XPath questions, with the prefixes "j" (the JDF namespace)
// and "qz" (the ticket's private extension), and reads its private settings by key.
#pragma once

#include "platform/tqg/job.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <map>
#include <string>
#include <vector>

namespace qztest {

// One parsed ticket; a text that does not parse answers nothing to every question.
class JdfQuery {
public:
    explicit JdfQuery(const std::string& text)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                             XML_PARSE_NONET)) {}
    ~JdfQuery() { xmlFreeDoc(doc_); }
    JdfQuery(const JdfQuery&) = delete;
    JdfQuery& operator=(const JdfQuery&) = delete;

    bool parsed() const { return doc_ != nullptr; }

    // Every value of the nodes the expression selects (attributes or elements' text).
    std::vector<std::string> all(const std::string& expression) const {
        std::vector<std::string> out;
        if (doc_ == nullptr) {
            return out;
        }
        xmlXPathContextPtr context = xmlXPathNewContext(doc_);
        xmlXPathRegisterNs(context, BAD_CAST "j", BAD_CAST job_ticket_generator::kJdfNamespace);
        xmlXPathRegisterNs(context, BAD_CAST "qz",
                           BAD_CAST job_ticket_generator::kTicketExtensionNamespace);
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
        if (result != nullptr && result->nodesetval != nullptr) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
                out.emplace_back(reinterpret_cast<const char*>(content));
                xmlFree(content);
            }
        }
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return out;
    }
    // The one value the expression selects; "<n>" when it selects n values other than one.
    std::string one(const std::string& expression) const {
        const auto values = all(expression);
        return values.size() == 1 ? values.front() : "<" + std::to_string(values.size()) + ">";
    }
    // Key to value of every private setting anywhere in the ticket.
    std::map<std::string, std::string> settings() const {
        const auto keys = all("//qz:Setting/@Key");
        const auto values = all("//qz:Setting/@Value");
        std::map<std::string, std::string> out;
        for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
            out.emplace(keys[i], values[i]);
        }
        return out;
    }
    // The job-level private setting of a key; "<none>" when the ticket has none.
    std::string setting(const std::string& key) const {
        const auto values = all("/j:JDF/qz:Ticket/qz:Setting[@Key='" + key + "']/@Value");
        return values.empty() ? "<none>" : values.front();
    }

private:
    xmlDocPtr doc_;
};

} // namespace qztest
