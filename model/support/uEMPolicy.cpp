/*
 * Checks an experiment against a list of templates and can apply those templates to it. The policy
 * owns the template list and listens to its changes, so that inserting, deleting or clearing
 * templates adds or drops the matching rules. To validate, it first compares the experiment's
 * analyses with the templated ones by position, then lets the rules run. A template rule picks the
 * matching part of the experiment, streams it into a tree, converts the template's XML into a
 * second tree and looks for the second inside the first. Both trees must follow one naming and
 * numbering scheme for list items, so the two conversions have to change together.
 */
#include "model/support/uEMPolicy.h"

#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "persistence/uZDSystem.h"
#include "persistence/uZDXML.h"

#include <strings.h>

namespace BaseModelSupport {

using namespace BaseModel;
using namespace BaseStore;
using Rtl::Intf;

// Ordering without regard to case makes the set treat "Notes" and "NOTES" as one name, so an
// ignored name is found however the XML spells it.
bool TNoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

// ---- the XML comparison rule

bool TXMLobjectPolicyRule::IsValid(BaseRuntime::IQblStreamable* object) {
    bool result = TPolicyRule::IsValid(object);
    Intf<IXMLdomParser> parser(Rtl::New<TXMLdomParser>());
    // A pattern that does not parse ends the check with false before the object is streamed.
    result = parser->Parse(GetXMLpattern());
    if (!result || !object) return false;
    Intf<IDomStreamWriter> writer(Rtl::New<TDomStreamWriter>());
    // Matching starts at the two roots and compares their names, so a pattern can match only if
    // its own root comes out as "root" after conversion.
    writer->GetRoot()->SetName("root");
    object->SaveToStream(writer.get(), nullptr);
    Intf<IDomItem> objectTree = TransformObjDom(writer->GetRoot().get());
    Intf<IDomItem> patternTree = TransformPatternDom(parser->GetRoot().get());
    return ObjMatchesPattern(objectTree.get(), patternTree.get());
}

// Two nil trees match and a single nil one does not. Children that only the object has are not
// looked at, so the object may hold more than the pattern asks for.
bool TXMLobjectPolicyRule::ObjMatchesPattern(IDomItem* obj, IDomItem* pattern) {
    if (!pattern || !obj) return !pattern == !obj;
    if (obj->GetName() != pattern->GetName() || !DomValuesEqual(obj->GetValue(), pattern->GetValue())) return false;
    for (std::int32_t i = 0; i < pattern->GetSubItemCount(); ++i) {
        Intf<IDomItem> p = pattern->GetSubItems(i);
        Intf<IDomItem> candidate;
        // The search stops at the first child with equal name and value, and there is no second
        // try if its subtree then fails. List items that share the name "item" are therefore told
        // apart by their number, which both conversions store as the value.
        for (std::int32_t k = 0; k < obj->GetSubItemCount() && !candidate; ++k) {
            Intf<IDomItem> o = obj->GetSubItems(k);
            if (o->GetName() == p->GetName() && DomValuesEqual(o->GetValue(), p->GetValue())) candidate = o;
        }
        if (!candidate || !ObjMatchesPattern(candidate.get(), p.get())) return false;
    }
    return true;
}

// ---- the templated rule

TExperimentTemplatePolicyRule::TExperimentTemplatePolicyRule()
    : FIgnored{"UID",         "OwnerUID",       "Created",           "LastModified",       "TemplateIsIncluded",
               "IsIncluded",  "AcquisitionTable", "IsCalculated",    "StandardsList",      "GroupList",
               "TMData",      "RQExpList",      "RQGroupDataSamples", "StopState",         "name",
               "Notes",       "AppProperty",    "ConProperty",       "MaxPositionsToSeek", "CarouselConstMoved",
               "ShoulderData", "AmountData",    "HeightData",        "WidthData",
               // Whether a sample property holds its default is worked out from its value, and a sample's subset
               // property from the experiment's subsets, which a template copy lacks: the values are compared.
               "IsDefault"} {}

std::string TExperimentTemplatePolicyRule::GetXMLpattern() {
    Intf<IEMRoot> obj = FTemplate ? FTemplate->GetTplObject() : nullptr;
    if (!obj) return {};
    return uZDXML::ObjectToXMLString(obj.get(), true, false, true, 0);
}

namespace {

// Gives list entries a name or number by position among all their siblings. For the third child (j
// = 2), an "item" without a value gets the value 3, while an "Item" or an unnamed child is renamed
// "item 2". The number counts from 1 and the name from 0, as in Convert.
void NormaliseObject(IDomItem* item) {
    for (std::int32_t j = 0; j < item->GetSubItemCount(); ++j) {
        Intf<IDomItem> s = item->GetSubItems(j);
        // This test runs before the renaming below, so a child that starts as "Item" or unnamed
        // gets no number.
        if (s->GetName() == "item" && s->GetValue().IsEmpty()) s->SetValue(Rtl::Variant(std::int32_t(j + 1)));
        if (s->GetName() == "Item" || s->GetName().empty()) s->SetName("item " + std::to_string(j));
        NormaliseObject(s.get());
    }
}

} // namespace

Intf<IDomItem> TExperimentTemplatePolicyRule::TransformObjDom(IDomItem* dom) {
    // The tree is changed in place and handed back, which is fine because IsValid builds a new one
    // for every check.
    if (dom) NormaliseObject(dom);
    return dom;
}

// Reports found as false both when there is no "name" attribute and when its value is on the
// ignored list. The attribute's own name is compared exactly, its value without regard to case.
std::string TExperimentTemplatePolicyRule::ChosenName(IDomItem* element, bool& found) {
    found = false;
    for (std::int32_t i = 0; i < element->GetAttributeCount(); ++i) {
        const TAttribute a = element->GetAttributes(i);
        if (a.Name == "name" && !FIgnored.count(a.Value)) {
            found = true;
            return a.Value;
        }
    }
    return {};
}

// Builds the pattern tree from the parsed XML, turning the "name" attribute into the item's name.
// A nil result means that the element demands nothing, and callers leave it out.
Intf<IDomItem> TExperimentTemplatePolicyRule::Convert(IDomItem* element) {
    const std::string kind = element->GetName();
    if (kind == "obj" || kind == "root") {
        bool found;
        const std::string name = ChosenName(element, found);
        // Leaving here drops the whole subtree, so properties below an ignored object are not
        // compared either.
        if (!found) return nullptr;
        Intf<IDomItem> item = NewDomItem(name);
        for (std::int32_t i = 0; i < element->GetSubItemCount(); ++i)
            if (Intf<IDomItem> child = Convert(element->GetSubItems(i).get())) item->AddSubItem(child.get());
        return item;
    }
    if (kind == "prop") {
        bool found;
        const std::string name = ChosenName(element, found);
        if (!found) return nullptr;
        Intf<IDomItem> item = NewDomItem(name);
        // The value is still the text from the XML. DomValuesEqual bridges the gap to the typed
        // value that the object's tree holds.
        item->SetValue(element->GetValue());
        return item;
    }
    if (kind == "list") {
        std::string listName;
        bool named = false;
        for (std::int32_t i = 0; i < element->GetAttributeCount() && !named; ++i) {
            const TAttribute a = element->GetAttributes(i);
            if (a.Name == "name") {
                listName = a.Value;
                named = true;
            }
        }
        if (!named) return element; // stays as parsed
        if (listName == "emlist") {
            Intf<IDomItem> item = NewDomItem(listName);
            for (std::int32_t i = 0; i < element->GetSubItemCount(); ++i)
                if (Intf<IDomItem> child = Convert(element->GetSubItems(i).get())) item->AddSubItem(child.get());
            // Walking from the back keeps the lower indexes steady while entries are deleted, and
            // numbers are given before any lower entry goes. With three items of which the second
            // has no children, the third keeps 3, the second is removed and the first gets 1.
            for (std::int32_t j = item->GetSubItemCount() - 1; j >= 0; --j) {
                Intf<IDomItem> s = item->GetSubItems(j);
                if (s->GetName() != "item") continue;
                if (s->GetValue().IsEmpty()) s->SetValue(Rtl::Variant(std::int32_t(j + 1)));
                if (s->GetSubItemCount() == 0) item->DeleteSubItem(j);
            }
            return item;
        }
        if (FIgnored.count(listName)) return nullptr;
        Intf<IDomItem> item = NewDomItem(listName);
        for (std::int32_t j = 0; j < element->GetSubItemCount(); ++j) {
            Intf<IDomItem> child = element->GetSubItems(j);
            if (child->GetName() != "obj") {
                // Plain entries take the zero-based name that WriteStringlist and NormaliseObject
                // produce, so the first is "item 0". The index counts skipped entries too.
                item->NewSubItem("item " + std::to_string(j))->SetValue(child->GetValue());
                continue;
            }
            // An object of the list: the object's tree holds it as "item" numbered j + 1 with its properties, so
            // the pattern takes it so too (as a model list's items); one with only ignored properties demands
            // nothing.
            Intf<IDomItem> converted = Convert(child.get());
            // Skipping does not shift the numbers that follow: if the first object is dropped, the
            // second still gets the value 2, its position in the experiment's list.
            if (!converted || converted->GetSubItemCount() == 0) continue;
            converted->SetName("item");
            if (converted->GetValue().IsEmpty()) converted->SetValue(Rtl::Variant(std::int32_t(j + 1)));
            item->AddSubItem(converted.get());
        }
        return item;
    }
    // An unknown element raises instead of being skipped, because leaving it out would silently
    // weaken the comparison. The exception passes through IsValid to the caller.
    throw EEMException(BaseRuntime::NelkoFmt, "Unknown item type: %s", {kind}, 1078, BaseRuntime::NelkoES_Warning);
}

Intf<IDomItem> TExperimentTemplatePolicyRule::TransformPatternDom(IDomItem* dom) {
    // A root without a usable name converts to nil, and a nil pattern does not match an existing
    // object tree, so the rule fails.
    return dom ? Convert(dom) : nullptr;
}

// Chooses by the interfaces the template object supports, and the first test that fits decides.
// Where the data source, run or protocol is absent the result is nil, which IsValid treats as not
// conforming.
Intf<Rtl::IInterface> TExperimentTemplatePolicyRule::PartOf(Rtl::IInterface* experiment, IEMRoot* tpl) {
    auto source = Rtl::Supports<IExperimentDataSource>(experiment);
    auto exp = Rtl::Supports<IEMExperiment>(experiment);
    if (Rtl::Supports<IEMExperiment>(tpl)) return experiment;
    if (Rtl::Supports<IBaseRun>(tpl)) return source ? Intf<Rtl::IInterface>(source->GetRun()) : nullptr;
    if (Rtl::Supports<IBaseRunProtocol>(tpl)) {
        Intf<IBaseRun> run = source ? source->GetRun() : nullptr;
        return run ? Intf<Rtl::IInterface>(run->GetProtocol()) : nullptr;
    }
    if (Rtl::Supports<IBaseRunProgramList>(tpl)) {
        Intf<IBaseRun> run = source ? source->GetRun() : nullptr;
        Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
        return protocol ? Intf<Rtl::IInterface>(protocol->GetPrograms()) : nullptr;
    }
    if (Rtl::Supports<ISampleEditor>(tpl)) return source ? Intf<Rtl::IInterface>(source->GetSamples()) : nullptr;
    // Here and in the analysis search exp is used without a nil test. This relies on IsValid
    // having turned away objects that are not experiments.
    if (Rtl::Supports<ICoreAnalysisList>(tpl)) return Intf<Rtl::IInterface>(exp->GetAnalyses());
    // The parts a kit takes templates of besides the run and the analyses: each is compared with the experiment's
    // part that the template is applied to, so a sealed kit's experiment can conform at all.
    if (Rtl::Supports<ISampleSubsetList>(tpl)) return source ? Intf<Rtl::IInterface>(source->GetSubsets()) : nullptr;
    if (Rtl::Supports<IAnlsAndSampleInfo>(tpl))
        return exp ? Intf<Rtl::IInterface>(exp->GetAnalysisAndSampleInfo()) : nullptr;
    if (Rtl::Supports<IColorCompensationList>(tpl))
        return source ? Intf<Rtl::IInterface>(source->GetColorCompensations()) : nullptr;
    if (auto analysis = Rtl::Supports<ICoreAnalysis>(tpl)) {
        const std::string cls(tpl->GetObject()->ClassName());
        auto named = Rtl::Supports<IEMNamedObject>(tpl);
        const std::string name = named ? named->GetName() : std::string();
        // A single analysis has no fixed place, so it is looked up by class, name and short name
        // together. The first one that agrees in all three is taken, and without one the result is
        // nil.
        Intf<IEMList> list = Rtl::Supports<IEMList>(exp->GetAnalyses());
        for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
            Intf<IEMRoot> a = list->GetItems(i);
            auto an = Rtl::Supports<IEMNamedObject>(a);
            auto ca = Rtl::Supports<ICoreAnalysis>(a);
            if (a && ca && a->GetObject()->ClassName() == cls && an && an->GetName() == name &&
                ca->GetShortName() == analysis->GetShortName())
                return a;
        }
    }
    return nullptr;
}

bool TExperimentTemplatePolicyRule::IsValid(BaseRuntime::IQblStreamable* object) {
    Intf<IEMRoot> tpl = FTemplate ? FTemplate->GetTplObject() : nullptr;
    if (!tpl || !Rtl::Supports<IEMExperiment>(object)) return false;
    // The comparison runs on the part, not on the whole experiment, since the template's XML
    // describes only that part. A missing part makes the rule fail instead of passing it over.
    Intf<Rtl::IInterface> part = PartOf(object, tpl.get());
    auto streamable = Rtl::Supports<BaseRuntime::IQblStreamable>(part);
    if (!streamable) return false;
    return TXMLobjectPolicyRule::IsValid(streamable.get());
}

void TExperimentTemplatePolicyRule::MakeValid(BaseRuntime::IQblStreamable* object) {
    TXMLobjectPolicyRule::MakeValid(object);
    auto persistent = Rtl::Supports<IEMPersistent>(object);
    if (!persistent)
        throw EEMException(BaseRuntime::NelkoFmt, "Object class %s doesn't support IEMPersistent",
                           {std::string(object ? object->GetAsObject()->ClassName() : "nil")}, 1077,
                           BaseRuntime::NelkoES_Warning);
    // Unlike IsValid, this hands the template to the object itself and not to the part found by
    // PartOf.
    persistent->ApplyTemplate(FTemplate.get());
}

// ---- the policy

TExperimentTemplatePolicy::TExperimentTemplatePolicy() {
    FTemplates = Rtl::Supports<IEMRoot>(static_cast<IEMTemplateList*>(Rtl::New<TEMTemplateList>()));
    // The handler is bound to this object, so the same binding has to be removed in
    // BeforeDestruction.
    FTemplates->AddModifiedHandler(TModificationEvent::Bind<&TExperimentTemplatePolicy::updateTemplateRules>(this));
}

void TExperimentTemplatePolicy::BeforeDestruction() {
    // GetTemplates hands out counted references, so the list can outlive the policy. Without the
    // removal, a later change to it would call into a destroyed object.
    if (FTemplates)
        FTemplates->RemoveModifiedHandler(
            TModificationEvent::Bind<&TExperimentTemplatePolicy::updateTemplateRules>(this));
    FTemplates = nullptr;
    TPolicy::BeforeDestruction();
}

// The pointer is not counted and stays valid only as long as FTemplates is held. It is nil once
// FTemplates has been released, hence the nil tests in the loops.
IEMList* TExperimentTemplatePolicy::TemplateItems() const { return dynamic_cast<IEMList*>(FTemplates.get()); }

Intf<IEMTemplateList> TExperimentTemplatePolicy::GetTemplates() { return Rtl::Supports<IEMTemplateList>(FTemplates); }

void TExperimentTemplatePolicy::AddTemplateRule(IEMTemplate* aTemplate) {
    Intf<IExperimentTemplatePolicyRule> rule(Rtl::New<TExperimentTemplatePolicyRule>());
    rule->SetTemplate(aTemplate);
    TPolicy::AddRule(rule.get());
}

// Finds the rule by the template's identity, not by its name or content, and passes over rules of
// other kinds. It stops after one deletion, as the indexes behind it have shifted.
void TExperimentTemplatePolicy::DeleteTemplateRule(IEMTemplate* aTemplate) {
    for (std::int32_t i = 0; i < GetRuleCount(); ++i) {
        auto rule = Rtl::Supports<IExperimentTemplatePolicyRule>(GetRules(i));
        if (rule && rule->GetTemplate().get() == aTemplate) {
            TPolicy::DeleteRule(i);
            return;
        }
    }
}

void TExperimentTemplatePolicy::updateTemplateRules(Rtl::TObject*, IEMRoot* item, const std::string&,
                                                    TModificationType kind) {
    // While the list is filled as a whole, its notifications are ignored and the rules are built
    // afterwards in one pass. A clear notification acted on in the middle would empty the list
    // being filled.
    if (FRebuilding) return;
    auto tpl = Rtl::Supports<IEMTemplate>(item);
    if (kind == mtInsert && tpl) AddTemplateRule(tpl.get());
    else if (kind == mtDelete && tpl) DeleteTemplateRule(tpl.get());
    else if (kind == mtClear) ClearRules();
}

void TExperimentTemplatePolicy::ClearRules() {
    // The rules go first, so a delete notification raised while the list is emptied finds no rule
    // left to remove.
    TPolicy::ClearRules();
    IEMList* list = TemplateItems();
    while (list && list->GetCount() > 0) list->Delete(0, true);
}

void TExperimentTemplatePolicy::SetTemplates(IEMTemplateList* source) {
    ClearRules();
    FRebuilding = true;
    try {
        // A nil source, or one that is not a TPersistent, leaves the policy with no templates and
        // no rules.
        auto* from = source ? dynamic_cast<Rtl::TPersistent*>(Rtl::Supports<IEMRoot>(source)->GetObject()) : nullptr;
        if (from) FTemplates->Assign(from);
    } catch (...) {
        // The flag has to fall on the error path too, otherwise later changes to the list would no
        // longer reach the rules.
        FRebuilding = false;
        throw;
    }
    FRebuilding = false;
    // The base version is called on purpose: this class's own ClearRules would also delete the
    // templates that were just copied.
    TPolicy::ClearRules();
    IEMList* list = TemplateItems();
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
        if (auto tpl = Rtl::Supports<IEMTemplate>(list->GetItems(i))) AddTemplateRule(tpl.get());
}

bool TExperimentTemplatePolicy::IsValid(BaseRuntime::IQblStreamable* object) {
    auto exp = Rtl::Supports<IEMExperiment>(object);
    if (!exp) return false;
    // Gathers the templated analyses in list order; templates of other parts are left to the
    // rules.
    std::vector<Intf<IEMRoot>> wanted;
    IEMList* list = TemplateItems();
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        auto tpl = Rtl::Supports<IEMTemplate>(list->GetItems(i));
        Intf<IEMRoot> obj = tpl ? tpl->GetTplObject() : nullptr;
        if (obj && Rtl::Supports<ICoreAnalysis>(obj)) wanted.push_back(obj);
    }
    Intf<IEMList> analyses = Rtl::Supports<IEMList>(exp->GetAnalyses());
    const std::int32_t count = analyses ? analyses->GetCount() : 0;
    // The rules test only containment, so they would not notice an additional analysis. With two
    // templated analyses, an experiment holding three is refused here.
    if (count != static_cast<std::int32_t>(wanted.size())) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IEMRoot> a = analyses->GetItems(i);
        // Pairs are formed by position, so the same analyses in another order do not conform.
        const Intf<IEMRoot>& w = wanted[std::size_t(i)];
        auto an = Rtl::Supports<IEMNamedObject>(a);
        auto wn = Rtl::Supports<IEMNamedObject>(w);
        if (!a || std::string(a->GetObject()->ClassName()) != w->GetObject()->ClassName()) return false;
        if (!an || !wn || an->GetName() != wn->GetName()) return false;
    }
    return TPolicy::IsValid(object);
}

void TExperimentTemplatePolicy::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject*) {
    // Only the templates are stored, as XML encoded to plain text in a single string. The rules
    // follow from them and are rebuilt on loading.
    writer->WriteString(uZDSystem::UUencode(uZDXML::ObjectToXMLString(FTemplates.get(), true, true, true, 0)),
                        "Templates");
}

void TExperimentTemplatePolicy::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                               std::uint16_t) {
    const std::string text = uZDSystem::UUdecode(reader->ReadString("Templates", ""));
    FRebuilding = true;
    try {
        // With no stored text the present list is left as it is, and the rules are still rebuilt
        // from it below.
        if (!text.empty()) uZDXML::XMLStringToObject(text, FTemplates.get(), owner, true, true, true);
    } catch (...) {
        FRebuilding = false;
        throw;
    }
    FRebuilding = false;
    // As in SetTemplates, the base version clears the rules without touching the templates just
    // read.
    TPolicy::ClearRules();
    IEMList* list = TemplateItems();
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
        if (auto tpl = Rtl::Supports<IEMTemplate>(list->GetItems(i))) AddTemplateRule(tpl.get());
}

namespace {
const Rtl::TClassRegistrar RegisterPolicyClass(TExperimentTemplatePolicy::StaticClass());
const Rtl::TClassRegistrar RegisterRuleClass(TExperimentTemplatePolicyRule::StaticClass());
struct TRuleRegistration {
    TRuleRegistration() { PolicyRuleManager()->RegisterRule("Experiment", &TExperimentTemplatePolicyRule::StaticClass()); }
    ~TRuleRegistration() {
        // An exception leaving a destructor would end the program, so a failure while
        // unregistering at shutdown is dropped.
        try {
            Intf<IPolicyRuleManager> manager = PolicyRuleManager();
            // The position is looked up again because other registrations may have come or gone
            // since; a negative index means that there is nothing to remove.
            const std::int32_t i = manager->IndexOfRuleClass(&TExperimentTemplatePolicyRule::StaticClass());
            if (i >= 0) manager->DeleteRule(i);
        } catch (...) {
        }
    }
};
// Objects in one source file are destroyed in reverse order of definition, so this one unregisters
// the rule before the two class registrars above are destroyed.
const TRuleRegistration RegisterExperimentRule;
} // namespace

} // namespace BaseModelSupport
