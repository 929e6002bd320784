// The main-job demonstration behind scripts/demo: a private cupsd with a queue of the reference
// printer whose device is the simulated printer on loopback, one StoreSpecialPages command job,
// one print job of the bundled PostScript sample with finishing options, and the envelope the
// printer received left in a folder with its parts and a short summary. Everything it starts,
// it stops before it returns.
#include "model/specialpagesplist.h"
#include "qz/resourcepaths.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/rigsupport.h"
#include "tests/rig/testppd.h"
#include "tests/rig/testprinter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace rig = qz::rig;

// Runs one command job and one print job through a private cupsd to a simulated printer, then
// takes apart what the printer received. The uuid ties the two jobs together: the command job
// stores the special pages under it, and the print job names it in psp_uuid, so the first must
// complete before the second is sent. The envelope is split into three parts, the two XML parts
// are checked against the JDF schema, and all of it is written out with a summary. The exit code
// is 0 only when there are exactly three parts and both XML parts validate.
constexpr const char* kQueue = "qpc7100";
constexpr const char* kUuid = "0b6f3a52-7c1e-4d2a-9e58-3f4a6b7c8d90";
const std::vector<std::string> kJobOptions = {"staple=topleft", "punch=2atleft",
                                              "Duplex=DuplexNoTumble", "media=A4",
                                              std::string("psp_uuid=") + kUuid};

// Schema complaints of an XML text ("" when it validates).
std::string schemaErrors(const std::string& schemaPath, const std::string& text) {
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schemaPath.c_str());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    // The context serves the parse alone, so it is freed before the result is looked at, which
    // covers both ways on.
    xmlSchemaFreeParserCtxt(parser);
    if (schema == nullptr) {
        return "the schema did not load";
    }
    std::string errors;
    // XML_PARSE_NONET keeps the parser from fetching anything over the network for this document.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET);
    if (doc == nullptr) {
        errors = "not well-formed";
    } else {
        xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
        // The callback is a C function pointer, so the lambda can capture nothing; the errors
        // string reaches it through the user data pointer, and the messages are appended one after
        // another.
        xmlSchemaSetValidStructuredErrors(
            validator,
            [](void* out, xmlErrorPtr error) {
                if (error != nullptr && error->message != nullptr) {
                    *static_cast<std::string*>(out) += error->message;
                }
            },
            &errors);
        // An empty string means valid to the caller, so a failure that produced no message still
        // needs a text.
        if (xmlSchemaValidateDoc(validator, doc) != 0 && errors.empty()) {
            errors = "invalid";
        }
        xmlSchemaFreeValidCtxt(validator);
        xmlFreeDoc(doc);
    }
    // The validator refers to the schema, so the schema is freed last.
    xmlSchemaFree(schema);
    return errors;
}

// Joins a node's attributes as name="value" with single spaces, for reading only: the values are
// not escaped again. An empty attribute has no child node, so its content comes back null and is
// shown as "".
std::string attributes(xmlNode* node) {
    std::string text;
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        xmlChar* value = xmlNodeGetContent(a->children);
        text += std::string(text.empty() ? "" : " ") + reinterpret_cast<const char*>(a->name) +
                "=\"" + (value ? reinterpret_cast<const char*>(value) : "") + "\"";
        xmlFree(value);
    }
    return text;
}

// The JDF's main settings: the process resources with their attributes, then the ticket values
// other than zero counters.
std::string jdfSummary(const std::string& jdf) {
    std::ostringstream out;
    xmlDocPtr doc =
        xmlReadMemory(jdf.data(), static_cast<int>(jdf.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (doc == nullptr) {
        return "  (the JDF is not well-formed)\n";
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    out << "  JDF " << attributes(root) << "\n";
    // Counts every element of the ticket, printed or not, so the last line of the summary tells
    // how much the selection left out.
    int settings = 0;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        // Line breaks and indentation between elements are text nodes of their own, and the lists
        // below skip them the same way.
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const std::string name = reinterpret_cast<const char*>(child->name);
        if (name == "ResourcePool") {
            for (xmlNode* r = child->children; r != nullptr; r = r->next) {
                if (r->type == XML_ELEMENT_NODE) {
                    out << "  " << reinterpret_cast<const char*>(r->name) << " " << attributes(r)
                        << "\n";
                }
            }
        } else if (name == "Ticket") {
            for (xmlNode* s = child->children; s != nullptr; s = s->next) {
                if (s->type != XML_ELEMENT_NODE) {
                    continue;
                }
                ++settings;
                // xmlGetProp returns a newly allocated string, or null without the attribute. Both
                // are copied into std::string and freed at the end of the round.
                xmlChar* key = xmlGetProp(s, BAD_CAST "Key");
                xmlChar* value = xmlGetProp(s, BAD_CAST "Value");
                const std::string k = key ? reinterpret_cast<const char*>(key) : "";
                const std::string v = value ? reinterpret_cast<const char*>(value) : "";
                const auto startsWith = [&k](const char* prefix) {
                    return k.rfind(prefix, 0) == 0;
                };
                // 7 is the length of "_number". Asking for more than 7 characters keeps the
                // unsigned subtraction from wrapping and demands a name in front: "a_number" has
                // 8, so the comparison starts at 1 and matches, while "_number" alone does not
                // count.
                const bool counter = k.size() > 7 && k.compare(k.size() - 7, 7, "_number") == 0;
                if (startsWith("staple") || startsWith("punch") || startsWith("duplex") ||
                    startsWith("_coversheet") || startsWith("pjp_") || counter) {
                    // Zero and empty values are dropped for the prefixed keys as well, not just
                    // for the counters.
                    if (!v.empty() && v != "0") {
                        out << "  setting " << k << " = " << v << "\n";
                    }
                }
                xmlFree(key);
                xmlFree(value);
            }
        }
    }
    out << "  (" << settings << " ticket settings in all)\n";
    xmlFreeDoc(doc);
    return out.str();
}

// The headers keep the blank line that ends them, so headers and body together give back the chunk
// they were cut from.
struct Part {
    std::string headers;
    std::string body;
};

// Cuts the envelope at its boundary lines into at most three parts. What stands before the first
// boundary, the envelope's own headers, is skipped; bytes without a boundary give an empty list.
std::vector<Part> splitParts(const std::string& bytes) {
    const std::string line = "--unique-boundary\r\n";
    std::vector<Part> parts;
    std::size_t pos = bytes.find(line);
    while (pos != std::string::npos) {
        const std::size_t start = pos + line.size();
        // The next boundary is looked for only while fewer than two parts are stored. The third
        // part takes everything that remains, so print data that happens to contain the boundary
        // line is not cut.
        const std::size_t next = parts.size() < 2 ? bytes.find(line, start) : std::string::npos;
        std::string chunk =
            bytes.substr(start, next == std::string::npos ? std::string::npos : next - start);
        if (next == std::string::npos) {
            const std::string close = "--unique-boundary--";
            // The closing delimiter is cut only from the very end of the bytes; the same text
            // further up stays in the body.
            if (chunk.size() >= close.size() &&
                chunk.compare(chunk.size() - close.size(), close.size(), close) == 0) {
                chunk.resize(chunk.size() - close.size());
            }
        }
        // For "A: b", a blank line and "xyz", the search finds 4, so the headers take 8 bytes and
        // the body is "xyz". A chunk without a blank line counts as headers alone.
        const std::size_t blank = chunk.find("\r\n\r\n");
        Part part;
        part.headers = chunk.substr(0, blank == std::string::npos ? chunk.size() : blank + 4);
        part.body = blank == std::string::npos ? "" : chunk.substr(blank + 4);
        parts.push_back(part);
        pos = next;
    }
    return parts;
}

int runDemo(const std::string& outDir, const std::string& jobenvelope,
            const std::string& capsquery) {
    fs::create_directories(outDir);
    rig::TestPrinterOptions printerOptions;
    printerOptions.withSnmp = false;
    printerOptions.withJmf = false;
    // Declared before the scheduler and so destroyed after it: the printer is still there while
    // cupsd goes down, on the early returns too.
    rig::TestPrinter printer(printerOptions);
    std::cout << "demo: simulated printer on " << printer.address() << ":9100\n";
    rig::PrivateCupsd cupsd(rig::PrivateCupsdOptions{printer.address()});
    cupsd.installFilter(jobenvelope, "jobenvelope");
    cupsd.installFilter(capsquery, "capsquery");
    cupsd.start();
    std::cout << "demo: private cupsd on " << cupsd.server() << "\n";

    // The reference printer's PPD with the stapler and the punch unit installed.
    rig::TempFolder work{"qzdemo", 0755};
    rig::writeTestPpd(
        qz::ReferencePpdPath, work.file("queue.ppd"),
        {{{"DefaultQZAccFinStpl", "on"}, {"DefaultQZPunchUnit", "2and4holestypeeu"}}});
    cupsd.addQueue(kQueue, printer.deviceUri(), work.file("queue.ppd"));

    // The special pages of the job (one front cover), stored by a command job first.
    const platform::PropertyList::Dictionary cover{
        {"qv_specialpage_recordtype", "frontcover"},
        {"psp_frontcover_enable", "on"},
        {"psp_frontcover_paperselectiontype", "manual"},
    };
    const std::optional<std::string> command = qz::storeSpecialPagesCommandText(kUuid, {cover});
    if (!command) {
        std::cerr << "demo: the special-pages command could not be written\n";
        return 1;
    }
    rig::writeFile(work.file("pages.cmd"), *command);
    const int commandJob =
        cupsd.submitFile(kQueue, work.file("pages.cmd"),
                         {{"document-format", "application/vnd.cups-command"}}, "special pages");
    // The id is tested first, so a submission that failed is not waited for. Any end other than
    // completed stops the demo, as the print job would name pages that were not stored.
    if (commandJob <= 0 || cupsd.waitJob(commandJob, 60s) != IPP_JSTATE_COMPLETED) {
        std::cerr << "demo: the StoreSpecialPages job did not complete\n" << cupsd.errorLog();
        return 1;
    }
    std::cout << "demo: StoreSpecialPages job " << commandJob << " completed\n";

    // Each option gets an -o of its own, as in "-o staple=topleft", and the file to print comes
    // last.
    std::vector<std::string> lp = {"lp", "-d", kQueue, "-t", "demo job"};
    for (const std::string& option : kJobOptions) {
        lp.push_back("-o");
        lp.push_back(option);
    }
    lp.push_back(std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps");
    const rig::ProcessResult submitted = cupsd.runClient(lp);
    if (!submitted.ok()) {
        std::cerr << "demo: lp failed: " << submitted.err;
        return 1;
    }
    std::cout << "demo: " << submitted.out;
    // lp reports the id only within a line of text, so it is derived instead: cupsd numbers jobs
    // in sequence and nothing else prints here, so command job 1 makes this job 2. Another job
    // submitted in between would break this.
    const int printJob = commandJob + 1;
    const ipp_jstate_t state = cupsd.waitJob(printJob, 90s);

    std::string envelope;
    for (std::size_t i = 0; i < printer.sink().jobCount(); ++i) {
        std::string bytes = printer.sink().jobBytes(i);
        // The envelope is told from other data the printer received by its first header line; if
        // several jobs match, the last one wins.
        if (bytes.rfind("MIME-Version: 1.0\r\n", 0) == 0) {
            envelope = std::move(bytes);
        }
    }
    if (state != IPP_JSTATE_COMPLETED || envelope.empty()) {
        std::cerr << "demo: the print job did not reach the printer as an envelope\n"
                  << cupsd.errorLog();
        return 1;
    }
    // Looked at only after the job has ended, since the file has to be there while the filter
    // runs. The answer goes into the summary and does not change the exit code.
    const bool tempFileGone = !fs::exists(cupsd.tempDir() + "/" + kUuid + ".plist");

    rig::writeFile(outDir + "/envelope.mime", envelope);
    const std::vector<Part> parts = splitParts(envelope);
    const char* names[] = {"part1-jmf.xml", "part2-ticket.jdf", "part3-data.ps"};
    const std::string schema = std::string(QZ_FIXTURES_DIR) + "/jdf-schema/JDF.xsd";
    std::ostringstream summary;
    summary << "Envelope of print job " << printJob << " on queue " << kQueue << ": "
            << envelope.size() << " bytes, " << parts.size() << " parts\n";
    summary << "Options: ";
    for (const std::string& option : kJobOptions) {
        summary << option << " ";
    }
    summary << "\n";
    bool valid = parts.size() == 3;
    // The limit of 3 keeps the index within names; the count itself was already judged above, so
    // extra or missing parts make the result invalid.
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
        std::string body = parts[i].body;
        // The part reaches up to the next boundary, so it includes the line break before it. The
        // size test keeps the subtraction from wrapping on a shorter body.
        if (i == 0 && body.size() >= 2) {
            body.resize(body.size() - 2); // the CRLF after the JMF text
        }
        rig::writeFile(outDir + "/" + names[i], body);
        const std::string firstLine = parts[i].headers.substr(0, parts[i].headers.find("\r\n"));
        summary << "Part " << i + 1 << " (" << names[i] << "): " << firstLine << ", " << body.size()
                << " bytes";
        // The third part is PostScript, so only the first two can be checked as XML.
        if (i < 2) {
            const std::string errors = schemaErrors(schema, body);
            summary << (errors.empty() ? ", valid against the JDF schema"
                                       : ", NOT valid: " + errors);
            valid = valid && errors.empty();
        }
        summary << "\n";
    }
    if (parts.size() >= 2) {
        summary << "Main settings of the JDF:\n" << jdfSummary(parts[1].body);
    }
    summary << "Special-pages file removed after the job: " << (tempFileGone ? "yes" : "no")
            << "\n";
    // Written for an invalid envelope too, so that the parts and the complaints can be read after
    // exit code 1.
    rig::writeFile(outDir + "/summary.txt", summary.str());
    std::cout << "\n" << summary.str() << "\ndemo: envelope and parts left in " << outDir << "\n";
    return valid ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr
            << "usage: jobenvelope_demo output-folder jobenvelope-program capsquery-program\n";
        return 2;
    }
    // Catching here also makes sure the stack is unwound, so the destructors of the scheduler and
    // the printer run before the message; an uncaught exception may end the program without them.
    // Exit code 2 is kept for wrong arguments.
    try {
        return runDemo(argv[1], argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::cerr << "demo: " << error.what() << "\n";
        return 1;
    }
}
