// Feeds arbitrary bytes to every reader of the older software's ABT files: the section records' text readers
// (programs in both section forms, colour-compensation blocks, polynomials, header lines, coefficient sets,
// external standards, samples in both row forms), their XML readers (on the bytes parsed as XML, and on what
// each record writes), and the line reader with every body mode and the date and time guesses. Conversion,
// range, model and XML syntax errors are the readers' answers to damaged input; anything else is a finding.
#include "foundation/util/xml/tcXML.h"
#include "model/intDUDuvModel.h"
#include "model/support/uAbtCC.h"
#include "model/support/uAbtCCCoef.h"
#include "model/support/uAbtExternalStandards.h"
#include "model/support/uAbtPolynomial.h"
#include "model/support/uAbtPrograms.h"
#include "model/support/uAbtSamples.h"
#include "model/support/uAbtText.h"
#include "model/support/uBase_FileABTIO.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace BaseModelSupport;

namespace {

// Runs f and swallows the four listed exception types; others pass through and end the run. A
// throw skips the rest of f, so steps that should run regardless of each other get an Expected
// each.
template <class F>
void Expected(F&& f) {
    try {
        f();
    } catch (const Rtl::EConvertError&) {
    } catch (const Rtl::ERangeError&) {
    } catch (const BaseModel::EEMException&) {
    } catch (const BaseRuntime::EtcXML&) {
    }
}

// Gives the caller two handles on one new object: the bare class pointer through the parameter,
// for calls on the class itself, and the interface reference as the result. The caller keeps the
// reference in a local for as long as it uses the pointer.
template <class I, class T>
Rtl::Intf<I> Make(T*& object) {
    object = Rtl::New<T>();
    return Rtl::Intf<I>(static_cast<I*>(object));
}

// Returns child 0 of the root's reader. Malformed text can throw here, so each use runs under an
// Expected, either directly or around the ReadXML call that contains it.
Rtl::Intf<BaseRuntime::IxmlReader> TopOf(const std::string& xml) {
    auto root = BaseRuntime::CoxmlRoot::CreateInstance(xml, true);
    return root->GetReader()->GetChild(0);
}

// Every record's XML reader on one element; what a record writes must read back.
void ReadXML(BaseRuntime::IxmlReader* r) {
    TAbtSegment* segment = nullptr;
    auto a = Make<IAbtSegment>(segment);
    Expected([&] { segment->ParseXML(r); });
    TAbtSegments* segments = nullptr;
    auto b = Make<IAbtSegments>(segments);
    Expected([&] { segments->ParseXML(r); });
    TAbtProgram* program = nullptr;
    auto c = Make<IAbtProgram>(program);
    Expected([&] { program->ParseXML(r); });
    TAbtPrograms* programs = nullptr;
    auto d = Make<IAbtPrograms>(programs);
    Expected([&] { programs->ParseXML(r); });
    // Writes the list out and parses that into the same object, so this parse starts from a filled
    // record. It runs even when the parse above threw, on whatever that one left behind.
    Expected([&] { programs->ParseXML(TopOf(programs->GetAsXML()).get()); });
    TAbtPolynomial* polynomial = nullptr;
    auto e = Make<IAbtPolynomial>(polynomial);
    // Not wrapped here: an exception from this or another bare call leaves ReadXML, skips the
    // records below and is caught by the Expected around the caller's ReadXML.
    polynomial->ParseXML(r);
    TAbtCCHeaderInfo* header = nullptr;
    auto f = Make<IAbtCCHeaderInfo>(header);
    header->ParseXML(r);
    TAbtCC* cc = nullptr;
    auto g = Make<IAbtCC>(cc);
    cc->ParseXML(r);
    cc->ParseXML(TopOf(cc->GetAsXML()).get());
    TAbtCCs* ccs = nullptr;
    auto h = Make<IAbtCCs>(ccs);
    ccs->ParseXML(r);
    TAbtExternalStandard* standard = nullptr;
    auto i = Make<IAbtExternalStandard>(standard);
    standard->ParseXML(r);
    TAbtExternalStandards* standards = nullptr;
    auto j = Make<IAbtExternalStandards>(standards);
    standards->ParseXML(r);
    standards->ParseXML(TopOf(standards->GetAsXML()).get());
    TAbtSample* sample = nullptr;
    auto k = Make<IAbtSample>(sample);
    Expected([&] { sample->ParseXML(r); });
    TAbtSamples* samples = nullptr;
    auto l = Make<IAbtSamples>(samples);
    Expected([&] { samples->ParseXML(r); });
    Expected([&] { samples->ParseXML(TopOf(samples->GetAsXML()).get()); });
}

// Gives the same text to each record type in turn. The writers are called even after a failed
// parse, so they also meet partly filled records, and the GetAsABTString calls stand outside
// Expected, so an exception from one of them ends the run.
void ReadText(const std::string& text) {
    TAbtPrograms* programs = nullptr;
    auto a = Make<IAbtPrograms>(programs);
    // The heading is put in front so that arbitrary text gets past it into the section body, once
    // for each form. The third call leaves the text to bring its own heading. All three use one
    // object, so the later parses start from what the earlier ones left.
    Expected([&] { programs->SetAsABTString("^Programs:\r\n" + text); });
    Expected([&] { programs->SetAsABTString("^Programs2:\r\n" + text); });
    Expected([&] { programs->SetAsABTString(text); });
    (void)programs->GetAsABTString();
    Expected([&] { ReadXML(TopOf(programs->GetAsXML()).get()); });

    TAbtCC* cc = nullptr;
    auto b = Make<IAbtCC>(cc);
    Expected([&] { cc->SetAsABTString(text); });
    (void)cc->GetAsABTString();
    Expected([&] { ReadXML(TopOf(cc->GetAsXML()).get()); });
    TAbtPolynomial* polynomial = nullptr;
    auto c = Make<IAbtPolynomial>(polynomial);
    Expected([&] { polynomial->SetAsABTString(text); });
    // The text length picks an index from 0 to 5; 20 bytes ask for coefficient 2.
    Expected([&] { (void)polynomial->GetCoefficient(static_cast<std::int32_t>(text.size() % 6)); });
    TAbtCCHeaderInfo* header = nullptr;
    auto d = Make<IAbtCCHeaderInfo>(header);
    Expected([&] { header->SetAsABTString(text); });
    (void)header->GetAsABTString();

    TAbtCCCoefs* sets = nullptr;
    auto e = Make<IAbtCCCoefs>(sets);
    auto set = sets->Add();
    // The lines are set directly on the set, so the text reaches the two getters below without a
    // section parse first. Each has its own Expected, so the gains are asked for even when the
    // validity check throws.
    set->GetLines()->SetText(text);
    Expected([&] { (void)set->GetIsValid(); });
    Expected([&] { (void)set->GetGains(); });
    (void)sets->GetAsABTString();

    TAbtExternalStandards* standards = nullptr;
    auto f = Make<IAbtExternalStandards>(standards);
    Expected([&] { standards->SetAsABTString(text); });
    // The repeat is deliberate: the second parse meets the standards and error message the first
    // one left.
    Expected([&] { standards->SetAsABTString(text); });
    (void)standards->GetErrorMessage();
    (void)standards->GetAsABTString();
    Expected([&] { ReadXML(TopOf(standards->GetAsXML()).get()); });

    TAbtSamples* samples = nullptr;
    auto g = Make<IAbtSamples>(samples);
    Expected([&] { samples->SetAsABTString("^Samples:\r\n" + text); });
    Expected([&] { samples->SetAsABTString("^Sample Data:\r\n" + text); });
    Expected([&] { samples->SetAsABTString(text); });
    (void)samples->GetAsABTString();
    Expected([&] { ReadXML(TopOf(samples->GetAsXML()).get()); });
}

// Takes the raw bytes rather than the converted text, and goes through a real file because the
// reader opens one by name.
void ReadLines(const std::uint8_t* data, std::size_t size) {
    // The name is built once per process and holds the process id, so fuzzing processes running
    // side by side do not overwrite each other's file. Each input replaces the content of the
    // last.
    static const std::string file =
        (std::filesystem::temp_directory_path() / ("abt_sections_fuzz." + std::to_string(::getpid()) + ".abt")).string();
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    TBase_FileABTReader* reader = nullptr;
    auto keep = Make<IBase_FileABTReader>(reader);
    if (!reader->Open(file)) return;
    // Fetches the first line before the loop tests for the end.
    reader->GetNextLine();
    while (!reader->GetIsDone()) {
        const std::string line = reader->GetCurrentLine();
        (void)reader->TryToGuessDateFormat(line);
        (void)reader->TryToGuessTimeFormat(line);
        if (reader->FirstChar() == '^') {
            // The tag runs through the first colon, so "^Samples: x" gives "^Samples:". Without a
            // colon it is the "^" alone.
            const std::string tag = line.substr(0, line.find(':') == std::string::npos ? 1 : line.find(':') + 1);
            (void)reader->SectionMatches(tag);
            std::string value;
            reader->ReadSection(tag, static_cast<TAbtSectionConfig>(reader->GetLineNumber() % 5), value);
        } else {
            reader->GetNextLine();
        }
    }
    reader->Close();
}

} // namespace

// One input takes three routes: as converted text through the record readers, as the same text
// parsed as XML, and as raw bytes through the line reader. The text is converted back at the end
// to exercise that direction too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = uAbtText::Win1252ToUtf8(bytes);
    ReadText(text);
    Expected([&] { ReadXML(TopOf(text).get()); });
    // Called without Expected, so even a conversion or range error from the line reader ends the
    // run.
    ReadLines(data, size);
    (void)uAbtText::Utf8ToWin1252(text);
    return 0;
}
