/*
 * Tests how the published properties of a business object become a property tree, and how the tree
 * and single values reach controls or event handlers. Each mediator test attaches a mediator's
 * collection to a TMetaSubject, sets or notifies an object and drains the messages before looking
 * at the result. The probe objects differ in what they publish, above all in whether they have a
 * BOId, which decides between updating a tree view in place and rebuilding it.
 */
#include "service/framework/mediators/MetaMediators.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Memo.h"
#include "platform/ui/uikit/TreeView.h"

#include <gtest/gtest.h>

using namespace MediatorKit;

namespace {

// Controls and handlers change only while messages are processed, so each check on them needs this
// call first.
void Drain() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Serves both as the object behind a property and as an element of a list, so the same published
// name occurs twice in one tree.
class TProbeChild : public Rtl::TPersistent {
    TN_CLASS(TProbeChild, Rtl::TPersistent)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string Label = "child";
};

// The table is built on the first call and kept in a function-local static, so the returned
// reference stays valid and later calls cost no rebuild.
const Rtl::TPropertyTable& TProbeChild::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TProbeChild>().Property("Label", &TProbeChild::Label).Build();
    return table;
}

// A business object with an id, values, an object, a list and the two change events.
class TProbeBO : public Rtl::TPersistent, public TMetaBOEvents {
    TN_CLASS(TProbeBO, Rtl::TPersistent)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    std::int32_t BOId = 7;
    std::string Name = "Lamp";
    std::int32_t Flag = 1;
    bool Active = true;
    TProbeChild Child;
    Rtl::TList Parts;
    // Child and Parts are held by value, while the read-only properties hand out object pointers.
    // These two return the members' addresses, which are valid as long as this object lives.
    TProbeChild* ChildPtr() { return &Child; }
    Rtl::TList* PartsPtr() { return &Parts; }
};

// Name is registered before BOId, while the tree is expected in name order, so that order cannot
// come from here. The two events are declared by name and type alone, with no accessor to read
// them.
const Rtl::TPropertyTable& TProbeBO::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TProbeBO>()
            .Property("Name", &TProbeBO::Name)
            .Property("BOId", &TProbeBO::BOId)
            .Property("Flag", &TProbeBO::Flag)
            .Property("Active", &TProbeBO::Active)
            .ReadOnly("Child", [](TProbeBO& b) -> Rtl::TObject* { return b.ChildPtr(); })
            .ReadOnly("Parts", [](TProbeBO& b) -> Rtl::TObject* { return b.PartsPtr(); })
            .Declared("OnBOValueChanged", Rtl::NamedTypeInfo(Rtl::tkMethod, "TBONotifyEvent"))
            .Declared("OnBOChanged", Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"))
            .Build();
    return table;
}

// The same without an id.
class TPlainBO : public Rtl::TPersistent {
    TN_CLASS(TPlainBO, Rtl::TPersistent)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string Name = "Plain";
};

const Rtl::TPropertyTable& TPlainBO::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TPlainBO>().Property("Name", &TPlainBO::Name).Build();
    return table;
}

// Flattens the view into the texts of its nodes, in the order Nodes gives them; the nesting is
// lost, so these tests compare order and text only.
std::vector<std::string> NodeTexts(UiKit::TTreeView& view) {
    std::vector<std::string> texts;
    for (UiKit::TTreeNode* n : view.Nodes()) texts.push_back(n->Text());
    return texts;
}

} // namespace

TEST(MetaSubjectTest, ThePropertyTreeHoldsIdsValuesObjectsAndListsInNameOrderAndHooksTheEvents) {
    TProbeBO bo;
    TProbeChild part;
    // The label differs from the default "child", so the lookup further down shows which of the
    // two objects it found.
    part.Label = "part";
    bo.Parts.Add(&part);
    TMetaSubject subject;
    subject.SetBO(&bo);
    Rtl::TStrings* tree = subject.PropertyTree();
    ASSERT_EQ(tree->Count(), 1);
    EXPECT_EQ(tree->Strings(0), "TProbeBO");
    // The top list has one line, the class name, and the lines of its properties are a list of
    // their own hanging on that line as its object.
    auto* node = dynamic_cast<Rtl::TStrings*>(tree->Objects(0));
    ASSERT_NE(node, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < node->Count(); ++i) lines.push_back(node->Strings(i));
    // Booleans are left out; methods add no line.
    EXPECT_EQ(lines, (std::vector<std::string>{"BOId=7", "Child", "Flag=1", "Name=Lamp", "Parts"}));
    // Index 4 is the line "Parts", the last of the five, and its object lists the elements by
    // position.
    auto* parts = dynamic_cast<Rtl::TStrings*>(node->Objects(4));
    ASSERT_EQ(parts->Count(), 1);
    EXPECT_EQ(parts->Strings(0), "Parts[0]");
    Rtl::Variant value;
    TMetaSubject::GetValue("", "Label", value, tree);
    EXPECT_EQ(Rtl::VarToStr(value), "part"); // the last match, depth first
    // The test assigned neither event, so finding them set shows that the subject hooked itself
    // into the object.
    EXPECT_TRUE(static_cast<bool>(bo.OnBOValueChanged));
    EXPECT_TRUE(static_cast<bool>(bo.OnBOChanged));
    TGUICtrlCollection c;
    EXPECT_EQ(c.Add()->DisplayName(), "Control [0]");
}

TEST(MetaMediatorTest, ValuesReachTheFirstControlOfTheirNameOrTheEmptyNamesAndACheckBoxFollowsOneAndZero) {
    UiKit::TForm form;
    auto* check = Rtl::New<UiKit::TCustomCheckBox>(&form);
    check->SetParent(&form);
    auto* second = Rtl::New<UiKit::TCustomCheckBox>(&form);
    second->SetParent(&form);
    auto* fallback = Rtl::New<UiKit::TEdit>(&form);
    fallback->SetParent(&form);
    TMetaModelGUIMediator mediator;
    // The newest hand-over wins, so the fallback comes first: the tree it is handed is overtaken by the values.
    TGUICtrlCollectionItem* any = mediator.GUIControls()->Add();
    // This item has no DataName, which makes its control the one for values that no other item
    // names.
    any->GUIControl = fallback;
    TGUICtrlCollectionItem* a = mediator.GUIControls()->Add();
    a->DataName = "Flag";
    a->GUIControl = check;
    TGUICtrlCollectionItem* b = mediator.GUIControls()->Add();
    b->DataName = "Flag";
    // Shares the name "Flag" with the item before it, to show that only the first of the two gets
    // the value.
    b->GUIControl = second;
    TMetaSubject subject;
    subject.Attach(mediator.GUIControls());
    EXPECT_EQ(mediator.GetSubject(), &subject);
    TProbeBO bo;
    subject.SetBO(&bo); // "Flag=1" from the tree
    Drain();
    EXPECT_TRUE(check->Checked());
    EXPECT_FALSE(second->Checked());
    // After an update of the check box its Tag holds the mediator's address; it is 0 again once
    // the next update has gone to the fallback.
    EXPECT_EQ(check->Tag, reinterpret_cast<std::intptr_t>(&mediator));
    // The heap variant gives the event an lvalue and is destroyed at the end of this statement,
    // before Drain runs, so the pending update has to carry its own copy of "0".
    bo.OnBOValueChanged(&bo, 7, "Flag", *std::make_unique<Rtl::Variant>(std::string("0")));
    Drain();
    EXPECT_FALSE(check->Checked());
    // No item has the name "Unbound", so the text goes to the edit without a DataName and leaves
    // the check boxes alone.
    subject.Notify(&bo, 7, "Unbound", Rtl::Variant(std::string("to the fallback")));
    Drain();
    EXPECT_EQ(fallback->Text(), "to the fallback");
    EXPECT_EQ(check->Tag, 0);
    // Two updates before the message is handled: the newest wins.
    mediator.SetPending(nullptr, "7", "Flag", Rtl::Variant(std::string("1")), nullptr);
    mediator.SetPending(nullptr, "7", "Flag", Rtl::Variant(std::string("0")), nullptr);
    // Posted by hand, once for both hand-overs: "1" has already been replaced by "0" when the
    // message is handled.
    Core::PostMessage(mediator.Handle(), WM_META_UPDATE, 0, 0);
    Drain();
    EXPECT_FALSE(check->Checked());
    subject.Detach(mediator.GUIControls());
    EXPECT_TRUE(subject.Items().empty());
}

TEST(MetaMediatorTest, TreeViewsAreRebuiltWithoutIdAndUpdatedById) {
    UiKit::TForm form;
    auto* view = Rtl::New<UiKit::TTreeView>(&form);
    view->SetParent(&form);
    auto* memo = Rtl::New<UiKit::TCustomMemo>(&form);
    memo->SetParent(&form);
    TMetaModelGUIMediator mediator;
    // No DataName is set, so the tree view takes whole trees as well as the value named "Name"
    // below.
    mediator.GUIControls()->Add()->GUIControl = view;
    TMetaSubject subject;
    subject.Attach(mediator.GUIControls());
    TProbeBO bo;
    subject.SetBO(&bo);
    Drain();
    std::vector<std::string> nodes = NodeTexts(*view);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[0], "TProbeBO");
    // The view writes name and value with spaces around the sign, where the property tree itself
    // holds "BOId=7".
    EXPECT_EQ(nodes[1], "BOId = 7");
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "Name = Lamp"), nodes.end());
    // A value for that id changes the sibling lines that hold the name.
    subject.Notify(&bo, 7, "Name", Rtl::Variant(std::string("Heater")));
    Drain();
    nodes = NodeTexts(*view);
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "Name = Heater"), nodes.end());
    // Another id leaves the tree as it is.
    subject.Notify(&bo, 8, "Name", Rtl::Variant(std::string("Fan")));
    Drain();
    // The id 8 does not match the 7 shown in the view, so even the line "Name = Heater" keeps its
    // text.
    EXPECT_EQ(NodeTexts(*view), nodes);
    // Neither tree nor id: nothing changes.
    mediator.SetPending(nullptr, "", "", Rtl::Variant(), nullptr);
    Core::PostMessage(mediator.Handle(), WM_META_UPDATE, 0, 0);
    Drain();
    EXPECT_EQ(NodeTexts(*view), nodes);

    // Without a published id the tree update carries an empty id and rebuilds the view, values as nodes.
    TMetaModelGUIMediator asNodes;
    // With this flag "Name=Plain" becomes the two nodes "Name" and "Plain" instead of the single
    // node "Name = Plain".
    asNodes.ValueAsNode = true;
    // The same view that still shows the TProbeBO tree is used again. The exact comparison below
    // therefore also proves that its old nodes are gone.
    asNodes.GUIControls()->Add()->GUIControl = view;
    TMetaSubject plainSubject;
    plainSubject.Attach(asNodes.GUIControls());
    TPlainBO plain;
    plainSubject.SetBO(&plain);
    Drain();
    EXPECT_EQ(NodeTexts(*view), (std::vector<std::string>{"TPlainBO", "Name", "Plain"}));

    // A memo shows the tree's top lines.
    TMetaModelGUIMediator memoMediator;
    memoMediator.GUIControls()->Add()->GUIControl = memo;
    TMetaSubject memoSubject;
    memoSubject.Attach(memoMediator.GUIControls());
    memoSubject.SetBO(&plain);
    Drain();
    // The class name is the tree's only top line, so the property lines nested under it do not
    // appear in the memo.
    EXPECT_EQ(memo->Lines()->Count(), 1);
    EXPECT_EQ(memo->Lines()->Strings(0), "TPlainBO");
}

TEST(MetaMediatorTest, TheEventMediatorCallsTheHandlersOfTheDataName) {
    // Writes each call as one string starting with the kind of handler, so a single list shows
    // which handlers ran, in what order and with what arguments.
    struct TSink {
        std::vector<std::string> Calls;
        void Value(Rtl::TObject*, Rtl::Variant& v, const std::string& id) {
            Calls.push_back("value " + Rtl::VarToStr(v) + " " + id);
        }
        void Changed(Rtl::TObject*) { Calls.push_back("changed"); }
        void Values(Rtl::TObject*, Rtl::TStrings* tree, const std::string& id) {
            Calls.push_back("values " + std::to_string(tree->Count()) + " " + id);
        }
    } sink;
    TMetaModelEventMediator mediator;
    TEventCtrlCollectionItem* item = mediator.Events()->Add();
    item->DataName = "Name";
    item->OnBoChangeValue = TBOChangeValueEvent::Bind<&TSink::Value>(&sink);
    item->OnBOChanged = TBOChangedEvent::Bind<&TSink::Changed>(&sink);
    item->OnBOChangeValues = TBOChangeValuesEvent::Bind<&TSink::Values>(&sink);
    TMetaSubject subject;
    subject.Attach(mediator.Events());
    TProbeBO bo;
    subject.SetBO(&bo);
    Drain();
    // Forgets whatever the tree update from SetBO called, so that the first entry afterwards
    // belongs to the single value.
    sink.Calls.clear();
    subject.Notify(&bo, 7, "Name", Rtl::Variant(std::string("Heater")));
    Drain();
    // Stops the test on an empty list, since the next line reads its first element.
    ASSERT_FALSE(sink.Calls.empty());
    EXPECT_EQ(sink.Calls[0], "value Heater 7");
    sink.Calls.clear();
    // The name matches no item, and unlike the mediator for controls there is no item with an
    // empty name to fall back on, so not even the general change handler may run.
    subject.Notify(&bo, 7, "Other", Rtl::Variant(std::string("x")));
    Drain();
    EXPECT_TRUE(sink.Calls.empty());
}
