/*
 * Converts model objects between class ids by two independent routes. The direct route keeps a
 * list of from/to pairs with a converter class each; Convert scans it, makes a converter for that
 * one call and frees it again. The other route does not look at the list: it wraps the object in
 * an article, publishes it and reads back what a subscriber stored there. The direct route needs
 * its pair registered beforehand, the other one a running framework with a subscriber.
 */
#include "model/intObjectConversionManager.h"

#include "foundation/framework/services/intService.h"
#include "platform/rtl/Lists.h"

#include <vector>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {

class TConverterInfo : public Rtl::TInterfacedObject, public IConverterInfo {
    TN_CLASS(TConverterInfo, Rtl::TInterfacedObject, IConverterInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::TClass GetConverterClass() override { return FClass; }
    std::string GetFromClassId() override { return FFrom; }
    std::string GetToClassId() override { return FTo; }
    void SetConverterClass(Rtl::TClass value) override { FClass = value; }
    void SetFromClassId(const std::string& value) override { FFrom = value; }
    void SetToClassId(const std::string& value) override { FTo = value; }
    bool Matches(const std::string& from, const std::string& to) override { return from == FFrom && to == FTo; }

private:
    Rtl::TClass FClass = nullptr;
    std::string FFrom, FTo;
};

class TConversionManager : public Rtl::TInterfacedObject, public IObjectConversionManager {
    TN_CLASS(TConversionManager, Rtl::TInterfacedObject, IObjectConversionManager)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetConverterCount() override { return static_cast<std::int32_t>(FInfos.size()); }

    // A null list turns this into a plain test for a source id. With A to B and A to C registered,
    // asking for A clears the list, adds B, then C, and returns true; asking for B returns false
    // and leaves the list empty.
    bool GetConversionTargets(const std::string& from, Rtl::TStrings* targets) override {
        if (targets) targets->Clear();
        bool any = false;
        for (auto& info : FInfos) {
            if (info->GetFromClassId() != from) continue;
            any = true;
            if (targets) targets->Add(info->GetToClassId());
        }
        return any;
    }

    void Convert(const std::string& from, const std::string& to, Rtl::IInterface* source,
                 Intf<Rtl::IInterface>& target) override {
        for (auto& info : FInfos) {
            if (!info->Matches(from, to)) continue;
            Rtl::TObject* instance = info->GetConverterClass()->Create();
            auto* converter = dynamic_cast<TObjectConverter*>(instance);
            try {
                if (converter) converter->Convert(source, to, target);
            } catch (...) {
                // Nothing else owns the instance, so it has to be freed on the failing path too
                // before the exception travels on.
                instance->Free();
                throw;
            }
            instance->Free();
            return;
        }
        throw EOCMNoConverter("No converter found to convert from object type \"" + from + "\" to \"" + to + "\".");
    }

    void RequestConversion(Rtl::IInterface* source, Intf<Rtl::IInterface>& result) override {
        auto* article = Rtl::New<TConversionNeeded>();
        // The reference held here keeps the article alive while subscribers take and drop theirs,
        // so the raw pointer is still good for reading the answer.
        Intf<IPubArticle> hold(static_cast<IPubArticle*>(article));
        article->SetSource(source);
        Publish(hold.get());
        result = article->GetResult();
    }

    bool IsConversionNeeded(Rtl::IInterface* obj) override {
        auto* article = Rtl::New<TConversionQuery>();
        Intf<IPubArticle> hold(static_cast<IPubArticle*>(article));
        article->SetQueryObject(obj);
        article->SetNeedsConversion(false);
        Publish(hold.get());
        return article->GetNeedsConversion();
    }

    void RegisterConverter(const std::string& from, const std::string& to, Rtl::TClass converterClass) override {
        // This check keeps the pairs unique, which is why Convert and UnregisterConverter can stop
        // at the first match.
        for (auto& info : FInfos)
            if (info->Matches(from, to))
                throw EOCMDuplicateConverter("Conversion class for converting from \"" + from + "\" to \"" + to +
                                             "\" already exists.");
        auto* info = Rtl::New<TConverterInfo>();
        Intf<IConverterInfo> hold(static_cast<IConverterInfo*>(info));
        info->SetFromClassId(from);
        info->SetToClassId(to);
        info->SetConverterClass(converterClass);
        FInfos.push_back(hold);
    }

    void UnregisterConverter(const std::string& from, const std::string& to) override {
        for (auto it = FInfos.begin(); it != FInfos.end(); ++it)
            if ((*it)->Matches(from, to)) {
                // Erasing invalidates the iterator, so the loop must end here; an unknown pair
                // runs through the loop without an error.
                FInfos.erase(it);
                return;
            }
    }

private:
    // Synchronously to the subscribers; without a running framework there is nobody to answer.
    static void Publish(IPubArticle* article) {
        // Returning quietly leaves the article at its defaults: a nil result, or false for the
        // query.
        if (!NelkoInstalled()) return;
        if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) publisher->Publish(article);
    }

    std::vector<Intf<IConverterInfo>> FInfos;
};

} // namespace

Intf<IObjectConversionManager> ConversionManager() {
    static Intf<IObjectConversionManager> manager(static_cast<IObjectConversionManager*>(Rtl::New<TConversionManager>()));
    return manager;
}

} // namespace BaseModel
