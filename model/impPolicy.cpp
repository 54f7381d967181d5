/*
 * Combines a list of rules into one rule that checks and corrects an object by asking its members
 * in list order. Since a policy is itself written as a rule, the members are stored one by one as
 * encoded XML, and loading rebuilds them through AddRule.
 */
#include "model/impPolicy.h"

#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

bool TPolicy::IsValid(IQblStreamable* object) {
    // Stays false if there are no rules, so an empty policy accepts nothing.
    bool valid = false;
    for (const auto& rule : FRules) {
        valid = rule->IsValid(object);
        if (!valid) break;
    }
    return valid;
}

void TPolicy::MakeValid(IQblStreamable* object) {
    TPolicyRule::MakeValid(object);
    // Unlike IsValid this doesn't stop early; later rules see what earlier ones changed.
    for (const auto& rule : FRules) rule->MakeValid(object);
}

Intf<IPolicyRule> TPolicy::GetRules(std::int32_t index) {
    if (index < 0 || index >= GetRuleCount())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FRules[static_cast<std::size_t>(index)];
}

std::string TPolicy::GetValidDescription() {
    return "Programming problem! Descendent didn't override GetValidDescription.";
}

void TPolicy::ClearRules() {
    while (!FRules.empty()) FRules.erase(FRules.begin());
}

void TPolicy::DeleteRule(std::int32_t index) {
    // Called only for its bounds check, which throws before erase could get a bad iterator.
    GetRules(index);
    FRules.erase(FRules.begin() + index);
}

void TPolicy::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::LoadFromStream(reader, owner, version);
    ClearRules();
    const std::int32_t count = reader->ReadStartList("Rules");
    for (std::int32_t i = 0; i < count; ++i) {
        // Undoes the steps of SaveToStream in reverse: decode first, then parse the XML.
        const std::string text = BaseStore::uZDSystem::UUdecode(reader->ReadListItem());
        Intf<Rtl::IInterface> obj = BaseStore::uZDXML::XMLStringToObject(text, nullptr, nullptr, true, false, true);
        Intf<IPolicyRule> rule = Rtl::Supports<IPolicyRule>(obj);
        // Objects that are not rules are dropped, so fewer than count may remain.
        if (rule) AddRule(rule.get());
    }
    // A negative count skips both loop and end; a count of 0 still closes the list.
    if (count >= 0) reader->ReadEndList();
}

void TPolicy::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    writer->WriteStartList(GetRuleCount(), "Rules");
    for (const auto& rule : FRules)
        writer->WriteListItem(BaseStore::uZDSystem::UUencode(BaseStore::uZDXML::ObjectToXMLString(rule.get(), true, true, false, 1)),
                              "");
    writer->WriteEndList();
}

namespace {
const Rtl::TClassRegistrar RegisterRuleClass(TPolicyRule::StaticClass());
const Rtl::TClassRegistrar RegisterPolicyClass(TPolicy::StaticClass());
} // namespace

} // namespace BaseModel
