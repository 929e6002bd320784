// The main-job demonstration behind scripts/demo, both roads a user takes. Set-up: the simulated
// printer (AppSocket, SNMP, JMF) and a private cupsd; queueprobe asks the printer and prints the
// configured PPD; lpadmin creates the queue from it. Job: a StoreSpecialPages command job, then a
// print job of the bundled PostScript sample with finishing options and a medium of the printer's
// catalog; the envelope the printer received is left in a folder with its parts and a summary.
// Everything it starts, it stops before it returns, also when it is interrupted.
#include "model/ppd/dynamicppdreader.h"
#include "model/ppd/mediacatalogentries.h"
#include "model/ppd/specialpagesplist.h"
#include "qz/resourcepaths.h"
#include "tests/rig/childprocess.h"
#include "tests/rig/privatecupsd.h"
#include "tests/rig/rigsupport.h"
#include "tests/rig/schemacheck.h"
#include "tests/rig/testprinter.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cups/ppd.h>
#include <filesystem>
#include <iostream>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pthread.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace rig = qz::rig;

constexpr const char* kQueue = "qpc7100";
constexpr const char* kUuid = "0b6f3a52-7c1e-4d2a-9e58-3f4a6b7c8d90";
const std::vector<std::string> kFinishingOptions = {"staple=topleft", "punch=2atleft", "media=A4"};
// The job option naming the catalog medium of the standard pages.
constexpr const char* kStandardPagesMediaOption = "standardpages_mediacatalog_name";
// queueprobe waits up to 30 s for its command job, after the device query's own time-outs.
constexpr auto kQueueProbeLimit = 90s;

// Set by the signal thread when SIGINT, SIGTERM or SIGHUP arrives.
std::atomic<int> stopSignal{0};

// Thrown when a signal asks the demo to stop; unwinding stops everything it started.
struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted by signal " + std::to_string(stopSignal)) {}
};

void checkInterrupted() {
    if (stopSignal != 0) {
        throw Interrupted();
    }
}

// Blocks the stop signals in every thread and has one thread wait for them, so that a signal
// only raises the flag and the demo's waits end in order.
void watchStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&set, s);
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int received = 0;
        while (sigwait(&set, &received) == 0) {
            stopSignal = received;
        }
    }).detach();
}

// Waits until the job is in a final state, the limit passed or a stop signal came.
ipp_jstate_t waitJob(rig::PrivateCupsd& cupsd, int jobId, std::chrono::milliseconds limit) {
    const rig::Deadline deadline(limit);
    ipp_jstate_t state = cupsd.jobState(jobId);
    while (!rig::isFinalJobState(state) && !deadline.passed()) {
        checkInterrupted();
        rig::pause(200ms);
        state = cupsd.jobState(jobId);
    }
    return state;
}

// Runs queueprobe to its end (stopped with SIGTERM at the limit or on a stop signal).
rig::ProcessResult runQueueProbe(const std::string& program, const std::string& deviceUri,
                                 const std::string& ppd, const rig::PrivateCupsd& cupsd,
                                 const rig::TempFolder& work) {
    rig::ProcessResult result;
    {
        rig::ChildProcess child({program, deviceUri, ppd}, cupsd.childEnvironment(),
                                work.file("queueprobe.out"), work.file("queueprobe.err"));
        const rig::Deadline deadline(kQueueProbeLimit);
        while (!child.wait(200ms)) {
            if (stopSignal != 0 || deadline.passed()) {
                result.timedOut = stopSignal == 0;
                child.stop(10s);
                break;
            }
        }
        const int status = child.status().value_or(-1);
        if (WIFEXITED(status) && !result.timedOut) {
            result.exitCode = WEXITSTATUS(status);
        }
    }
    checkInterrupted();
    result.out = rig::fileText(work.file("queueprobe.out"));
    result.err = rig::fileText(work.file("queueprobe.err"));
    return result;
}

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

// The value of an attribute of any namespace ("" when the element has none of that name).
std::string attribute(xmlNode* node, const char* name) {
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (std::string(reinterpret_cast<const char*>(a->name)) == name) {
            xmlChar* value = xmlNodeGetContent(a->children);
            std::string text = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            return text;
        }
    }
    return "";
}

std::string elementName(xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

// The media ids the printer's JMF answer offers: the first Value of each media-id attribute.
std::set<std::string> jmfMediaIds(const std::string& jmf) {
    std::set<std::string> ids;
    xmlDocPtr doc =
        xmlReadMemory(jmf.data(), static_cast<int>(jmf.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (doc == nullptr) {
        return ids;
    }
    std::vector<xmlNode*> pending = {xmlDocGetRootElement(doc)};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        for (xmlNode* c = node->children; c != nullptr; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                pending.push_back(c);
            }
        }
        if (elementName(node) == "Attribute" && attribute(node, "Name") == "media-id") {
            for (xmlNode* v = node->children; v != nullptr; v = v->next) {
                if (v->type == XML_ELEMENT_NODE && elementName(v) == "Value") {
                    xmlChar* text = xmlNodeGetContent(v);
                    ids.insert(text ? reinterpret_cast<const char*>(text) : "");
                    xmlFree(text);
                    break;
                }
            }
        }
    }
    xmlFreeDoc(doc);
    return ids;
}

// What the set-up road left in the printed PPD: the installed finishers and the media catalog.
struct ConfiguredPpd {
    bool opened = false;
    std::string stapler; // default choice of QZAccFinStpl
    std::string punch;   // default choice of QZPunchUnit
    std::vector<std::string> mediaIds;
    std::string plainA4Id; // the first plain A4 medium (else plain, else the first)
};

// True for the width of A4 in points (595.276), as the catalog stores it.
bool isA4Width(const std::string& text) {
    double points = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), points);
    return error == std::errc() && end == text.data() + text.size() &&
           std::fabs(points - 595.276) < 0.5;
}

ConfiguredPpd readConfiguredPpd(const std::string& path) {
    ConfiguredPpd result;
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    if (ppd == nullptr) {
        return result;
    }
    result.opened = true;
    const auto choice = [ppd](const char* option) {
        ppd_option_t* found = ppdFindOption(ppd, option);
        return std::string(found != nullptr ? found->defchoice : "(none)");
    };
    result.stapler = choice("QZAccFinStpl");
    result.punch = choice("QZPunchUnit");
    std::vector<std::string> plain;
    if (const auto reader = qz::DynamicPPDReader::readerWithPPD(ppd)) {
        for (const qz::MediaCatalogEntry& entry : qz::readMediaCatalog(*reader)) {
            result.mediaIds.push_back(entry.mediaId());
            if (entry.value("media-type-details") == "Stationery") {
                plain.push_back(entry.mediaId());
                if (isA4Width(entry.value("media-x-dimension")) && result.plainA4Id.empty()) {
                    result.plainA4Id = entry.mediaId();
                }
            }
        }
        if (result.plainA4Id.empty() && !result.mediaIds.empty()) {
            result.plainA4Id = plain.empty() ? result.mediaIds.front() : plain.front();
        }
    }
    ppdClose(ppd);
    return result;
}

// The media the JDF's Media resources name (DescriptiveName), with their media group.
std::vector<std::pair<std::string, std::string>> jdfMedia(const std::string& jdf) {
    std::vector<std::pair<std::string, std::string>> media;
    xmlDocPtr doc =
        xmlReadMemory(jdf.data(), static_cast<int>(jdf.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (doc == nullptr) {
        return media;
    }
    for (xmlNode* c = xmlDocGetRootElement(doc)->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || elementName(c) != "ResourcePool") {
            continue;
        }
        for (xmlNode* r = c->children; r != nullptr; r = r->next) {
            if (r->type == XML_ELEMENT_NODE && elementName(r) == "Media") {
                media.emplace_back(attribute(r, "DescriptiveName"), attribute(r, "MediaGroup"));
            }
        }
    }
    xmlFreeDoc(doc);
    return media;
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
    int settings = 0;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const std::string name = elementName(child);
        if (name == "ResourcePool") {
            for (xmlNode* r = child->children; r != nullptr; r = r->next) {
                if (r->type == XML_ELEMENT_NODE) {
                    out << "  " << elementName(r) << " " << attributes(r) << "\n";
                }
            }
        } else if (name == "Ticket") {
            for (xmlNode* s = child->children; s != nullptr; s = s->next) {
                if (s->type != XML_ELEMENT_NODE) {
                    continue;
                }
                ++settings;
                const std::string k = attribute(s, "Key");
                const std::string v = attribute(s, "Value");
                const auto startsWith = [&k](const char* prefix) {
                    return k.rfind(prefix, 0) == 0;
                };
                const bool counter = k.size() > 7 && k.compare(k.size() - 7, 7, "_number") == 0;
                if (startsWith("staple") || startsWith("punch") || startsWith("duplex") ||
                    startsWith("_coversheet") || startsWith("pjp_") || counter) {
                    if (!v.empty() && v != "0") {
                        out << "  setting " << k << " = " << v << "\n";
                    }
                }
            }
        }
    }
    out << "  (" << settings << " ticket settings in all)\n";
    xmlFreeDoc(doc);
    return out.str();
}

struct Part {
    std::string headers;
    std::string body;
};

std::vector<Part> splitParts(const std::string& bytes) {
    const std::string line = "--unique-boundary\r\n";
    std::vector<Part> parts;
    std::size_t pos = bytes.find(line);
    while (pos != std::string::npos) {
        const std::size_t start = pos + line.size();
        const std::size_t next = parts.size() < 2 ? bytes.find(line, start) : std::string::npos;
        std::string chunk =
            bytes.substr(start, next == std::string::npos ? std::string::npos : next - start);
        if (next == std::string::npos) {
            const std::string close = "--unique-boundary--";
            if (chunk.size() >= close.size() &&
                chunk.compare(chunk.size() - close.size(), close.size(), close) == 0) {
                chunk.resize(chunk.size() - close.size());
            }
        }
        const std::size_t blank = chunk.find("\r\n\r\n");
        Part part;
        part.headers = chunk.substr(0, blank == std::string::npos ? chunk.size() : blank + 4);
        part.body = blank == std::string::npos ? "" : chunk.substr(blank + 4);
        parts.push_back(part);
        pos = next;
    }
    return parts;
}

// The job id of lp's "request id is <queue>-<id> (1 file(s))"; 0 when the text has none.
int lpJobId(const std::string& text) {
    const std::string marker = std::string("request id is ") + kQueue + "-";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) {
        return 0;
    }
    try {
        return std::stoi(text.substr(at + marker.size()));
    } catch (const std::exception&) {
        return 0;
    }
}

// The last lines of the scheduler's error log, for a failure report.
std::string logTail(const rig::PrivateCupsd& cupsd, std::size_t lines = 40) {
    const std::string log = cupsd.errorLog();
    std::size_t at = log.size();
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) {
        at = log.rfind('\n', at - 1);
    }
    return "--- last lines of the private cupsd's error log ---\n" +
           (at == std::string::npos ? log : log.substr(at + 1));
}

// Thrown by a step that failed; main prints "demo: FAILED: " and the reason.
struct DemoFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the set-up road left: the queue's configured PPD and what it says.
struct QueueSetUp {
    ConfiguredPpd configured;
    std::size_t ppdBytes = 0;
    bool temporaryQueueRemoved = false;
};

// What the job road left: the two jobs, the options printed with, and the envelope received.
struct PrintedJob {
    int commandJob = 0;
    int printJob = 0;
    std::vector<std::string> options;
    std::string envelope;
    bool specialPagesFileRemoved = false;
};

// Set-up road: queueprobe configures the shipped PPD from the printer (left as queue.ppd), then
// lpadmin creates the queue from it, as a user would. Throws DemoFailed when a step fails.
QueueSetUp setUpQueue(rig::TestPrinter& printer, rig::PrivateCupsd& cupsd,
                      const std::string& queueprobe, const rig::TempFolder& work,
                      const std::string& outDir) {
    std::cout << "demo: queueprobe " << printer.deviceUri() << " " << qz::ReferencePpdPath << "\n";
    const rig::ProcessResult probe =
        runQueueProbe(queueprobe, printer.deviceUri(), qz::ReferencePpdPath, cupsd, work);
    if (!probe.ok() || probe.out.rfind("*PPD-Adobe:", 0) != 0) {
        std::cerr << probe.err << logTail(cupsd) << "\n";
        throw DemoFailed(probe.timedOut ? "queueprobe did not end within its limit"
                                        : "queueprobe ended with status " +
                                              std::to_string(probe.exitCode) + " and no PPD");
    }
    const std::string ppdPath = outDir + "/queue.ppd";
    rig::writeFile(ppdPath, probe.out);
    QueueSetUp setUp;
    setUp.configured = readConfiguredPpd(ppdPath);
    setUp.ppdBytes = probe.out.size();
    setUp.temporaryQueueRemoved = cupsd.queueNames().empty();
    if (!setUp.configured.opened) {
        throw DemoFailed("the PPD queueprobe printed does not open");
    }
    if (setUp.configured.mediaIds.empty()) {
        throw DemoFailed("the PPD queueprobe printed carries no media catalog");
    }
    std::cout << "demo: queueprobe printed the configured PPD (" << probe.out.size() << " bytes, "
              << setUp.configured.mediaIds.size() << " catalog media)\n";

    const rig::ProcessResult lpadmin =
        cupsd.runClient({"lpadmin", "-h", cupsd.server(), "-p", kQueue, "-v", printer.deviceUri(),
                         "-P", ppdPath, "-E"});
    const std::vector<std::string> queues = cupsd.queueNames();
    if (!lpadmin.ok() || std::find(queues.begin(), queues.end(), kQueue) == queues.end()) {
        std::cerr << lpadmin.err << logTail(cupsd) << "\n";
        throw DemoFailed("lpadmin did not create the queue " + std::string(kQueue) + " (status " +
                         std::to_string(lpadmin.exitCode) + ")");
    }
    std::cout << "demo: lpadmin created queue " << kQueue << " on " << printer.deviceUri() << "\n";
    return setUp;
}

// Job road: the special pages of the job (one front cover) stored by a command job, then the
// print job with finishing options and the plain A4 medium of the catalog; answers the envelope
// the printer received. Throws DemoFailed when a job does not complete.
PrintedJob printJob(rig::TestPrinter& printer, rig::PrivateCupsd& cupsd, const QueueSetUp& setUp,
                    const rig::TempFolder& work) {
    PrintedJob job;
    job.options = kFinishingOptions;
    job.options.push_back(std::string(kStandardPagesMediaOption) + "=" +
                          setUp.configured.plainA4Id);
    job.options.push_back(std::string("psp_uuid=") + kUuid);

    const platform::PropertyList::Dictionary cover{
        {"qv_specialpage_recordtype", "frontcover"},
        {"psp_frontcover_enable", "on"},
        {"psp_frontcover_paperselectiontype", "manual"},
    };
    const std::optional<std::string> command = qz::storeSpecialPagesCommandText(kUuid, {cover});
    if (!command) {
        throw DemoFailed("the special-pages command could not be written");
    }
    rig::writeFile(work.file("pages.cmd"), *command);
    job.commandJob =
        cupsd.submitFile(kQueue, work.file("pages.cmd"),
                         {{"document-format", "application/vnd.cups-command"}}, "special pages");
    if (job.commandJob <= 0 || waitJob(cupsd, job.commandJob, 60s) != IPP_JSTATE_COMPLETED) {
        std::cerr << logTail(cupsd) << "\n";
        throw DemoFailed("the StoreSpecialPages job did not complete");
    }
    std::cout << "demo: StoreSpecialPages job " << job.commandJob << " completed\n";

    std::vector<std::string> lp = {"lp", "-d", kQueue, "-t", "demo job"};
    for (const std::string& option : job.options) {
        lp.push_back("-o");
        lp.push_back(option);
    }
    lp.push_back(std::string(QZ_FIXTURES_DIR) + "/jobenvelope/sample.ps");
    const rig::ProcessResult submitted = cupsd.runClient(lp);
    job.printJob = lpJobId(submitted.out);
    if (!submitted.ok() || job.printJob <= 0) {
        throw DemoFailed("lp failed: " + submitted.err);
    }
    std::cout << "demo: " << submitted.out;
    const ipp_jstate_t state = waitJob(cupsd, job.printJob, 90s);
    for (std::size_t i = 0; i < printer.sink().jobCount(); ++i) {
        std::string bytes = printer.sink().jobBytes(i);
        if (bytes.rfind("MIME-Version: 1.0\r\n", 0) == 0) {
            job.envelope = std::move(bytes);
        }
    }
    if (state != IPP_JSTATE_COMPLETED || job.envelope.empty()) {
        std::cerr << logTail(cupsd) << "\n";
        throw DemoFailed("the print job did not reach the printer as an envelope");
    }
    job.specialPagesFileRemoved = !fs::exists(cupsd.tempDir() + "/" + kUuid + ".plist");
    return job;
}

// The set-up road's lines of the summary.
void summarizeSetUp(std::ostream& summary, rig::TestPrinter& printer,
                    const rig::PrivateCupsd& cupsd, const QueueSetUp& setUp) {
    summary << "Set-up road\n"
            << "  queueprobe " << printer.deviceUri() << " " << qz::ReferencePpdPath
            << ": status 0, " << printer.jmf().requests().size() << " JMF query, PPD of "
            << setUp.ppdBytes << " bytes (queue.ppd)\n"
            << "  installed: stapler QZAccFinStpl=" << setUp.configured.stapler
            << ", punch unit QZPunchUnit=" << setUp.configured.punch << "\n"
            << "  media catalog QZMedia (" << setUp.configured.mediaIds.size() << "):";
    for (const std::string& id : setUp.configured.mediaIds) {
        summary << " " << id;
    }
    summary << "\n  temporary queue removed: " << (setUp.temporaryQueueRemoved ? "yes" : "no")
            << "\n"
            << "  lpadmin -h " << cupsd.server() << " -p " << kQueue << " -v "
            << printer.deviceUri() << " -P queue.ppd -E: status 0\n";
}

// Summary of the envelope: leaves its parts in outDir, checks the JMF and JDF against the schema
// and that the JDF names a medium of the printer's catalog; answers the problems found ("" when
// none).
std::string summarizeEnvelope(std::ostream& summary, rig::TestPrinter& printer,
                              const QueueSetUp& setUp, const PrintedJob& job,
                              const std::string& outDir) {
    rig::writeFile(outDir + "/envelope.mime", job.envelope);
    const std::vector<Part> parts = splitParts(job.envelope);
    const char* names[] = {"part1-jmf.xml", "part2-ticket.jdf", "part3-data.ps"};
    const std::string schema = std::string(QZ_FIXTURES_DIR) + "/jdf-schema/JDF.xsd";
    summary << "Job road\n"
            << "  StoreSpecialPages job " << job.commandJob << ": completed (one front cover)\n"
            << "Envelope of print job " << job.printJob << " on queue " << kQueue << ": "
            << job.envelope.size() << " bytes, " << parts.size() << " parts\n";
    summary << "Options: ";
    for (const std::string& option : job.options) {
        summary << option << " ";
    }
    summary << "\n";
    std::string problems = parts.size() == 3 ? ""
                                             : "the envelope has " + std::to_string(parts.size()) +
                                                   " parts instead of 3; ";
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
        std::string body = parts[i].body;
        if (i == 0 && body.size() >= 2) {
            body.resize(body.size() - 2); // the CRLF after the JMF text
        }
        rig::writeFile(outDir + "/" + names[i], body);
        const std::string firstLine = parts[i].headers.substr(0, parts[i].headers.find("\r\n"));
        summary << "MIME part " << i + 1 << " (" << names[i] << "): " << firstLine << ", "
                << body.size() << " bytes";
        if (i < 2) {
            const std::string errors = qz::rig::schemaErrors(schema, body);
            summary << (errors.empty() ? ", valid against the JDF schema"
                                       : ", NOT valid: " + errors);
            if (!errors.empty()) {
                problems += std::string(i == 0 ? "the JMF" : "the JDF") + " does not validate; ";
            }
        }
        summary << "\n";
    }
    if (parts.size() >= 2) {
        summary << "Main settings of the JDF:\n" << jdfSummary(parts[1].body);
        // The media the ticket names that the simulated printer's catalog holds.
        const std::set<std::string> offered = jmfMediaIds(printer.jmf().responseBytes());
        const std::vector<std::string>& configured = setUp.configured.mediaIds;
        std::vector<std::string> named;
        for (const auto& [name, group] : jdfMedia(parts[1].body)) {
            if (offered.count(name) != 0 &&
                std::find(configured.begin(), configured.end(), name) != configured.end()) {
                named.push_back(name + " (media group " + group + ")");
            }
        }
        summary << "Media of the simulated printer's catalog named by the JDF:";
        for (const std::string& name : named) {
            summary << " " << name;
        }
        summary << (named.empty() ? " NONE" : "") << "\n";
        if (named.empty()) {
            problems += "the JDF names no medium of the printer's catalog; ";
        }
    }
    summary << "Special-pages file removed after the job: "
            << (job.specialPagesFileRemoved ? "yes" : "no") << "\n";
    if (!problems.empty()) {
        problems.resize(problems.size() - 2);
    }
    return problems;
}

// Both roads against the simulated printer and a private cupsd, then the summary; throws
// DemoFailed when a step fails, Interrupted when a signal asks it to stop.
void runDemo(const std::string& outDir, const std::string& jobenvelope,
             const std::string& capsquery, const std::string& queueprobe) {
    fs::create_directories(outDir);

    // The simulated printer: a stapler and a 2/4-hole punch reported over SNMP, its capabilities
    // and media catalog over JMF, jobs received on AppSocket.
    rig::TestPrinterOptions printerOptions;
    printerOptions.snmp.installedOptions = {"StaplerFinisher", "PunchUnitEU"};
    printerOptions.snmp.genericFunctionTypes = {{1, "1"}, {3, "2"}, {9, "1"}};
    rig::TestPrinter printer(printerOptions);
    std::cout << "demo: simulated printer on " << printer.address() << " (AppSocket 9100, SNMP "
              << "161, JMF " << printer.jmf().url() << ")\n";
    rig::PrivateCupsd cupsd(rig::PrivateCupsdOptions{printer.address()});
    cupsd.installFilter(jobenvelope, "jobenvelope");
    cupsd.installFilter(capsquery, "capsquery");
    cupsd.start();
    std::cout << "demo: private cupsd on " << cupsd.server() << "\n";
    rig::TempFolder work{"qzdemo", 0755};
    checkInterrupted();

    const QueueSetUp setUp = setUpQueue(printer, cupsd, queueprobe, work, outDir);
    checkInterrupted();
    const PrintedJob job = printJob(printer, cupsd, setUp, work);

    std::ostringstream summary;
    summarizeSetUp(summary, printer, cupsd, setUp);
    const std::string problems = summarizeEnvelope(summary, printer, setUp, job, outDir);
    rig::writeFile(outDir + "/summary.txt", summary.str());
    std::cout << "\n"
              << summary.str() << "\ndemo: envelope, parts and queue PPD left in " << outDir
              << "\n";
    if (!problems.empty()) {
        throw DemoFailed(problems);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: qzdemo output-folder jobenvelope-program capsquery-program "
                     "queueprobe-program\n";
        return 2;
    }
    watchStopSignals();
    try {
        runDemo(argv[1], argv[2], argv[3], argv[4]);
    } catch (const Interrupted& stopped) {
        std::cerr << "demo: " << stopped.what() << "; everything it started is stopped\n";
        return 128 + stopSignal;
    } catch (const std::exception& error) {
        std::cerr << "demo: FAILED: " << error.what() << "\n";
        return 1;
    }
    if (stopSignal != 0) {
        std::cerr << "demo: interrupted by signal " << stopSignal
                  << "; everything it started is stopped\n";
        return 128 + stopSignal;
    }
    return 0;
}
