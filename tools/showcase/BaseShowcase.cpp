// The main job for now: shows the foundation at work. Objects are created by class name, their published
// properties read and set by name, and their reference counts followed as interface references come and go;
// an object graph is written as an XML object stream and as a binary class-list document, and both read back.
#include "ShowcaseObjects.h"

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/objects/QblTypInfo.h"
#include "foundation/base/streams/QblMSXMLFiler.h"
#include "foundation/base/streams/VodDTStream30.h"
#include "platform/rtl/Streams.h"

#include <cstdio>
#include <exception>
#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

using Rtl::Intf;

class TSample : public TStreamablePersistent {
    TN_CLASS(TSample, TStreamablePersistent)
public:
    std::string Name;
    double Temperature = 0;
    std::int32_t Cycles = 0;
    std::vector<Intf<IQblStreamable>> Steps;
    void SaveToStream(IQblStreamWriter* w, Rtl::TObject* owner) override {
        w->WriteString(Name, "Name");
        w->WriteDouble(Temperature, "Temperature");
        w->WriteInteger(Cycles, "Cycles");
        w->WriteInteger(static_cast<std::int32_t>(Steps.size()), "StepCount");
        for (std::size_t i = 0; i < Steps.size(); ++i) w->WriteObject(Steps[i].get(), owner, "Step" + std::to_string(i));
    }
    void LoadFromStream(IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t) override {
        Name = r->ReadString("Name", "");
        Temperature = r->ReadDouble("Temperature", 0);
        Cycles = r->ReadInteger("Cycles", 0);
        const std::int32_t n = r->ReadInteger("StepCount", 0);
        for (std::int32_t i = 0; i < n; ++i) Steps.push_back(r->ReadObject(owner, "Step" + std::to_string(i), nullptr));
    }
    void Print(int indent) const {
        std::printf("%*s%s: %.2f C, %d cycles\n", indent, "", Name.c_str(), Temperature, Cycles);
        for (const auto& s : Steps) dynamic_cast<TSample*>(s->GetAsObject())->Print(indent + 2);
    }
};

Rtl::TClassRegistrar regSample(TSample::StaticClass());

Intf<IQblStreamable> MakeGraph() {
    auto* run = Rtl::New<TSample>();
    Intf<IQblStreamable> result(run);
    run->Name = "Run <A&B>";
    run->Cycles = 40;
    const char* names[] = {"Denature", "Anneal", "Extend"};
    const double temps[] = {95.0, 58.5, 72.0};
    for (int i = 0; i < 3; ++i) {
        auto* step = Rtl::New<TSample>();
        step->Name = names[i];
        step->Temperature = temps[i];
        run->Steps.push_back(Intf<IQblStreamable>(step));
    }
    return result;
}

} // namespace

static void ShowObjectsByClassName() {
    std::printf("== Objects by class name\n");
    Rtl::TClass cls = Rtl::FindClass("TShowcaseSample");
    std::printf("class %s, parent %s, class version %u\n", cls->Name, cls->Parent->Name,
                cls->ClassVersion ? cls->ClassVersion() : 0u);
    Rtl::TObject* obj = cls->Create();
    auto* sample = static_cast<Showcase::TShowcaseSample*>(obj);
    std::printf("created a %s; reference count %d\n", std::string(obj->ClassName()).c_str(),
                sample->GetRefCountForShow());

    Rtl::Intf<IQblStreamable> streamable = obj->GetInterface<IQblStreamable>();
    std::printf("as IQblStreamable: class id %s; reference count %d\n", streamable->GetClassId().c_str(),
                sample->GetRefCountForShow());
    {
        Rtl::Intf<IQblStreamable> second = streamable;
        std::printf("a second reference: count %d\n", sample->GetRefCountForShow());
    }
    std::printf("second reference dropped: count %d\n", sample->GetRefCountForShow());

    std::printf("== Properties by name\n");
    Rtl::PTypeInfo info = Rtl::ClassTypeInfo(obj);
    for (int i = 0; i < QblTypInfo::GetPropCount(info); ++i) {
        std::string name = QblTypInfo::GetPropName(info, i);
        std::printf("  %-14s = %s\n", name.c_str(), QblTypInfo::GetStringProperty(obj, name).c_str());
    }
    QblTypInfo::SetPropValue(obj, "SampleName", Rtl::Variant("Standard 1e3"));
    QblTypInfo::SetPropValue(obj, "Position", Rtl::Variant(12));
    QblTypInfo::SetPropValue(obj, "Concentration", Rtl::Variant(1000.5));
    QblTypInfo::SetPropValue(obj, "Channel", Rtl::Variant(2));
    std::printf("after setting four of them by name:\n");
    for (int i = 0; i < QblTypInfo::GetPropCount(info); ++i) {
        std::string name = QblTypInfo::GetPropName(info, i);
        std::printf("  %-14s = %s\n", name.c_str(), QblTypInfo::GetStringProperty(obj, name).c_str());
    }
    try {
        QblTypInfo::SetPropValue(obj, "Colour", Rtl::Variant(1));
    } catch (const Rtl::Exception& e) {
        std::printf("setting an unknown property: %s: %s\n", e.ClassName(), e.Message().c_str());
    }

    std::printf("dropping the last reference frees the object\n");
    streamable = nullptr;
}

static void ShowObjectStreams() {
    std::printf("== Object streams\n");
    Intf<IQblStreamable> graph = MakeGraph();

    auto* xml = Rtl::New<TMSXMLFiler>();
    Intf<IQblObjectFiler> xmlHold(xml);
    xml->SetDocSignature("DEMO");
    xml->SetDocVersion("1");
    xml->SetOptions(qsoNamedProperties);
    std::string text;
    xml->SaveToString(text, graph.get());
    std::printf("\nXML object stream (%zu bytes):\n%s", text.size(), text.c_str());
    Intf<IQblStreamable> fromXml = xml->LoadFromString(text, nullptr);
    std::printf("Read back from XML:\n");
    dynamic_cast<TSample*>(fromXml->GetAsObject())->Print(2);

    auto* bin = Rtl::New<TVodStreamFiler>();
    Intf<IQblObjectFiler> binHold(static_cast<IQblObjectFiler*>(bin));
    bin->SetDocSignature("DEMO");
    bin->SetDocVersion("1");
    Rtl::TMemoryStream stream;
    bin->SaveToStream(&stream, graph.get());
    std::printf("\nBinary class-list document: %lld bytes, classes:", static_cast<long long>(stream.Size()));
    for (int i = 0; i < bin->GetClasslist()->Count(); ++i) std::printf(" %s", bin->GetClasslist()->Names(i).c_str());
    std::printf("\n");
    stream.SetPosition(0);
    bin->SetStream(&stream);
    Intf<IQblStreamable> fromBin = bin->CreateIntfFromStream(nullptr);
    bin->SetStream(nullptr);
    std::printf("Read back from binary:\n");
    dynamic_cast<TSample*>(fromBin->GetAsObject())->Print(2);
}

int main() {
    std::printf("Thermion 7 foundation\n");
    try {
        ShowObjectsByClassName();
        ShowObjectStreams();
    } catch (const Rtl::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
