// Tests of the device query: KnownDevices answers read into capability texts and device ids,
// and the HTTP exchange against the test printer's JMF endpoint on its own 127.0.0.N (good
// answer, HTTP errors, garbage, an empty body, a stall, nothing listening) and on ::1.
#include "base/driverlog.h"
#include "devquery/devcapmanager.h"
#include "platform/devtalk/xmlsupport.h"
#include "tests/rig/filetext.h"
#include "tests/rig/jmfhttpserver.h"
#include "tests/rig/loopbackaddress.h"
#include "tests/rig/tempfolder.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using qz::rig::fileText;

// Turns the driver log on (level FULL) in a folder of its own for the whole test program, so
// that tests can read what the query logged.
class DriverLogEnvironment : public ::testing::Environment {
public:
    // The order matters: the variable must name the folder before the driver looks for its
    // settings there, and the settings file must be written before the level is loaded.
    void SetUp() override {
        folder_ = std::make_unique<qz::rig::TempFolder>("qz-devcap-log");
        setenv(qz::kDriverCachesDirVariable, folder_->path().c_str(), 1);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the level is read.
        std::ofstream(folder_->file("QuorvaneDrv.ini")) << "LogLevel = FULL\n";
        // Drops a level that may already have been taken, so that the load below reads the new
        // settings.
        qz::resetLogLevelForTesting();
        qz::loadLogLevel();
    }
    // Deletes the folder with the log, after the last test has run.
    void TearDown() override { folder_.reset(); }
    // Worked out on each call, because the folder is not known until SetUp has set the variable.
    static std::string logPath() { return qz::driverCachesPath("QuorvaneDrv.log"); }

private:
    std::unique_ptr<qz::rig::TempFolder> folder_;
};

// Runs during static initialization, before the tests start. GoogleTest takes ownership of the
// environment and deletes it, so the pointer is kept just to have a place for the call.
[[maybe_unused]] auto* const logEnvironment =
    ::testing::AddGlobalTestEnvironment(new DriverLogEnvironment);

// The log lines written since the mark.
class LogWatch {
public:
    // Remembers the size of the log as the mark. Create the object right before the action to be
    // watched, since lines of earlier tests lie before the mark and are left out.
    LogWatch() : start_(fileText(DriverLogEnvironment::logPath()).size()) {}
    // Reads the log again on each call, so lines written after the previous call are included.
    std::string text() const { return fileText(DriverLogEnvironment::logPath()).substr(start_); }

private:
    std::size_t start_;
};

// The two samples carry different marks, "Torva White" here and "job-screenings" in the other, so
// a test can tell which device a piece of text came from and in what order.
const char* const kDeviceCapA =
    "<DeviceCap xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" "
    "xmlns:qzc=\"http://www.quorvane.example/schema/devcap\"><qzc:Capability "
    "Name=\"color-plane-name\"><qzc:Value>Torva White</qzc:Value></qzc:Capability></DeviceCap>";
const char* const kDeviceCapB =
    "<DeviceCap xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" "
    "xmlns:qzc=\"http://www.quorvane.example/schema/devcap\"><qzc:Capability "
    "Name=\"job-screenings\"/></DeviceCap>";

// The JMF element around the devices already declares this default namespace, so the inner text
// can go without it. The pieces cut out of the answer must then still parse on their own. A text
// without the declaration is returned unchanged.
std::string withoutNamespaceDeclaration(std::string capability) {
    const std::string declaration = " xmlns=\"http://www.CIP4.org/JDFSchema_1_1\"";
    if (const std::size_t at = capability.find(declaration); at != std::string::npos) {
        capability.erase(at, declaration.size());
    }
    return capability;
}

// A JMF document whose body is messages.
std::string jmfText(const std::string& messages) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" SenderID=\"Printer\" "
           "Version=\"1.3\">" +
           messages + "</JMF>";
}

// A KnownDevices response with one DeviceInfo per entry of devices (each entry is the inner
// text of one Device element, with its DeviceID).
std::string knownDevicesResponse(const std::vector<std::pair<std::string, std::string>>& devices) {
    std::string infos;
    for (const auto& [id, inner] : devices) {
        // An empty id leaves the DeviceID attribute out entirely, it does not write an empty one.
        infos += "<DeviceInfo DeviceStatus=\"Idle\"><Device" +
                 (id.empty() ? std::string() : " DeviceID=\"" + id + "\"") + ">" +
                 withoutNamespaceDeclaration(inner) + "</Device></DeviceInfo>";
    }
    return "<Response ID=\"R1\" Type=\"KnownDevices\" ReturnCode=\"0\"><DeviceList>" + infos +
           "</DeviceList></Response>";
}

// These tests hand texts to the manager directly. The address is needed to build it, but no
// printer is asked.
class DevCapParsing : public ::testing::Test {
protected:
    qz::CMacDevCapManager manager{"127.0.0.1"};
};

// Two responses with one device each must give two DeviceCap elements, the first device's in
// front.
TEST_F(DevCapParsing, JoinsTheCapabilitiesOfEveryResponseInOrderWithNothingBetween) {
    const std::string response = jmfText(knownDevicesResponse({{"dev-1", kDeviceCapA}}) +
                                         knownDevicesResponse({{"dev-2", kDeviceCapB}}));
    const std::string caps = manager.devCapsFromJMF(response);
    const std::size_t a = caps.find("Torva White");
    const std::size_t b = caps.find("job-screenings");
    ASSERT_NE(a, std::string::npos) << caps;
    ASSERT_NE(b, std::string::npos) << caps;
    EXPECT_LT(a, b);
    // Each piece is a DeviceCap element of its own, and nothing lies between them.
    EXPECT_EQ(caps.rfind("<DeviceCap", 0), 0u) << caps;
    EXPECT_NE(caps.find("</DeviceCap><DeviceCap"), std::string::npos) << caps;
    // "</DeviceCap>" is 12 characters long. The subtraction cannot wrap, because the marks found
    // above already make the text longer than that.
    EXPECT_EQ(caps.substr(caps.size() - 12), "</DeviceCap>");
    // The joined text is what the auto-configuration parses.
    auto parsed = devtalk::DeviceCapFactory().newDeviceCap(caps);
    ASSERT_NE(parsed, nullptr);
    ASSERT_NE(parsed->get("color-plane-name"), nullptr);
    // Looking up one capability from each sample shows that the parser reads past the first
    // element of the joined text.
    EXPECT_NE(parsed->get("job-screenings"), nullptr);
}

// The answer mixes a Status response, a device without capabilities and a good device. The first
// two must be skipped with a log line each and must not stop the reading of the third.
TEST_F(DevCapParsing, SkipsOtherMessagesAndDevicesWithoutCapabilities) {
    LogWatch log;
    const std::string response =
        jmfText("<Response ID=\"R0\" Type=\"Status\" ReturnCode=\"0\"/>" +
                knownDevicesResponse({{"no-caps", ""}, {"dev-1", kDeviceCapA}}));
    const std::string caps = manager.devCapsFromJMF(response);
    EXPECT_NE(caps.find("Torva White"), std::string::npos);
    EXPECT_EQ(caps.find("Status"), std::string::npos);
    EXPECT_NE(log.text().find("unexpected message type 0"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("devInfo no-caps has not deviceCap"), std::string::npos);
}

// Covers each level at which the reading can come up empty: no document, a document of another
// kind, no messages, no matching message, no devices, no capabilities. In the last row the
// device's content is an entity that names a local file, and the result must be empty as well.
TEST_F(DevCapParsing, AnswersEmptyForTextsThatHoldNoCapabilities) {
    const struct {
        const char* what;
        std::string response;
    } cases[] = {
        {"empty", ""},
        {"not XML", "HTTP/1.1 garbage \x01\x02"},
        {"XML but not JMF", "<html><body>JMF</body></html>"},
        {"JMF without messages", jmfText("")},
        {"only another response type", jmfText("<Response ID=\"R\" Type=\"Status\"/>")},
        {"KnownDevices without devices", jmfText(knownDevicesResponse({}))},
        {"devices without DeviceCap", jmfText(knownDevicesResponse({{"d", ""}}))},
        {"entity declarations", "<!DOCTYPE JMF [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                                    jmfText(knownDevicesResponse({{"d", "&x;"}}))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager.devCapsFromJMF(c.response), "") << c.what;
    }
    // The cast selects the overload that takes a parsed document, for which null means no
    // capabilities.
    EXPECT_EQ(manager.devCapsFromJMF(static_cast<const devtalk::Jmf*>(nullptr)), "");
}

// An iterator that claims a value and then fails, as the XML library's iterators may.
class LyingIterator : public devtalk::TqAttribute {
public:
    // Keeps borrowed pointers. The objects stay owned by the document they came from, which must
    // outlive the iterator.
    explicit LyingIterator(std::vector<devtalk::JmfObject*> values) : values_(std::move(values)) {}
    // Stays true after the last value, which is the broken promise the test needs.
    bool hasNext() const override { return true; }
    devtalk::JmfObject* next() override {
        if (position_ < values_.size()) {
            return values_[position_++];
        }
        // Reached once the values are used up, so a loop that trusts hasNext() gets the exception
        // on the call after the last value.
        devtalk::detail::throwNoSuchElement();
    }
    const devtalk::JmfAttrCharacteristics& getCharacteristics() const override {
        // Presents the iterator as a list of device infos, the kind of attribute the manager's
        // functions expect.
        return devtalk::JmfResponseDevQueryMsg::DEV_INFOS;
    }

private:
    std::vector<devtalk::JmfObject*> values_;
    std::size_t position_ = 0;
};

// Takes one real device info out of a parsed answer and serves it through the lying iterator,
// first for the capabilities and then for the id.
TEST_F(DevCapParsing, AnIteratorThatBreaksItsWordKeepsWhatWasReadBefore) {
    devtalk::JmfFactory factory("127.0.0.1");
    auto jmf = factory.newJmf(jmfText(knownDevicesResponse({{"dev-1", kDeviceCapA}})));
    ASSERT_NE(jmf, nullptr);
    auto messages = jmf->getAttribute(devtalk::Jmf::MESSAGES);
    ASSERT_NE(messages, nullptr);
    auto devInfos = messages->next()->getAttribute(devtalk::JmfResponseDevQueryMsg::DEV_INFOS);
    ASSERT_NE(devInfos, nullptr);
    // A plain pointer into the parsed answer, so jmf, messages and devInfos have to stay in scope
    // until the end of the test.
    devtalk::JmfObject* info = devInfos->next();

    LogWatch log;
    // The first next() returns the info and the second one throws. The text gathered before the
    // exception must be returned, and the exception must end in the log, not in the caller.
    LyingIterator lying({info});
    const std::string caps = manager.devCapFromDevInfos(&lying);
    EXPECT_NE(caps.find("Torva White"), std::string::npos);
    EXPECT_NE(log.text().find("devCapFromDevInfos(JmfAttribute *) const: Caught a "
                              "NoSuchElementException even though hasNext() returned true..."),
              std::string::npos)
        << log.text();

    // A fresh iterator is needed, because the first has moved past its single value.
    LyingIterator lyingIds({info});
    EXPECT_EQ(manager.deviceIDFromDevInfos(&lyingIds), "dev-1");
    // Without values the very first next() throws, which must give an empty id.
    LyingIterator empty({});
    EXPECT_EQ(manager.deviceIDFromDevInfos(&empty), "");
    EXPECT_EQ(manager.devCapFromDevInfos(nullptr), "");
}

// The Status response is passed over, the first device has no id, and so "second" wins over
// "third". If no device has an id, or the text is no JMF, the id is empty.
TEST_F(DevCapParsing, DeviceIdIsTheFirstNonEmptyIdOfTheKnownDevicesResponses) {
    EXPECT_EQ(manager.deviceIDFromJMF(jmfText("<Response ID=\"R0\" Type=\"Status\"/>" +
                                              knownDevicesResponse({{"", kDeviceCapA}}) +
                                              knownDevicesResponse({{"second", ""}}) +
                                              knownDevicesResponse({{"third", ""}}))),
              "second");
    EXPECT_EQ(manager.deviceIDFromJMF(jmfText(knownDevicesResponse({{"", ""}}))), "");
    EXPECT_EQ(manager.deviceIDFromJMF(std::string("not xml")), "");
    EXPECT_EQ(manager.deviceIDFromJMF(static_cast<const devtalk::Jmf*>(nullptr)), "");
}

// Each query is read back with the library's own parser, so the check rests on the message type it
// finds and not on the exact text.
TEST_F(DevCapParsing, QueriesAreKnownDevicesJmfOrEmptyForAnUnusableDeviceId) {
    devtalk::JmfFactory factory("127.0.0.1");
    const struct {
        std::string query;
        devtalk::EMsgType type;
    } cases[] = {
        {manager.createJMFQueryDevCap(), devtalk::EMsgType::QUERY_DEV_CAP},
        {manager.createJMFQueryDevCap("qz-testprinter-1"), devtalk::EMsgType::QUERY_DEV_CAP},
        {manager.createJMFQueryKnownDevices(), devtalk::EMsgType::QUERY_DEV_IDS},
    };
    for (const auto& c : cases) {
        auto jmf = factory.newJmf(c.query);
        ASSERT_NE(jmf, nullptr) << c.query;
        auto messages = jmf->getAttribute(devtalk::Jmf::MESSAGES);
        ASSERT_NE(messages, nullptr);
        // The cast gives null if the first message is of another class, which the next check
        // catches.
        auto* message = dynamic_cast<devtalk::JmfMessage*>(messages->next());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->getMessageType(), c.type) << c.query;
        EXPECT_NE(c.query.find("SenderID=\"JMFClient\""), std::string::npos);
    }
    // The device id given to the query must be carried in its text.
    EXPECT_NE(cases[1].query.find("qz-testprinter-1"), std::string::npos);

    LogWatch log;
    // A line break or an empty string cannot serve as a device id. The library's exception is
    // turned into an empty query and a log line.
    EXPECT_EQ(manager.createJMFQueryDevCap("line\nbreak"), "");
    EXPECT_EQ(manager.createJMFQueryDevCap(""), "");
    EXPECT_NE(log.text().find("createJMFQueryDevCap(const std::string &) const: "
                              "TqRuntimeException code 1"),
              std::string::npos)
        << log.text();
}

// The address ends up inside a URL and a Host header, so characters that would end or split either
// one are refused: slash, at sign, blank and line break. Brackets are for IPv6 literals, so
// "[::1]" passes and "[printer]" does not. A zone after the percent sign must not be empty or hold
// a slash. "printer:8080" is refused because the port is a separate argument.
TEST(DevCapAddress, OnlyHostNamesAndAddressLiteralsCanStandInTheUrl) {
    const struct {
        const char* address;
        bool usable;
    } cases[] = {
        {"127.0.0.5", true},
        {"printer-7.example.com", true},
        {"::1", true},
        {"[::1]", true},
        {"fe80::1%eth0", true},
        {"", false},
        {"[]", false},
        {"[printer]", false},
        {"printer/evil", false},
        {"printer:8080", false},
        {"printer\r\nX-Evil: 1", false},
        {"printer evil", false},
        {"-printer", false},
        {"fe80::1%", false},
        {"fe80::1%eth/0", false},
        {"user@printer", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qz::isUsableDeviceAddress(c.address), c.usable) << c.address;
    }
    // A name that consists of allowed characters can still be refused for its length.
    EXPECT_FALSE(qz::isUsableDeviceAddress(std::string(256, 'a')));
}

// An IPv6 address gives the same URL with or without brackets in the input: they are added if
// missing and not doubled. Port 80 is left out as the default of HTTP, so "::1" with 80 ends in
// "[::1]/webJmf" and with 8081 in "[::1]:8081/webJmf".
TEST(DevCapAddress, UrlAndHostHeaderBracketIPv6AndNameOnlyAPortOtherThan80) {
    const struct {
        const char* address;
        int port;
        const char* url;
    } cases[] = {
        {"127.0.0.5", 80, "http://127.0.0.5/webJmf"},
        {"127.0.0.5", 8080, "http://127.0.0.5:8080/webJmf"},
        {"::1", 80, "http://[::1]/webJmf"},
        {"[::1]", 8081, "http://[::1]:8081/webJmf"},
        // The zone separator is escaped, else the URL does not read back (found by fuzzing).
        {"fe80::1%eth0", 80, "http://[fe80::1%25eth0]/webJmf"},
        {"[fe80::1%eth0]", 8080, "http://[fe80::1%25eth0]:8080/webJmf"},
    };
    for (const auto& c : cases) {
        qz::CMacDevCapManager manager(c.address, c.port);
        EXPECT_EQ(manager.endpointURL(), c.url);
    }
}

// A printer end on a local socket of the test's own folder that answers fixed bytes: the
// exchange runs on a connection the test opened, nothing goes over the network.
class RawAnswerPrinter {
public:
    // The path is built from folder_, which is declared before path_ and therefore already exists
    // here.
    RawAnswerPrinter() : path_(folder_.file("printer.sock")) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The size limit keeps the path within the fixed array of the address and always leaves a
        // final zero.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Once the socket listens, a client can connect before accept is called. That lets
        // exchange() play both ends in one thread.
        EXPECT_EQ(listen(listener_, 1), 0);
    }
    ~RawAnswerPrinter() { close(listener_); }

    // Posts the manager's query and answers the bytes; the body read and the status seen.
    std::pair<std::string, long> exchange(qz::CMacDevCapManager& manager,
                                          const std::string& bytes) {
        // libcups takes a host that begins with a slash as the path of a local socket, so the port
        // of 0 has no meaning here.
        http_t* http = httpConnect2(path_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                    1000, nullptr);
        EXPECT_NE(http, nullptr);
        const int printer = accept(listener_, nullptr, nullptr);
        // The whole answer is sent before the query is even posted and waits in the socket's
        // buffer. This works because the answers are short; a long one could block, with nobody
        // reading yet.
        EXPECT_EQ(send(printer, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
        // Closes the sending direction only. The manager can still post its query, and after the
        // fixed bytes it reads the end of the stream instead of waiting for more.
        shutdown(printer, SHUT_WR);
        long status = -1;
        std::string body = manager.exchangeOnConnection(http, manager.endpointURL(),
                                                        manager.createJMFQueryDevCap(), &status);
        // The connection was opened here, so it is closed here and not by the manager.
        httpClose(http);
        close(printer);
        return {body, status};
    }

private:
    // Must stay declared before path_, since members are initialized in the order of their
    // declaration.
    qz::rig::TempFolder folder_{"qz-devcap-raw"};
    std::string path_;
    int listener_ = -1;
};

// The status is taken as the printer sends it, also a number outside libcups's list of statuses
// (found by fuzzing: such a status was kept in the enumeration type, which cannot hold it).
TEST(DevCapRawAnswer, StatusAndBodyAreReadAsThePrinterSentThem) {
    // In the chunked row two chunks of 3 bytes, "<JM" and "F/>", have to be joined to the 6 bytes
    // "<JMF/>", without the chunk sizes. In the last row the number 1100 must come through
    // unchanged, with an empty body.
    const struct {
        const char* name;
        std::string answer;
        long status;
        std::string body;
    } cases[] = {
        {"ok", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n<JMF/>", 200, "<JMF/>"},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n<JM\r\n3\r\nF/>\r\n0\r\n\r\n",
         200, "<JMF/>"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 404, ""},
        {"status outside the list",
         "HTTP/1.1 1100 Continue(\r\n\r\nHTTP1/.1 200 OK\r\nCotent-Length: 5\r\n\r\n<JMV/", 1100,
         ""},
    };
    // One listener and one manager serve all rows. Each exchange opens a new connection, while the
    // last status is replaced from row to row.
    RawAnswerPrinter printer;
    qz::CMacDevCapManager manager("127.0.0.1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [body, status] = printer.exchange(manager, c.answer);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(manager.lastStatusCode(), c.status);
        EXPECT_EQ(body, c.body);
    }
}

// The test printer's JMF endpoint on port 80 of a loopback address of this test.
class DevCapExchange : public ::testing::Test {
protected:
    // Declared before the server, which is built from its text and must be destroyed before the
    // address is given up.
    qz::rig::LoopbackAddress address;
    qz::rig::JmfHttpServer server{address.text()};
};

// Follows one exchange from both sides: first the text the caller gets, then the request the
// printer saw.
TEST_F(DevCapExchange, AGoodAnswerGivesTheDeviceCapOfTheTestPrinter) {
    char* text = getDevCapsString(address.text().c_str());
    ASSERT_NE(text, nullptr);
    // The function hands over a buffer that the caller releases with std::free, so the text is
    // copied before that.
    const std::string caps = text;
    std::free(text);

    EXPECT_EQ(caps.rfind("<DeviceCap", 0), 0u) << caps.substr(0, 200);
    EXPECT_NE(caps.find("job-media"), std::string::npos);
    auto parsed = devtalk::DeviceCapFactory().newDeviceCap(caps);
    ASSERT_NE(parsed, nullptr);
    EXPECT_NE(parsed->get("job-media"), nullptr);

    const auto requests = server.requests();
    // Fatal on failure, because the request is indexed next. It also shows that one call makes one
    // request.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    // The request line carries the full URL, not just the path.
    EXPECT_EQ(request.target, "http://" + address.text() + "/webJmf");
    EXPECT_EQ(request.headers.at("content-type"), "application/vnd.cip4-jmf+xml");
    EXPECT_EQ(request.headers.at("content-length"), std::to_string(request.body.size()));
    // libcups writes the peer with its port, and names a loopback peer "localhost".
    const std::string host = request.headers.at("host");
    EXPECT_TRUE(host == address.text() + ":80" || host == "localhost:80") << host;
    EXPECT_EQ(request.status, 200);

    devtalk::JmfFactory factory(address.text());
    // The posted body is parsed again to show that it asks for capabilities.
    auto query = factory.newJmf(request.body);
    ASSERT_NE(query, nullptr) << request.body;
    auto* message =
        dynamic_cast<devtalk::JmfMessage*>(query->getAttribute(devtalk::Jmf::MESSAGES)->next());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getMessageType(), devtalk::EMsgType::QUERY_DEV_CAP);
}

// Asks once for the text and once for the parsed form. Two requests at the printer show that the
// second call does not reuse the first answer.
TEST_F(DevCapExchange, EveryCallIsAFreshExchange) {
    qz::CMacDevCapManager manager(address.text());
    EXPECT_NE(manager.devCapsStringFromPrinter(), "");
    auto caps = manager.devCaps();
    ASSERT_NE(caps, nullptr);
    EXPECT_NE(caps->get("job-media"), nullptr);
    EXPECT_EQ(server.requests().size(), 2u);
}

// Asking for the id sends a single query; the capabilities are not fetched as well.
TEST_F(DevCapExchange, DeviceIdComesFromAKnownDevicesQueryForIds) {
    qz::CMacDevCapManager manager(address.text());
    EXPECT_EQ(manager.deviceIDFromPrinter(), "qz-testprinter-1");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("KnownDevices"), std::string::npos);
}

// The status alone does not tell success: garbage and an empty body both come with 200. The log
// has to give the reason, and an empty body is reported like an HTTP error.
TEST_F(DevCapExchange, BadAnswersGiveEmptyTextsWithTheReasonInTheLog) {
    const struct {
        qz::rig::JmfMode mode;
        long status;
        const char* reason;
    } cases[] = {
        {qz::rig::JmfMode::Http500, 500, "Failed to obtain DevCaps"},
        {qz::rig::JmfMode::Garbage, 200, "newJmf(rawDevCaps) returned NULL"},
        {qz::rig::JmfMode::EmptyBody, 200, "Failed to obtain DevCaps"},
    };
    for (const auto& c : cases) {
        server.setMode(c.mode);
        // A new mark for each round, so the reason logged in an earlier round cannot satisfy this
        // one.
        LogWatch log;
        qz::CMacDevCapManager manager(address.text());
        EXPECT_EQ(manager.devCapsStringFromPrinter(), "") << static_cast<int>(c.mode);
        EXPECT_EQ(manager.lastStatusCode(), c.status);
        EXPECT_NE(log.text().find(std::string("devCapsStringFromPrinter(): ") + c.reason),
                  std::string::npos)
            << log.text();
        char* text = getDevCapsString(address.text().c_str());
        // On failure the C function still returns an allocated empty string, not null, and the
        // caller has to free it as usual.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        std::free(text);
    }
}

// The answer is well-formed JMF but holds just a Status response. It gets past the parser, so the
// logged reason differs from the one for garbage.
TEST_F(DevCapExchange, AJmfWithoutCapabilitiesGivesEmptyText) {
    const qz::rig::TempFolder folder("qz-devcap");
    const std::string path = folder.file("status.xml");
    // The temporary stream closes the file at the end of the statement, before the server is
    // pointed at it.
    std::ofstream(path) << jmfText("<Response ID=\"R\" Type=\"Status\" ReturnCode=\"0\"/>");
    server.setResponsePath(path);
    LogWatch log;
    qz::CMacDevCapManager manager(address.text());
    EXPECT_EQ(manager.devCapsStringFromPrinter(), "");
    EXPECT_NE(log.text().find("Failed to parse DevCaps from JMF"), std::string::npos);
}

// Passes a URL of its own to the lower-level call, which reports the status through the pointer
// and gives an empty text for the 404.
TEST_F(DevCapExchange, AnotherPathAnswers404AndGivesEmptyText) {
    qz::CMacDevCapManager manager(address.text());
    long status = -1;
    EXPECT_EQ(manager.sendRequestAndReturnResponse("http://" + address.text() + "/other",
                                                   manager.createJMFQueryDevCap(), &status),
              "");
    EXPECT_EQ(status, 404);
}

// The status stays at -1 because no status line ever arrived. The one recorded request shows that
// the query is not repeated after the time-out.
TEST_F(DevCapExchange, AStalledPrinterEndsWithinTheTimeOut) {
    server.setMode(qz::rig::JmfMode::Stall);
    qz::CMacDevCapManager manager(address.text());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.devCapsStringFromPrinter(), "");
    const auto took = std::chrono::steady_clock::now() - start;
    // The 5 seconds on top leave room for a slow machine.
    EXPECT_LT(took, qz::kDeviceQueryDefaultLimit + 5s);
    EXPECT_EQ(manager.lastStatusCode(), -1);
    EXPECT_EQ(server.requests().size(), 1u);
}

// Set by the tests below as a signal handler would set it.
volatile std::sig_atomic_t testStopFlag = 0;

TEST_F(DevCapExchange, ADrippingAnswerEndsAtTheWholeExchangesLimit) {
    // Each byte comes well within any wait's slice, so only the total limit ends it.
    server.setMode(qz::rig::JmfMode::SlowDrip);
    server.setDripInterval(20ms);
    LogWatch log;
    // The limits are the total time and the stop flag, here 1.5 seconds and no flag.
    qz::CMacDevCapManager manager(address.text(), qz::kJmfHttpPort, {1500ms, nullptr});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.devCapsStringFromPrinter(), "");
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the exchange used its whole time and did not fail early. The
    // upper one leaves 2 seconds of slack.
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 3500ms);
    // The head of the answer had arrived, so the status is 200, yet the incomplete body is dropped
    // and the text is empty.
    EXPECT_EQ(manager.lastStatusCode(), 200);
    EXPECT_NE(log.text().find("no complete answer within 1500 ms"), std::string::npos)
        << log.text();
}

TEST_F(DevCapExchange, TheStopFlagEndsADrippingAnswerAtOnce) {
    server.setMode(qz::rig::JmfMode::SlowDrip);
    testStopFlag = 0;
    LogWatch log;
    // With a limit of 60 seconds the time-out cannot be what ends the exchange within the bounds
    // below, so it must be the flag.
    qz::CMacDevCapManager manager(address.text(), qz::kJmfHttpPort, {60s, &testStopFlag});
    // Sets the flag from another thread while the answer is coming in, 700 ms after the thread
    // starts.
    std::thread stopper([] {
        std::this_thread::sleep_for(700ms);
        testStopFlag = 1;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.devCapsStringFromPrinter(), "");
    const auto took = std::chrono::steady_clock::now() - start;
    // A std::thread must be joined before it is destroyed, or the program is terminated. After
    // this the flag has no other writer.
    stopper.join();
    EXPECT_GE(took, 700ms);
    // From the flag at 700 ms to the return at most a second may pass, so the waits must look at
    // the flag often.
    EXPECT_LT(took, 1700ms);
    EXPECT_NE(log.text().find("sendRequestAndReturnResponse(const std::string &, const "
                              "std::string &, long *): stopped"),
              std::string::npos)
        << log.text();

    // Once set, the flag keeps every later exchange from reaching the printer.
    EXPECT_EQ(qz::devCapsTextFromPrinter(address.text(), {60s, &testStopFlag}), "");
    // Still the one request from above: the second call returned without reaching the server.
    EXPECT_EQ(server.requests().size(), 1u);
    // The flag is shared by the whole test program, so it is cleared for any test that runs later.
    testStopFlag = 0;
}

// The address is reserved but has no server, so the connection is refused and the call must return
// well before a time-out.
TEST(DevCapNoPrinter, NothingListeningGivesEmptyTextAtOnce) {
    qz::rig::LoopbackAddress address;
    const auto start = std::chrono::steady_clock::now();
    char* text = getDevCapsString(address.text().c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    std::free(text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// A server does listen on the plain address. If a bad form were cut down to its usable part and
// contacted, the request would show up in the server's list.
TEST(DevCapNoPrinter, AnUnusableAddressIsNeverContacted) {
    qz::rig::LoopbackAddress address;
    qz::rig::JmfHttpServer server(address.text());
    for (const std::string& bad :
         std::vector<std::string>{address.text() + "/evil", address.text() + " x", ""}) {
        char* text = getDevCapsString(bad.c_str());
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        std::free(text);
    }
    // A null address is handled like an unusable one and gives an allocated empty string.
    char* text = getDevCapsString(nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    std::free(text);
    EXPECT_TRUE(server.requests().empty());
}

// A one-request-at-a-time HTTP server on [::1]:<free port> that answers every request with
// the test printer's JMF response and records the request heads.
class IPv6JmfServer {
public:
    // The port in the address is zero, so the system picks a free one and getsockname reads it
    // back. If any step fails, for example on a machine without IPv6, the socket is closed, fd_ is
    // -1 and no thread is started.
    IPv6JmfServer() {
        fd_ = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_addr = in6addr_loopback;
        socklen_t length = sizeof sa;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
            if (fd_ >= 0) {
                close(fd_);
            }
            fd_ = -1;
            return;
        }
        port_ = ntohs(sa.sin6_port);
        // The response and the port are set before the thread starts and not changed later, so the
        // thread can read them without the lock.
        response_ = fileText(qz::rig::defaultJmfResponsePath());
        thread_ = std::thread([this] { serve(); });
    }
    // The thread is stopped and joined before the socket is closed, since it polls and accepts on
    // that descriptor until then.
    ~IPv6JmfServer() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // Must be asked before the port is used, because port() stays 0 after a failed start.
    bool listening() const { return fd_ >= 0; }
    int port() const { return port_; }
    // Returns a copy made under the lock, as the server thread may be adding a head at the same
    // time.
    std::vector<std::string> heads() const {
        std::lock_guard lock(mutex_);
        return heads_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // Waits at most 50 ms at a time, so the stop flag is noticed soon even if no client
            // comes.
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            answer(client);
            close(client);
        }
    }
    // Reads one whole request, records its head and then answers. The 5-second limit keeps a
    // client that stops sending from holding the thread, and thus the destructor, forever.
    void answer(int client) {
        std::string request;
        const auto limit = std::chrono::steady_clock::now() + 5s;
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        while (std::chrono::steady_clock::now() < limit) {
            // The request is complete when the head, the 4 bytes of the blank-line mark and the
            // body are there. With the mark at 100 and a Content-Length of 20 that is 124 bytes.
            if (headEnd != std::string::npos && request.size() >= headEnd + 4 + wanted) {
                break;
            }
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            // The client closed the connection or an error occurred before the request was
            // complete, so it is neither recorded nor answered.
            if (got <= 0) {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(got));
            // The end of the head is looked for until it is found once. The search runs over all
            // bytes so far, because the mark may be split between two reads.
            if (headEnd == std::string::npos &&
                (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t at = request.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd) {
                    // "Content-Length: " has 16 characters, and std::stoul stops at the line end
                    // after the digits. Without this header wanted stays 0 and the request ends
                    // with its head.
                    wanted = std::stoul(request.substr(at + 16));
                }
            }
        }
        {
            // The head is recorded before the reply is sent, so a client that has its answer will
            // find its request in heads().
            std::lock_guard lock(mutex_);
            heads_.push_back(request.substr(0, headEnd));
        }
        // The reply states its length, so the client knows where the body ends without waiting for
        // the close.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.cip4-jmf+xml"
                                  "\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(response_.size()) + "\r\n\r\n" + response_;
        (void)send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int fd_ = -1;
    int port_ = 0;
    std::string response_;
    // Atomic because the destructor sets it while the server thread reads it.
    std::atomic<bool> stop_{false};
    // Mutable so that the const function heads() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    std::thread thread_;
};

// Both spellings of the loopback address must lead to the same request target.
TEST(DevCapIPv6, AnIPv6LiteralIsWrittenInBracketsInTheRequestTarget) {
    IPv6JmfServer server;
    if (!server.listening()) {
        // A machine without IPv6 makes the test skipped, not failed.
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    for (const char* address : {"::1", "[::1]"}) {
        qz::CMacDevCapManager manager(address, server.port());
        const std::string caps = manager.devCapsStringFromPrinter();
        EXPECT_EQ(caps.rfind("<DeviceCap", 0), 0u) << address;
    }
    const auto heads = server.heads();
    // One request for each spelling, and none repeated.
    ASSERT_EQ(heads.size(), 2u);
    const std::string port = std::to_string(server.port());
    for (const auto& head : heads) {
        // The port is not 80 here, so it has to follow the closing bracket in the target.
        EXPECT_EQ(head.rfind("POST http://[::1]:" + port + "/webJmf HTTP/1.1\r\n", 0), 0u) << head;
        // Either form of the peer's name is accepted, since libcups may write a loopback peer as
        // "localhost". The line ends on both sides make sure a whole header is matched.
        EXPECT_TRUE(head.find("\r\nHost: [::1]:" + port + "\r\n") != std::string::npos ||
                    head.find("\r\nHost: localhost:" + port + "\r\n") != std::string::npos)
            << head;
    }
}

} // namespace
