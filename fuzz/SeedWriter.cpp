// Writes seeds for the fuzz targets whose inputs the library's own writers make: the codecs' output for given files,
// IFF chunk trees with every typed write and compressed blocks, and object streams of the fuzz classes in the binary
// and the XML form. fuzz/seeds/make_corpus.py runs it; nothing else does.
//   fuzz_seed_writer <corpus folder> <input file>...
#include "FuzzClasses.h"
#include "foundation/base/streams/QblMSXMLFiler.h"
#include "foundation/base/streams/VodDTStream30.h"
#include "foundation/util/compression/tcBR1.h"
#include "foundation/util/compression/tcBWTCoding.h"
#include "foundation/util/compression/tcCompression.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "platform/rtl/Streams.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

void Write(const fs::path& file, const TtcByteArray& bytes) {
    Write(file, std::string(reinterpret_cast<const char*>(bytes.Data()), static_cast<std::size_t>(bytes.Length())));
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The chunk as stored: header, length and body.
std::string Bytes(ItcIFF* chunk) { return chunk->GetChunk()->GetAsString(); }

// A simple chunk with one value of every typed write, in the order the fuzz target's selector 0 reads them.
Intf<ItcIFF> Values(const std::string& header, int seed) {
    Intf<ItcIFF> c = CotcIFF::CreateInstance(header);
    c->SetNextByte(static_cast<std::uint8_t>(seed));
    c->SetNextWord(static_cast<std::uint16_t>(seed * 257));
    c->SetNextLong(-seed * 100003);
    c->SetNextQuad(std::int64_t(seed) << 36);
    c->SetNextDouble(seed * 0.25);
    c->SetNextExtended(seed * 1.5L);
    c->SetNextLPRaw(CotcMemoryBlock::CreateInstance(std::string(seed % 7, 'r')).get());
    c->SetNextLPString("value " + std::to_string(seed));
    c->WriteZIP0String(std::string(40 + seed, 'z') + "tail", CotcCompression::CreateInstance().get());
    c->SetNextBoolean(seed % 2 == 1);
    return c;
}

void WriteIFF(const fs::path& folder) {
    // Selector byte, then the chunk: the selector picks the order of the typed reads.
    auto save = [&](const std::string& name, ItcIFF* chunk, std::uint8_t selector) {
        Write(folder / (name + ".iff"), std::string(1, char(selector)) + Bytes(chunk));
    };
    save("values", Values("VALS", 3).get(), 0);
    for (int selector = 1; selector < 12; ++selector)
        save("values-" + std::to_string(selector), Values("VALS", selector).get(), std::uint8_t(selector));

    Intf<ItcIFF> form = CotcIFF::CreateInstance("FORMTEST");
    form->SetNextChunk(Values("ONE ", 1).get());
    Intf<ItcIFF> list = CotcIFF::CreateInstance("LISTITEM");
    for (int i = 0; i < 3; ++i) list->SetNextChunk(Values("ITEM", 10 + i).get());
    form->SetNextChunk(list.get());
    save("nested", form.get(), 0);

    // Array chunks, and blocks through each compressor.
    Intf<ItcIFF> arrays = CotcIFF::CreateInstance("FORMARRS");
    Intf<ItcIFF> doubles = CotcIFF::CreateInstance("DBLS");
    TtcDoubleArray d;
    d.SetLength(16);
    for (int i = 0; i < 16; ++i) d[i] = i * 0.5 - 3;
    doubles->WriteAsDoubleArray(d, 3);
    arrays->SetNextChunk(doubles.get());
    Intf<ItcIFF> ints = CotcIFF::CreateInstance("INTS");
    TtcIntegerArray n;
    n.SetLength(16);
    for (int i = 0; i < 16; ++i) n[i] = i * i - 50;
    ints->SetAsIntegerArray(n);
    arrays->SetNextChunk(ints.get());
    Intf<ItcIFF> packed = CotcIFF::CreateInstance("ZIPS");
    const std::string text(300, 'a');
    packed->WriteZIP0String(text, CotcCompressionLZSS::CreateInstance().get());
    packed->WriteZIP0String(text, CotcCompressionBR1::CreateInstance().get());
    packed->WriteZIP0String(text, CotcCompressionBWT::CreateInstance().get());
    packed->WriteZIP0String(text, CotcCompressionZLib::CreateInstance().get());
    arrays->SetNextChunk(packed.get());
    save("arrays", arrays.get(), 8);
}

// A value object, or a nest of them (nested once more inside).
Intf<IQblStreamable> Graph(int items) {
    auto* nest = Rtl::New<FuzzClasses::TFuzzNest>();
    Intf<IQblStreamable> result(static_cast<IQblStreamable*>(nest));
    for (int i = 0; i < items; ++i) {
        auto* values = Rtl::New<FuzzClasses::TFuzzValues>();
        values->Seed = i + 1;
        nest->Items.emplace_back(static_cast<IQblStreamable*>(values));
    }
    if (items > 1) nest->Items.push_back(Graph(1));
    return result;
}

void WriteStreams(const fs::path& root) {
    for (int items : {0, 1, 3}) {
        const std::string name = "graph" + std::to_string(items);
        Intf<IQblStreamable> graph = Graph(items);

        auto* binary = Rtl::New<TVodStreamFiler>();
        Intf<IQblObjectFiler> holdBinary(static_cast<IQblObjectFiler*>(binary));
        binary->SetDocSignature("F");
        binary->SetDocVersion("1");
        Rtl::TStringStream stream;
        binary->SaveToStream(&stream, graph.get());
        Write(root / "binary_reader" / (name + ".bin"), stream.DataString());

        // The XML target's first byte: the options bits it reads with (named properties, no document element,
        // tolerant collections, defaults).
        for (std::uint8_t mode : {0, 1, 9}) {
            auto* xml = Rtl::New<TMSXMLFiler>();
            Intf<IQblObjectFiler> holdXml(static_cast<IQblObjectFiler*>(xml));
            xml->SetDocSignature("F");
            xml->SetDocVersion("1");
            xml->SetOptions(mode & 1 ? qsoNamedProperties : 0);
            xml->SetUseDefaults(mode & 8);
            std::string text;
            xml->SaveToString(text, graph.get());
            Write(root / "xml_reader" / (name + "-mode" + std::to_string(mode) + ".xml"), std::string(1, char(mode)) + text);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> <input file>...\n", argv[0]);
        return 2;
    }
    const fs::path root(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const fs::path input(argv[i]);
        const std::string bytes = Read(input);
        const std::string name = input.filename().string();
        Write(root / "br1" / (name + ".br1"), tcBR1::CompressBR1(Span(bytes)));
        Write(root / "bwt" / (name + ".bwt"), tcBWTCoding::CompressBWT(Span(bytes)));
    }
    WriteIFF(root / "iff_chunk");
    WriteStreams(root);
    return 0;
}
