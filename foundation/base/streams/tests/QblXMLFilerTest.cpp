/*
 * Runs objects through the XML filer in both directions and checks the exact text, the values read
 * back and the errors raised. Graph tests save a fixture graph, compare it with a stored golden
 * file and load it again. Single-value tests hand a lambda to TOne or TProbe, which runs as the
 * object's own save or load with the writer or reader already in place. Many damage tests go
 * through LoadError, which turns an exception into a string. Writing and reading must agree on
 * options, signature and version, so NewFiler sets these in one place.
 */
#include "GraphFixture.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/base/streams/QblMSXMLFiler.h"
#include "foundation/base/streams/QblMSXMLUtils.h"
#include "foundation/base/streams/QblXMLWriter.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <fstream>

namespace QblXMLFilerTests {

using namespace BaseRuntime;
using namespace GraphFixture;
using Rtl::Intf;

namespace {

class TOne : public TStreamablePersistent {
    TN_CLASS(TOne, TStreamablePersistent)
public:
    // Has to be set before the object is saved: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(IQblStreamWriter*)> Body;
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject*) override { Body(w); }
};

class TProbe : public TStreamablePersistent {
    TN_CLASS(TProbe, TStreamablePersistent)
public:
    // The counterpart for loading. The test issues its reads from inside this call, while the
    // reader stands on the probe's own element; it too must be set first.
    std::function<void(IQblStreamReader*)> Body;
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject*, std::uint16_t) override { Body(r); }
};

// Readers take defaults: the text form leaves empty strings out, so only a reader with defaults reads them back.
Intf<TMSXMLFiler> NewFiler(TQblStreamOptions options = qsoNamedProperties) {
    auto* filer = Rtl::New<TMSXMLFiler>();
    // The Intf reference keeps the filer alive beyond this function; the raw pointer serves for
    // the setup calls.
    Intf<TMSXMLFiler> result(filer);
    filer->SetUseDefaults(true);
    filer->SetDocSignature("TEST");
    filer->SetDocVersion("1");
    filer->SetOptions(options);
    return result;
}

std::string Save(IQblStreamable* obj, TQblStreamOptions options = qsoNamedProperties) {
    std::string text;
    // A new filer for each call, so no options or log entries carry over from one save to the
    // next.
    NewFiler(options)->SaveToString(text, obj);
    return text;
}

// Golden files are rewritten instead of compared when TN_UPDATE_GOLDEN is set.
void ExpectGolden(const std::string& name, const std::string& actual) {
    // With the variable set nothing is compared and the check passes whatever the writer produced.
    // Tests that read the golden file afterwards then see the new content, so changes to these
    // files have to be judged by reading them.
    if (std::getenv("TN_UPDATE_GOLDEN")) {
        std::ofstream(DataPath(name), std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, ReadDataFile(name)) << name;
}

} // namespace

TEST(QblXMLFiler, GraphMatchesTheGoldenFileAndReadsBack) {
    Intf<IQblStreamable> graph = MakeGraph();
    const std::string text = Save(graph.get());
    ExpectGolden("object-graph.xml", text);
    auto filer = NewFiler();
    // Loads the stored file rather than the text just saved, which also shows that a file written
    // earlier can still be read.
    Intf<IQblStreamable> back = filer->LoadFromString(ReadDataFile("object-graph.xml"), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(Compare(graph.get(), back.get()), "");
    EXPECT_EQ(dynamic_cast<TGraphNode*>(back->GetAsObject())->LoadedVersion, 2);
    EXPECT_EQ(filer->GetErrorLog()->GetErrorCount(), 0);
}

TEST(QblXMLFiler, PositionalAndCompactFormsReadBack) {
    Intf<IQblStreamable> graph = MakeGraph();
    // Positional reading needs every value present: an empty string would leave no element and shift the rest.
    auto* root = dynamic_cast<TGraphNode*>(graph->GetAsObject());
    root->Empty = "e";
    dynamic_cast<TGraphNode*>(root->Child->GetAsObject())->Empty = "e";
    const std::string positional = Save(graph.get(), 0);
    ExpectGolden("object-graph-positional.xml", positional);
    // Without qsoNamedProperties the values carry no names, so the reader can match them by order
    // alone.
    EXPECT_EQ(positional.find("name=\"Flag\""), std::string::npos);
    Intf<IQblStreamable> back = NewFiler(0)->LoadFromString(positional, nullptr);
    EXPECT_EQ(Compare(graph.get(), back.get()), "");

    const std::string compact = Save(graph.get(), qsoNamedProperties | qsoCompact | qsoNoDocElement);
    EXPECT_EQ(compact.find(">\r\n"), std::string::npos); // line breaks only inside values
    // With qsoNoDocElement the root object follows the XML declaration directly, with no
    // objectstream element around it. The reader is given the same options below, since they
    // describe the form of the text.
    EXPECT_EQ(compact.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><obj name=\"root\" class=\"TGraphNode\" "
                            "version=\"2\">",
                            0),
              0u);
    back = NewFiler(qsoNamedProperties | qsoCompact | qsoNoDocElement)->LoadFromString(compact, nullptr);
    EXPECT_EQ(Compare(graph.get(), back.get()), "");
}

TEST(QblXMLFiler, LoadsIntoAnExistingObjectAndThroughFilesAndStreams) {
    Intf<IQblStreamable> graph = MakeGraph();
    auto filer = NewFiler();
    auto* target = Rtl::New<TGraphNode>();
    Intf<IQblStreamable> hold(target);
    // The overload that takes a target fills that object and returns a success flag, where the
    // other one creates the object and returns it.
    EXPECT_TRUE(filer->LoadFromString(Save(graph.get()), target, nullptr));
    EXPECT_EQ(Compare(graph.get(), target), "");

    // The process id keeps test runs at the same time from using the same file.
    const std::string file = testing::TempDir() + "graph-" + std::to_string(::getpid()) + ".xml";
    EXPECT_TRUE(filer->SaveToFile(file, graph.get()));
    Intf<IQblStreamable> back = filer->LoadFromFile(file, nullptr);
    EXPECT_EQ(Compare(graph.get(), back.get()), "");
    std::remove(file.c_str());

    // Saving into a stream appends at its position and keeps what it held.
    Rtl::TStringStream stream("keep");
    stream.Seek(0, Rtl::soFromEnd);
    filer->SaveToStream(&stream, graph.get());
    EXPECT_EQ(stream.DataString().substr(0, 4), "keep");
    EXPECT_EQ(stream.DataString().substr(4), Save(graph.get()));
}

// An empty stream takes the text as written; it ends at its end, ready for more, as a stream that held something
// does; a failing object leaves either as it was.
TEST(QblXMLFiler, SavingIntoAStreamEndsAtItsEndAndAFailureLeavesItAsItWas) {
    Intf<IQblStreamable> graph = MakeGraph();
    const std::string expected = Save(graph.get());
    auto* failing = Rtl::New<TOne>();
    Intf<IQblStreamable> holdFailing(failing);
    // Writes a value before it throws, so the failure comes when part of the document has already
    // been produced.
    failing->Body = [](IQblStreamWriter* w) {
        w->WriteString("half written", "name");
        throw Rtl::Exception("failed while saving");
    };
    struct TCase {
        const char* Held;
        std::int64_t Position;
    };
    // The third case starts in the middle: at position 2 of "keep" the document overwrites "ep",
    // and "ke" remains in front of it.
    for (const TCase& c : {TCase{"", 0}, TCase{"keep", 4}, TCase{"keep", 2}}) {
        SCOPED_TRACE(std::string("held \"") + c.Held + "\" at " + std::to_string(c.Position));
        const std::string held = c.Held;
        for (const bool memory : {false, true}) {
            std::unique_ptr<Rtl::TStream> stream;
            if (memory)
                stream = std::make_unique<Rtl::TMemoryStream>();
            else
                stream = std::make_unique<Rtl::TStringStream>("");
            stream->WriteBuffer(held.data(), static_cast<std::int64_t>(held.size()));
            // WriteBuffer leaves the stream at its end, so the starting position has to be set
            // explicitly.
            stream->SetPosition(c.Position);
            // Reads the whole stream from the start and then restores the position, so that
            // looking at the content does not disturb the position checks around it.
            const auto contents = [&] {
                std::string text(static_cast<std::size_t>(stream->Size()), '\0');
                const std::int64_t at = stream->Position();
                stream->SetPosition(0);
                if (!text.empty()) stream->ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
                stream->SetPosition(at);
                return text;
            };
            // The failing save comes first and the good one uses the same stream, which shows that
            // the stream still works after a failure.
            EXPECT_THROW(NewFiler()->SaveToStream(stream.get(), failing), Rtl::Exception);
            EXPECT_EQ(contents(), held);
            EXPECT_EQ(stream->Position(), c.Position);

            NewFiler()->SaveToStream(stream.get(), graph.get());
            const std::string written = held.substr(0, static_cast<std::size_t>(c.Position)) + expected;
            EXPECT_EQ(contents().substr(0, written.size()), written);
            EXPECT_EQ(stream->Position(), static_cast<std::int64_t>(written.size()));
            // A write without any seek must land directly behind the document, which proves the
            // reported position is the real one.
            stream->WriteBuffer("!", 1);
            EXPECT_EQ(contents().substr(written.size(), 1), "!");
        }
    }
}

TEST(QblXMLWriterValues, TextsOfSingleValues) {
    // Saves one object whose body writes the given value and returns just the text between the
    // object's start tag and its end tag. The compact form without a document element leaves no
    // line breaks or wrapper to strip.
    auto text = [](std::function<void(IQblStreamWriter*)> body) {
        auto* one = Rtl::New<TOne>();
        Intf<IQblStreamable> hold(one);
        one->Body = std::move(body);
        std::string doc = Save(one, qsoNamedProperties | qsoCompact | qsoNoDocElement);
        const std::string head = "<obj name=\"root\" class=\"TOne\" version=\"1\">";
        auto p = doc.find(head);
        // The 6 is the length of "</obj>", which closes the document in this form.
        return doc.substr(p + head.size(), doc.size() - p - head.size() - 6);
    };
    // The flag turns a zero into a single blank. The integer and double readers take that blank
    // back as 0, so the value survives; without the flag the digit itself is written.
    EXPECT_EQ(text([](auto* w) { w->WriteInteger(0, "i", true); }), "<prop name=\"i\"> </prop>");
    EXPECT_EQ(text([](auto* w) { w->WriteInteger(0, "i"); }), "<prop name=\"i\">0</prop>");
    // A 64-bit value is written as a dollar sign and sixteen hexadecimal digits of its two's
    // complement, hence sixteen F for -1.
    EXPECT_EQ(text([](auto* w) { w->WriteInt64(-1, "x"); }), "<prop name=\"x\">$FFFFFFFFFFFFFFFF</prop>");
    EXPECT_EQ(text([](auto* w) { w->WriteInt64(255, "x"); }), "<prop name=\"x\">$00000000000000FF</prop>");
    // The unsigned 32-bit value goes out through the signed type: its highest value has all bits
    // set, which is -1.
    EXPECT_EQ(text([](auto* w) { w->WriteCardinal(4294967295u, "c"); }), "<prop name=\"c\">-1</prop>");
    // Day 45293 gives the date, and the fraction is 11045.006 seconds out of 86400, which is
    // 03:04:05 and 6 milliseconds. The last field holds the milliseconds, here as 06.
    EXPECT_EQ(text([](auto* w) { w->WriteDateTime(45293 + (3 * 3600 + 4 * 60 + 5.006) / 86400.0, "d"); }),
              "<prop name=\"d\">2024.01.02 03:04:05:06</prop>");
    // An empty value leaves no element at all, while an empty name just drops the name attribute.
    EXPECT_EQ(text([](auto* w) { w->WriteString("", "s"); }), "");
    EXPECT_EQ(text([](auto* w) { w->WriteString("v", ""); }), "<prop>v</prop>");
    EXPECT_EQ(text([](auto* w) { w->WriteDouble(0, "d", true); }), "<prop name=\"d\"> </prop>");
    // A double that 15 digits hold is written as before; one they do not is written with 17.
    EXPECT_EQ(text([](auto* w) { w->WriteDouble(72.5, "d"); }), "<prop name=\"d\">72.5</prop>");
    // With 15 digits this sum would become 0.3, which is a different double.
    EXPECT_EQ(text([](auto* w) { w->WriteDouble(0.1 + 0.2, "d"); }), "<prop name=\"d\">0.30000000000000004</prop>");
    // The number of digits is chosen for each item: 0.1 stays short while a third needs 17 digits.
    EXPECT_EQ(text([](auto* w) { w->WriteDoubleArray({0.1, 1.0 / 3.0}, "a"); }),
              "<list name=\"a\" count=\"2\"><item>0.1</item><item>0.33333333333333331</item></list>");
    // Unlike a property, a list item keeps its name attribute even when the name is empty, and an
    // empty value still produces an element.
    EXPECT_EQ(text([](auto* w) { w->WriteListItem("", ""); }), "<item name=\"\" />");
    EXPECT_EQ(text([](auto* w) { w->WriteObject(nullptr, nullptr, "n"); }), "<obj name=\"n\" null=\"True\" />");
    EXPECT_EQ(text([](auto* w) {
                  // The two lists pair up by index into attributes. What is written until
                  // CloseGroup lands inside the group's element.
                  w->OpenGroup("g", {"k"}, {"v"});
                  w->WriteByte(7, "b");
                  w->CloseGroup();
              }),
              "<g k=\"v\"><prop name=\"b\">7</prop></g>");
    // Eight raw bytes are written as one 64-bit number. The lowest byte comes first in memory, so
    // this array is the value 1.
    std::uint8_t eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(text([&](auto* w) { w->Write(eight, 8, "w"); }), "<prop name=\"w\">$0000000000000001</prop>");
    EXPECT_THROW(text([](auto* w) { w->WritePointer(nullptr, "p"); }), Rtl::EAssertionFailed);
    EXPECT_THROW(text([](auto* w) { w->WriteStream(nullptr, "s"); }), EAbstractMethod);
    // A raw block of three bytes is not accepted, in contrast to the block of eight above.
    EXPECT_THROW(text([&](auto* w) { w->Write(eight, 3, "w"); }), EAbstractMethod);
}

// Strings are UTF-8: each character from the tilde up is written as a reference to its code point and reads
// back as the same UTF-8. A byte that is not part of valid UTF-8 is written as the reference of its value and
// reads back as the Latin-1 character of that value.
TEST(QblXMLFilerText, CharactersAreWrittenAsReferencesToTheirCodePointsAndReadBack) {
    // The expected readBack differs from value just where the bytes are not valid text. The cut
    // sequence E2 82 lacks its third byte, so it goes out as two references and comes back as two
    // characters of two bytes each. The string of control codes needs its explicit length 9,
    // because it contains a zero byte that would otherwise end it.
    struct Case {
        const char* what;
        std::string value, written, readBack;
    } cases[] = {
        {"ASCII", "plain text 09 {}", "plain text 09 {}", "plain text 09 {}"},
        {"tilde and DEL", "~\x7F", "&#x7E;&#x7F;", "~\x7F"},
        {"a umlaut", "\xC3\xA4", "&#xE4;", "\xC3\xA4"},
        {"registered sign", "Thermion\xC2\xAE 7", "Thermion&#xAE; 7", "Thermion\xC2\xAE 7"},
        {"first and last of Latin-1", "\xC2\x80\xC3\xBF", "&#x80;&#xFF;", "\xC2\x80\xC3\xBF"},
        {"beyond Latin-1", "\xC4\x80", "&#x100;", "\xC4\x80"},
        {"euro sign", "5 \xE2\x82\xAC", "5 &#x20AC;", "5 \xE2\x82\xAC"},
        {"private-use characters", "\xEF\x9C\x80\xEF\x9C\x8D", "&#xF700;&#xF70D;", "\xEF\x9C\x80\xEF\x9C\x8D"},
        {"four-byte character", "\xF0\x9F\x98\x80!", "&#x1F600;!", "\xF0\x9F\x98\x80!"},
        {"control codes", std::string("a\x00\x01\x08\x0B\x0C\x0E\x1Fz", 9),
         "a&#x00;&#x01;&#x08;&#x0B;&#x0C;&#x0E;&#x1F;z", std::string("a\x00\x01\x08\x0B\x0C\x0E\x1Fz", 9)},
        {"lone Latin-1 byte", "a\xE4z", "a&#xE4;z", "a\xC3\xA4z"},
        {"cut sequence", "\xE2\x82", "&#xE2;&#x82;", "\xC3\xA2\xC2\x82"},
        {"lone continuation byte", "\x80", "&#x80;", "\xC2\x80"},
        {"encoded surrogate", "\xED\xA0\x80", "&#xED;&#xA0;&#x80;", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"non-character U+FFFF", "\xEF\xBF\xBF", "&#xEF;&#xBF;&#xBF;", "\xC3\xAF\xC2\xBF\xC2\xBF"},
    };
    for (const Case& c : cases) {
        auto* one = Rtl::New<TOne>();
        Intf<IQblStreamable> holdOne(one);
        one->Body = [&](IQblStreamWriter* w) { w->WriteString(c.value, "s"); };
        const std::string doc = Save(one);
        const std::string open = "<prop name=\"s\">";
        const std::size_t at = doc.find(open);
        ASSERT_NE(at, std::string::npos) << c.what;
        const std::size_t end = doc.find("</prop>", at);
        EXPECT_EQ(doc.substr(at + open.size(), end - at - open.size()), c.written) << c.what;

        // Two different markers: "(not read)" remains if the probe's body never ran, while
        // "(missing)" is the default returned when the property was not found.
        std::string back = "(not read)";
        auto* probe = Rtl::New<TProbe>();
        Intf<IQblStreamable> holdProbe(probe);
        probe->Body = [&](IQblStreamReader* r) { back = r->ReadString("s", "(missing)"); };
        std::string probeDoc = doc;
        // The document names the class that saved it. The probe is a different class, so the name
        // is exchanged before loading; 12 is the length of class="TOne" with its quotes.
        probeDoc.replace(probeDoc.find("class=\"TOne\""), 12, "class=\"TProbe\"");
        NewFiler()->LoadFromString(probeDoc, probe, nullptr);
        EXPECT_EQ(back, c.readBack) << c.what;

        // The pretty-printer reads attribute values and texts the same way and writes them back unchanged.
        Rtl::TStringStream out("");
        // The limit of 1000 keeps the text on the line of its tags, so the result differs from the
        // input just by the final line break.
        QblMSXMLUtils::FormatXML("<a v=\"" + c.written + "\">" + c.written + "</a>", &out, 1000);
        EXPECT_EQ(out.DataString(), "<a v=\"" + c.written + "\">" + c.written + "</a>\r\n") << c.what;
    }
}

namespace {
// Reads one object from a document text with the standard filer; the error message, or "" on success.
std::string LoadError(const std::string& text, TQblStreamOptions options = qsoNamedProperties,
                      bool useDefaults = false, Intf<TMSXMLFiler>* used = nullptr) {
    auto filer = NewFiler(options);
    // NewFiler has switched defaults on. They are off here unless asked for, so that a missing
    // value shows up as an error.
    filer->SetUseDefaults(useDefaults);
    // Handed out before the load, so the caller can look at the error log even when loading
    // raises.
    if (used) *used = filer;
    try {
        Intf<IQblStreamable> obj = filer->LoadFromString(text, nullptr);
        return obj ? "" : "nothing read";
    } catch (const Rtl::Exception& e) {
        // The class name goes in front, so one string comparison covers both the type of the
        // exception and its message.
        return std::string(e.ClassName()) + ": " + e.Message();
    }
}

// Wraps the body in the document element that the filer expects. The default signature and version
// match those set by NewFiler, so a test changes one of them to have it refused.
std::string Doc(const std::string& body, const std::string& signature = "TEST", const std::string& version = "1") {
    return "<?xml version=\"1.0\"?><objectstream signature=\"" + signature + "\" version=\"" + version + "\">" +
           body + "</objectstream>";
}
} // namespace

TEST(QblXMLFilerDamagedInput, RefusedWithTheirErrors) {
    const std::string item = "<obj name=\"root\" class=\"TGraphItem\" version=\"1\"><prop name=\"Name\">n</prop>"
                             "<prop name=\"Value\">1</prop></obj>";
    // The undamaged object must load first; otherwise the failures below could have some other
    // cause than the change each case makes.
    EXPECT_EQ(LoadError(Doc(item)), "");
    // Each case has one thing wrong. Version 70000 does not fit the 16-bit number that
    // LoadFromStream receives, so it ends in a range error, whereas 3 fits and is refused as too
    // new. An empty error stands for a parse error whose full wording is not fixed here.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {Doc(item, "OTHER"), "EQblXMLFiler: Don't know how to read from stream  (user signature = OTHER, expected "
                             "signature = TEST)"},
        {Doc(item, "TEST", "1.0"), "EQblXMLFiler: Don't know how to read from stream  (file version = 1.0, "
                                   "supported version = 1)"},
        {Doc("<obj name=\"root\" class=\"TGraphItem\" version=\"3\"/>"),
         "EQblXMLFiler: Version of \"TGraphItem\" being read is newer than this software knows how to support."},
        {Doc("<obj name=\"root\" class=\"TNoSuchClass\" version=\"1\"/>"),
         "EObjectClassNotFound: Unable to identify the class of the object named \"root\"!"},
        {Doc("<obj name=\"root\" version=\"1\"/>"),
         "EObjectClassNotFound: Unable to identify the class of the object named \"root\"!"},
        {Doc("<obj name=\"other\" class=\"TGraphItem\"/>"), "EQblXMLFiler: Unable to find object named \"root\"!"},
        {Doc("<obj name=\"root\" class=\"TGraphItem\" version=\"70000\"/>"), "ERangeError: Range check error"},
        {Doc("<obj name=\"root\" class=\"TGraphItem\"><prop name=\"Name\">n</prop></obj>"),
         "EQblXMLFiler: Unsuccessful call to ReadString, Name = \"Value\"!"},
        {Doc("<obj name=\"root\" class=\"TGraphItem\"><prop name=\"Name\">n</prop><prop name=\"Value\">x</prop></obj>"),
         "EConvertError: 'x' is not a valid floating point value"},
        {Doc("<obj name=\"root\" class=\"TGraphCollection\"><prop name=\"x\">1</prop></obj>"),
         "EQblXMLFiler: Unsuccessful call to ReadString, Name = \"Count\"!"},
        {Doc("<obj name=\"root\" class=\"TGraphNode\" version=\"2\"><prop name=\"Char\"></prop></obj>", "TEST"),
         "EQblXMLFiler: Unsuccessful call to ReadString, Name = \"Flag\"!"},
        {"<?xml version=\"1.0\"?>", ""},
        {"", "EQblXMLFiler: Unable to load object from XML string! The string is blank (empty)."},
    };
    for (const auto& c : cases) {
        std::string e = LoadError(c.text);
        // Picks out the text without any root element and compares just the start of its message,
        // since the rest comes from the parser. The others must match completely, including blank
        // text, which has a fixed message of its own.
        if (c.error.empty() && c.text.find("objectstream") == std::string::npos && !c.text.empty())
            EXPECT_EQ(e.rfind("EXMLDOMParseError: Error code ", 0), 0u) << c.text << "\n" << e;
        else
            EXPECT_EQ(e, c.error) << c.text;
    }
    // The document element is there but holds no object, so the lookup fails. The next line has no
    // element at all and already fails in the parser.
    EXPECT_EQ(LoadError(Doc("<!-- only a comment -->")), "EQblXMLFiler: Unable to find object named \"root\"!");
    EXPECT_EQ(LoadError("<?xml version=\"1.0\"?><!-- none -->").rfind("EXMLDOMParseError", 0), 0u);
}

TEST(QblXMLFilerDamagedInput, UnknownClassGoesToTheErrorLog) {
    Intf<TMSXMLFiler> filer;
    // The returned error is ignored; what counts is the log of the filer handed back through the
    // last argument.
    LoadError(Doc("<obj name=\"root\" class=\"TNoSuchClass\" version=\"1\"/>"), qsoNamedProperties, false, &filer);
    Intf<IQblStreamErrorLog> log = filer->GetErrorLog();
    // The exception that ended the read is not in the log itself: the one entry is the message
    // about the class.
    ASSERT_EQ(log->GetErrorCount(), 1);
    EXPECT_EQ(log->GetErrorMessages(0), "Class \"TNoSuchClass\" is not registered");
}

TEST(QblXMLFilerDamagedInput, EveryTruncationOfTheGoldenFileFailsCleanly) {
    const std::string golden = ReadDataFile("object-graph.xml");
    ASSERT_FALSE(golden.empty());
    int failures = 0;
    // Cuts at every seventh length, starting at 1 because blank text has its own error. LoadError
    // catches Rtl exceptions, so a cut that raised anything else would fail the test.
    for (std::size_t n = 1; n < golden.size(); n += 7) {
        std::string e = LoadError(golden.substr(0, n));
        if (!e.empty()) ++failures;
    }
    EXPECT_GT(failures, 0);
    // Flipping bytes gives errors or different values, never a crash.
    for (std::size_t i = 40; i < golden.size(); i += 13) {
        std::string damaged = golden;
        // The mask is not zero, so the byte is certain to change.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
        LoadError(damaged);
        // With defaults on, missing values are filled in and the read can get further past the
        // damaged place than the strict one before it.
        LoadError(damaged, qsoNamedProperties, true);
    }
}

TEST(QblXMLFilerDamagedInput, CollectionItemsFailAloneUnderTheTolerantOption) {
    const std::string body = "<obj name=\"root\" class=\"TGraphCollection\" version=\"1\"><Collection name=\"x\"/></obj>";
    (void)body;
    // The unknown class stands between two good items, so reading the second good one proves that
    // the loop goes on after a failure. The items have no Value property, which is why defaults
    // must be on for them.
    const std::string coll =
        Doc("<obj name=\"root\" class=\"TGraphNode\" version=\"2\"><Collection name=\"Items\">"
            "<obj name=\"\" class=\"TGraphItem\"><prop name=\"Name\">a</prop></obj>"
            "<obj name=\"\" class=\"TNoSuchClass\"/>"
            "<obj name=\"\" class=\"TGraphItem\"><prop name=\"Name\">b</prop></obj>"
            "</Collection></obj>");
    Intf<TMSXMLFiler> filer;
    // Strict: the unknown class ends the read.
    EXPECT_EQ(LoadError(coll, qsoNamedProperties, true, &filer),
              "EObjectClassNotFound: Unable to identify the class of the object named \"\"!");
    // Tolerant: logged and skipped; the other two items are read.
    filer = NewFiler(qsoNamedProperties | qsoTolerantCollections);
    // NewFiler already does this; it is repeated to keep the condition visible next to the
    // options.
    filer->SetUseDefaults(true);
    Intf<IQblStreamable> obj = filer->LoadFromString(coll, nullptr);
    auto* node = dynamic_cast<TGraphNode*>(obj->GetAsObject());
    auto* items = dynamic_cast<TGraphCollection*>(Intf<IQblStreamable>(Rtl::Supports<IQblStreamable>(node->Items))->GetAsObject());
    ASSERT_EQ(items->Items.size(), 2u);
    EXPECT_EQ(items->Updates, 0);
    Intf<IQblStreamErrorLog> log = filer->GetErrorLog();
    // One bad item leaves two entries: first the plain message about the class, then the exception
    // that was caught for the item.
    ASSERT_EQ(log->GetErrorCount(), 2);
    EXPECT_FALSE(log->GetIsException(0));
    EXPECT_TRUE(log->GetIsException(1));
    EXPECT_EQ(log->GetErrorMessages(1), "Unable to identify the class of the object named \"\"!");
    // A comment between items is refused, and under the tolerant option skipped.
    const std::string commented =
        Doc("<obj name=\"root\" class=\"TGraphNode\" version=\"2\"><Collection name=\"Items\">"
            "<!-- c --><obj name=\"\" class=\"TGraphItem\"/></Collection></obj>");
    EXPECT_EQ(LoadError(commented, qsoNamedProperties, true), "EQblXMLFiler: Comments are not allowed in the XML!");
    EXPECT_EQ(LoadError(commented, qsoNamedProperties | qsoTolerantCollections, true), "");
}

TEST(QblXMLStreamReaderValues, ConversionsOfTexts) {
    // One object whose reads are given by the test, over a document of props.
    auto read = [](const std::string& props, std::function<void(IQblStreamReader*)> body, bool defaults = true) {
        auto* probe = Rtl::New<TProbe>();
        Intf<IQblStreamable> hold(probe);
        probe->Body = std::move(body);
        auto filer = NewFiler();
        // With defaults off, a read of a missing name raises instead of returning the value passed
        // in.
        filer->SetUseDefaults(defaults);
        filer->LoadFromString(Doc("<obj name=\"root\" class=\"TProbe\">" + props + "</obj>"), probe, nullptr);
    };
    // Texts of 17 digits read back exactly; texts of 15 digits, as older files hold them, still read.
    read("<prop name=\"new\">0.30000000000000004</prop><prop name=\"old\">0.3</prop>"
         "<list name=\"a\" count=\"2\"><item>0.333333333333333</item><item>0.33333333333333331</item></list>",
         [](IQblStreamReader* r) {
             // Compared for exact equality, since 17 digits identify a double without loss.
             EXPECT_EQ(r->ReadDouble("new", 0), 0.1 + 0.2);
             EXPECT_EQ(r->ReadDouble("old", 0), 0.3);
             const TDoubleDynArray a = r->ReadDoubleArray("a", 0);
             ASSERT_EQ(a.size(), 2u);
             // A third cut to 15 digits is no longer the same double, so this older form is
             // allowed a difference of 1e-15, while the 17-digit item after it must match exactly.
             EXPECT_NEAR(a[0], 1.0 / 3.0, 1e-15);
             EXPECT_EQ(a[1], 1.0 / 3.0);
         });
    read("<prop name=\"i\"> </prop><prop name=\"t\">True</prop><prop name=\"one\">1</prop>", [](IQblStreamReader* r) {
        // The blank is a written zero, not a missing value, so the result is 0 and not the default
        // 5. The byte and word readers do not know this form and raise.
        EXPECT_EQ(r->ReadInteger("i", 5), 0);
        EXPECT_EQ(r->ReadDouble("i", 5), 0);
        EXPECT_THROW(r->ReadByte("i", 5), Rtl::EConvertError);
        EXPECT_THROW(r->ReadWord("i", 5), Rtl::EConvertError);
        // The text "True" reads as false here, while "1" reads as true. The default of true is not
        // used, because the property exists.
        EXPECT_FALSE(r->ReadBoolean("t", true));
        EXPECT_TRUE(r->ReadBoolean("one", false));
        EXPECT_EQ(r->ReadInteger("missing", 5), 5);
        EXPECT_EQ(r->ReadString("missing", "d"), "d");
        EXPECT_TRUE(r->HasName("one"));
        EXPECT_FALSE(r->HasName("missing"));
        EXPECT_EQ(r->ReadChar("missing", 'z'), 'z');
        // A missing list gives the default array as a whole, and for doubles an empty one.
        EXPECT_EQ(r->ReadIntegerArray("missing", {4, 5}), (TIntegerDynArray{4, 5}));
        EXPECT_TRUE(r->ReadDoubleArray("missing", 0).empty());
        EXPECT_THROW(r->ReadPointer("p", nullptr), Rtl::EAssertionFailed);
        EXPECT_THROW(r->ReadObject(static_cast<IQblStreamable*>(nullptr), nullptr, "x"), EQblXMLFiler);
    });
    read("<prop name=\"h\">$10</prop><prop name=\"d\">bad date</prop>", [](IQblStreamReader* r) {
        // A leading dollar sign marks hexadecimal digits, so $10 is 16.
        EXPECT_EQ(r->ReadInteger("h", 0), 16);
        // A text that is no date gives 0, neither an exception nor the default 7.
        EXPECT_EQ(r->ReadDateTime("d", 7), 0);
        EXPECT_THROW(r->ReadString("missing", ""), EQblXMLFiler);
    }, false);
    // More list items asked for than the list holds: the missing-value path, not a crash.
    read("<list name=\"l\" count=\"5\"><item>1</item></list><list name=\"n\"><item>1</item></list>",
         [](IQblStreamReader* r) {
             // A list without a count attribute reports -1. In the next read the count of 5 drives
             // the loop, the second item is not there, and the read raises even though defaults
             // are on.
             EXPECT_EQ(r->ReadStartList("n"), -1);
             EXPECT_THROW(r->ReadIntegerArray("l", {}), EQblXMLFiler);
         });
    read("<list name=\"a\" count=\"1\"><list name=\"b\" count=\"0\"/></list>", [](IQblStreamReader* r) {
        EXPECT_EQ(r->ReadStartList("a"), 1);
        // A list cannot be started while another is open. After the refusal the outer one is still
        // open and has to be closed.
        EXPECT_THROW(r->ReadStartList("b"), Rtl::EAssertionFailed);
        r->ReadEndList();
    });
}

TEST(QblXMLBaseFiler, ChecksItsClassesAndVersions) {
    try {
        // The first argument has to be a stream writer class. A reader class is refused in the
        // constructor, so the filer never comes into being.
        TMSXMLFiler bad(&TQblXMLStreamReader::StaticClass(), &TQblXMLObjectReader::StaticClass());
        FAIL();
    } catch (const Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid class type (TQblXMLStreamReader does not inherit from TQblXMLBaseStreamWriter)");
    }
    auto filer = NewFiler();
    // With no version of its own the filer has nothing to compare the file's version with, and
    // reports this as an internal error.
    filer->SetDocVersion("");
    try {
        filer->ValidateFileVersion("1");
        FAIL();
    } catch (const EQblXMLFiler& e) {
        EXPECT_EQ(e.Message().rfind("Internal error: don't know how to read from the stream. It is a \"1\" version", 0), 0u);
    }
    filer->SetDocVersion("2");
    // Version 1 is older than 2: it is accepted, and the flag for the older form of booleans is
    // switched on.
    filer->ValidateFileVersion("1");
    EXPECT_TRUE(filer->LegacyBooleans);
    EXPECT_THROW(filer->ValidateFileVersion("3"), EQblXMLFiler);
    // The flag is set anew by each check, so the refused version 3 does not leave it on from the
    // older file before.
    EXPECT_FALSE(filer->LegacyBooleans);
}

TEST(QblStreamErrorLog, ClearFreesExceptionsAndKeepsMessages) {
    auto* log = Rtl::New<TQblStreamErrorLog>();
    Intf<IQblStreamErrorLog> hold(log);
    log->AddError("one");
    try {
        throw EQblXMLFiler("boom");
    } catch (...) {
        // std::current_exception yields the exception just while it is being handled, which is why
        // it is thrown and logged inside the handler.
        log->AddException(std::current_exception());
    }
    log->AddError("two");
    EXPECT_EQ(log->GetErrorCount(), 3);
    EXPECT_EQ(log->GetErrorMessages(1), "boom");
    EXPECT_TRUE(log->GetIsException(1));
    log->Clear();
    // The entry with the exception is gone and the two plain messages stay, so "two" moves from
    // index 2 to index 1.
    ASSERT_EQ(log->GetErrorCount(), 2);
    EXPECT_EQ(log->GetErrorMessages(1), "two");
    EXPECT_THROW(log->GetErrorMessages(2), Rtl::EStringListError);
    try {
        throw EQblXMLFiler("kept");
    } catch (...) {
        log->AddException(std::current_exception());
    }
    // The index counts through the whole log, messages included. Releasing takes the entry out of
    // the log, and the returned pointer keeps the exception alive, so its message can still be
    // read.
    std::exception_ptr e = log->ReleaseException(2);
    EXPECT_EQ(log->GetErrorCount(), 2);
    EXPECT_EQ(ExceptionMessage(e), "kept");
}

} // namespace QblXMLFilerTests
