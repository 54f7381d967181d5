#pragma once
// The policy interfaces and the one registry of policy rule classes, which packages fill when they start.

#include "persistence/uZDSystem.h"
#include "platform/rtl/Classes.h"
#include "foundation/base/streams/intSerializer.h"

namespace BaseModel {

TN_DECLARE_NELKO_EXCEPTION(EPolicy, BaseStore::EKORALException, 1002);
TN_DECLARE_NELKO_EXCEPTION(EPolicyNotSupported, EPolicy, 1002);

// A rule that tells whether an object satisfies it and can make it do so.
struct IPolicyRule : Rtl::IInterface {
    TN_INTERFACE(IPolicyRule, "{6432056B-3F1B-4C0D-8D49-C3FA0795DB41}");
    virtual std::string GetDescription() = 0;
    virtual bool IsValid(BaseRuntime::IQblStreamable* object) = 0;
    virtual void MakeValid(BaseRuntime::IQblStreamable* object) = 0;
};

// An ordered set of rules.
struct IPolicy : IPolicyRule {
    TN_INTERFACE(IPolicy, "{209C842E-7E20-407E-96D0-43FC34070C74}");
    virtual std::int32_t GetRuleCount() = 0;
    virtual Rtl::Intf<IPolicyRule> GetRules(std::int32_t index) = 0;
    virtual std::string GetValidDescription() = 0;
    virtual void AddRule(IPolicyRule* rule) = 0;
    virtual void ClearRules() = 0;
    virtual void DeleteRule(std::int32_t index) = 0;
};

struct IPolicyRuleManager : Rtl::IInterface {
    TN_INTERFACE(IPolicyRuleManager, "{A3D90454-D7C6-47FB-A366-2AEC61116F0A}");
    virtual std::int32_t GetRuleCount() = 0;
    virtual std::string GetRuleName(std::int32_t index) = 0;
    // The index of the entry; a name registered already keeps its first class.
    virtual std::int32_t RegisterRule(const std::string& name, Rtl::TClass ruleClass) = 0;
    // EPolicyNotSupported 1016 when the instance offers no IPolicyRule (the instance is freed).
    virtual Rtl::Intf<IPolicyRule> CreateRule(std::int32_t index) = 0;
    virtual void DeleteRule(std::int32_t index) = 0;
    virtual std::int32_t IndexOfRuleClass(Rtl::TClass ruleClass) = 0;
};

Rtl::Intf<IPolicyRuleManager> PolicyRuleManager();

} // namespace BaseModel
