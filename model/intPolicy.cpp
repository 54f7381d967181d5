/*
 * Keeps rule classes in a name-sorted string list, each class reference in its entry's object
 * slot, and makes rule instances from them by index. Entries are inserted in name order, so an
 * index holds only until the next registration or deletion. With B at 0, registering A moves B to
 * 1.
 */
#include "model/intPolicy.h"

#include "platform/rtl/Lists.h"

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {

class TPolicyRuleManager : public Rtl::TInterfacedObject, public IPolicyRuleManager {
    TN_CLASS(TPolicyRuleManager, Rtl::TInterfacedObject, IPolicyRuleManager)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TPolicyRuleManager() {
        FRules.SetSorted(true);
        FRules.SetDuplicates(Rtl::dupIgnore);
    }
    std::int32_t GetRuleCount() override { return FRules.Count(); }
    std::string GetRuleName(std::int32_t index) override { return FRules.Strings(index); }
    std::int32_t RegisterRule(const std::string& name, Rtl::TClass ruleClass) override {
        int index;
        if (FRules.Find(name, index)) return index;
        // The slot holds class information, not an object, so nothing may free it or call it as
        // one; CreateRule and IndexOfRuleClass cast it back.
        return FRules.AddObject(name, reinterpret_cast<Rtl::TObject*>(const_cast<Rtl::TClassInfo*>(ruleClass)));
    }
    Intf<IPolicyRule> CreateRule(std::int32_t index) override {
        auto cls = reinterpret_cast<Rtl::TClass>(FRules.Objects(index));
        Rtl::TObject* instance = cls->Create();
        Intf<IPolicyRule> rule = instance->GetInterface<IPolicyRule>();
        if (!rule) {
            // For a reference-counted instance, dropping the temporary reference taken by this
            // test already destroys it, and Free would do so twice; Free is for instances without
            // the interface.
            if (!instance->GetInterface<Rtl::IInterface>()) instance->Free();
            throw EPolicyNotSupported(NelkoFmt, "Policy rule \"%s\" does not support the IPolicyRule interface.",
                                      {FRules.Strings(index)}, 1016, NelkoES_Warning);
        }
        return rule;
    }
    void DeleteRule(std::int32_t index) override { FRules.Delete(index); }
    std::int32_t IndexOfRuleClass(Rtl::TClass ruleClass) override {
        // The list is ordered by name, so a class needs a full scan; one registered under two
        // names gives the first in name order.
        for (int i = 0; i < FRules.Count(); ++i)
            if (reinterpret_cast<Rtl::TClass>(FRules.Objects(i)) == ruleClass) return i;
        return -1;
    }

private:
    Rtl::TStringList FRules;
};

} // namespace

Intf<IPolicyRuleManager> PolicyRuleManager() {
    static Intf<IPolicyRuleManager> manager(static_cast<IPolicyRuleManager*>(Rtl::New<TPolicyRuleManager>()));
    return manager;
}

} // namespace BaseModel
