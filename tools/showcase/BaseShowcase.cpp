// The main job for now: shows the foundation at work. Objects are created by class name, their published
// properties read and set by name, and their reference counts followed as interface references come and go.
#include "ShowcaseObjects.h"

#include "foundation/base/objects/QblTypInfo.h"
#include "foundation/base/objects/QblIntfPersistent.h"

#include <cstdio>
#include <exception>

using namespace BaseRuntime;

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

int main() {
    std::printf("Thermion 7 foundation\n");
    try {
        ShowObjectsByClassName();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
