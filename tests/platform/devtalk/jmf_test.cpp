// Tests of the JMF builders and the response parser: schema validity of what we write, the
// job command's sender id and URL, the lookups on the test printer's answer, and hostile input.
#include "platform/devtalk/devicecap.h"
#include "platform/devtalk/jmf.h"
#include "tests/platform/devtalk/schema.h"
#include "tests/rig/fixturetext.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <xercesc/util/NoSuchElementException.hpp>

using namespace devtalk;

namespace {

using qz::rig::fixtureText;

// Most tests make a round trip: JmfFactory builds a message, newJmf wraps it, toStr writes it, the
// schema checks it and newJmf reads the text back. Reading goes down by getAttribute, from
// Jmf::MESSAGES to DEV_INFOS to DEVICE_CAP, where each step gives an iterator, or null when the
// lookup does not apply. The capability texts found at the end go on to DeviceCapFactory. Failures
// come in two forms: bad arguments to the builders raise TqRuntimeException, while text that is no
// JMF gives null.
std::string jmfText(JmfFactory& factory, std::unique_ptr<JmfMessage> message) {
    return factory.newJmf(std::move(message))->toStr();
}

// The texts of every value of an attribute.
std::vector<std::string> texts(std::unique_ptr<JmfAttribute> attribute) {
    std::vector<std::string> out;
    // A null attribute gives an empty list, so a lookup that does not apply and one without values
    // look the same to callers of this helper.
    while (attribute && attribute->hasNext()) {
        out.push_back(attribute->next()->toStr());
    }
    return out;
}

TEST(JmfBuildTest, SubmitCommandCarriesSenderAndJobReferenceAndValidates) {
    JmfFactory factory("Factory");
    auto jmf = factory.newJmf(factory.newMessageCommandSubmitNewJob("cid:JDF1@host.com"));
    jmf->addAttribute(std::make_unique<JmfAttribute>(Jmf::SENDER_ID, "JMFClient"));
    const std::string text = jmf->toStr();
    EXPECT_EQ(qztest::schemaErrors(text), "") << text;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix: 0 when it is there, npos otherwise.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(text.find("SenderID=\"JMFClient\""), std::string::npos);
    EXPECT_NE(text.find("Type=\"SubmitQueueEntry\""), std::string::npos);
    // In XML Schema, xsi:type names the derived type an element is validated as, so the command's
    // own rules apply and not just those of its base.
    EXPECT_NE(text.find("xsi:type=\"CommandSubmitQueueEntry\""), std::string::npos);
    EXPECT_NE(text.find("<QueueSubmissionParams URL=\"cid:JDF1@host.com\"/>"), std::string::npos);

    // Read back: one message of the job-command kind.
    auto parsed = factory.newJmf(text);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(texts(parsed->getAttribute(Jmf::SENDER_ID)), std::vector<std::string>{"JMFClient"});
    auto messages = parsed->getAttribute(Jmf::MESSAGES);
    ASSERT_NE(messages, nullptr);
    // The iterator hands out the base type, and the cast gives null if the object is of another
    // kind. The pointer is not owned here.
    auto* message = dynamic_cast<JmfMessage*>(messages->next());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getMessageType(), EMsgType::COMMAND_SUBMIT_NEW_JOB);
    EXPECT_FALSE(messages->hasNext());
}

TEST(JmfBuildTest, DebugModeJobReferenceWithEmptyHostStillValidates) {
    JmfFactory factory("Factory");
    // The reference "cid:JDF1@.com" has nothing between the @ and the dot; both the builder and
    // the schema must accept it.
    EXPECT_EQ(qztest::schemaErrors(
                  jmfText(factory, factory.newMessageCommandSubmitNewJob("cid:JDF1@.com"))),
              "");
}

TEST(JmfBuildTest, SenderIdCanBeReplacedAndIsChecked) {
    JmfFactory factory("Factory");
    auto jmf = factory.newJmf(factory.newMessageQueryDevIDs());
    // A new JMF already carries a sender id, and it is not the name given to the factory.
    EXPECT_EQ(texts(jmf->getAttribute(Jmf::SENDER_ID)), std::vector<std::string>{"JMFClient"});
    // Adding the same key again replaces the value: the list below still has one entry. The
    // special characters come back as given, and the schema check on the written text shows that
    // they were escaped there.
    jmf->addAttribute(std::make_unique<JmfAttribute>(Jmf::SENDER_ID, "Other & <Sender>"));
    EXPECT_EQ(texts(jmf->getAttribute(Jmf::SENDER_ID)),
              std::vector<std::string>{"Other & <Sender>"});
    EXPECT_EQ(qztest::schemaErrors(jmf->toStr()), "");
    // Refused are an empty id, one of 64 characters, a line break and malformed UTF-8: 0xC3 opens
    // a two-byte sequence, but 0x28 is no continuation byte.
    for (const std::string& bad :
         {std::string(), std::string(64, 's'), std::string("a\nb"), std::string("\xC3\x28")}) {
        try {
            // The exception may come from the constructor or from addAttribute; the test leaves
            // open which of them checks the value.
            jmf->addAttribute(std::make_unique<JmfAttribute>(Jmf::SENDER_ID, bad));
            ADD_FAILURE() << "accepted sender id \"" << bad << "\"";
        } catch (const TqRuntimeException& e) {
            EXPECT_EQ(e.getCode(), TqRuntimeException::kInvalidArgument);
        }
    }
    try {
        // A key that belongs to another class is told apart from a bad value by its own error
        // code.
        jmf->addAttribute(std::make_unique<JmfAttribute>(JmfDevInfo::DEV_ID, "x"));
        ADD_FAILURE() << "a JMF took a device id attribute";
    } catch (const TqRuntimeException& e) {
        EXPECT_EQ(e.getCode(), TqRuntimeException::kUnsupportedAttribute);
    }
}

TEST(JmfBuildTest, KnownDevicesQueriesValidateAndReadBackAsTheirKind) {
    JmfFactory factory("127.0.0.1");
    struct Case {
        std::unique_ptr<JmfMessage> message;
        EMsgType type;
        const char* mustHold;
    };
    // The array is not const because each message is moved out of it in the loop below.
    Case cases[] = {
        {factory.newMessageQueryDevCap(), EMsgType::QUERY_DEV_CAP, "DeviceDetails=\"Capability\""},
        {factory.newMessageQueryDevCap("qz-testprinter-1"), EMsgType::QUERY_DEV_CAP,
         "<Device DeviceID=\"qz-testprinter-1\"/>"},
        {factory.newMessageQueryDevIDs(), EMsgType::QUERY_DEV_IDS, "DeviceDetails=\"Brief\""},
    };
    for (auto& c : cases) {
        // The kind is checked before the move, which leaves the case's pointer null.
        EXPECT_EQ(c.message->getMessageType(), c.type);
        const std::string text = jmfText(factory, std::move(c.message));
        EXPECT_EQ(qztest::schemaErrors(text), "") << text;
        // Both kinds of query are written with this same Type, so it cannot tell them apart on
        // reading; the texts differ in DeviceDetails, Capability against Brief.
        EXPECT_NE(text.find("Type=\"KnownDevices\""), std::string::npos);
        EXPECT_NE(text.find(c.mustHold), std::string::npos) << text;
        auto parsed = factory.newJmf(text);
        ASSERT_NE(parsed, nullptr);
        // The iterator is gone after this statement, but the message stays usable for as long as
        // parsed lives.
        auto* message = dynamic_cast<JmfMessage*>(parsed->getAttribute(Jmf::MESSAGES)->next());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->getMessageType(), c.type);
    }
}

TEST(JmfBuildTest, MessageTextStandsAloneWithItsNamespaces) {
    JmfFactory factory("Factory");
    auto message = factory.newMessageCommandSubmitNewJob("cid:JDF1@h.com");
    const std::string text = message->toStr();
    // A message written alone has no XML declaration and must declare for itself the namespaces
    // its names use, since no JMF element surrounds it.
    EXPECT_EQ(text.rfind("<Command", 0), 0u) << text;
    EXPECT_NE(text.find("xmlns=\"http://www.CIP4.org/JDFSchema_1_1\""), std::string::npos);
    EXPECT_NE(text.find("xmlns:xsi="), std::string::npos);
}

TEST(JmfBuildTest, BadArgumentsRaiseInvalidArgument) {
    JmfFactory factory("Factory");
    // Only TqRuntimeException is caught, so another exception type leaves the lambda and fails the
    // test. A missing exception is a non-fatal failure, and the later calls still run.
    auto expectInvalid = [](auto&& build) {
        try {
            build();
            ADD_FAILURE() << "no exception";
        } catch (const TqRuntimeException& e) {
            EXPECT_EQ(e.getCode(), TqRuntimeException::kInvalidArgument) << e.what();
        }
    };
    expectInvalid([&] { factory.newMessageCommandSubmitNewJob(""); });
    expectInvalid([&] { factory.newMessageCommandSubmitNewJob(std::string(4096, 'u')); });
    // The character with code 1 cannot appear in XML 1.0, not even as a character reference, so no
    // escaping could save this URL.
    expectInvalid([&] { factory.newMessageCommandSubmitNewJob("cid:\x01"); });
    expectInvalid([&] { factory.newMessageQueryDevCap(""); });
    expectInvalid([&] { factory.newMessageQueryDevCap(std::string(64, 'd')); });
    // A tab is legal in XML, but a reader turns a raw one inside an attribute into a blank, so the
    // id would not come back unchanged.
    expectInvalid([&] { factory.newMessageQueryDevCap("a\tb"); });
    // The typed null pointer picks the overload that takes a message, not the one that parses
    // text.
    expectInvalid([&] { factory.newJmf(std::unique_ptr<JmfMessage>()); });
    // 63 characters of two bytes each are within the limit.
    std::string wide;
    // This makes 126 bytes but 63 characters, so a limit counted in bytes would wrongly refuse it;
    // 64 characters are refused above.
    for (int i = 0; i < 63; ++i) {
        wide += "\xC3\xA9";
    }
    EXPECT_EQ(qztest::schemaErrors(jmfText(factory, factory.newMessageQueryDevCap(wide))), "");
}

TEST(JmfParseTest, TestPrinterAnswerGivesItsDeviceCapabilityAndId) {
    const std::string answer = fixtureText("devcaps/testprinter-devcap.xml");
    JmfFactory factory("127.0.0.1");
    auto jmf = factory.newJmf(answer);
    ASSERT_NE(jmf, nullptr);
    auto messages = jmf->getAttribute(Jmf::MESSAGES);
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->getCharacteristics().toString(), "Jmf::MESSAGES");
    auto* message = dynamic_cast<JmfMessage*>(messages->next());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getMessageType(), EMsgType::RESPONSE_DEV_QUERY);
    EXPECT_FALSE(messages->hasNext());
    // Reading past the last value throws Xerces-C++'s exception and does not return null, so loops
    // must ask hasNext first.
    EXPECT_THROW(messages->next(), xercesc::NoSuchElementException);

    auto infos = message->getAttribute(JmfResponseDevQueryMsg::DEV_INFOS);
    ASSERT_NE(infos, nullptr);
    JmfObject* info = infos->next();
    EXPECT_EQ(texts(info->getAttribute(JmfDevInfo::DEV_ID)),
              std::vector<std::string>{"qz-testprinter-1"});
    const auto caps = texts(info->getAttribute(JmfDevInfo::DEVICE_CAP));
    ASSERT_EQ(caps.size(), 1u);
    // The text must begin with the element itself, because newDeviceCap refuses a text with an XML
    // declaration in front.
    EXPECT_EQ(caps[0].rfind("<DeviceCap", 0), 0u);
    EXPECT_THROW(infos->next(), xercesc::NoSuchElementException);

    // The text was cut out of a larger answer, so it parses here only if it brings along the
    // namespace declarations its names rely on.
    auto deviceCap = DeviceCapFactory().newDeviceCap(caps[0]);
    ASSERT_NE(deviceCap, nullptr);
    ASSERT_NE(deviceCap->get("color-plane-name"), nullptr);
    EXPECT_EQ(deviceCap->get("job-media")->getMediaEntries().size(), 10u);
}

TEST(JmfParseTest, LookupsThatDoNotApplyGiveNull) {
    JmfFactory factory("127.0.0.1");
    auto jmf = factory.newJmf(std::string("<JMF xmlns='") + kJdfNamespace +
                              "' SenderID='p' TimeStamp='2024-01-01T00:00:00Z' Version='1.3'/>");
    ASSERT_NE(jmf, nullptr);
    // A JMF without messages is valid, but its lookup gives null and not an empty iterator.
    EXPECT_EQ(jmf->getAttribute(Jmf::MESSAGES), nullptr);
    // Looking up a key of another class quietly gives null, whereas adding one raises an
    // exception.
    EXPECT_EQ(jmf->getAttribute(JmfDevInfo::DEVICE_CAP), nullptr);

    // The first response is of a type the parser does not know; it still counts as a message but
    // has no device infos. The second has a DeviceInfo without a Device, so the info exists while
    // both lookups on it give null.
    auto other = factory.newJmf(std::string("<JMF xmlns='") + kJdfNamespace +
                                "'><Response ID='r' Type='Status'/>"
                                "<Response ID='k' Type='KnownDevices'><DeviceList>"
                                "<DeviceInfo DeviceStatus='Idle'/></DeviceList></Response></JMF>");
    ASSERT_NE(other, nullptr);
    auto messages = other->getAttribute(Jmf::MESSAGES);
    auto* status = dynamic_cast<JmfMessage*>(messages->next());
    EXPECT_EQ(status->getMessageType(), EMsgType::UNKNOWN);
    EXPECT_EQ(status->getAttribute(JmfResponseDevQueryMsg::DEV_INFOS), nullptr);
    auto* known = dynamic_cast<JmfMessage*>(messages->next());
    auto infos = known->getAttribute(JmfResponseDevQueryMsg::DEV_INFOS);
    ASSERT_NE(infos, nullptr);
    JmfObject* info = infos->next();
    EXPECT_EQ(info->getAttribute(JmfDevInfo::DEVICE_CAP), nullptr);
    EXPECT_EQ(info->getAttribute(JmfDevInfo::DEV_ID), nullptr);
}

TEST(JmfParseTest, TwoResponsesGiveBothCapabilityTextsThatParseTogether) {
    // Each percent sign stands for a number, so the id, the capability and its value differ
    // between the two devices.
    const std::string device = "<DeviceList><DeviceInfo DeviceStatus='Idle'><Device DeviceID='d%'>"
                               "<DeviceCap xmlns:c='http://www.quorvane.example/schema/devcap'>"
                               "<c:Capability Name='cap%'><c:Value>v%</c:Value></c:Capability>"
                               "</DeviceCap></Device></DeviceInfo></DeviceList>";
    // Works on a copy of the template: numbered('1') gives d1, cap1 and v1.
    auto numbered = [&](char n) {
        std::string text = device;
        for (auto& c : text) {
            if (c == '%') {
                c = n;
            }
        }
        return text;
    };
    // The answer mixes a prefix with default namespaces, so elements must be matched by namespace
    // and not by their written names. The first response has an empty device list and adds
    // nothing.
    const std::string answer =
        std::string("<j:JMF xmlns:j='") + kJdfNamespace +
        "'><j:Response ID='a' Type='KnownDevices'>" + "<DeviceList xmlns='" + kJdfNamespace +
        "'/>" + "</j:Response>" + "<Response xmlns='" + kJdfNamespace +
        "' ID='b' Type='KnownDevices'>" + numbered('1') + "</Response>" + "<Response xmlns='" +
        kJdfNamespace + "' ID='c' Type='KnownDevices'>" + numbered('2') + "</Response></j:JMF>";
    JmfFactory factory("127.0.0.1");
    auto jmf = factory.newJmf(answer);
    ASSERT_NE(jmf, nullptr);
    std::string joined;
    auto messages = jmf->getAttribute(Jmf::MESSAGES);
    while (messages->hasNext()) {
        auto* message = dynamic_cast<JmfMessage*>(messages->next());
        // The null check belongs to the loop condition because a message may have no device infos
        // at all.
        for (auto infos = message->getAttribute(JmfResponseDevQueryMsg::DEV_INFOS);
             infos && infos->hasNext();) {
            for (const auto& cap : texts(infos->next()->getAttribute(JmfDevInfo::DEVICE_CAP))) {
                joined += cap;
            }
        }
    }
    // Two DeviceCap elements in a row are not one XML document, yet newDeviceCap must accept them
    // and merge their capabilities into one object.
    auto deviceCap = DeviceCapFactory().newDeviceCap(joined);
    ASSERT_NE(deviceCap, nullptr) << joined;
    ASSERT_NE(deviceCap->get("cap1"), nullptr);
    ASSERT_NE(deviceCap->get("cap2"), nullptr);
    EXPECT_EQ(deviceCap->get("cap2")->getValues().at(0).getName(), "v2");
}

TEST(JmfParseTest, ValuesOutliveTheirIteratorAndComeBackAsTheSameObjects) {
    JmfFactory factory("127.0.0.1");
    auto jmf = factory.newJmf(fixtureText("devcaps/testprinter-devcap.xml"));
    ASSERT_NE(jmf, nullptr);
    // Each lookup makes a new iterator that ends with its statement. Equal pointers show that the
    // JMF keeps the objects and does not build new ones for each lookup.
    JmfObject* first = jmf->getAttribute(Jmf::MESSAGES)->next();
    JmfObject* again = jmf->getAttribute(Jmf::MESSAGES)->next();
    EXPECT_EQ(first, again);
    EXPECT_EQ(dynamic_cast<JmfMessage*>(first)->getMessageType(), EMsgType::RESPONSE_DEV_QUERY);
}

// The text is a std::string with a length of its own, so it can hold a zero byte in the middle.
struct BadText {
    const char* name;
    std::string text;
};

class JmfHostileTest : public ::testing::TestWithParam<BadText> {};

TEST_P(JmfHostileTest, TextThatIsNoJmfGivesNullAndNothingOnStderr) {
    JmfFactory factory("127.0.0.1");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(factory.newJmf(GetParam().text), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// With the right root and namespace in place, the cases built on this fail for their own fault and
// not for a missing namespace.
const std::string kJmfOpen = std::string("<JMF xmlns='") + kJdfNamespace + "'>";

// The zero byte needs the explicit length 1, as a plain literal would end before it. The nested
// entities grow to only 10 times 10 times 10, or 1000, characters, so even a small expansion must
// be refused.
INSTANTIATE_TEST_SUITE_P(
    Inputs, JmfHostileTest,
    ::testing::Values(
        BadText{"empty", ""}, BadText{"blank", "  \n"}, BadText{"notXml", "HTTP/1.1 404"},
        BadText{"truncated", fixtureText("devcaps/testprinter-devcap.xml").substr(0, 700)},
        BadText{"otherRoot", std::string("<JDF xmlns='") + kJdfNamespace + "'/>"},
        BadText{"noNamespace", "<JMF SenderID='x'/>"},
        BadText{"nulByte", kJmfOpen + std::string("\0", 1) + "</JMF>"},
        BadText{"externalEntity", "<!DOCTYPE JMF [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>" +
                                      kJmfOpen + "&x;</JMF>"},
        BadText{"entityExpansion", "<!DOCTYPE JMF [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b "
                                   "'&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c "
                                   "'&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]>" +
                                       kJmfOpen + "&c;</JMF>"},
        BadText{"externalDtd",
                "<!DOCTYPE JMF SYSTEM 'http://127.0.0.1:1/x.dtd'>" + kJmfOpen + "</JMF>"},
        BadText{"undeclaredEntity", kJmfOpen + "&nbsp;</JMF>"},
        BadText{"excessiveDepth",
                [] {
                    std::string text = kJmfOpen;
                    // The tags balance, so the text is well-formed and only its depth is at fault:
                    // 301 levels with the JMF element.
                    for (int i = 0; i < 300; ++i) {
                        text += "<Comment>";
                    }
                    for (int i = 0; i < 300; ++i) {
                        text += "</Comment>";
                    }
                    return text + "</JMF>";
                }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JmfThreadsTest, FactoriesStartTheLibrariesOnceFromManyThreads) {
    std::vector<std::thread> threads;
    // The threads count successes in an atomic because they may finish at the same moment; the
    // main thread does the checking.
    std::atomic<int> good{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // Each thread has its own factory, so what they share is the start-up of the libraries
            // underneath.
            JmfFactory factory("Factory");
            auto jmf = factory.newJmf(factory.newMessageQueryDevCap());
            auto messages = factory.newJmf(jmf->toStr())->getAttribute(Jmf::MESSAGES);
            messages->next();
            try {
                messages->next();
            } catch (const xercesc::NoSuchElementException&) {
                // Reached only when the first next gave a message and the second threw, so a total
                // of 8 means each thread read back exactly one message.
                ++good;
            }
        });
    }
    for (auto& t : threads) {
        // Joining comes before the count is read, and a std::thread destroyed while still joinable
        // would end the program.
        t.join();
    }
    EXPECT_EQ(good.load(), 8);
}

} // namespace
