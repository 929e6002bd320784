// Tests of the rig's parts that run without a scheduler: child processes, loopback claims, the
// AppSocket sink, the SNMP agent (real snmpd, asked with the real net-snmp tools) and the JMF
// endpoint (asked with the libcups HTTP client, as the device query asks it).
#include "qz/buildconstants.h"
#include "tests/rig/appsocketsink.h"
#include "tests/rig/childprocess.h"
#include "tests/rig/jmfhttpserver.h"
#include "tests/rig/loopbackaddress.h"
#include "tests/rig/snmpagent.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cups/cups.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::rig {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// --- child processes -------------------------------------------------------------------------

TEST(ChildProcess, EnvironmentIsGivenPerChildAndExitStatusComesBack) {
    // If the variable were already set here, the child could inherit it and the test would prove
    // nothing.
    ASSERT_EQ(std::getenv("QZRIG_PROBE"), nullptr);
    // One command covers three results at once: text on each output stream and an exit status
    // other than 0. printf adds no line end, so the captured output must match exactly.
    ProcessResult result =
        runProgram({"sh", "-c", "printf '%s' \"$QZRIG_PROBE\"; echo oops >&2; exit 3"},
                   {"QZRIG_PROBE=seen by the child"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.out, "seen by the child");
    EXPECT_EQ(result.err, "oops\n");
    EXPECT_EQ(std::getenv("QZRIG_PROBE"), nullptr);
}

TEST(ChildProcess, ProgramPastItsLimitIsStopped) {
    ProcessResult result = runProgram({"sleep", "30"}, {}, 200ms);
    EXPECT_TRUE(result.timedOut);
    // sleep does not catch SIGTERM, so the first signal ends it and SIGKILL is not needed. A child
    // ended by a signal has no exit status, which is reported as -1.
    EXPECT_EQ(result.termSignal, SIGTERM);
    EXPECT_EQ(result.exitCode, -1);
}

TEST(ChildProcess, ChildIgnoringSigtermIsKilled) {
    TempFolder folder;
    // The loop uses only shell built-ins, so the shell has no child of its own that could outlive
    // the kill. The empty trap makes it ignore SIGTERM.
    ChildProcess child({"sh", "-c", "trap '' TERM; while :; do :; done"}, {}, folder.file("out"),
                       folder.file("err"));
    // Let the shell install its trap before it is asked to stop.
    pause(100ms);
    // The result is the raw wait status, to be read with the W macros. The child gets 200 ms to
    // obey SIGTERM before SIGKILL follows.
    int status = child.stop(200ms);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_FALSE(child.running());
    // The PID is cleared once the child is reaped, since the system may give the number to another
    // process.
    EXPECT_EQ(child.pid(), 0);
}

TEST(ChildProcess, MissingProgramIsAnError) {
    // A program that cannot be run raises an error, unlike a shell, which would report exit status
    // 127. An empty argument list is refused in the same way.
    EXPECT_THROW(runProgram({"qzrig-no-such-program"}), RigError);
    EXPECT_THROW(runProgram({}), RigError);
}

// --- loopback addresses ----------------------------------------------------------------------

bool canBind(const std::string& address, int port) {
    // Tries the bind and closes the socket at once, so the probe holds nothing afterwards. Every
    // bind failure answers false, a missing right to a low port included.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    close(fd);
    return ok;
}

TEST(LoopbackAddress, ClaimsAreDistinctAndHeldUntilReleased) {
    std::string released;
    {
        LoopbackAddress a;
        LoopbackAddress b;
        EXPECT_NE(a.text(), b.text());
        // Iterates over pointers so that the claims themselves are not copied.
        for (const LoopbackAddress* claimed : {&a, &b}) {
            EXPECT_THAT(claimed->text(), ::testing::StartsWith("127.0.0."));
            EXPECT_GE(claimed->lastOctet(), 2);
            EXPECT_LE(claimed->lastOctet(), 254);
            // A claim is visible as a taken ClaimPort. The other ports of the address stay free
            // for the servers a test starts there, as the next check shows for 9100.
            EXPECT_FALSE(canBind(claimed->text(), LoopbackAddress::ClaimPort));
            EXPECT_TRUE(portIsFree(claimed->text(), 9100));
        }
        // Copied while the claim is alive, because the address is needed after the block has
        // released it.
        released = a.text();
    }
    EXPECT_TRUE(canBind(released, LoopbackAddress::ClaimPort));
}

// --- AppSocket sink --------------------------------------------------------------------------

int connectTo(const std::string& address, int port) {
    // Answers a connected socket that the caller must close, or -1 with nothing left open.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(AppSocketSink, KeepsEachConnectionAsOneJobAndClosesAtItsEnd) {
    LoopbackAddress address;
    AppSocketSink sink(address.text());
    EXPECT_EQ(sink.deviceUri(), "socket://" + address.text() + ":9100");

    // Both connections are open at the same time, so the sink must keep their bytes apart.
    int first = connectTo(address.text(), 9100);
    int second = connectTo(address.text(), 9100);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // The zero byte inside shows that a job is kept by length and not as a C string, and the size
    // makes it unlikely to arrive in a single read.
    std::string big(300000, 'x');
    big[12345] = '\0';
    ASSERT_EQ(write(second, "second job", 10), 10);
    ASSERT_EQ(write(first, big.data(), big.size()), static_cast<ssize_t>(big.size()));
    // Ends only the sending direction: the sink sees the end of the job, while this side can still
    // read the sink's close.
    shutdown(second, SHUT_WR);
    // Waiting here before the first connection is ended fixes the order. Jobs are numbered by when
    // they end, not by when they connect, so "second job" gets index 0.
    ASSERT_TRUE(sink.waitForJobs(1, 5s));
    shutdown(first, SHUT_WR);
    ASSERT_TRUE(sink.waitForJobs(2, 5s));
    // The sink closes its side once a job ends, as the socket backend waits for.
    char byte;
    // A read of 0 means an orderly close; -1 would be an error such as a reset.
    EXPECT_EQ(read(first, &byte, 1), 0);
    EXPECT_EQ(read(second, &byte, 1), 0);
    close(first);
    close(second);

    EXPECT_EQ(sink.jobCount(), 2u);
    EXPECT_EQ(sink.jobBytes(0), "second job");
    EXPECT_EQ(sink.jobBytes(1), big);
    // Asking for more jobs than will come answers false after the limit, while reading a job that
    // does not exist throws.
    EXPECT_FALSE(sink.waitForJobs(3, 50ms));
    EXPECT_THROW(sink.jobBytes(2), RigError);
}

TEST(AppSocketSink, AJobIsCountedBeforeThePeerSeesItsConnectionClose) {
    LoopbackAddress address;
    AppSocketSink sink(address.text());
    // Repeated because a wrong order of publishing and closing would show only in some runs.
    for (size_t job = 1; job <= 3; ++job) {
        int fd = connectTo(address.text(), 9100);
        ASSERT_GE(fd, 0);
        const std::string bytes = "job " + std::to_string(job);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        shutdown(fd, SHUT_WR);
        char byte;
        EXPECT_EQ(read(fd, &byte, 1), 0); // the sink closed its side: the job has ended
        close(fd);
        // Read at once, without waiting: the sink published the job before it closed.
        ASSERT_EQ(sink.jobCount(), job);
        EXPECT_EQ(sink.jobBytes(job - 1), bytes);
    }
}

// --- SNMP agent ------------------------------------------------------------------------------

TEST(SnmpOids, AreBuiltFromTheEnterpriseNumber) {
    const std::string prefix = std::string(".1.3.6.1.4.1.") + qz::SnmpEnterpriseNumber;
    EXPECT_EQ(installedOptionsOid(), prefix + ".3.2.1.2.11.2.1.2");
    EXPECT_EQ(genericFunctionTypeOid(), prefix + ".3.2.1.2.28.1.1.2");
    // The prefix has 13 characters and each tail has 17, so a length of 33 leaves exactly three
    // digits for the enterprise number.
    EXPECT_EQ(installedOptionsOid().size(), 33u);
    EXPECT_EQ(genericFunctionTypeOid().size(), 33u);
}

// The "OID = TYPE: value" lines of a net-snmp tool's output (not "End of MIB", nor the further
// lines of a value that holds line ends).
std::vector<std::string> lines(const std::string& text) {
    // Keeps a line only when it starts with a dot, as numeric OIDs do. The text ".1.2 = x",
    // "more", "End of MIB" on three lines gives one entry. A value whose further line began with a
    // dot would be counted twice.
    std::vector<std::string> result;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack a line end; it then runs to the end of the text, and the step
        // below moves past the size and ends the loop.
        if (end == std::string::npos)
            end = text.size();
        if (end > at && text[at] == '.')
            result.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return result;
}

TEST(SnmpAgent, ServesTheMakersSubtreesInOrderAndTheStandardEntries) {
    LoopbackAddress address;
    SnmpPrinterData data;
    // Rows are numbered by position from 1, and the empty string must still get its row 3.
    data.installedOptions = {"finisher-staple", "punch unit 4", ""};
    // Given out of order on purpose, together with the extra rows 10 and 4. The walk must answer
    // 1, 3, 4, 10: numeric order, where sorting as text would put 10 before 3.
    data.genericFunctionTypes = {{3, "2"}, {1, "1"}};
    data.extra = {{genericFunctionTypeOid() + ".10", SnmpEntry::Type::OctetString, "1"},
                  {genericFunctionTypeOid() + ".4", SnmpEntry::Type::OctetString, "22"}};
    SnmpAgent agent(address.text(), data);
    ASSERT_TRUE(agent.running());

    ProcessResult options = agent.walk(installedOptionsOid());
    ASSERT_TRUE(options.ok()) << options.err;
    const std::string o = installedOptionsOid();
    // The net-snmp tools print an empty string without its type, hence the bare quotes for row 3.
    EXPECT_THAT(lines(options.out),
                ElementsAre(o + ".1 = STRING: \"finisher-staple\"",
                            o + ".2 = STRING: \"punch unit 4\"", o + ".3 = \"\""));

    ProcessResult functions = agent.walk(genericFunctionTypeOid());
    ASSERT_TRUE(functions.ok()) << functions.err;
    const std::string g = genericFunctionTypeOid();
    EXPECT_THAT(lines(functions.out),
                ElementsAre(g + ".1 = STRING: \"1\"", g + ".3 = STRING: \"2\"",
                            g + ".4 = STRING: \"22\"", g + ".10 = STRING: \"1\""));

    ProcessResult standard = agent.get({".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.25.3.2.1.3.1",
                                        ".1.3.6.1.2.1.43.5.1.1.17.1", ".1.3.6.1.2.1.25.3.5.1.1.1"});
    ASSERT_TRUE(standard.ok()) << standard.err;
    // The description is served under two OIDs and must be the same in both. The last entry is an
    // integer, so its type shows in the output as well.
    EXPECT_THAT(lines(standard.out),
                ElementsAre(".1.3.6.1.2.1.1.1.0 = STRING: \"" + data.description + "\"",
                            ".1.3.6.1.2.1.25.3.2.1.3.1 = STRING: \"" + data.description + "\"",
                            ".1.3.6.1.2.1.43.5.1.1.17.1 = STRING: \"" + data.serialNumber + "\"",
                            ".1.3.6.1.2.1.25.3.5.1.1.1 = INTEGER: 3"));

    // Nothing of the host is served: the walk of the whole tree shows only the generated entries.
    ProcessResult all = agent.walk(".1");
    ASSERT_TRUE(all.ok()) << all.err;
    // Comparing counts works because each value here prints as one line that starts with its OID.
    EXPECT_EQ(lines(all.out).size(), snmpEntries(data).size());
    EXPECT_TRUE(std::filesystem::exists(agent.persistentDir()));
}

TEST(SnmpAgent, ValueBytesCannotChangeTheConfiguration) {
    LoopbackAddress address;
    SnmpPrinterData data;
    // The quote tries to end the string and the line end tries to start a new directive, which
    // would replace the description if it were read as configuration.
    data.installedOptions = {"quote\" and\nnewline override .1.3.6.1.2.1.1.1.0 octet_str x"};
    SnmpAgent agent(address.text(), data);
    ProcessResult walk = agent.walk(installedOptionsOid());
    ASSERT_TRUE(walk.ok()) << walk.err;
    // The value spans two output lines, but the second starts with "newline" and not with a dot,
    // so one entry is counted.
    ASSERT_EQ(lines(walk.out).size(), 1u) << walk.out;
    EXPECT_THAT(walk.out, HasSubstr("STRING: \"quote\\\" and\nnewline override .1.3.6.1.2.1.1.1.0 "
                                    "octet_str x\""));
    // The description is the entry that the embedded directive names, so finding it unchanged
    // shows that the directive stayed plain text.
    ProcessResult description = agent.get({".1.3.6.1.2.1.1.1.0"});
    EXPECT_THAT(description.out, HasSubstr(data.description));

    data.extra = {{".1.3.x", SnmpEntry::Type::OctetString, "v"}};
    // Uses another port because the first agent still holds the default one; the error must come
    // from the malformed OID and not from a port conflict.
    EXPECT_THROW(SnmpAgent(address.text(), data, 1161), RigError);
    // Here the OID is valid and the value is not: an integer entry must hold a number and nothing
    // more.
    data.extra = {{".1.3.6", SnmpEntry::Type::Integer, "3; rm"}};
    EXPECT_THROW(SnmpAgent(address.text(), data, 1161), RigError);
}

TEST(SnmpAgent, StopsByItsPidAndFreesThePort) {
    LoopbackAddress address;
    auto agent = std::make_unique<SnmpAgent>(address.text(), SnmpPrinterData{});
    EXPECT_FALSE(portIsFree(address.text(), 161, true));
    agent->stop();
    EXPECT_FALSE(agent->running());
    EXPECT_TRUE(portIsFree(address.text(), 161, true));
    // The query still goes to the same address, so its failure shows that no agent is left
    // answering there.
    ProcessResult silent = agent->get({".1.3.6.1.2.1.1.1.0"});
    EXPECT_FALSE(silent.ok());
}

// --- JMF endpoint ----------------------------------------------------------------------------

struct HttpReply {
    // Stays false when connecting, sending or waiting failed; status is then 0, which no HTTP
    // answer uses.
    bool answered = false;
    int status = 0;
    std::string body;
};

// One POST as the device query makes it with libcups: Content-Type and Content-Length set, the
// target as given, a bounded wait for the first data.
HttpReply post(const std::string& address, int port, const std::string& target,
               const std::string& type, const std::string& body, int waitMs = 5000) {
    HttpReply reply;
    http_t* http = httpConnect2(address.c_str(), port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1,
                                5000, nullptr);
    if (!http)
        return reply;
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, type.c_str());
    // Must be set before httpPost(), which sends the header fields. The server needs the length to
    // know where the body ends.
    httpSetLength(http, body.size());
    // The steps run in order and stop at the first failure, so a refused request, a short write or
    // an expired wait leaves the reply unanswered.
    if (httpPost(http, target.c_str()) == 0 &&
        httpWrite2(http, body.data(), body.size()) == static_cast<ssize_t>(body.size()) &&
        httpWait(http, waitMs)) {
        http_status_t status;
        // httpUpdate() returns HTTP_STATUS_CONTINUE while header lines are still arriving. Any
        // other value ends the loop, an error included.
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
        reply.answered = true;
        reply.status = status;
        char buffer[2048];
        ssize_t got;
        // Reads until 0, the end of the body, or a negative value on error; bytes received before
        // an error are kept.
        while ((got = httpRead2(http, buffer, sizeof buffer)) > 0)
            reply.body.append(buffer, static_cast<size_t>(got));
    }
    httpClose(http);
    return reply;
}

class JmfServerTest : public ::testing::Test {
protected:
    // The members depend on this order: the server is built from the address and the placeholder
    // path, and it is destroyed before the address claim is released.
    LoopbackAddress address;
    std::string placeholder = std::string(QZ_FIXTURES_DIR) + "/rig/placeholder-jmf-response.xml";
    JmfHttpServer server{address.text(), 80, placeholder};
    std::string query = "<JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\"/>";
};

TEST_F(JmfServerTest, AnswersTheResponseFileAndRecordsTheRequest) {
    const std::string absolute = "http://" + address.text() + "/webJmf";
    // Port 80 is the HTTP default, so the URL carries no port.
    EXPECT_EQ(server.url(), absolute);
    // Requests may name their target as a path or as a full URL. The server must answer both and
    // record each as it was sent.
    for (const std::string& target : {std::string("/webJmf"), absolute}) {
        HttpReply reply = post(address.text(), 80, target, JmfContentType, query);
        ASSERT_TRUE(reply.answered) << target;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, readFile(placeholder));
    }
    std::vector<JmfRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/webJmf");
    EXPECT_EQ(requests[1].target, absolute);
    EXPECT_EQ(requests[0].body, query);
    // Header names are stored in lower case, whatever spelling the client used. at() throws when a
    // field is missing, which also fails the test.
    EXPECT_EQ(requests[0].headers.at("content-type"), JmfContentType);
    EXPECT_EQ(requests[0].headers.at("content-length"), std::to_string(query.size()));
    EXPECT_FALSE(requests[0].headers.at("host").empty());
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_EQ(requests[1].status, 200) << "read at once after the answer arrived";
}

TEST_F(JmfServerTest, RefusesOtherPathsMethodsAndMediaTypes) {
    // Each request is wrong in one respect only, so each status can be traced to its own check:
    // the path gives 404, the media type 415.
    EXPECT_EQ(post(address.text(), 80, "/other", JmfContentType, query).status, 404);
    EXPECT_EQ(post(address.text(), 80, "/webJmf", "text/xml", query).status, 415);
    // post() can only send a POST, so the GET is made by hand on its own connection.
    http_t* http = httpConnect2(address.text().c_str(), 80, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER,
                                1, 5000, nullptr);
    ASSERT_NE(http, nullptr);
    httpClearFields(http);
    ASSERT_EQ(httpGet(http, "/webJmf"), 0);
    http_status_t status;
    while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
    EXPECT_EQ(status, HTTP_STATUS_METHOD_NOT_ALLOWED);
    httpClose(http);
    // Refused requests are recorded too: 404, 415 and 405 make three.
    EXPECT_EQ(server.requests().size(), 3u);
}

struct ModeCase {
    const char* name;
    JmfMode mode;
    int status;
    bool emptyBody;
};

// GoogleTest finds this by its name and the argument's namespace; without it a failing case would
// be printed as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class JmfFailureModes : public JmfServerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(JmfFailureModes, AnswerAsSet) {
    // The mode changes on a running server and applies to the request that follows.
    server.setMode(GetParam().mode);
    HttpReply reply = post(address.text(), 80, "/webJmf", JmfContentType, query);
    ASSERT_TRUE(reply.answered);
    EXPECT_EQ(reply.status, GetParam().status);
    EXPECT_EQ(reply.body.empty(), GetParam().emptyBody);
    // Holds for every mode: even the garbage answer, which has status 200 and a body, must not
    // look like a JMF message.
    EXPECT_EQ(reply.body.find("<JMF"), std::string::npos);
}

// The last argument names each case after its mode, such as AnswerAsSet/Garbage. These names must
// be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Modes, JmfFailureModes,
                         ::testing::Values(ModeCase{"Http500", JmfMode::Http500, 500, true},
                                           ModeCase{"Garbage", JmfMode::Garbage, 200, false},
                                           ModeCase{"EmptyBody", JmfMode::EmptyBody, 200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JmfServer, StalledServerNeverAnswersAndStillStops) {
    LoopbackAddress address;
    auto server = std::make_unique<JmfHttpServer>(address.text(), 80);
    server->setMode(JmfMode::Stall);
    // Waits only 300 ms, because no answer is expected and the full wait would merely slow the
    // test.
    HttpReply reply = post(address.text(), 80, "/webJmf", JmfContentType, "<JMF/>", 300);
    EXPECT_FALSE(reply.answered);
    // The server records the request on its own time, so wait for it; the check is fatal because
    // the next line reads the first element.
    ASSERT_TRUE(server->waitForRequests(1, 5s));
    // Status 0 marks a request that was received but never answered.
    EXPECT_EQ(server->requests()[0].status, 0);
    // A client still connected to a stalled worker must not keep the server from stopping.
    http_t* waiting = httpConnect2(address.text().c_str(), 80, nullptr, AF_INET,
                                   HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    ASSERT_NE(waiting, nullptr);
    // Destroys the server while the client is still connected; a stop that waited for the client
    // would hang here.
    server.reset();
    httpClose(waiting);
    EXPECT_TRUE(portIsFree(address.text(), 80));
}

TEST(JmfServer, DefaultResponseIsTheSharedDeviceCapabilitiesWhenPresent) {
    const std::string shared = std::string(QZ_FIXTURES_DIR) + "/devcaps/testprinter-devcap.xml";
    // The shared file may or may not be there, and both cases are valid. The last check requires
    // that the chosen file can be read either way.
    if (std::filesystem::exists(shared))
        EXPECT_EQ(defaultJmfResponsePath(), shared);
    else
        EXPECT_THAT(defaultJmfResponsePath(), HasSubstr("/rig/placeholder-jmf-response.xml"));
    EXPECT_NO_THROW(readFile(defaultJmfResponsePath()));
}

} // namespace
} // namespace qz::rig
